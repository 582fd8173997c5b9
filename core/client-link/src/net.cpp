#include <ostrel/client-link/net.hpp>

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-config/trace.hpp>
#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/client-net/net_link.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/window.hpp>

namespace ostrel::client_link {

namespace log = primitives::log;

using Kind = LinkStatus::Kind;
using transport::ConnectionAuthenticator;
using transport::ConnState;
using transport::ParsedPacket;
namespace flag = transport::flag;

namespace {

// The packet layer's connection states that mean a goodbye is under way: the server's
// disconnect (6) or the client's (7).
bool closing(ConnState state) {
  return state == ConnState::Disconnecting || state == ConnState::Closed;
}

std::expected<SocketAddress, ClientNetworkError> resolve(std::string_view host,
                                                         std::uint16_t port) {
  auto [host_text, host_port] = transport::parse_host_spec(host, port);
  std::optional<SocketAddress> address =
      transport::resolve_sin_addr(host_text, static_cast<std::uint16_t>(host_port));
  if (!address) {
    return std::unexpected(ClientNetworkError::invalid_address(std::string(host)));
  }
  return *address;
}

// The credentials block of the later form's login request.
std::expected<ConnectionAuthenticator, ClientNetworkError> authenticator_of(
    std::string_view account, std::string_view password, std::uint32_t timestamp) {
  const auto bad = ClientNetworkError::of(ClientNetworkError::Kind::InvalidAuthentication);
  ConnectionAuthenticator auth;
  if (!password.empty()) {
    auth = ConnectionAuthenticator::account_only(account);
    auth.type = ConnectionAuthenticator::kAccountPassword;
    // The password goes in as the game writes an archive string: its 8-bit text behind a
    // compressed length. The writer's buffer is sized up front, so the only copies are the
    // buffer, wiped here, and the authenticator's own wiped storage.
    protocol::Writer writer;
    if (!writer.astring(password)) {
      return std::unexpected(bad);
    }
    protocol::Bytes packed = std::move(writer).finish();
    auth.second_blob = transport::SecretBytes(packed.size());
    auth.second_blob.append(packed);
    transport::wipe(packed);
  } else {
    std::string lowered(account);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    std::optional<primitives::cp1252::Bytes> narrow = primitives::cp1252::encode(lowered);
    if (!narrow) {
      return std::unexpected(bad);
    }
    auth = ConnectionAuthenticator::account_only({});
    auth.account.assign(narrow->begin(), narrow->end());
  }
  auth.third = timestamp;
  return auth;
}

std::string flags_text(std::uint32_t flags) {
  return fmt::format("0x{:08X}", flags);
}

std::uint32_t saturating_increment(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

}  // namespace

// --- LinkTransport -------------------------------------------------------------------------

LinkTransport LinkTransport::kc1999(std::unique_ptr<kc1999::Link1999> link) {
  LinkTransport transport{transport::Net{}};
  transport.link_1999_ = std::move(link);
  return transport;
}

std::optional<IncomingMessage> LinkTransport::poll() {
  if (link_1999_) {
    return link_1999_->poll();
  }
  return net_.poll();
}

bool LinkTransport::send(NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes) {
  if (link_1999_) {
    link_1999_->send(queue, bytes);
    return true;
  }
  return net_.send(queue, kind, bytes);
}

// --- Making a network ----------------------------------------------------------------------

ClientNetwork::ClientNetwork(std::unique_ptr<LinkSession> session, SocketAddress server,
                             ConnectionAuthenticator authenticator)
    : session_(std::move(session)),
      authenticator_(std::move(authenticator)),
      server_(server),
      trace_(client_config::trace::net()) {}

ClientNetwork::ClientNetwork(ClientNetwork&&) noexcept = default;
ClientNetwork& ClientNetwork::operator=(ClientNetwork&&) noexcept = default;
ClientNetwork::~ClientNetwork() = default;

std::expected<ClientNetwork, ClientNetworkError> ClientNetwork::make(std::string_view host,
                                                                     std::uint16_t port,
                                                                     std::string_view account,
                                                                     std::string_view password,
                                                                     std::uint32_t timestamp) {
  const SocketAddress server = OSTREL_TRY(resolve(host, port));
  ConnectionAuthenticator auth = OSTREL_TRY(authenticator_of(account, password, timestamp));
  auto session =
      std::make_unique<LinkSession>(LinkTransport(transport::Net(transport::NetConfig{})));
  // The extension handshake is offered to worlds of the later form only.
  session->enable_extensions();
  return ClientNetwork(std::move(session), server, std::move(auth));
}

std::expected<ClientNetwork, ClientNetworkError> ClientNetwork::make_1999(
    const kc1999::Wire1999& wire, std::string_view host, std::uint16_t port,
    std::string_view account, std::string_view password, kc1999::LoginIterations iterations,
    std::string world_name) {
  auto credential = wire.credential(account, password);
  if (!credential) {
    return std::unexpected(std::move(credential).error());
  }
  const SocketAddress server = OSTREL_TRY(resolve(host, port));
  std::unique_ptr<kc1999::Link1999> link =
      wire.open(std::move(*credential), iterations, std::move(world_name));
  auto session = std::make_unique<LinkSession>(LinkTransport::kc1999(std::move(link)));
  ClientNetwork network(std::move(session), server, ConnectionAuthenticator::account_only({}));
  network.wire_1999_ = &wire;
  network.heartbeat_timer_.form = HeartbeatTimer::Form::Kc1999;
  network.login_server_ = server;
  return network;
}

kc1999::Connection& ClientNetwork::connection_1999() {
  return session_->transport().link_1999()->connection();
}

// --- Feeding -------------------------------------------------------------------------------

void ClientNetwork::feed(std::span<const std::uint8_t> datagram, const SocketAddress& from,
                         LocalTime now) {
  if (later_form()) {
    feed_later(datagram, from, now);
  } else {
    feed_1999(datagram, from, now);
  }
}

void ClientNetwork::count_dropped() {
  dropped_datagrams_ = saturating_increment(dropped_datagrams_);
}

void ClientNetwork::feed_later(std::span<const std::uint8_t> datagram, const SocketAddress& from,
                               LocalTime now) {
  auto parsed = ParsedPacket::parse_with(datagram, transport::ProtoHeader::verify);
  if (!parsed) {
    return;
  }
  if (trace_) {
    log::debug(log_targets::kNetTrace, "recv seq={} flags={} len={} frags={} from={}",
               parsed->header.seq_, flags_text(parsed->header.header_), datagram.size(),
               parsed->fragments.size(), from.to_string());
  }
  if (parsed->header.has(flag::ConnectRequest)) {
    // The server's connect request carries the plain checksum; one keyed with a stream the
    // client has not got yet is no connect request of the server's.
    if (parsed->expected_checksum(0) != parsed->header.checksum_) {
      count_dropped();
      return;
    }
    take_connect_request(*parsed, from, now);
    return;
  }
  if (net().feed(datagram, from, now) != transport::FeedResult::Accepted) {
    count_dropped();
    return;
  }
  take_server_errors(*parsed, from);
  if (status_.is(Kind::LoginConnecting) &&
      net().connection_state(connection_id_) == ConnState::Connected) {
    status_ = LinkStatus::of(Kind::Connected);
    cookie_ = 0;
    just_connected_ = true;
    was_connected_ = true;
    log::info(log_targets::kLink, "connected to {}", from.to_string());
  }
}

void ClientNetwork::take_connect_request(const ParsedPacket& packet, const SocketAddress& from,
                                         LocalTime now) {
  auto request = transport::ConnectRequest::from_bytes(*packet.section(flag::ConnectRequest));
  if (!request) {
    return;
  }
  const std::uint16_t iteration = packet.header.iteration_;
  if (connect_accepted_ && !transport::seq16_newer(iteration, connect_iteration_)) {
    return;
  }
  // A sender on the last port has no port above it for the acknowledgement: the request is
  // not taken, and the login runs out as an unanswered one.
  const std::optional<SocketAddress> ack_to = transport::port_above(from);
  if (!ack_to) {
    log::warn(log_targets::kLink,
              "the connect request came from {}, which leaves no port for the acknowledgement",
              from.to_string());
    return;
  }
  // The packet layer takes a request only from the server the login went to (or a
  // referral's, or the one restarting its connection).
  if (!net().accept_connect_request(packet, *request, from, now)) {
    return;
  }
  connect_accepted_ = true;
  connection_id_ = packet.header.recipient_;
  client_id_ = static_cast<std::uint16_t>(request->client_id);
  connect_iteration_ = iteration;
  cookie_ = request->cookie;
  login_server_ = from;
  ack_to_ = ack_to;
  status_ = LinkStatus::of(Kind::LoginConnecting);
  send_acknowledgement(now);
}

void ClientNetwork::take_server_errors(const ParsedPacket& packet, const SocketAddress& from) {
  if (status_.is_final()) {
    return;
  }
  // The packet layer reads a datagram for a recipient it has no connection with from
  // anyone; only the world's servers may end the login or the connection.
  const transport::Net& packets = net();
  const bool from_server =
      server_.same_host(from) ||
      std::any_of(packets.connections().begin(), packets.connections().end(),
                  [&](const auto& entry) { return entry.second.address.same_host(from); });
  if (!from_server) {
    return;
  }
  if (const auto* body = packet.section(flag::NetError)) {
    const std::optional<NetErrorCode> code = transport::unpack_net_error(*body);
    if (code && *code != NetErrorCode::None) {
      if (!status_.is(Kind::Connected)) {
        fail(*code);
        return;
      }
      log::info(log_targets::kLink, "the server reported {} on the open connection",
                transport::name(*code));
      log_off_server();
      raise_server_died();
      return;
    }
  }
  if (const auto* body = packet.section(flag::NetErrorDisconnect)) {
    const std::optional<NetErrorCode> code = transport::unpack_net_error(*body);
    if (code && *code != NetErrorCode::None &&
        packet.header.recipient_ == packets.world_recipient()) {
      fail(*code);
    }
  }
}

void ClientNetwork::fail(NetErrorCode code) {
  status_ = LinkStatus::failed(code);
  just_connected_ = false;
  link_status_holder::disconnected();
  // A connect request arriving after this reopens nothing.
  net().cancel_sign_in();
  log::info(log_targets::kLink, "the login to {} failed: {}", server_.to_string(),
            transport::name(code));
}

void ClientNetwork::feed_1999(std::span<const std::uint8_t> datagram, const SocketAddress& from,
                              LocalTime now) {
  // The 1999 servers answer from other ports of their host; only the host is checked.
  if (!server_.same_host(from)) {
    count_dropped();
    return;
  }
  if (trace_) {
    if (std::optional<kc1999::Header> header = wire_1999_->read_header(datagram)) {
      log::debug(log_targets::kNetTrace, "recv 1999 seq={} flags={} len={} from={}",
                 header->sequence, flags_text(header->flags), datagram.size(), from.to_string());
    }
  }
  if (!connection_1999().feed(datagram, now)) {
    count_dropped();
  }
  follow_1999(now);
}

// --- The later form's login ----------------------------------------------------------------

bool ClientNetwork::login_use_time(LocalTime now) {
  switch (status_.kind) {
    case Kind::Idle:
    case Kind::LoginAuthenticating:
      if (login_sent_at_ && now.value - login_sent_at_->value < kLoginInterval) {
        return true;
      }
      if (login_attempts_ < kLoginAttempts) {
        ++login_attempts_;
        login_sent_at_ = now;
        status_ = LinkStatus::of(Kind::LoginAuthenticating);
        // The packet layer holds the password only in the datagram, which is wiped once
        // it is written.
        if (auto queued = net().sign_in(server_, authenticator_); !queued) {
          log::warn(log_targets::kLink, "the login request to {} could not be made: {}",
                    server_.to_string(), queued.error().message());
        }
        return true;
      }
      fail(NetErrorCode::ClientTimedOutServer);
      return false;
    case Kind::LoginConnecting:
      if (!ack_sent_at_ || now.value - ack_sent_at_->value >= kAckInterval) {
        send_acknowledgement(now);
      }
      return true;
    case Kind::Connected:
      return true;
    case Kind::Disconnected:
    case Kind::Failed:
      return false;
  }
  return false;
}

void ClientNetwork::send_acknowledgement(LocalTime now) {
  if (!ack_to_) {
    return;
  }
  auto datagram = transport::control_datagram(
      flag::ConnectResponse, transport::cookie_body(cookie_), client_id_, connect_iteration_);
  if (datagram) {
    outgoing_.emplace_back(std::move(*datagram), *ack_to_);
  }
  ack_sent_at_ = now;
}

// --- Receive and packet steps --------------------------------------------------------------

void ClientNetwork::receive_use_time(LocalTime now, ServerTime game_time) {
  if (!later_form()) {
    receive_1999(now, game_time);
    return;
  }
  if (!login_use_time(now)) {
    // A goodbye under way still needs the session's and the packet layer's steps.
    const transport::Net& packets = net();
    if (!closing(packets.connection_state(packets.world_recipient())) &&
        !closing(packets.connection_state(packets.logon_recipient()))) {
      return;
    }
  }
  session_->receive(game_time);
  last_receive_at_ = now;
  session_->tick(game_time);
  net().process_connections(now);
  if (client_net::take_connection_lost(*session_, net())) {
    if (!status_.is_final()) {
      status_ = LinkStatus::of(Kind::Disconnected);
    }
    just_connected_ = false;
    link_status_holder::disconnected();
    log::info(log_targets::kLink, "the connection to {} was lost", server_.to_string());
  }
}

void ClientNetwork::packet_controller_use_time(LocalTime now) {
  if (!later_form()) {
    packet_1999(now);
    return;
  }
  client_net::pass_world_requests(*session_, net());
  net().tick(now);
  move_net_outgoing();
}

void ClientNetwork::move_net_outgoing() {
  for (OutgoingDatagram& d : net().take_outgoing()) {
    net().count_sent(d.bytes.size());
    outgoing_.push_back(std::move(d));
  }
}

std::size_t ClientNetwork::log_off_server() {
  const std::size_t before = outgoing_.size();
  if (later_form()) {
    net().log_off_server();
    move_net_outgoing();
  } else {
    connection_1999().log_off();
    move_1999_outgoing();
  }
  return outgoing_.size() - before;
}

std::vector<OutgoingDatagram> ClientNetwork::take_outgoing() {
  return std::exchange(outgoing_, {});
}

// --- The 1999 form -------------------------------------------------------------------------

void ClientNetwork::receive_1999(LocalTime now, ServerTime game_time) {
  connection_1999().tick(now);
  follow_1999(now);
  session_->receive(game_time);
  last_receive_at_ = now;
  session_->tick(game_time);
}

void ClientNetwork::packet_1999(LocalTime now) {
  // The 1999 link has no world connections of its own to tell about.
  session_->take_world_requests();
  connection_1999().tick(now);
  follow_1999(now);
  move_1999_outgoing();
}

void ClientNetwork::move_1999_outgoing() {
  for (transport::Bytes& d : connection_1999().take_outgoing()) {
    outgoing_.emplace_back(std::move(d), server_);
  }
}

void ClientNetwork::follow_1999(LocalTime now) {
  using State = kc1999::ConnectionState::Kind;
  const kc1999::ConnectionState state = connection_1999().state();
  switch (state.kind) {
    case State::LoggingIn:
      if (status_.is(Kind::Idle)) {
        status_ = LinkStatus::of(Kind::LoginAuthenticating);
      }
      return;
    case State::LoginAccepted:
      if (!status_.is_final()) {
        status_ = LinkStatus::of(Kind::LoginConnecting);
      }
      return;
    case State::Connected:
      if (status_.is_final()) {
        return;
      }
      if (!status_.is(Kind::Connected)) {
        status_ = LinkStatus::of(Kind::Connected);
        just_connected_ = true;
        was_connected_ = true;
      }
      if (!heartbeat_timer_.last ||
          now.value - heartbeat_timer_.last->value >= kHeartbeatInterval) {
        heartbeat_timer_.last = now;
        heartbeat_due_ = true;
      }
      return;
    case State::Closed:
      break;
  }
  if (status_.is_final()) {
    return;
  }
  if (state.close.kind == kc1999::Close::Kind::LoggedOff) {
    status_ = LinkStatus::of(Kind::Disconnected);
    link_status_holder::disconnected();
    return;
  }
  if (was_connected_) {
    log::info(log_targets::kLink, "the 1999 connection ended: {}",
              primitives::to_form(state.close));
    raise_server_died();
    return;
  }
  log::info(log_targets::kLink, "the 1999 login ended: {}", primitives::to_form(state.close));
  status_ = LinkStatus::failed(kc1999::net_error(state.close));
  just_connected_ = false;
  link_status_holder::disconnected();
}

// --- The runtime's operations --------------------------------------------------------------

void ClientNetwork::set_logon_version(std::string_view version) {
  net().set_client_version(std::string(version));
}

void ClientNetwork::enter_world(ObjectId character, std::string account) {
  session_->set_account(std::move(account));
  session_->enter_world(character);
}

std::vector<client_net::SessionEvent> ClientNetwork::drain_events() {
  return session_->take_events();
}

void ClientNetwork::raise_server_died() {
  status_ = LinkStatus::of(Kind::Disconnected);
  just_connected_ = false;
  link_status_holder::disconnected();
  session_->disconnect(
      client_net::DisconnectReason::of(client_net::DisconnectReason::Kind::ServerDied));
}

bool ClientNetwork::take_just_connected() {
  return std::exchange(just_connected_, false);
}

bool ClientNetwork::take_heartbeat_due() {
  return std::exchange(heartbeat_due_, false);
}

void write_form(std::string& out, const ClientNetwork& network) {
  // The authenticator's own form hides the password.
  primitives::RecordForm(out, "ClientNetwork")
      .field("status", network.status_)
      .field("form", network.later_form() ? std::string_view("later") : std::string_view("1999"))
      .field("server", network.server_)
      .field("login_server", network.login_server_)
      .field("ack_to", network.ack_to_)
      .field("authenticator", network.authenticator_)
      .field("login_attempts", network.login_attempts_)
      .field("dropped_datagrams", network.dropped_datagrams_)
      .field("connection_id", network.connection_id_)
      .field("client_id", network.client_id_)
      .field("connect_iteration", network.connect_iteration_)
      .field("outgoing", network.outgoing_.size())
      .field("was_connected", network.was_connected_)
      .end();
}

// --- NetLink -------------------------------------------------------------------------------

namespace {

std::expected<std::unique_ptr<transport::DatagramSocket>, ClientNetworkError> bind_socket(
    std::uint16_t bind_port) {
  auto socket = transport::NetSocket::bind(0, transport::PortChoice::Given, bind_port);
  if (!socket) {
    return std::unexpected(ClientNetworkError::socket_failure(socket.error()));
  }
  return std::make_unique<transport::NetSocket>(std::move(*socket));
}

}  // namespace

std::expected<NetLink, ClientNetworkError> NetLink::connect(
    std::string_view host, std::uint16_t port, std::uint16_t bind_port, std::string_view account,
    std::string_view password, std::uint32_t timestamp) {
  ClientNetwork client = OSTREL_TRY(ClientNetwork::make(host, port, account, password, timestamp));
  auto socket = OSTREL_TRY(bind_socket(bind_port));
  return NetLink(std::move(client), std::move(socket));
}

std::expected<NetLink, ClientNetworkError> NetLink::connect_1999(
    std::string_view host, std::uint16_t port, std::uint16_t bind_port, std::string_view account,
    std::string_view password, kc1999::LoginIterations iterations, std::string world_name) {
  const kc1999::Wire1999* wire = kc1999::built_in();
  if (wire == nullptr) {
    return std::unexpected(ClientNetworkError::of(ClientNetworkError::Kind::Unsupported1999));
  }
  return connect_1999_over(*wire, host, port, bind_port, account, password, iterations,
                           std::move(world_name));
}

std::expected<NetLink, ClientNetworkError> NetLink::connect_1999_over(
    const kc1999::Wire1999& wire, std::string_view host, std::uint16_t port,
    std::uint16_t bind_port, std::string_view account, std::string_view password,
    kc1999::LoginIterations iterations, std::string world_name) {
  ClientNetwork client = OSTREL_TRY(ClientNetwork::make_1999(wire, host, port, account, password,
                                                             iterations, std::move(world_name)));
  auto socket = OSTREL_TRY(bind_socket(bind_port));
  return NetLink(std::move(client), std::move(socket));
}

std::size_t NetLink::receive_socket(LocalTime now, const ReadClock& clock) {
  if (!socket) {
    return 0;
  }
  const LocalTime start = clock();
  std::vector<std::uint8_t> buffer(kReceiveBuffer);
  std::size_t read = 0;
  // The time budget is the bound that matters; the count only keeps one frame from taking
  // a flood whole, leaving the rest for the next.
  while (read < transport::kMaxDatagramsPerRead) {
    auto got = socket->recv_from(buffer);
    if (!got || !*got) {
      break;
    }
    ++read;
    client.feed(std::span(buffer).first((*got)->length), (*got)->from, now);
    if (clock().value - start.value >= kReadBudget) {
      break;
    }
  }
  return read;
}

void NetLink::receive_use_time(LocalTime now, ServerTime game_time, const ReadClock& clock) {
  receive_socket(now, clock);
  client.receive_use_time(now, game_time);
}

void NetLink::packet_controller_use_time(LocalTime now) {
  client.packet_controller_use_time(now);
  flush_socket();
}

std::size_t NetLink::flush_socket() {
  std::vector<OutgoingDatagram> pending = client.take_outgoing();
  if (!socket) {
    return 0;
  }
  std::size_t written = 0;
  for (const OutgoingDatagram& d : pending) {
    auto sent = socket->send_to(d.bytes, d.to);
    if (sent && *sent) {
      ++written;
    }
  }
  return written;
}

LogOffCount NetLink::log_off_server() {
  LogOffCount count;
  count.built = client.log_off_server();
  count.written = flush_socket();
  return count;
}

// --- The 1999 login values -----------------------------------------------------------------

namespace kc1999 {

std::string world_name_1999(const client_config::Config& config) {
  if (config.host.find(':') != std::string::npos) {
    return config.host;
  }
  return fmt::format("{}:{}", config.host, config.port);
}

namespace {

std::uint32_t iteration_of(const dat::DatFile& container) {
  const std::optional<std::uint32_t> header = container.header_iteration();
  if (header && !container.layer()) {
    return *header;
  }
  auto list = container.iteration_list();
  if (!list || list->empty()) {
    return header.value_or(0);
  }
  return static_cast<std::uint32_t>(*std::max_element(list->begin(), list->end()));
}

}  // namespace

LoginIterations login_iterations(const dat::RetailDatStore& store) {
  return {iteration_of(*store.portal()), iteration_of(*store.cell())};
}

NetErrorCode net_error(const Close& close) {
  using K = Close::Kind;
  switch (close.kind) {
    case K::Refused: {
      std::uint8_t wire[4];
      primitives::le::put_u32(wire, close.string_id);
      return transport::unpack_net_error(wire).value_or(NetErrorCode::AccountAuthenticationFailed);
    }
    case K::VersionMismatch:
      return NetErrorCode::NetVersionMismatch;
    case K::LoginTimedOut:
    case K::TimedOut:
      return NetErrorCode::ClientTimedOutServer;
    case K::ServerDisconnected:
      return NetErrorCode::ServerClosedConnection;
    case K::BadGrant:
      return NetErrorCode::AbortedHandshake;
    case K::NetError:
    case K::LoggedOff:
      break;
  }
  return NetErrorCode::Generic;
}

}  // namespace kc1999

}  // namespace ostrel::client_link
