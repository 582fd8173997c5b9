#pragma once

// What the desktop's tests share: an environment of the test's own (never the real home),
// a pipe that stands for standard error, and the restoring of the process-wide logging.

#include "child_process.hpp"
#include "temp_folder.hpp"

#include <ostrel/desktop/folders.hpp>
#include <ostrel/primitives/log.hpp>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktoptest {

using configtest::read_bytes;
using configtest::TempFolder;
using configtest::write_bytes;

// Variables, working folder and executable as a test sets them.
struct FakeEnv {
  std::map<std::string, std::string, std::less<>> variables;
  std::filesystem::path working_folder;
  std::optional<std::filesystem::path> executable;

  ostrel::desktop::folders::Environment env() const {
    ostrel::desktop::folders::Environment out;
    out.variable = [variables = variables](std::string_view name) -> std::optional<std::string> {
      const auto found = variables.find(name);
      if (found == variables.end()) {
        return std::nullopt;
      }
      return found->second;
    };
    out.working_folder = working_folder;
    out.executable = executable;
    return out;
  }
};

// A pipe whose write end stands for standard error.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) {
      std::abort();
    }
  }
  ~Pipe() {
    close_write();
    ::close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int write_end() const { return fds_[1]; }
  void close_write() {
    if (fds_[1] >= 0) {
      ::close(fds_[1]);
      fds_[1] = -1;
    }
  }
  // Reads what is there now, without waiting.
  std::string read_available() {
    std::string out;
    char buffer[65536];
    while (true) {
      pollfd ready{fds_[0], POLLIN, 0};
      if (::poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) {
        return out;
      }
      const ssize_t got = ::read(fds_[0], buffer, sizeof(buffer));
      if (got <= 0) {
        return out;
      }
      out.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // Reads at least one byte, waiting at most `limit_ms` for it; empty at the end or on time
  // out, which fails the test that needed it instead of hanging it.
  std::string read_some(int limit_ms = 30000) {
    pollfd ready{fds_[0], POLLIN, 0};
    if (::poll(&ready, 1, limit_ms) <= 0) {
      return {};
    }
    char buffer[65536];
    const ssize_t got = ::read(fds_[0], buffer, sizeof(buffer));
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }

 private:
  int fds_[2] = {-1, -1};
};

inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Puts the facility back as the test found it, whatever the test installed.
struct DefaultLoggingAfter {
  ~DefaultLoggingAfter() { ostrel::primitives::log::install({}, {}); }
};

}  // namespace desktoptest
