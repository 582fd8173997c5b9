#pragma once

// The network link of one world: the UDP socket and, behind it, the client network, which
// is the packet layer with the session over it, or the 1999 link. The link signs in over
// the later form itself (a login request every 2 seconds, at most 20; the server's connect
// request; the connect acknowledgement to the port above the server's), follows the 1999
// link's own state, keeps the one `LinkStatus` that the runtime and the UI read, gathers
// every datagram of a frame into one list written in the packets phase, and turns the
// packet layer's failures into session disconnects.
//
// Everything runs on the main thread inside the runtime frame: `receive_use_time` in the
// network phase, `packet_controller_use_time` in the packets phase. Two clocks pass in: the
// client's own (LocalTime), which the packet layer stamps its packets with, and the game
// time (ServerTime), which the session and its login flow take.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-link/error.hpp>
#include <ostrel/client-link/link_status.hpp>
#include <ostrel/client-link/wire1999.hpp>
#include <ostrel/client-net/session.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/transport/net.hpp>
#include <ostrel/transport/socket.hpp>

namespace ostrel::client_link {

using primitives::IncomingMessage;
using primitives::NetQueue;
using primitives::ObjectId;
using primitives::SendAs;
using primitives::ServerTime;
using transport::OutgoingDatagram;
using transport::SocketAddress;

// Login requests go out this far apart, this many times, before the login is given up.
inline constexpr double kLoginInterval = 2.0;
inline constexpr std::uint32_t kLoginAttempts = 20;
// The connect acknowledgement is repeated this often until the connection stands.
inline constexpr double kAckInterval = 0.333333333;
// The 1999 link's heartbeat for the UI.
inline constexpr double kHeartbeatInterval = 2.0;
// Reading the socket stops after this long in one frame; what is left waits for the next.
inline constexpr double kReadBudget = 0.05;
inline constexpr std::size_t kReceiveBuffer = 0xFFE0;

// The session's transport: the packet layer, or the 1999 link when there is one (the
// packet layer is then made but not used).
class LinkTransport {
 public:
  explicit LinkTransport(transport::Net net) : net_(std::move(net)) {}
  static LinkTransport kc1999(std::unique_ptr<kc1999::Link1999> link);

  std::optional<IncomingMessage> poll();
  // Whether the link took the bytes.
  bool send(NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes);

  transport::Net& net() { return net_; }
  const transport::Net& net() const { return net_; }
  kc1999::Link1999* link_1999() { return link_1999_.get(); }
  const kc1999::Link1999* link_1999() const { return link_1999_.get(); }

 private:
  transport::Net net_;
  std::unique_ptr<kc1999::Link1999> link_1999_;
};

static_assert(primitives::Transport<LinkTransport>);

using LinkSession = client_net::Session<LinkTransport>;

// Which protocol form the link speaks and, for the 1999 form, when the UI's heartbeat was
// last raised.
struct HeartbeatTimer {
  enum class Form : std::uint8_t { Later, Kc1999 };

  Form form = Form::Later;
  std::optional<LocalTime> last;  // 1999 form only
};

// The session and everything the link adds around it. Socket-free: datagrams are fed in
// with their sender, and what is to be written collects in `outgoing`.
class ClientNetwork {
 public:
  // The later form. `timestamp` goes into the login's credentials block. Without a
  // password the login is account-only.
  static std::expected<ClientNetwork, ClientNetworkError> make(std::string_view host,
                                                               std::uint16_t port,
                                                               std::string_view account,
                                                               std::string_view password,
                                                               std::uint32_t timestamp);
  // The 1999 form over an implementation of the 1999 link, which must outlive the network.
  static std::expected<ClientNetwork, ClientNetworkError> make_1999(
      const kc1999::Wire1999& wire, std::string_view host, std::uint16_t port,
      std::string_view account, std::string_view password, kc1999::LoginIterations iterations,
      std::string world_name);

  ClientNetwork(ClientNetwork&&) noexcept;
  ClientNetwork& operator=(ClientNetwork&&) noexcept;
  ~ClientNetwork();

  // One datagram as it came from the socket.
  void feed(std::span<const std::uint8_t> datagram, const SocketAddress& from, LocalTime now);
  // The network phase's work after reading: the login, the session's receive step and its
  // flow's clock, the packet layer's connection upkeep.
  void receive_use_time(LocalTime now, ServerTime game_time);
  // The packets phase: world requests to the packet layer, its per-frame control, and its
  // datagrams into `outgoing`.
  void packet_controller_use_time(LocalTime now);
  // Queues the goodbye datagrams into `outgoing`; how many were built.
  std::size_t log_off_server();

  // The client version the login requests announce (the configuration's logon version).
  void set_logon_version(std::string_view version);
  // Keeps the account for the enter-world request and enters the world as `character`.
  void enter_world(ObjectId character, std::string account);
  // The session events queued so far; the queue is left empty.
  std::vector<client_net::SessionEvent> drain_events();
  // The session ends as ServerDied: the link is Disconnected.
  void raise_server_died();

  // Raised when the link reached Connected; the runtime frame takes it.
  bool take_just_connected();
  // Raised every 2 seconds while the 1999 link is connected; the runtime frame takes it.
  bool take_heartbeat_due();

