#include <ostrel/primitives/try.hpp>
#include <ostrel/transport/socket.hpp>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>
#include <ostrel/transport/log_targets.hpp>
#include <ostrel/transport/net.hpp>

namespace ostrel::transport {

namespace log = primitives::log;

namespace {

constexpr auto kTarget = log_targets::kSocket;

NetError os_error(int code) {
  return NetError::socket(code, std::strerror(code));
}

sockaddr_in to_sockaddr(const SocketAddress& a) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(a.port);
  sin.sin_addr.s_addr = htonl(a.v4_value());
  return sin;
}

SocketAddress from_sockaddr(const sockaddr_storage& storage) {
  SocketAddress a;
  if (storage.ss_family == AF_INET6) {
    const auto& sin6 = reinterpret_cast<const sockaddr_in6&>(storage);
    a.family = SocketAddress::Family::V6;
    std::memcpy(a.ip.data(), &sin6.sin6_addr, 16);
    a.port = ntohs(sin6.sin6_port);
    return a;
  }
  const auto& sin = reinterpret_cast<const sockaddr_in&>(storage);
  return SocketAddress::v4(ntohl(sin.sin_addr.s_addr), ntohs(sin.sin_port));
}

int read_receive_buffer(int fd) {
  int size = 0;
  socklen_t len = sizeof size;
  if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) {
    return 0;
  }
  return size;
}

// A binary search for the largest buffer the system grants up to 4 MiB: the system may cap
// the request silently (and Linux reports double what it keeps), so each request is read
// back rather than trusted.
int raise_receive_buffer(int fd) {
  int low = read_receive_buffer(fd);
  int high = kWantedReceiveBuffer;
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &mid, sizeof mid) != 0) {
      high = mid - 1;
      continue;
    }
    if (read_receive_buffer(fd) >= mid) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  if (low > 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &low, sizeof low);
  }
  return read_receive_buffer(fd);
}

bool try_bind(int fd, std::uint32_t address, std::uint16_t port, int& error) {
  const sockaddr_in sin = to_sockaddr(SocketAddress::v4(address, port));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) {
    return true;
  }
  error = errno;
  return false;
}

}  // namespace

// --- NetSocket ---------------------------------------------------------------------------

std::expected<NetSocket, NetError> NetSocket::bind(std::uint32_t address, PortChoice choice,
                                                   std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    return std::unexpected(os_error(errno));
  }
  NetSocket socket(fd);
  int error = 0;
  if (choice == PortChoice::Sequence) {
    const auto ports = compute_unique_port_sequence(address);
    if (ports.empty()) {
      return std::unexpected(NetError::socket(EADDRINUSE, "ID_NetError_CantBind"));
    }
    const bool bound = std::any_of(ports.begin(), ports.end(), [&](std::uint16_t p) {
      return try_bind(fd, address, p, error);
    });
    if (!bound) {
      return std::unexpected(os_error(error));
    }
  } else if (!try_bind(fd, address, port, error)) {
    return std::unexpected(os_error(error));
  }
  socket.receive_buffer_ = raise_receive_buffer(fd);
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(os_error(errno));
  }
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    return std::unexpected(os_error(errno));
  }
  socket.local_ = from_sockaddr(local);
  log::debug(kTarget, "bound {} with a receive buffer of {} bytes", socket.local_.to_string(),
             socket.receive_buffer_);
  return socket;
}

NetSocket::NetSocket(NetSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      local_(other.local_),
      receive_buffer_(other.receive_buffer_) {}

NetSocket& NetSocket::operator=(NetSocket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    local_ = other.local_;
    receive_buffer_ = other.receive_buffer_;
  }
  return *this;
}

NetSocket::~NetSocket() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::expected<bool, NetError> NetSocket::send_to(std::span<const std::uint8_t> bytes,
                                                 std::optional<SocketAddress> to) {
  if (!to) {
    return std::unexpected(NetError::socket(EINVAL, "no addresses to send data to"));
  }
  if (!to->is_v4()) {
    return std::unexpected(NetError::socket(EAFNOSUPPORT, "not an IPv4 address"));
  }
  const sockaddr_in sin = to_sockaddr(*to);
  const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return false;
    }
    return std::unexpected(os_error(errno));
  }
  return static_cast<std::size_t>(sent) == bytes.size();
}

std::expected<std::optional<Received>, NetError> NetSocket::recv_from(
    std::span<std::uint8_t> buffer) {
  const std::size_t room = std::min(buffer.size(), kMaxDatagram);
  sockaddr_storage from{};
  socklen_t len = sizeof from;
  const ssize_t got =
      ::recvfrom(fd_, buffer.data(), room, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (got < 0) {
    if (recv_error_ends_loop_quietly(errno)) {
      return std::optional<Received>{};
    }
    return std::unexpected(os_error(errno));
  }
  return std::optional<Received>{Received{static_cast<std::size_t>(got), from_sockaddr(from)}};
}

// --- MemorySocket ------------------------------------------------------------------------

std::expected<bool, NetError> MemorySocket::send_to(std::span<const std::uint8_t> bytes,
                                                    std::optional<SocketAddress> to) {
  if (!to) {
    return std::unexpected(NetError::socket(EINVAL, "no addresses to send data to"));
  }
  if (blocked) {
    return false;
  }
  sent.emplace_back(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), *to);
  return true;
}

std::expected<std::optional<Received>, NetError> MemorySocket::recv_from(
    std::span<std::uint8_t> buffer) {
  if (inbox.empty()) {
    return std::optional<Received>{};
  }
  auto [bytes, from] = std::move(inbox.front());
  inbox.pop_front();
  // A datagram longer than the buffer is cut short, as the system does.
  const std::size_t n = std::min({bytes.size(), buffer.size(), kMaxDatagram});
  std::copy_n(bytes.begin(), n, buffer.begin());
  return std::optional<Received>{Received{n, from}};
}

