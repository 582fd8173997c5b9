#include <ostrel/transport/net.hpp>

#include <algorithm>
#include <bit>
#include <limits>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/transport/log_targets.hpp>
#include <ostrel/transport/optional.hpp>

namespace ostrel::transport {

namespace log = primitives::log;

namespace {

constexpr auto kTarget = log_targets::kNet;

template <class T>
void add_saturating(T& counter, std::uint64_t amount) {
  const std::uint64_t limit = std::numeric_limits<T>::max();
  counter = static_cast<T>(std::min<std::uint64_t>(limit, std::uint64_t{counter} + amount));
}

Bytes zeros(std::size_t n) {
  return Bytes(n, 0);
}

float f32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return std::bit_cast<float>(primitives::le::u32(b, at));
}

bool is_live(ConnState state) {
  return state == ConnState::Connected || state == ConnState::Disconnecting;
}

// The next blob sequence: bits 0 to 31 and 48 to 55 count as one 40-bit number.
std::uint64_t step_blob_sequence(std::uint64_t sequence) {
  std::uint64_t n = (sequence >> 48 & 0xFF) << 32 | (sequence & 0xFFFFFFFFull);
  n = (n + 1) & 0xFFFFFFFFFFull;
  return (n >> 32) << 48 | (n & 0xFFFFFFFFull);
}

}  // namespace

std::string_view feed_result_text(FeedResult result) {
  switch (result) {
    case FeedResult::Accepted:
      return "accepted";
    case FeedResult::RecipientTooLarge:
      return "recipient id of 256 or more";
    case FeedResult::Malformed:
      return "malformed datagram or sequenced packet without a connection";
    case FeedResult::WrongAddress:
      return "source address differs from the connection's";
    case FeedResult::OlderIteration:
      return "older connection iteration";
    case FeedResult::NewerIteration:
      return "newer connection iteration without a connect request";
    case FeedResult::DatalenTooLarge:
      return "payload length above 0xFFE0";
    case FeedResult::TooFarAhead:
      return "sequence number too far ahead";
    case FeedResult::TooManyOutstanding:
      return "more than 40000 outstanding sequence numbers";
    case FeedResult::NoKeyForOldPacket:
      return "encrypted packet whose number is no longer outstanding";
    case FeedResult::EncryptedWithoutSequence:
      return "encrypted packet with sequence number 0";
    case FeedResult::ChecksumMismatch:
      return "checksum mismatch";
    default:
      return "unknown reason";
  }
}

OutgoingDatagram::~OutgoingDatagram() {
  if (secret) {
    wipe(bytes);
  }
}

OutgoingDatagram& OutgoingDatagram::operator=(OutgoingDatagram&& other) noexcept {
  if (this != &other) {
    if (secret) {
      wipe(bytes);
    }
    bytes = std::move(other.bytes);
    other.bytes.clear();
    to = other.to;
    secret = other.secret;
  }
  return *this;
}

Connection::Connection(std::uint16_t recipient, std::uint16_t client_id, std::uint16_t iteration,
                       std::uint32_t incoming_seed, std::uint32_t outgoing_seed,
                       SocketAddress address, LocalTime now)
    : flow(client_id, iteration),
      address(address),
      receiver(recipient, client_id, iteration, incoming_seed, outgoing_seed),
      state_time(now),
      last_snapshot(now) {
  flow.start_interval_clock(now);
  receiver.last_receive_time = now;
  receiver.last_ack_time = now;
}

Net::Net(NetConfig config)
    : config_(std::move(config)),
      queues_(NetQueues::with_registrations(config_.queues)),
      blob_sequence_(config_.first_blob_sequence) {}

// --- Transport ---------------------------------------------------------------------------

std::optional<IncomingMessage> Net::poll() {
  return queues_.poll_message();
}

bool Net::send(NetQueue queue, SendAs, std::span<const std::uint8_t> bytes) {
  return send_blob(queue, std::nullopt, bytes);
}

