#pragma once

// The bulk patch stream: a world with many data patches to send offers them over a TCP
// stream of its own (the offer 0xF7ED names a port and a token). `BulkDownload::start`
// opens it on a thread named "patch stream", which sends the 24-byte request ("VBLK",
// version 1, the token) and then reads u32-framed DddData bodies until a length of 0. The
// records come over a bounded channel that the runtime frame drains one record at a time
// without ever waiting; the runtime applies them through the data patcher.
//
// The channel holds at most 256 records and at most 256 MiB of record bodies: a stream the
// server controls cannot make the client hold more (a record larger than the byte bound
// still passes alone). The thread waits while either bound is reached.
//
// Threads: the download is used from one thread (the main thread); the stream's thread
// shares nothing with it but the channel. Dropping the download wakes the stream's thread
// wherever it waits (connecting, reading or sending), and joins it.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <ostrel/client-link/error.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/transport/address.hpp>

namespace ostrel::client_link {

// The request's magic and version.
inline constexpr std::array<std::uint8_t, 4> kBulkMagic{'V', 'B', 'L', 'K'};
inline constexpr std::uint32_t kBulkVersion = 1;
inline constexpr std::size_t kBulkRequestSize = 24;
// The largest record body the stream takes.
inline constexpr std::uint32_t kMaxBulkRecord = 0x4000000;
inline constexpr std::size_t kBulkReadBuffer = 1 << 20;

using BulkToken = std::array<std::uint8_t, 16>;

// The 24 bytes the client writes first. The token is a credential: it goes here and
// nowhere else.
std::array<std::uint8_t, kBulkRequestSize> bulk_request(const BulkToken& token);

// What the stream's thread hands over, a record before the end.
namespace bulk {
struct Record {
  protocol::DddData record;
};
struct Done {};
struct Failed {
  std::string error;
};
}  // namespace bulk

using Msg = std::variant<bulk::Record, bulk::Done, bulk::Failed>;

// The monotonic clock the runtime measures its patch budget by: the time since it was made.
class WorkClock {
 public:
  using Elapsed = std::function<std::chrono::nanoseconds()>;

  // The system's monotonic clock, from now.
  WorkClock();
  explicit WorkClock(Elapsed elapsed) : elapsed_(std::move(elapsed)) {}

  std::chrono::nanoseconds now() const { return elapsed_(); }

 private:
  Elapsed elapsed_;
};

// The stream's bounds and time-outs. The defaults are the client's; tests set their own so
// that they never wait for a real time-out.
struct BulkSettings {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds read_timeout{30000};
  std::size_t channel_records = 256;
  std::uint64_t channel_bytes = std::uint64_t{256} << 20;
};

struct BulkProgress {
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;
  double seconds = 0.0;

  friend bool operator==(const BulkProgress&, const BulkProgress&) = default;
};

// What waits in the channel, and whether the stream's thread waits for room in it.
struct BulkBacklog {
  std::size_t records = 0;
  std::uint64_t bytes = 0;
  bool thread_waiting = false;

  friend bool operator==(const BulkBacklog&, const BulkBacklog&) = default;
};

class BulkDownload {
 public:
  enum class State : std::uint8_t { Running, Finished, Failed };

  // Starts the stream's thread for the world's address with the offer's port, and the
  // offer's token. Fails only when no thread can be had.
  static std::expected<BulkDownload, ClientNetworkError> start(
      const transport::SocketAddress& address, const BulkToken& token, BulkSettings settings = {},
      WorkClock clock = {});

  BulkDownload(BulkDownload&& other) noexcept;
  BulkDownload& operator=(BulkDownload&& other) noexcept;
  BulkDownload(const BulkDownload&) = delete;
  BulkDownload& operator=(const BulkDownload&) = delete;
  ~BulkDownload();

  // The next record, or none; never waits. Once the state is not Running, none without
  // looking at the channel.
  std::optional<protocol::DddData> next_record();
  BulkProgress progress() const;
  // A look at the channel, for the runtime's diagnostics and the tests.
  BulkBacklog backlog() const;
  State state() const { return state_; }
  // The failure's text while Failed.
  const std::string& failure() const { return failure_; }

  struct Channel;

 private:
  BulkDownload(std::shared_ptr<Channel> channel, WorkClock clock);
  void stop();

  std::shared_ptr<Channel> channel_;
  std::thread thread_;
  WorkClock clock_;
  std::chrono::nanoseconds started_{};
  State state_ = State::Running;
  std::string failure_;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace ostrel::client_link
