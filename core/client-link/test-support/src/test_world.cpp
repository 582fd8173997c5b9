#include <ostrel/client-link/testing/test_world.hpp>

#include <poll.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include <ostrel/primitives/le.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/optional.hpp>

#include "server_peer.hpp"

namespace ostrel::client_link::testing {

namespace flag = transport::flag;
using transport::NetSocket;
using transport::ParsedPacket;

namespace {

constexpr int kNeighbourAttempts = 64;

std::expected<NetSocket, std::string> bind_on(std::uint32_t host, std::uint16_t port) {
  auto socket = NetSocket::bind(host, transport::PortChoice::Given, port);
  if (!socket) {
    return std::unexpected(socket.error().message());
  }
  return std::move(*socket);
}

std::expected<void, std::string> send_on(NetSocket& socket, const Bytes& datagram,
                                         const SocketAddress& to) {
  auto sent = socket.send_to(datagram, to);
  if (!sent) {
    return std::unexpected(sent.error().message());
  }
  if (!*sent) {
    return std::unexpected("the socket would block");
  }
  return {};
}

// Every datagram waiting on the socket, without waiting.
std::vector<Arrival> drain(NetSocket& socket) {
  std::vector<Arrival> out;
  Bytes buffer(transport::kMaxDatagram);
  while (true) {
    auto got = socket.recv_from(buffer);
    if (!got || !*got) {
      break;
    }
    out.push_back(
        {Bytes(buffer.begin(), buffer.begin() + static_cast<long>((*got)->length)), (*got)->from});
  }
  return out;
}

// Reads the little-endian fields of a login section; any short read leaves `ok` false.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t u32() {
    if (!need(4)) {
      return 0;
    }
    const std::uint32_t v = primitives::le::u32(bytes_, at_);
    at_ += 4;
    return v;
  }

  // A u16 length (0xFFFF: a u32 follows), the bytes, padding to a multiple of four.
  std::string pstring() {
    const std::size_t from = at_;
    if (!need(2)) {
      return {};
    }
    std::size_t length = primitives::le::u16(bytes_, at_);
    at_ += 2;
    if (length == 0xFFFF) {
      length = u32();
    }
    if (!need(length)) {
      return {};
    }
    std::string text(bytes_.begin() + static_cast<long>(at_),
                     bytes_.begin() + static_cast<long>(at_ + length));
    at_ += length;
    while ((at_ - from) % 4 != 0 && at_ < bytes_.size()) {
      ++at_;
    }
    return text;
  }

  std::span<const std::uint8_t> blob() {
    const std::uint32_t length = u32();
    if (!need(length)) {
      return {};
    }
    at_ += length;
    return bytes_.subspan(at_ - length, length);
  }

  bool ok() const { return ok_; }