bool Net::send_blob(NetQueue queue, std::optional<SendOptions> options,
                    std::span<const std::uint8_t> data) {
  const auto wire = queue.wire_id();
  if (!wire) {
    return false;
  }
  const bool logon_bound = *wire == 4 || *wire == 5 || *wire == 8;
  auto it = connections_.find(logon_bound ? logon_recipient_ : world_recipient_);
  if (it == connections_.end() || it->second.state == ConnState::Disconnecting ||
      it->second.state == ConnState::Closed) {
    return false;
  }
  std::uint64_t id = blob_sequence_ & kEphemeralBaseMask;
  blob_sequence_ = step_blob_sequence(blob_sequence_);
  if (options) {
    id |= std::uint64_t{options->counter} << 32 | std::uint64_t{options->flag_byte} << 56;
  } else {
    const std::uint64_t flag_byte = logon_bound ? 0x23 : 0x03;
    id |= std::uint64_t{message_counter_} << 32 | flag_byte << 56;
    ++message_counter_;
  }
  return it->second.flow.enqueue_blob(
      NetBlob::outgoing(id, *wire, Bytes(data.begin(), data.end())));
}

// --- Receiving ---------------------------------------------------------------------------

FeedResult Net::feed(std::span<const std::uint8_t> datagram, std::optional<SocketAddress> from,
                     LocalTime now) {
  std::optional<FeedResult> check_code;
  Connection* conn = nullptr;
  auto check = [&](const ProtoHeader& h) -> std::expected<void, NetError> {
    auto fail = [&](FeedResult code) -> std::expected<void, NetError> {
      check_code = code;
      return std::unexpected(NetError::datalen_rejected(h.datalen_));
    };
    if (h.recipient_ >= 256) {
      return fail(FeedResult::RecipientTooLarge);
    }
    auto it = connections_.find(h.recipient_);
    conn = it == connections_.end() ? nullptr : &it->second;
    if ((conn == nullptr || conn->receiver.recipient == 0) && h.seq_ != 0) {
      return fail(FeedResult::Malformed);
    }
    if (conn != nullptr && from && !conn->address.same_host(*from)) {
      return fail(FeedResult::WrongAddress);
    }
    if (conn != nullptr && h.iteration_ != conn->receiver.iteration) {
      if (seq16_newer(conn->receiver.iteration, h.iteration_)) {
        return fail(FeedResult::OlderIteration);
      }
      if (!h.has(flag::ConnectRequest)) {
        return fail(FeedResult::NewerIteration);
      }
    }
    if (h.datalen_ > 0xFFE0) {
      return fail(FeedResult::DatalenTooLarge);
    }
    return ProtoHeader::verify(h);
  };

  auto parsed = PacketView::parse_with(datagram, check);
  if (!parsed) {
    const FeedResult code = check_code.value_or(FeedResult::Malformed);
    if (!check_code) {
      log::debug(kTarget, "dropped a datagram of {} bytes: {}", datagram.size(),
                 parsed.error().message());
    } else {
      log::debug(kTarget, "dropped a datagram of {} bytes: {}", datagram.size(),
                 feed_result_text(code));
    }
    return code;
  }
  if (conn == nullptr) {
    return feed_unconnected(*parsed, from, now);
  }

  const std::uint16_t recipient = parsed->header.recipient_;
  if (parsed->header.iteration_ != conn->receiver.iteration) {
    // Only a newer iteration with a ConnectRequest gets this far: the server started the
    // connection afresh with new key streams, so the old state cannot read its packets.
    if (parsed->expected_checksum(0) != parsed->header.checksum_) {
      return FeedResult::ChecksumMismatch;
    }
    take_connect_request(*parsed, from.value_or(conn->address), now);
    return FeedResult::Accepted;
  }
  auto accepted = conn->receiver.accept(*parsed);
  if (!accepted) {
    const auto code = static_cast<FeedResult>(accepted.error());
    log::debug(kTarget, "connection {} refused a packet: {}", recipient, feed_result_text(code));
    return code;
  }
  const auto length = static_cast<std::uint32_t>(
      std::min<std::size_t>(datagram.size(), std::numeric_limits<std::uint32_t>::max()));
  if (auto report = conn->receiver.account_datagram(parsed->header.interval_, length)) {
    conn->flow.enqueue_optional_header(flag::Flow, flow_body(*report));
  }
  conn->receiver.last_receive_time = now;
  if (conn->state == ConnState::Connecting && !parsed->header.has(flag::ConnectRequest)) {
    conn->set_state(ConnState::Connected, now);
  }
  if (parsed->header.has(flag::NetErrorDisconnect) &&
      (conn->state == ConnState::Connecting || conn->state == ConnState::Connected)) {
    // Only an open connection starts to close: one already saying goodbye keeps going, so
    // a late disconnect from the server cannot make the client queue a second goodbye.
    conn->set_state(ConnState::Disconnecting, now);
  }
  counters_.bytes_received += length;
  add_saturating(counters_.packets_received, 1);
  // The referral may remove this very connection, so it comes last.
  take_sections(*conn, recipient, *parsed, now);
  return FeedResult::Accepted;
}

