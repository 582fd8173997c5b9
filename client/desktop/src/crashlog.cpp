#include <ostrel/desktop/crashlog.hpp>

#include "backtrace.hpp"
#include "fixed_text.hpp"
#include "write_all.hpp"

#include <ostrel/client-config/command_line.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/desktop/log_targets.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/thread.hpp>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::desktop::crashlog {
namespace fs = std::filesystem;
namespace log = primitives::log;

std::atomic<bool> PANICKED{false};

namespace {

constexpr std::array<std::string_view, 4> kCredentialSwitches{"account", "vgpassword", "zoneticket",
                                                              "glsticketdirect"};
constexpr std::size_t kPathBytes = 4096;
// Enough for libbacktrace to read the program's debug information from a signal handler.
constexpr std::size_t kSignalStackBytes = std::size_t{256} << 10;

struct FatalSignal {
  int number;
  const char* name;
};
constexpr std::array<FatalSignal, 5> kFatalSignals{{
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
    {SIGILL, "SIGILL"},
    {SIGFPE, "SIGFPE"},
    {SIGABRT, "SIGABRT"},
}};

// Fixed at install, so that a signal handler reads them without allocating.
struct Installed {
  std::atomic<bool> done{false};
  char path[kPathBytes] = {};  // empty: no crash log
  char folder[kPathBytes] = {};
};
Installed installed;

// A failure already recorded that will end in abort(): its SIGABRT writes no second record.
std::atomic<bool> abort_recorded{false};
std::terminate_handler previous_terminate = nullptr;
alignas(16) char signal_stack[kSignalStackBytes];

using Text = detail::FixedText<512>;

struct timespec now_realtime() {
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec < 0) {
    now = {};
  }
  return now;
}

// "[KIND] unix=<s.mmm> pid=<pid>\n" with async-signal-safe steps only.
Text header(std::string_view kind) {
  const struct timespec now = now_realtime();
  std::uint64_t seconds = static_cast<std::uint64_t>(now.tv_sec);
  std::uint64_t millis = (static_cast<std::uint64_t>(now.tv_nsec) + 500'000) / 1'000'000;
  if (millis == 1000) {
    ++seconds;
    millis = 0;
  }
  Text text;
  text.add("[");
  text.add(kind);
  text.add("] unix=");
  text.add_decimal(seconds);
  text.add(".");
  text.add_decimal(millis, 3);
  text.add(" pid=");
  text.add_decimal(static_cast<std::uint64_t>(::getpid()));
  text.add("\n");
  return text;
}

using detail::write_all;

int open_for_append(const char* file) {
  return ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

std::optional<fs::path> computed_path() {
  const auto folder = folders::crash_log_dir(folders::Environment::of_process());
  if (!folder) {
    return std::nullopt;
  }
  return *folder / fmt::format("{}-{}.log", kProgram, ::getpid());
}

void copy_text(char (&into)[kPathBytes], const std::string& text) {
  if (text.size() >= kPathBytes) {
    into[0] = '\0';
    return;
  }
  std::memcpy(into, text.c_str(), text.size() + 1);
}

// Process ids repeat (after a restart, in containers): an earlier run's file of this name is
// moved aside under its modification time, so that this run neither appends to it nor
// deletes it with its own at a clean end. The new name is still a crash log's, which the
// pruning and the bug reports see.
void set_earlier_file_aside(const fs::path& file) {
  struct stat earlier{};
  if (::lstat(file.c_str(), &earlier) != 0) {
    return;
  }
  const std::string stem = fmt::format("{}-{}-{}", kProgram, ::getpid(), earlier.st_mtime);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path aside =
        file.parent_path() /
        (attempt == 0 ? stem + ".log" : fmt::format("{}-{}.log", stem, attempt + 1));
    struct stat taken{};
    if (::lstat(aside.c_str(), &taken) == 0) {
      continue;
    }
    if (::rename(file.c_str(), aside.c_str()) == 0) {
      return;
    }
  }
}

bool credential_switch(std::string_view argument) {
  namespace cc = client_config;
  if (!cc::is_switch(argument)) {
    return false;
  }
  const std::string_view name = cc::strip_one(cc::strip_one(argument));
  const cc::OptionRow* row = cc::find(cc::kClassicSwitches, name);
  if (row == nullptr) {
    row = cc::find(cc::kClassicSwitches, client_contract::ascii_lower(name));
  }
  return row != nullptr && std::find(kCredentialSwitches.begin(), kCredentialSwitches.end(),
                                     row->name) != kCredentialSwitches.end();
}

void record_failure(std::string_view message) {
  PANICKED.store(true);
  if (installed.path[0] == '\0') {
    return;
  }
  append("PANIC", fmt::format("{}\n{}", message, detail::backtrace_text()));
}

void on_thread_failure(const primitives::thread::Failure& failure) {
  if (failure.exception) {
    const std::string message =
        fmt::format("the thread \"{}\" ended on a failure: {}", failure.thread, failure.what);
    record_failure(message);
    // The report the program makes without this hook; the run goes on.
    log::error(log_targets::kDesktop, "{}", message);
    return;
  }
  const std::string message =
      fmt::format("a broken invariant on the thread \"{}\": {}", failure.thread, failure.what);
  abort_recorded.store(true);
  record_failure(message);
  // The program stops next, before the log thread could write a line.
  std::fprintf(stderr, "%s\n", message.c_str());
}

void on_terminate() {
  std::string what = "std::terminate was called without an exception";
  if (const std::exception_ptr exception = std::current_exception()) {
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& e) {
      what = fmt::format("an exception that nothing caught: {}", e.what());
    } catch (...) {
      what = "an exception that nothing caught, not a standard one";
    }
  }
  abort_recorded.store(true);
  record_failure(
      fmt::format("{} (on the thread \"{}\")", what, primitives::thread::current_name()));
  if (previous_terminate != nullptr) {
    previous_terminate();
  }
  std::abort();
}