  LinkStatus status() const { return status_; }
  bool was_connected() const { return was_connected_; }
  bool just_connected() const { return just_connected_; }
  LinkSession& session() { return *session_; }
  const LinkSession& session() const { return *session_; }
  transport::Net& net() { return session_->transport().net(); }
  const transport::Net& net() const { return session_->transport().net(); }
  std::vector<OutgoingDatagram>& outgoing() { return outgoing_; }
  std::vector<OutgoingDatagram> take_outgoing();
  const SocketAddress& server() const { return server_; }
  const std::optional<SocketAddress>& login_server() const { return login_server_; }
  const std::optional<SocketAddress>& ack_to() const { return ack_to_; }
  std::uint64_t cookie() const { return cookie_; }
  std::uint32_t dropped_datagrams() const { return dropped_datagrams_; }
  std::uint32_t login_attempts() const { return login_attempts_; }
  std::uint16_t connection_id() const { return connection_id_; }
  std::uint16_t client_id() const { return client_id_; }
  std::uint16_t connect_iteration() const { return connect_iteration_; }
  std::optional<LocalTime> last_receive_at() const { return last_receive_at_; }
  const HeartbeatTimer& heartbeat_timer() const { return heartbeat_timer_; }
  bool trace() const { return trace_; }

  friend void write_form(std::string& out, const ClientNetwork& network);

 private:
  ClientNetwork(std::unique_ptr<LinkSession> session, SocketAddress server,
                transport::ConnectionAuthenticator authenticator);

  bool later_form() const { return heartbeat_timer_.form == HeartbeatTimer::Form::Later; }
  kc1999::Connection& connection_1999();

  void feed_later(std::span<const std::uint8_t> datagram, const SocketAddress& from, LocalTime now);
  void feed_1999(std::span<const std::uint8_t> datagram, const SocketAddress& from, LocalTime now);
  void take_connect_request(const transport::ParsedPacket& packet, const SocketAddress& from,
                            LocalTime now);
  void take_server_errors(const transport::ParsedPacket& packet, const SocketAddress& from);
  bool login_use_time(LocalTime now);
  void send_acknowledgement(LocalTime now);
  void follow_1999(LocalTime now);
  void receive_1999(LocalTime now, ServerTime game_time);
  void packet_1999(LocalTime now);
  void move_net_outgoing();
  void move_1999_outgoing();
  void fail(NetErrorCode code);
  void count_dropped();

  std::unique_ptr<LinkSession> session_;
  const kc1999::Wire1999* wire_1999_ = nullptr;
  std::optional<LocalTime> last_receive_at_;
  std::optional<LocalTime> login_sent_at_;
  std::uint32_t login_attempts_ = 0;
  std::optional<LocalTime> ack_sent_at_;
  HeartbeatTimer heartbeat_timer_;
  bool heartbeat_due_ = false;
  transport::ConnectionAuthenticator authenticator_;
  std::vector<OutgoingDatagram> outgoing_;
  SocketAddress server_;
  std::optional<SocketAddress> login_server_;
  std::optional<SocketAddress> ack_to_;
  std::uint64_t cookie_ = 0;
  std::uint32_t dropped_datagrams_ = 0;
  std::uint16_t connection_id_ = 0;
  std::uint16_t client_id_ = 0;
  std::uint16_t connect_iteration_ = 0;
  bool connect_accepted_ = false;
  bool trace_ = false;
  bool just_connected_ = false;
  bool was_connected_ = false;
  LinkStatus status_;
};

// The monotonic clock the socket read measures its budget by.
using ReadClock = std::function<LocalTime()>;

// What a log-off wrote.
struct LogOffCount {
  std::size_t written = 0;
  std::size_t built = 0;

  friend bool operator==(const LogOffCount&, const LogOffCount&) = default;
};

// The runtime's network of one world.
class NetLink {
 public:
  // Makes the later-form network and binds the socket on every interface at `bind_port`
  // (0: any). The caller then sets the logon version.
  static std::expected<NetLink, ClientNetworkError> connect(
      std::string_view host, std::uint16_t port, std::uint16_t bind_port, std::string_view account,
      std::string_view password, std::uint32_t timestamp);
  // The 1999 form over this build's 1999 link; without one it fails with Unsupported1999.
  static std::expected<NetLink, ClientNetworkError> connect_1999(
      std::string_view host, std::uint16_t port, std::uint16_t bind_port, std::string_view account,
      std::string_view password, kc1999::LoginIterations iterations, std::string world_name);
  // The same over a given implementation, which must outlive the link.
  static std::expected<NetLink, ClientNetworkError> connect_1999_over(
      const kc1999::Wire1999& wire, std::string_view host, std::uint16_t port,
      std::uint16_t bind_port, std::string_view account, std::string_view password,
      kc1999::LoginIterations iterations, std::string world_name);

  NetLink(ClientNetwork client, std::unique_ptr<transport::DatagramSocket> socket)
      : client(std::move(client)), socket(std::move(socket)) {}

  // Reads the socket, then runs the network's receive step. Called in the network phase.
  void receive_use_time(LocalTime now, ServerTime game_time, const ReadClock& clock);
  // Feeds waiting datagrams until none waits, a read fails, 50 ms have passed on `clock`
  // since the call began (checked after each datagram), or 256 were read. Returns how many.
  std::size_t receive_socket(LocalTime now, const ReadClock& clock);
  // The network's packet step, then the flush. Called in the packets phase.
  void packet_controller_use_time(LocalTime now);
  // Writes every queued datagram to its address; what the socket refuses is dropped.
  // Returns how many the socket took whole.
  std::size_t flush_socket();
  LogOffCount log_off_server();

  ClientNetwork client;
  // None: reading and writing do nothing.
  std::unique_ptr<transport::DatagramSocket> socket;
};

namespace kc1999 {

// The configured host itself when it holds a colon, else the host, ":" and the port.
std::string world_name_1999(const client_config::Config& config);
// The iterations of the store's portal and cell containers.
LoginIterations login_iterations(const dat::RetailDatStore& store);
// The code a closed 1999 connection fails the login with.
NetErrorCode net_error(const Close& close);

}  // namespace kc1999

}  // namespace ostrel::client_link