FeedResult Net::feed_unconnected(const PacketView& packet, std::optional<SocketAddress> from,
                                 LocalTime now) {
  if (packet.expected_checksum(0) != packet.header.checksum_) {
    log::debug(kTarget, "dropped a packet for unknown recipient {}: checksum mismatch",
               packet.header.recipient_);
    return FeedResult::ChecksumMismatch;
  }
  if (packet.header.has(flag::ConnectRequest)) {
    if (from) {
      take_connect_request(packet, *from, now);
    } else {
      ++connect_requests_ignored_;
    }
  }
  return FeedResult::Accepted;
}

void Net::take_connect_request(const PacketView& packet, const SocketAddress& from, LocalTime now) {
  const auto section = packet.section(flag::ConnectRequest);
  if (!section) {
    return;
  }
  auto request = ConnectRequest::from_bytes(*section);
  if (!request) {
    log::debug(kTarget, "ignored a connect request: {}", request.error().message());
    return;
  }
  open_requested_connection(packet.header, *request, from, now);
}

bool Net::accept_connect_request(const ParsedPacket& packet, const ConnectRequest& request,
                                 const SocketAddress& from, LocalTime now) {
  return open_requested_connection(packet.header, request, from, now);
}

bool Net::open_requested_connection(const ProtoHeader& header, const ConnectRequest& request,
                                    const SocketAddress& from, LocalTime now) {
  const std::uint16_t recipient = header.recipient_;
  // Only a server the client asked to sign in to may open a connection: the one the login
  // request went to, the target of a referral being followed, or the server of the very
  // connection it restarts. Anyone else could otherwise take over the session by sending
  // the first connect request.
  bool wanted = false;
  bool restart = false;
  if (pending_login_ && pending_login_->same_host(from)) {
    wanted = true;
    pending_login_.reset();
  } else if (const Connection* conn = connection(recipient);
             conn != nullptr && conn->address.same_host(from)) {
    wanted = true;
    restart = true;
  } else {
    wanted = std::any_of(referrals_.begin(), referrals_.end(), [&](const ReferralEntry& e) {
      return e.recipient == recipient && e.to.same_host(from);
    });
  }
  if (!wanted) {
    ++connect_requests_ignored_;
    log::debug(kTarget, "ignored a connect request from {} that no login asked for",
               from.to_string());
    return false;
  }
  add_connection_at(recipient, static_cast<std::uint16_t>(request.client_id), header.iteration_,
                    request.incoming_seed, request.outgoing_seed, from, now);
  set_referral_cookie(recipient, request.cookie);
  Connection& conn = connections_.at(recipient);
  conn.receiver.last_receive_time = now;
  const std::uint32_t length = std::uint32_t{header.datalen_} + kHeaderSize;
  if (auto report = conn.receiver.account_datagram(header.interval_, length)) {
    conn.flow.enqueue_optional_header(flag::Flow, flow_body(*report));
  }
  if (restart) {
    log::info(kTarget, "connection {} restarted by the server at iteration {}", recipient,
              header.iteration_);
  } else {
    log::info(kTarget, "connection {} opened to {} as client {}", recipient, from.to_string(),
              request.client_id & 0xFFFF);
  }
  return true;
}

