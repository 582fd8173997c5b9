#pragma once

// The project's test world: a scripted game server over real UDP sockets on 127.0.0.1 that
// a client signs in to. It listens on two neighbouring ports, as a world does: the world's
// port, where login requests and the connection's traffic arrive, and the port above it,
// where connect acknowledgements (and the command channel) arrive. Once it has sent its
// connect request it holds the server's end of the connection, built from the packet layer's
// own pieces: it checks the client's keyed datagrams, reassembles the client's messages,
// acknowledges them and sends messages and sections of its own.
//
// The world is driven step by step by whoever runs it, on their clock: `receive` reads what
// arrived (with a bounded wait, never a sleep) and sorts it, `flush` sends what was queued.
// Nothing here runs on a thread of its own. Failures are values, so that a program can run
// the world as well as a test.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/transport/handshake.hpp>
#include <ostrel/transport/packet.hpp>
#include <ostrel/transport/socket.hpp>

namespace ostrel::transport::testing {
class ServerEnd;
}

namespace ostrel::client_link::testing {

using primitives::LocalTime;
using transport::Bytes;
using transport::SocketAddress;

inline constexpr std::uint32_t kLoopback = 0x7F000001;
// Another address of the loopback network, for a sender that is not the world.
inline constexpr std::uint32_t kOtherLoopback = 0x7F000002;

// The message queues by their wire ids, as the world's end sees them.
namespace queue {
inline constexpr std::uint16_t kControl = 2;
inline constexpr std::uint16_t kWeenie = 3;
inline constexpr std::uint16_t kLogon = 4;
inline constexpr std::uint16_t kClientCache = 5;
inline constexpr std::uint16_t kUi = 9;
inline constexpr std::uint16_t kWorldObjects = 10;
}  // namespace queue

// One datagram as it arrived.
struct Arrival {
  Bytes bytes;
  SocketAddress from;
};

// What a login request carried. The password is read only as far as to know whether one
// was there and whether it is the one the world expects; it is not kept.
struct LoginSeen {
  SocketAddress from;
  std::string version;
  std::uint32_t type = 0;  // 1 account only, 2 account and password
  std::string account;
  std::uint32_t timestamp = 0;
  bool carries_password = false;
  bool password_matches = false;
};

// A connect acknowledgement, as it arrived on the port above the world's.
struct Acknowledgement {
  SocketAddress from;
  std::uint32_t sequence = 0;
  std::uint16_t recipient = 0;
  std::uint16_t time = 0;
  std::uint16_t iteration = 0;
  std::uint32_t flags = 0;
  std::uint64_t cookie = 0;
};

// One message the client sent, as the world's end reassembled it.
struct ClientMessage {
  std::uint16_t queue = 0;
  Bytes payload;  // opcode first

  std::uint32_t opcode() const;
};

// The login request a datagram carries, if any, with its password compared to `expected`.
std::optional<LoginSeen> read_login(const transport::ParsedPacket& packet,
                                    const SocketAddress& from, std::string_view expected = {});

struct WorldSetup {
  transport::ConnectRequest request{0x1122334455667788ull, 0x00010042, 0x31415926, 0x27182818};
  std::uint16_t server_id = 7;
  std::uint16_t iteration = 3;
  // The password a login must carry to match.
  std::string password;
  // The world's port; 0 lets the system pick one whose neighbour above is free.
  std::uint16_t port = 0;
};

// A socket on another loopback address: a sender the client must not believe.
class Stranger {
 public:
  static std::expected<Stranger, std::string> open();
  SocketAddress address() const { return socket_.local_address(); }
  std::expected<void, std::string> send(const Bytes& datagram, const SocketAddress& to);

 private:
  explicit Stranger(transport::NetSocket socket) : socket_(std::move(socket)) {}
  transport::NetSocket socket_;
};

class TestWorld {
 public:
  static std::expected<TestWorld, std::string> open(WorldSetup setup = {});

  TestWorld(TestWorld&&) noexcept;
  TestWorld& operator=(TestWorld&&) noexcept;
  ~TestWorld();

  // Where clients sign in.
  SocketAddress address() const;
  // The port above: where the acknowledgements arrive.
  SocketAddress acknowledgement_address() const;
  const WorldSetup& setup() const { return setup_; }

