#pragma once

// A program run to its end in a child process, for the tests that must see what a whole run
// leaves behind (a crash log, a log file) or how it ends (a signal, an exit code).

#include "temp_folder.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace desktoptest {

// A program run to its end in a child process: its process id, its wait status and what it
// wrote to standard error.
struct Finished {
  pid_t pid = 0;
  int status = 0;
  std::string stderr_text;

  bool exited_with(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool killed_by(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Runs `program` with `args` in exactly the environment `env` (plus the sanitizers' options
// of this process), standard error going to `stderr_file`; none when it cannot start.
inline std::optional<Finished> run_program(const std::string& program,
                                           const std::vector<std::string>& args,
                                           std::vector<std::string> env,
                                           const std::filesystem::path& stderr_file) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      env.push_back(std::string(name) + "=" + value);
    }
  }
  std::vector<std::string> argv_texts = {program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : argv_texts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : env) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  Finished finished;
  const int started =
      ::posix_spawn(&finished.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    return std::nullopt;
  }
  ::waitpid(finished.pid, &finished.status, 0);
  finished.stderr_text = configtest::read_bytes(stderr_file);
  return finished;
}

}  // namespace desktoptest
