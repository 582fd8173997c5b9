#pragma once

// The desktop program's log output. Every line the program logs is formatted on the thread
// that logs it, in one compact form ("LEVEL spans: target: message name=value"), and goes to
// three outputs: standard error (without a time stamp), the log file "ostrel.log" beside the
// preferences file when it is switched on, and the ring of recent lines that bug reports
// carry (both with a UTC time stamp to the microsecond). Writing to standard error and to the
// file is done by one thread named "log", fed through a channel, so that a frame never waits
// on the terminal or the disk.
//
// The channel is bounded by the bytes waiting in it: when the log thread cannot keep up (a
// standard error that nobody reads) a line that finds it full is dropped and counted, and the
// count is logged once the thread has caught up. The ring takes every line all the same.
//
// `set_up` runs once per process; the `Guard` it gives is dropped after the run, which writes
// every line queued before it and stops the thread. Later lines reach only the ring.

#include <ostrel/client-config/config.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ostrel::desktop::logging {

inline constexpr std::size_t kChannelBytes = std::size_t{8} << 20;
inline constexpr std::string_view kLogFileName = "ostrel.log";
inline constexpr std::string_view kThreadName = "log";

// What travels to the log thread: a formatted line for standard error or for the file, or
// the stop mark.
enum class LineKind : std::uint8_t { Stderr = 0, File = 1, Stop = 2 };

struct Line {
  LineKind kind = LineKind::Stop;
  std::string bytes;
};

// Many senders, one receiver, lines kept in send order. Sending never waits.
class Channel {
 public:
  explicit Channel(std::size_t max_bytes = kChannelBytes);

  // Queues the line, unless the lines waiting already hold the byte limit (the line is then
  // dropped and counted) or the channel is closed (the line is lost). A stop mark is never
  // dropped for want of room.
  void send(Line line);
  // The same for two lines, in this order, under one lock.
  void send(Line first, Line second);
  // Waits until lines are waiting, and moves all of them, oldest first, into `lines` (which
  // is emptied first, keeping its storage).
  void receive_all(std::deque<Line>& lines);
  // When nothing is waiting: the number of lines dropped since the last call (which starts
  // the count again); otherwise 0.
  std::uint64_t take_dropped_when_empty();
  // From now on every line sent is lost.
  void close();

 private:
  // Under the lock: queues one line or counts it dropped; whether the channel was empty.
  bool push(Line& line, bool& was_empty);

  const std::size_t max_bytes_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Line> lines_;
  std::size_t bytes_ = 0;
  std::uint64_t dropped_ = 0;
  bool closed_ = false;
};

// Starts the thread named "log", which writes each line to `standard_error` or to `file`
// (a descriptor the thread then owns; -1 for none) until the stop mark, then closes the
// channel and the file. None when the thread cannot be started; the channel and the file are
// closed then.
std::optional<std::thread> writer(std::shared_ptr<Channel> channel, int standard_error, int file);

// What the set-up reads of the configuration.
struct Settings {
  std::optional<std::string> filter;  // "--log" or "Log.Level"
  bool log_file = false;              // "--log-file" or "Log.File"
  bool spans = false;                 // "--log-spans": a line when a span closes
  std::filesystem::path preferences_path;

  static Settings of(const client_config::Config& config);
};

// Where the lines go and what they are stamped with; a test gives its own.
struct Outputs {
  int standard_error = 2;
  // The time of a line's stamp; empty: the system clock.
  std::function<std::chrono::system_clock::time_point()> now;
  std::size_t channel_bytes = kChannelBytes;
};

// Owns the way to the log thread; dropping it writes what is queued and stops the thread.
class Guard {
 public:
  Guard() = default;
  Guard(std::shared_ptr<Channel> channel, std::optional<std::thread> thread);
  ~Guard();
  Guard(Guard&& other) noexcept = default;
  Guard& operator=(Guard&& other) noexcept;

  // What dropping it does: the stop mark, then the wait for the thread. Once only.
  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::shared_ptr<Channel> channel;
    std::optional<std::thread> thread;
  };
  std::unique_ptr<State> state_;
};

// Builds the log output and installs it as the process's, unless a pipeline is installed
// already. Warns about a filter it cannot read (and logs at info) and about a log file that
// will not open.
Guard set_up(const Settings& settings, const Outputs& outputs = {});

// "ostrel.log" in the preferences file's folder, or in the working folder when it has none.
std::filesystem::path log_file_path(const std::filesystem::path& preferences_path);

// UTC to the microsecond: "2024-05-01T12:00:00.123456Z".
std::string time_stamp(std::chrono::system_clock::time_point when);

// A span's time as the close lines show it: "750ns", "12.50us", "3.25ms", "1.50s".
std::string span_time(std::chrono::nanoseconds time);

}  // namespace ostrel::desktop::logging