void Net::take_sections(Connection& conn, std::uint16_t recipient, const PacketView& packet,
                        LocalTime now) {
  for (std::uint32_t bit : {flag::NetError, flag::NetErrorDisconnect}) {
    if (const auto s = packet.section(bit)) {
      if (auto code = unpack_net_error(*s)) {
        last_server_error_ = code;
        log::info(kTarget, "connection {} reports {}", recipient, name(*code));
      }
    }
  }
  if (const auto s = packet.section(flag::TimeSync); s && s->size() >= 8) {
    server_time_ = std::bit_cast<double>(primitives::le::u64(*s, 0));
  }
  if (const auto s = packet.section(flag::EchoResponse); s && s->size() >= 8) {
    const float rtt = static_cast<float>(now.value) - f32_at(*s, 0) - f32_at(*s, 4);
    conn.last_ping = rtt;
    if (recipient == world_recipient_) {
      link_status_.on_ping_response(rtt);
      counters_.ping = rtt;
    }
  }
  if (const auto s = packet.section(flag::RequestRetransmit)) {
    const auto ids = seq_ids(*s);
    add_saturating(counters_.resend_requests, std::min<std::size_t>(ids.size(), 0xFFFF));
    const auto first = conn.flow.enqueue_acks(ids);
    if (!ids.empty() && first && seq_newer(*first, conn.ack_point)) {
      conn.ack_point = *first;
    }
  }
  if (const auto s = packet.section(flag::RejectRetransmit)) {
    for (std::uint32_t seq : seq_ids(*s)) {
      conn.receiver.window.remove_outstanding(seq);
    }
  }
  if (const auto s = packet.section(flag::AckSequence); s && s->size() >= 4) {
    const std::uint32_t value = primitives::le::u32(*s, 0);
    if (value != 0 && seq_newer(value, conn.ack_point)) {
      conn.ack_point = value;
    }
  }
  completed_.clear();
  conn.indicator.check_in_packet(packet.fragments, recipient, now, completed_);
  for (CompletedBlob& blob : completed_) {
    for (auto& due : conn.resequencer.add(
             std::move(blob), !conn.receiver.window.outstanding().empty(), conn.indicator, now)) {
      queues_.add_received_blob(std::move(due));
    }
  }
  if (const auto s = packet.section(flag::ServerSwitch)) {
    if (auto sw = ServerSwitch::from_bytes(*s); sw && sw->type <= 1) {
      handle_server_switch(*sw, recipient);
    }
  }
  if (const auto s = packet.section(flag::Referral)) {
    if (auto referral = Referral::from_bytes(*s)) {
      handle_referral(*referral, now);  // may remove `conn`
    }
  }
}

// --- Sending -----------------------------------------------------------------------------

void Net::tick(LocalTime now) {
  if (closed_) {
    return;
  }
  for (auto& [recipient, conn] : connections_) {
    tick_connection(recipient, conn, now);
  }
}