const char* signal_name(int number) {
  for (const FatalSignal& fatal : kFatalSignals) {
    if (fatal.number == number) {
      return fatal.name;
    }
  }
  return "a fatal signal";
}

// Async-signal-safe calls only from here on: open, write, close, mkdir, raise and the
// libbacktrace state made at install.
void on_fatal_signal(int number, siginfo_t* info, void*) {
  PANICKED.store(true);
  if (!(number == SIGABRT && abort_recorded.load()) && installed.path[0] != '\0') {
    (void)::mkdir(installed.folder, 0777);
    const int fd = open_for_append(installed.path);
    if (fd >= 0) {
      const Text head = header("PANIC");
      write_all(fd, head.view());
      Text body;
      body.add("fatal signal ");
      body.add(signal_name(number));
      if (number != SIGABRT && info != nullptr) {
        body.add(" at address ");
        body.add_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
      }
      body.add("\n");
      write_all(fd, body.view());
      detail::write_backtrace(fd);
      write_all(fd, "\n");
      ::close(fd);
    }
  }
  // The action is back to the default: the signal ends the process once this returns (a
  // fault by running the instruction again).
  ::raise(number);
}

void install_signal_handlers() {
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = sizeof(signal_stack);
  (void)::sigaltstack(&stack, nullptr);
  for (const FatalSignal& fatal : kFatalSignals) {
    struct sigaction action{};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    (void)::sigaction(fatal.number, &action, nullptr);
  }
}

}  // namespace

std::string shown_arguments(std::span<const std::string> argv) {
  std::vector<bool> hidden(argv.size(), false);
  for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
    // A hidden argument is still read as a switch: "-a -v secret" hides "secret" too.
    if (credential_switch(argv[i])) {
      hidden[i + 1] = true;
    }
  }
  if (!argv.empty()) {
    // What the command line itself takes as a secret value, whatever spelling it reads.
    for (const std::size_t at : client_config::secret_value_positions(argv.subspan(1))) {
      hidden[at + 1] = true;
    }
  }
  std::vector<std::string> shown;
  shown.reserve(argv.size());
  for (std::size_t i = 0; i < argv.size(); ++i) {
    shown.push_back(hidden[i] ? "***" : argv[i]);
  }
  std::string out;
  primitives::write_form(out, shown);
  return out;
}

std::optional<fs::path> path() {
  if (installed.done.load()) {
    if (installed.path[0] == '\0') {
      return std::nullopt;
    }
    return fs::path(installed.path);
  }
  return computed_path();
}

double stamp() {
  const struct timespec now = now_realtime();
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void append(std::string_view kind, std::string_view body) {
  const auto file = path();
  if (!file) {
    return;
  }
  std::error_code error;
  fs::create_directories(file->parent_path(), error);
  const int fd = open_for_append(file->c_str());
  if (fd < 0) {
    return;
  }
  const Text head = header(kind);
  write_all(fd, head.view());
  std::string rest(body);
  rest += '\n';
  write_all(fd, rest);
  ::close(fd);
}

void install(std::span<const std::string> argv) {
  const std::string shown = shown_arguments(argv);
  if (const auto file = computed_path()) {
    copy_text(installed.path, file->string());
    copy_text(installed.folder, file->parent_path().string());
  }
  installed.done.store(true);
  if (const auto file = path()) {
    set_earlier_file_aside(*file);
    append("START", fmt::format("log = {}\nargv = {}", file->string(), shown));
    folders::prune_crash_logs(file->parent_path(), kProgram, kKept);
  }

  detail::prepare_backtraces();
  previous_terminate = std::set_terminate(on_terminate);
  (void)primitives::thread::install_failure_hook(on_thread_failure);
  install_signal_handlers();

  const std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  if (client_config::rebuild_flag_in_argv(args, "crash-test")) {
    primitives::thread::invariant_failed(kCrashTestMessage);
  }
}

void finished(std::int32_t code, std::string_view text) {
  if (code != 0 || PANICKED.load()) {
    append("EXIT", fmt::format("code={} {}", code, text));
    return;
  }
  if (const auto file = path()) {
    std::error_code error;
    fs::remove(*file, error);
  }
}

}  // namespace ostrel::desktop::crashlog
