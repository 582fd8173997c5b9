// ostrel-test-world: the project's test world as a program. It binds a world on 127.0.0.1,
// plays the login script to one client and, with --then, starts that client itself and exits
// with its status. Its own log goes to standard error, one line per message.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-link/testing/data_set.hpp>
#include <ostrel/client-link/testing/login_script.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/client-link/testing/world_options.hpp>

extern char** environ;

namespace {

using namespace ostrel::client_link::testing;
using ostrel::primitives::LocalTime;

// How long one turn waits for a datagram before it looks at the client program again.
constexpr int kTurnMs = 20;

void say(std::string_view line) {
  fmt::print(stderr, "test world: {}\n", line);
  std::fflush(stderr);
}

int refuse(std::string_view why) {
  fmt::print(stderr, "ostrel-test-world: {}\n", why);
  return 2;
}

// The world's time: seconds on the steady clock since the program began.
class WorldClock {
 public:
  LocalTime now() const {
    return LocalTime{
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()};
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

int exit_status_of(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    return 128 + WTERMSIG(status);
  }
  return 1;
}

int serve_alone(LoginScript& script, TestWorld& world, const WorldClock& clock) {
  fmt::print("test world on 127.0.0.1:{}\n", world.address().port);
  std::fflush(stdout);
  while (script.stage() != LoginScript::Stage::Done) {
    if (auto turn = script.step(clock.now(), 200); !turn) {
      say(turn.error());
      return 1;
    }
  }
  if (!script.played_to_end()) {
    say(script.unfinished_reason());
    return 1;
  }
  return 0;
}

int serve_program(LoginScript& script, TestWorld& world, const WorldClock& clock,
                  const WorldOptions& options) {
  const std::vector<std::string> args =
      substitute(options.then, world.address().port, options.write_data);
  std::vector<char*> argv;
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    say(fmt::format("{} would not start: {}", args[0], std::strerror(spawned)));
    return 1;
  }
  say(fmt::format("started {} as process {}", args[0], child));
  int status = 0;
  std::string failure;
  while (true) {
    if (failure.empty()) {
      if (auto turn = script.step(clock.now(), kTurnMs); !turn) {
        failure = turn.error();
        say(failure);
      }
    } else {
      world.receive(clock.now(), kTurnMs);
    }
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) {
      break;
    }
    if (ended < 0 && errno != EINTR) {
      say(fmt::format("process {} cannot be waited for: {}", child, std::strerror(errno)));
      return 1;
    }
  }
  // The client's last datagrams (its goodbye) are waiting on the socket.
  if (failure.empty()) {
    if (auto turn = script.step(clock.now(), 0); !turn) {
      failure = turn.error();
      say(failure);
    }
  }
  const int code = exit_status_of(status);
  say(fmt::format("{} ended with status {}", args[0], code));
  if (code != 0) {
    return code;
  }
  if (!failure.empty()) {
    return 1;
  }
  if (!script.played_to_end()) {
    say(script.unfinished_reason());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = parse_world_options(args);
  if (!options) {
    return refuse(options.error() + "; --help lists the options");
  }
  if (options->help) {
    fmt::print("{}", world_usage());
    return 0;
  }
  // A client that goes away must not end the world through a broken stream.
  ::signal(SIGPIPE, SIG_IGN);
  if (options->write_data) {
    if (auto written = write_end_of_retail_set(*options->write_data); !written) {
      say(written.error());
      return 1;
    }
    say(fmt::format("wrote an end-of-retail data-file set into {}", options->write_data->string()));
    if (options->no_serve) {
      return 0;
    }
  }
  WorldSetup setup;
  setup.password = options->script.password;
  setup.port = options->port;
  auto world = TestWorld::open(std::move(setup));
  if (!world) {
    say(world.error());
    return 1;
  }
  const WorldClock clock;
  LoginScript script(*world, options->script, say);
  if (options->then.empty()) {
    return serve_alone(script, *world, clock);
  }
  return serve_program(script, *world, clock, *options);
}
