#pragma once

// The most recent log lines, kept in memory so that a bug report can carry them. The
// program's log output pushes every line it writes into the one process-wide ring, `RECENT`;
// the report service reads a copy.
//
// Threads: any thread may push and read at once; one mutex guards the whole ring. A push
// that fails while it holds the lock (the memory ran out) marks the ring broken: from then on
// pushes are ignored and `lines` is empty, so a half-made change is never read.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::diagnostics {

class LogRing {
 public:
  // At most `max_lines` lines and `max_bytes` bytes in all; one line is cut to `max_bytes`.
  LogRing(std::size_t max_lines, std::size_t max_bytes);

  // Adds a line: its trailing carriage returns and line feeds dropped, then cut to the byte
  // limit on a character boundary; the oldest lines leave until both limits hold again.
  void push(std::string_view line);
  // A copy of the lines held, oldest first.
  std::vector<std::string> lines() const;

  std::size_t max_lines() const { return max_lines_; }
  std::size_t max_bytes() const { return max_bytes_; }

 private:
  const std::size_t max_lines_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  std::size_t bytes_ = 0;
  bool broken_ = false;
};

inline constexpr std::size_t kRecentLines = 2000;
inline constexpr std::size_t kRecentBytes = 524288;

// The process-wide ring of recent log lines: 2,000 lines and 512 KiB.
extern LogRing RECENT;

}  // namespace ostrel::diagnostics
