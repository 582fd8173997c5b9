#pragma once

// The client's non-blocking IPv4 UDP socket, behind an interface so that the driver's loop
// can run over an in-memory socket in tests; and the server address helpers: host and
// port from text, the bind port sequence, and name resolution (which blocks, so the
// resolver runs it on a worker thread).

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/address.hpp>
#include <ostrel/transport/error.hpp>

namespace ostrel::transport {

class Net;

inline constexpr std::uint16_t kDefaultServerPort = 7304;
inline constexpr std::size_t kMaxDatagram = 0xFFE0;
inline constexpr int kWantedReceiveBuffer = 0x400000;

struct Received {
  std::size_t length = 0;
  SocketAddress from;
};

class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;

  // True when the whole datagram was sent, false when the system would have to block (the
  // datagram is not sent). A missing destination is an error.
  virtual std::expected<bool, NetError> send_to(std::span<const std::uint8_t> bytes,
                                                std::optional<SocketAddress> to) = 0;
  // One datagram of at most min(buffer size, 0xFFE0) bytes, or none when nothing waits.
  virtual std::expected<std::optional<Received>, NetError> recv_from(
      std::span<std::uint8_t> buffer) = 0;
  virtual SocketAddress local_address() const = 0;
};

enum class PortChoice : std::uint8_t { Given, Sequence };

class NetSocket final : public DatagramSocket {
 public:
  // Binds an IPv4 UDP socket to `address` (the 32-bit value) and `port`, or with
  // PortChoice::Sequence to the first free port of compute_unique_port_sequence; raises the
  // receive buffer toward 4 MiB and makes the socket non-blocking.
  static std::expected<NetSocket, NetError> bind(std::uint32_t address, PortChoice choice,
                                                 std::uint16_t port);

  NetSocket(NetSocket&& other) noexcept;
  NetSocket& operator=(NetSocket&& other) noexcept;
  NetSocket(const NetSocket&) = delete;
  NetSocket& operator=(const NetSocket&) = delete;
  ~NetSocket() override;

  std::expected<bool, NetError> send_to(std::span<const std::uint8_t> bytes,
                                        std::optional<SocketAddress> to) override;
  std::expected<std::optional<Received>, NetError> recv_from(
      std::span<std::uint8_t> buffer) override;
  SocketAddress local_address() const override { return local_; }

  // The receive-buffer size the system granted.
  int receive_buffer() const { return receive_buffer_; }
  int native_handle() const { return fd_; }

 private:
  NetSocket(int fd) : fd_(fd) {}

  int fd_ = -1;
  SocketAddress local_;
  int receive_buffer_ = 0;
};

// An in-memory socket: datagrams pushed into `inbox` come out of recv_from, everything sent
// lands in `sent`. `blocked` makes send_to report a would-block condition.
class MemorySocket final : public DatagramSocket {
 public:
  explicit MemorySocket(SocketAddress local) : local_(local) {}

  std::expected<bool, NetError> send_to(std::span<const std::uint8_t> bytes,
                                        std::optional<SocketAddress> to) override;
  std::expected<std::optional<Received>, NetError> recv_from(
      std::span<std::uint8_t> buffer) override;
  SocketAddress local_address() const override { return local_; }

  std::deque<std::pair<std::vector<std::uint8_t>, SocketAddress>> inbox;
  std::vector<std::pair<std::vector<std::uint8_t>, SocketAddress>> sent;
  bool blocked = false;

 private:
  SocketAddress local_;
};

// The error numbers that end a read loop without an error: would-block and connection
// reset, and the Windows socket codes 10035 and 10054 for the same.
bool recv_error_ends_loop_quietly(int error);

// Only the text before the first comma counts. With a colon the host is the text before it
// and the port strtoul_base0 of the rest (0 or above 65535 giving 7304); without one the
// whole text is the host with the default port.
std::pair<std::string, std::uint32_t> parse_host_spec(std::string_view text,
                                                      std::uint16_t default_port);

// strtoul with base 0: white space, one "+", then hexadecimal after "0x", octal after "0",
// otherwise decimal; anything after the digits is ignored. No digits, or a value beyond
// 32 bits, give 0.
std::uint32_t strtoul_base0(std::string_view text);

// s = address mod 64007, then s, s + 256, s + 512, ... mod 65536 until s comes round
// again, keeping the ports above 1023.
std::vector<std::uint16_t> compute_unique_port_sequence(std::uint32_t address);

// A dotted IPv4 address as it is, otherwise the first IPv4 address the name resolves to.
// Blocks on the resolver: never call it on the frame thread.
std::optional<SocketAddress> resolve_sin_addr(const std::string& host, std::uint16_t port);

// Turns a server's address text into a numeric address on a worker thread; the frame thread
// polls for the answer and never waits. Abandoning a lookup is safe: the worker keeps its
// own share of the result.
class HostResolver {
 public:
  HostResolver() = default;
  HostResolver(HostResolver&&) = default;
  HostResolver& operator=(HostResolver&&) = default;
  ~HostResolver() = default;

  // Parses the address text at once (an unusable port is reported here) and starts the
  // lookup.
  std::expected<void, NetError> start(std::string_view spec, std::uint16_t default_port);
  // None while the lookup runs; then the address, or BadHost.
  std::optional<std::expected<SocketAddress, NetError>> poll();
  bool running() const { return state_ != nullptr; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The frame's socket work for the driver.
struct ReadReport {
  std::size_t datagrams = 0;  // read from the socket
  std::size_t accepted = 0;
  std::size_t dropped = 0;
  std::array<std::size_t, 11> dropped_by_code{};  // by feed result code 0 to 10
  // The cap was reached with the socket not yet drained: what is left waits for the next
  // frame rather than stalling this one.
  bool capped = false;
};

inline constexpr std::size_t kMaxDatagramsPerRead = 256;

// Reads at most `limit` waiting datagrams and feeds each to the driver with `now`.
std::expected<ReadReport, NetError> receive_datagrams(DatagramSocket& socket, Net& net,
                                                      primitives::LocalTime now,
                                                      std::size_t limit = kMaxDatagramsPerRead);

// Writes the driver's outgoing datagrams in order and counts them into its traffic
// counters. When the socket would block, the rest stay queued in the driver for the next
// frame. Returns the number written.
std::expected<std::size_t, NetError> send_datagrams(DatagramSocket& socket, Net& net);

}  // namespace ostrel::transport