 private:
  bool need(std::size_t n) {
    if (!ok_ || bytes_.size() - at_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<LoginSeen> read_login(const ParsedPacket& packet, const SocketAddress& from,
                                    std::string_view expected) {
  const Bytes* section = packet.section(flag::LoginRequest);
  if (section == nullptr) {
    return std::nullopt;
  }
  Cursor cursor(*section);
  LoginSeen seen;
  seen.from = from;
  seen.version = cursor.pstring();
  cursor.u32();  // the credentials' length
  seen.type = cursor.u32();
  const std::uint32_t flags = cursor.u32();
  seen.timestamp = cursor.u32();
  seen.account = cursor.pstring();
  if ((flags & transport::ConnectionAuthenticator::kSecondName) != 0) {
    cursor.pstring();
  }
  cursor.blob();
  const std::span<const std::uint8_t> password = cursor.blob();
  seen.carries_password = !password.empty();
  if (seen.type == transport::ConnectionAuthenticator::kAccountPassword) {
    Bytes wanted = transport::astring_pack(
        std::span(reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size()));
    seen.password_matches = std::ranges::equal(password, wanted);
    std::ranges::fill(wanted, std::uint8_t{0});
  }
  if (!cursor.ok()) {
    return std::nullopt;
  }
  return seen;
}

std::uint32_t ClientMessage::opcode() const {
  return payload.size() < 4 ? 0 : primitives::le::u32(payload, 0);
}

// --- Stranger ------------------------------------------------------------------------------

std::expected<Stranger, std::string> Stranger::open() {
  auto socket = bind_on(kOtherLoopback, 0);
  if (!socket) {
    return std::unexpected(socket.error());
  }
  return Stranger(std::move(*socket));
}

std::expected<void, std::string> Stranger::send(const Bytes& datagram, const SocketAddress& to) {
  return send_on(socket_, datagram, to);
}

// --- The world -----------------------------------------------------------------------------

TestWorld::TestWorld(NetSocket world, NetSocket above, WorldSetup setup)
    : world_(std::move(world)), above_(std::move(above)), setup_(setup) {}

TestWorld::TestWorld(TestWorld&&) noexcept = default;
TestWorld& TestWorld::operator=(TestWorld&&) noexcept = default;
TestWorld::~TestWorld() = default;

std::expected<TestWorld, std::string> TestWorld::open(WorldSetup setup) {
  if (setup.port != 0) {
    if (setup.port == 0xFFFF) {
      return std::unexpected("port 65535 has no port above it");
    }
    auto world = bind_on(kLoopback, setup.port);
    if (!world) {
      return std::unexpected(world.error());
    }
    auto above = bind_on(kLoopback, static_cast<std::uint16_t>(setup.port + 1));
    if (!above) {
      return std::unexpected(above.error());
    }
    return TestWorld(std::move(*world), std::move(*above), std::move(setup));
  }
  // The two ports must be neighbours; the system hands out the first, and the one above it
  // may be taken, so a few pairs are tried.
  for (int attempt = 0; attempt < kNeighbourAttempts; ++attempt) {
    auto world = bind_on(kLoopback, 0);
    if (!world) {
      return std::unexpected(world.error());
    }
    const std::uint16_t port = world->local_address().port;
    if (port == 0xFFFF) {
      continue;
    }
    auto above = bind_on(kLoopback, static_cast<std::uint16_t>(port + 1));
    if (above) {
      return TestWorld(std::move(*world), std::move(*above), setup);
    }
  }
  return std::unexpected("no two neighbouring ports were free on 127.0.0.1");
}

SocketAddress TestWorld::address() const {
  return world_.local_address();
}

SocketAddress TestWorld::acknowledgement_address() const {
  return above_.local_address();
}

std::size_t TestWorld::receive(LocalTime now, int wait_ms) {
  if (wait_ms > 0) {
    pollfd fds[2] = {{world_.native_handle(), POLLIN, 0}, {above_.native_handle(), POLLIN, 0}};
    ::poll(fds, 2, wait_ms);
  }
  std::size_t count = 0;
  for (Arrival& a : drain(world_)) {
    sort(std::move(a), false, now);
    ++count;
  }
  for (Arrival& a : drain(above_)) {
    sort(std::move(a), true, now);
    ++count;
  }
  return count;
}

void TestWorld::sort(Arrival arrival, bool on_port_above, LocalTime now) {
  auto packet = ParsedPacket::parse(arrival.bytes);
  if (!packet) {
    others_.push_back(std::move(arrival));
    return;
  }
  if (on_port_above) {
    const Bytes* cookie = packet->section(flag::ConnectResponse);
    if (cookie == nullptr || cookie->size() < 8) {
      others_.push_back(std::move(arrival));
      return;
    }
    const transport::ProtoHeader& h = packet->header;
    acknowledgements_.push_back({arrival.from, h.seq_, h.recipient_, h.interval_, h.iteration_,
                                 h.header_, primitives::le::u64(*cookie, 0)});
    return;
  }
  if (packet->header.has(flag::LoginRequest)) {
    if (auto login = read_login(*packet, arrival.from, setup_.password)) {
      client_ = arrival.from;
      logins_.push_back(std::move(*login));
      return;
    }
  }
  if (end_ != nullptr && client_ && arrival.from == *client_) {
    if (!end_->feed(arrival.bytes, now.value)) {
      ++refused_;
      others_.push_back(std::move(arrival));
      return;
    }
    connection_packets_.push_back(std::move(*packet));
    while (auto blob = end_->next_message()) {
      messages_.push_back({blob->queue, std::move(blob->payload)});
    }
    return;
  }
  others_.push_back(std::move(arrival));
}

std::expected<LoginSeen, std::string> TestWorld::wait_for_login(LocalTime now, int wait_ms) {
  while (logins_.empty()) {
    if (receive(now, wait_ms) == 0) {
      return std::unexpected("no login request came");
    }
  }
  LoginSeen login = logins_.back();
  logins_.clear();
  return login;
}

std::expected<Acknowledgement, std::string> TestWorld::wait_for_acknowledgement(LocalTime now,
                                                                                int wait_ms) {
  while (acknowledgements_.empty()) {
    if (receive(now, wait_ms) == 0) {
      return std::unexpected("no connect acknowledgement came");
    }
  }
  Acknowledgement ack = acknowledgements_.back();
  acknowledgements_.clear();
  return ack;
}

std::vector<LoginSeen> TestWorld::take_logins() {
  return std::exchange(logins_, {});
}

std::vector<Acknowledgement> TestWorld::take_acknowledgements() {
  return std::exchange(acknowledgements_, {});
}

std::vector<ClientMessage> TestWorld::take_messages() {
  return std::exchange(messages_, {});
}

std::vector<Arrival> TestWorld::take_others() {
  return std::exchange(others_, {});
}

std::vector<ParsedPacket> TestWorld::take_connection_packets() {
  return std::exchange(connection_packets_, {});
}

Bytes TestWorld::connect_request_datagram(std::optional<std::uint16_t> iteration,
                                          std::optional<transport::ConnectRequest> request) const {
  return transport::testing::connect_request_datagram(
      setup_.server_id, iteration.value_or(setup_.iteration), request.value_or(setup_.request));
}

std::expected<void, std::string> TestWorld::send_connect_request(
    std::optional<std::uint16_t> iteration, std::optional<transport::ConnectRequest> request) {
  if (!client_) {
    return std::unexpected("no client has asked to sign in");
  }
  const std::uint16_t it = iteration.value_or(setup_.iteration);
  const transport::ConnectRequest req = request.value_or(setup_.request);
  auto sent = send_raw(connect_request_datagram(it, req), *client_);
  if (!sent) {
    return sent;
  }
  end_ = std::make_unique<transport::testing::ServerEnd>(
      setup_.server_id, static_cast<std::uint16_t>(req.client_id), it, req);
  return {};
}

std::expected<void, std::string> TestWorld::send_login_error(transport::NetErrorCode code) {
  if (!client_) {
    return std::unexpected("no client has asked to sign in");
  }
  auto datagram = transport::control_datagram(flag::NetError, transport::pack(code));
  if (!datagram) {
    return std::unexpected(datagram.error().message());
  }
  return send_raw(*datagram, *client_);
}

void TestWorld::send(std::uint16_t queue, Bytes message) {
  if (end_ != nullptr) {
    end_->send(queue, std::move(message));
  }
}

void TestWorld::send_section(std::uint32_t bit, Bytes body) {
  if (end_ != nullptr) {
    end_->section(bit, std::move(body));
  }
}

std::expected<std::size_t, std::string> TestWorld::flush(LocalTime now) {
  if (end_ == nullptr || !client_) {
    return std::unexpected("the world has no connection");
  }
  std::size_t sent = 0;
  for (auto& d : end_->tick(now.value)) {
    auto done = send_raw(d, *client_);
    if (!done) {
      return std::unexpected(done.error());
    }
    ++sent;
  }
  return sent;
}

std::expected<void, std::string> TestWorld::queue_character_screen(
    const protocol::LoginCharacterSet& set, const std::string& world_name) {
  if (auto r = send_record(queue::kClientCache, protocol::DddInterrogation{}); !r) {
    return r;
  }
  if (auto r = send_record(queue::kClientCache, protocol::DddEndDdd{}); !r) {
    return r;
  }
  if (auto r = send_record(queue::kUi, set); !r) {
    return r;
  }
  return send_record(queue::kUi, protocol::LoginWorldInfo{12, 500, world_name});
}

std::expected<void, std::string> TestWorld::queue_server_ready() {
  return send_record(queue::kUi, protocol::LoginEnterGameServerReady{});
}

std::expected<void, std::string> TestWorld::queue_bulk_offer(const protocol::DddBulkOffer& offer) {
  return send_record(queue::kClientCache, offer);
}

std::expected<void, std::string> TestWorld::send_raw(const Bytes& datagram,
                                                     const SocketAddress& to) {
  return send_on(world_, datagram, to);
}

}  // namespace ostrel::client_link::testing