void Net::tick_connection(std::uint16_t, Connection& conn, LocalTime now) {
  conn.indicator.flush_timed_out_eph_info(now);
  // Feeding is over for this frame: a gap that no outstanding packet and no partial blob
  // can fill is one the sender never filled, so what waits behind it goes on.
  for (auto& due :
       conn.resequencer.release(!conn.receiver.window.outstanding().empty(), conn.indicator, now)) {
    queues_.add_received_blob(std::move(due));
  }
  const IntervalEvents events = conn.flow.advance_interval(now);

  if (is_live(conn.state)) {
    const auto naks = conn.receiver.get_naks();
    const double since_ack = now.value - conn.receiver.last_ack_time.value;
    if (naks.empty() && since_ack >= kAckInterval) {
      Bytes body;
      primitives::le::append_u32(body, conn.receiver.window.highest());
      conn.flow.enqueue_optional_header(flag::AckSequence, std::move(body));
      conn.receiver.last_ack_time = now;
    } else if (!naks.empty() && since_ack > kResendRequestInterval) {
      conn.flow.enqueue_optional_header(flag::RequestRetransmit, seq_ids_body(naks));
      conn.receiver.last_ack_time = now;
    }
    if (events.time_probe) {
      conn.flow.enqueue_optional_header(flag::TimeSync, zeros(8));
      conn.flow.enqueue_optional_header(flag::EchoRequest, zeros(4));
    }
  }

  conn.flow.set_times(primitives::ServerTime{server_time_.value_or(0.0)}, now);
  if (auto body = conn.flow.compile_empty_acks()) {
    conn.flow.enqueue_optional_header(flag::RejectRetransmit, std::move(*body));
  }

  auto resends = conn.flow.transmit_acks();
  add_saturating(counters_.packets_resent, std::min<std::size_t>(resends.size(), 0xFFFF));
  for (auto& d : resends) {
    outgoing_.emplace_back(std::move(d), conn.address);
  }
  for (auto& d : conn.flow.transmit_new_packets(conn.receiver.outgoing, now)) {
    if (conn.goodbye_queued) {
      if (auto p = PacketView::parse(d); p && p->header.has(flag::NetErrorDisconnect)) {
        conn.set_state(ConnState::Closed, now);
        conn.goodbye_queued = false;
      }
    }
    outgoing_.emplace_back(std::move(d), conn.address);
  }

  if (conn.ack_point != 0) {
    conn.flow.flush_sent_packets(conn.ack_point);
    conn.ack_point = 0;
  }

  if (conn.state == ConnState::Disconnecting && !conn.goodbye_queued &&
      (conn.flow.queue().empty() || now.value - conn.state_time.value > kGoodbyeWait)) {
    conn.flow.enqueue_optional_header(flag::NetErrorDisconnect, pack(NetErrorCode::None));
    conn.goodbye_queued = true;
  }

  if (events.command) {
    // The command channel listens one port above the server; a server on the last port
    // has none.
    const std::optional<SocketAddress> to = port_above(conn.address);
    if (!to) {
      return;
    }
    Bytes body;
    primitives::le::append_u64(body, 1);
    if (auto d = control_datagram(flag::CICMDCommand, std::move(body))) {
      outgoing_.emplace_back(std::move(*d), *to);
    }
  }
}

std::vector<OutgoingDatagram> Net::take_outgoing() {
  std::vector<OutgoingDatagram> out;
  out.swap(outgoing_);
  return out;
}

void Net::restore_outgoing(std::vector<OutgoingDatagram> unsent) {
  for (auto& d : outgoing_) {
    unsent.push_back(std::move(d));
  }
  outgoing_ = std::move(unsent);
}

void Net::count_sent(std::size_t length) {
  add_saturating(counters_.bytes_sent, length);
  add_saturating(counters_.packets_sent, 1);
}

// --- Connections -------------------------------------------------------------------------

void Net::take_snapshot(Connection& conn, LocalTime now) {
  LinkSnapshot s;
  s.ping = counters_.ping;
  s.bytes_sent = counters_.bytes_sent;
  s.bytes_received = counters_.bytes_received;
  s.since_last_receive = static_cast<float>(now.value - conn.receiver.last_receive_time.value);
  s.since_last_snapshot = static_cast<float>(now.value - conn.last_snapshot.value);
  s.packets_sent = counters_.packets_sent;
  s.packets_resent = counters_.packets_resent;
  s.packets_received = counters_.packets_received;
  s.resend_requests = counters_.resend_requests;
  const std::uint64_t expired = conn.indicator.expired_blobs();
  s.partial_blobs_expired =
      static_cast<std::uint16_t>(std::min<std::uint64_t>(expired - conn.expired_reported, 0xFFFF));
  conn.expired_reported = expired;
  const ResequencerCounts& order = conn.resequencer.counts();
  auto delta16 = [](std::uint64_t total, std::uint64_t reported) {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(total - reported, 0xFFFF));
  };
  s.duplicate_blobs_dropped = delta16(order.duplicates, conn.order_reported.duplicates);
  s.order_gaps_skipped = delta16(order.gaps_skipped, conn.order_reported.gaps_skipped);
  conn.order_reported = order;
  link_status_.add_snapshot(s, now);
  conn.last_snapshot = now;
  counters_ = TrafficCounters{};
  stats_ready = true;
}