  // --- Reading -----------------------------------------------------------------------------
  // Reads every datagram waiting on either port, first waiting up to `wait_ms` for one to
  // arrive (0: none), and sorts them: login requests, acknowledgements, datagrams for the
  // connection (fed to the world's end with `now`) and the rest. How many arrived.
  std::size_t receive(LocalTime now, int wait_ms = 1000);
  // Receives until a login request is among what arrived, or nothing more comes within
  // `wait_ms`.
  std::expected<LoginSeen, std::string> wait_for_login(LocalTime now, int wait_ms = 1000);
  std::expected<Acknowledgement, std::string> wait_for_acknowledgement(LocalTime now,
                                                                       int wait_ms = 1000);

  std::vector<LoginSeen> take_logins();
  std::vector<Acknowledgement> take_acknowledgements();
  // Messages the world's end completed, in order.
  std::vector<ClientMessage> take_messages();
  // Datagrams that were neither a login, an acknowledgement nor the connection's.
  std::vector<Arrival> take_others();
  // Datagrams of the connection, parsed, as they arrived (goodbyes among them).
  std::vector<transport::ParsedPacket> take_connection_packets();
  // Datagrams the world's end refused.
  std::size_t refused() const { return refused_; }

  // --- The sign-in -------------------------------------------------------------------------
  // The client's address: the sender of the last login request.
  std::optional<SocketAddress> client() const { return client_; }
  // Answers the last login with a connect request (the setup's iteration and request unless
  // given) and opens the world's end of the connection with it; a new request starts the end
  // afresh.
  std::expected<void, std::string> send_connect_request(
      std::optional<std::uint16_t> iteration = {},
      std::optional<transport::ConnectRequest> request = {});
  // The datagram of a connect request, for sending from elsewhere.
  Bytes connect_request_datagram(std::optional<std::uint16_t> iteration = {},
                                 std::optional<transport::ConnectRequest> request = {}) const;
  // Ends a login that has no connection yet: a NetError datagram as a server sends it.
  std::expected<void, std::string> send_login_error(transport::NetErrorCode code);

  // --- On the connection -------------------------------------------------------------------
  bool connected() const { return end_ != nullptr; }
  void send(std::uint16_t queue, Bytes message);
  template <protocol::Message T>
  std::expected<void, std::string> send_record(std::uint16_t queue, const T& record);
  void send_section(std::uint32_t bit, Bytes body);
  // Sends what the world's end has queued, acknowledging what arrived; how many datagrams.
  std::expected<std::size_t, std::string> flush(LocalTime now);

  // --- Scripts -----------------------------------------------------------------------------
  // The character screen: a data download that ends straight after its interrogation, the
  // character list and the world's name.
  std::expected<void, std::string> queue_character_screen(const protocol::LoginCharacterSet& set,
                                                          const std::string& world_name);
  std::expected<void, std::string> queue_server_ready();
  std::expected<void, std::string> queue_bulk_offer(const protocol::DddBulkOffer& offer);

  std::expected<void, std::string> send_raw(const Bytes& datagram, const SocketAddress& to);

 private:
  TestWorld(transport::NetSocket world, transport::NetSocket above, WorldSetup setup);
  void sort(Arrival arrival, bool on_port_above, LocalTime now);

  transport::NetSocket world_;
  transport::NetSocket above_;
  WorldSetup setup_;
  std::optional<SocketAddress> client_;
  std::unique_ptr<transport::testing::ServerEnd> end_;
  std::vector<LoginSeen> logins_;
  std::vector<Acknowledgement> acknowledgements_;
  std::vector<Arrival> others_;
  std::vector<transport::ParsedPacket> connection_packets_;
  std::vector<ClientMessage> messages_;
  std::size_t refused_ = 0;
};

template <protocol::Message T>
std::expected<void, std::string> TestWorld::send_record(std::uint16_t queue, const T& record) {
  auto blob = protocol::write_blob(record);
  if (!blob) {
    return std::unexpected(blob.error().message());
  }
  send(queue, std::move(*blob));
  return {};
}

}  // namespace ostrel::client_link::testing