// --- Helpers -----------------------------------------------------------------------------

bool recv_error_ends_loop_quietly(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == ECONNRESET || error == 10035 ||
         error == 10054;
}

std::uint32_t strtoul_base0(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
    ++i;
  }
  if (i < text.size() && text[i] == '+') {
    ++i;
  }
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    const bool hex_digit_follows =
        i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0;
    if (!hex_digit_follows) {
      return 0;  // "0x" alone: the 0 is the number
    }
    base = 16;
    i += 2;
  } else if (i < text.size() && text[i] == '0') {
    base = 8;
  }
  std::uint64_t value = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) {
      break;
    }
    any = true;
    value = value * base + digit;
    if (value > 0xFFFFFFFFull) {
      return 0;
    }
  }
  return any ? static_cast<std::uint32_t>(value) : 0;
}

std::pair<std::string, std::uint32_t> parse_host_spec(std::string_view text,
                                                      std::uint16_t default_port) {
  text = text.substr(0, text.find(','));
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return {std::string(text), default_port};
  }
  std::uint32_t port = strtoul_base0(text.substr(colon + 1));
  if (port == 0 || port > 65535) {
    port = kDefaultServerPort;
  }
  return {std::string(text.substr(0, colon)), port};
}

std::vector<std::uint16_t> compute_unique_port_sequence(std::uint32_t address) {
  const std::uint32_t s = address % 64007;
  std::vector<std::uint16_t> ports;
  std::uint32_t p = s;
  do {
    if (p > 1023) {
      ports.push_back(static_cast<std::uint16_t>(p));
    }
    p = (p + 256) % 65536;
  } while (p != s);
  return ports;
}

std::optional<SocketAddress> resolve_sin_addr(const std::string& host, std::uint16_t port) {
  in_addr numeric{};
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
    return SocketAddress::v4(ntohl(numeric.s_addr), port);
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  std::optional<SocketAddress> result;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
      const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      result = SocketAddress::v4(ntohl(sin->sin_addr.s_addr), port);
      break;
    }
  }
  freeaddrinfo(found);
  return result;
}

// --- HostResolver ------------------------------------------------------------------------

struct HostResolver::State {
  std::mutex mutex;
  bool done = false;
  std::optional<SocketAddress> address;
  std::string spec;
};

std::expected<void, NetError> HostResolver::start(std::string_view spec,
                                                  std::uint16_t default_port) {
  auto [host, port] = parse_host_spec(spec, default_port);
  if (host.empty()) {
    return std::unexpected(NetError::bad_host(spec, "no host name"));
  }
  if (port == 0 || port >= 0xFFFF) {
    // The command channel is one port above the server's; the last port has none.
    return std::unexpected(NetError::bad_host(spec, "the port must be between 1 and 65534"));
  }
  auto state = std::make_shared<State>();
  state->spec.assign(spec);
  state_ = state;
  primitives::thread::start("host resolver", [state, host = std::move(host),
                                              port = static_cast<std::uint16_t>(port)] {
    auto address = resolve_sin_addr(host, port);
    std::lock_guard lock(state->mutex);
    state->address = address;
    state->done = true;
  }).detach();
  return {};
}

std::optional<std::expected<SocketAddress, NetError>> HostResolver::poll() {
  if (!state_) {
    return std::nullopt;
  }
  std::unique_lock lock(state_->mutex);
  if (!state_->done) {
    return std::nullopt;
  }
  std::expected<SocketAddress, NetError> result =
      state_->address ? std::expected<SocketAddress, NetError>(*state_->address)
                      : std::unexpected(NetError::bad_host(state_->spec, "no IPv4 address found"));
  lock.unlock();
  state_.reset();
  return result;
}

// --- The frame's socket work -------------------------------------------------------------

std::expected<ReadReport, NetError> receive_datagrams(DatagramSocket& socket, Net& net,
                                                      primitives::LocalTime now,
                                                      std::size_t limit) {
  ReadReport report;
  std::vector<std::uint8_t> buffer(kMaxDatagram);
  while (true) {
    if (report.datagrams == limit) {
      report.capped = true;
      break;
    }
    auto got = OSTREL_TRY(socket.recv_from(buffer));
    if (!got) {
      break;
    }
    ++report.datagrams;
    const FeedResult code = net.feed(std::span(buffer).first(got->length), got->from, now);
    if (code == FeedResult::Accepted) {
      ++report.accepted;
    } else {
      ++report.dropped;
      if (const auto index = static_cast<std::size_t>(code);
          index < report.dropped_by_code.size()) {
        ++report.dropped_by_code[index];
      }
    }
  }
  if (report.capped) {
    log::debug(kTarget, "read {} datagrams this frame; the rest wait", report.datagrams);
  }
  return report;
}

std::expected<std::size_t, NetError> send_datagrams(DatagramSocket& socket, Net& net) {
  auto pending = net.take_outgoing();
  std::size_t written = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    auto sent = socket.send_to(pending[i].bytes, pending[i].to);
    if (!sent || !*sent) {
      // A datagram the system refused outright is dropped, so that it cannot fail every
      // frame; one that would block waits with the rest.
      std::vector<OutgoingDatagram> rest;
      for (std::size_t j = sent ? i : i + 1; j < pending.size(); ++j) {
        rest.push_back(std::move(pending[j]));
      }
      net.restore_outgoing(std::move(rest));
      if (!sent) {
        return std::unexpected(sent.error());
      }
      break;
    }
    net.count_sent(pending[i].bytes.size());
    ++written;
  }
  return written;
}

}  // namespace ostrel::transport