void Net::process_connections(LocalTime now) {
  process_referral_queue(now);
  std::vector<std::uint16_t> collected;
  std::vector<Referral> remembered;
  for (auto& [recipient, conn] : connections_) {
    if (is_live(conn.state) && recipient == world_recipient_ &&
        now.value - conn.last_snapshot.value >= kSnapshotInterval) {
      take_snapshot(conn, now);
    }
    if ((conn.state == ConnState::Connecting || conn.state == ConnState::Connected) &&
        now.value - conn.receiver.last_receive_time.value > kConnectionTimeout) {
      const bool was_connected = conn.state == ConnState::Connected;
      conn.set_state(ConnState::Disconnecting, now);
      conn.goodbye_queued = false;
      if (was_connected && !closed_ && conn.receiver.referral_cookie != 0 && conn.address.is_v4()) {
        log::info(kTarget, "connection {} timed out; trying {} again", recipient,
                  conn.address.to_string());
        remembered.push_back(Referral{conn.receiver.referral_cookie, conn.address.port,
                                      conn.address.v4_value(), recipient});
      }
    }
    if (conn.state == ConnState::Closed) {
      collected.push_back(recipient);
    }
  }
  for (std::uint16_t recipient : collected) {
    if (remove_connection(recipient)) {
      connection_lost = true;
    }
  }
  for (const Referral& r : remembered) {
    handle_referral(r, now);
  }
}

std::expected<void, NetError> Net::sign_in(const SocketAddress& server,
                                           const ConnectionAuthenticator& authenticator) {
  if (server.port == 0 || server.port == 0xFFFF) {
    return std::unexpected(NetError::bad_host(
        server.to_string(), server.port == 0
                                ? "port 0 cannot be sent to"
                                : "port 65535 leaves no port for the command channel"));
  }
  auto section = build_login_request_as(config_.client_version, authenticator);
  if (!section) {
    return std::unexpected(section.error());
  }
  SecretBytes datagram = login_datagram(*section);
  outgoing_.emplace_back(Bytes(datagram.view().begin(), datagram.view().end()), server, true);
  pending_login_ = server;
  // The account is no secret, the password is: only the address goes to the log.
  log::info(kTarget, "login request queued for {}", server.to_string());
  return {};
}

void Net::add_connection_at(std::uint16_t recipient, std::uint16_t client_id,
                            std::uint16_t iteration, std::uint32_t incoming_seed,
                            std::uint32_t outgoing_seed, SocketAddress address, LocalTime now) {
  drop_connection(recipient);
  connections_.emplace(std::piecewise_construct, std::forward_as_tuple(recipient),
                       std::forward_as_tuple(recipient, client_id, iteration, incoming_seed,
                                             outgoing_seed, address, now));
  if (logon_recipient_ == 0) {
    logon_recipient_ = recipient;
    world_recipient_ = recipient;
  }
  for (std::size_t i = 0; i < referrals_.size(); ++i) {
    if (referrals_[i].recipient == recipient) {
      referrals_[i] = referrals_.back();
      referrals_.pop_back();
      break;
    }
  }
}

void Net::set_referral_cookie(std::uint16_t recipient, std::uint64_t cookie) {
  if (auto it = connections_.find(recipient); it != connections_.end()) {
    it->second.receiver.referral_cookie = cookie;
  }
}

void Net::handle_server_switch(const ServerSwitch& sw, std::uint16_t recipient) {
  if (sw.type > 1) {
    return;
  }
  auto& last = switch_sequence_[sw.type];
  if (last && !seq_newer(sw.sequence, *last)) {
    return;
  }
  last = sw.sequence;
  if (sw.type == 1) {
    logon_recipient_ = recipient;
    if (!in_world_) {
      world_recipient_ = recipient;
    }
  } else {
    world_recipient_ = recipient;
  }
}

void Net::handle_referral(const Referral& referral, LocalTime now) {
  if (referral.recipient > 255) {
    return;
  }
  if (referral.port == 0 || referral.port == 0xFFFF) {
    log::warn(kTarget, "ignored a referral to port {}", referral.port);
    return;
  }
  if (auto it = connections_.find(referral.recipient);
      it != connections_.end() &&
      (it->second.state == ConnState::Disconnecting || it->second.state == ConnState::Closed)) {
    if (remove_connection(referral.recipient)) {
      connection_lost = true;
    }
  }
  if (auto it = connections_.find(referral.recipient);
      it != connections_.end() && it->second.receiver.recipient != 0) {
    it->second.receiver.referral_cookie = referral.cookie;
    return;
  }
  if (std::any_of(referrals_.begin(), referrals_.end(),
                  [&](const ReferralEntry& e) { return e.recipient == referral.recipient; })) {
    return;
  }
  ReferralEntry entry;
  entry.to = SocketAddress::v4(referral.address, referral.port);
  entry.cookie = referral.cookie;
  entry.recipient = referral.recipient;
  referrals_.push_back(entry);
  log::info(kTarget, "referred to {} as recipient {}", entry.to.to_string(), entry.recipient);
  process_referral_queue(now);
}

void Net::process_referral_queue(LocalTime now) {
  for (std::size_t i = referrals_.size(); i-- > 0;) {
    ReferralEntry& e = referrals_[i];
    if (now.value < e.next_send.value) {
      continue;
    }
    if (e.attempts > kMaxReferralAttempts) {
      log::warn(kTarget, "gave up the referral to {}", e.to.to_string());
      referrals_[i] = referrals_.back();
      referrals_.pop_back();
      referral_failed = true;
      continue;
    }
    ++e.attempts;
    e.next_send = LocalTime{now.value + kReferralInterval};
    if (!closed_) {
      if (auto d = control_datagram(flag::WorldLoginRequest, cookie_body(e.cookie))) {
        outgoing_.emplace_back(std::move(*d), e.to);
      }
    }
  }
}

std::vector<OutgoingDatagram> Net::goodbye() const {
  std::vector<OutgoingDatagram> out;
  for (const auto& [recipient, conn] : connections_) {
    if (auto d = control_datagram(flag::Disconnect, {}, conn.receiver.client_id,
                                  conn.receiver.iteration)) {
      out.emplace_back(std::move(*d), conn.address);
    }
  }
  return out;
}

void Net::close_link() {
  for (auto& d : goodbye()) {
    outgoing_.push_back(std::move(d));
  }
  closed_ = true;
  logon_recipient_ = 0;
  exit_world_disconnect();
}

void Net::log_off_server() {
  close_link();
}

void Net::drop_connection(std::uint16_t recipient) {
  auto it = connections_.find(recipient);
  if (it == connections_.end()) {
    return;
  }
  // Messages that were waiting for a gap to fill are still whole: hand them on.
  for (auto& blob : it->second.resequencer.drain()) {
    queues_.add_received_blob(std::move(blob));
  }
  connections_.erase(it);
}

bool Net::remove_connection(std::uint16_t recipient) {
  auto it = connections_.find(recipient);
  if (it == connections_.end()) {
    return false;
  }
  const bool bound = recipient == world_recipient_ || recipient == logon_recipient_;
  drop_connection(recipient);
  if (bound && !closed_) {
    close_link();
    return true;
  }
  return false;
}

std::size_t Net::exit_world_disconnect() {
  in_world_ = false;
  world_recipient_ = logon_recipient_;
  std::vector<std::uint16_t> others;
  for (const auto& [recipient, conn] : connections_) {
    if (recipient != logon_recipient_) {
      others.push_back(recipient);
    }
  }
  std::size_t removed = 0;
  for (std::uint16_t recipient : others) {
    if (connections_.contains(recipient)) {
      remove_connection(recipient);
      ++removed;
    }
  }
  if (!connections_.empty()) {
    switch_sequence_[0].reset();
  } else {
    logon_recipient_ = 0;
  }
  return removed;
}

ConnState Net::connection_state(std::uint16_t recipient) const {
  auto it = connections_.find(recipient);
  return it == connections_.end() ? ConnState::None : it->second.state;
}

ReceiverData* Net::receiver_mut(std::uint16_t recipient) {
  auto it = connections_.find(recipient);
  return it == connections_.end() ? nullptr : &it->second.receiver;
}

const Connection* Net::connection(std::uint16_t recipient) const {
  auto it = connections_.find(recipient);
  return it == connections_.end() ? nullptr : &it->second;
}

}  // namespace ostrel::transport
