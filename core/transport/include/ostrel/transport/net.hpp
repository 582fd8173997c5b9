#pragma once

// The client's end of the later packet protocol. `Net` owns one connection per server-side
// recipient id, turns received datagrams into connection state and whole messages (`feed`),
// and once a frame turns acknowledgements, resend requests, time probes and queued messages
// into datagrams (`tick`). It does no input or output itself: the caller reads the socket,
// feeds what arrived with the time, and writes out what `Net` leaves in its outgoing list.
// Every time is the caller's monotonic clock.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/transport/address.hpp>
#include <ostrel/transport/error.hpp>
#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/handshake.hpp>
#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/link_status.hpp>
#include <ostrel/transport/queues.hpp>
#include <ostrel/transport/receiver.hpp>
#include <ostrel/transport/resequencer.hpp>

namespace ostrel::transport {

using primitives::IncomingMessage;
using primitives::LocalTime;
using primitives::NetQueue;
using primitives::SendAs;

struct NetConfig {
  std::string client_version = std::string(kClientVersion);
  ReceiveQueues queues = ReceiveQueues::retail();
  std::uint64_t first_blob_sequence = 1;
};

// Connection states, as the protocol numbers them; None is the answer for a recipient with
// no connection.
enum class ConnState : std::uint32_t {
  None = 0,
  Connecting = 4,
  Connected = 5,
  Disconnecting = 6,
  Closed = 7,
};

// What `feed` answers: Accepted, otherwise why the datagram was dropped. The numbers are the
// protocol's own codes; those of a refusing connection are its RejectReason's.
enum class FeedResult : std::uint8_t {
  RecipientTooLarge = 0,
  Malformed = 1,
  WrongAddress = 2,
  OlderIteration = 3,
  NewerIteration = 4,
  DatalenTooLarge = 5,
  TooFarAhead = 6,
  TooManyOutstanding = 7,
  NoKeyForOldPacket = 8,
  EncryptedWithoutSequence = 9,
  ChecksumMismatch = 10,
  Accepted = 255,
};

// A plain-phrase text for a feed result, for the log.
std::string_view feed_result_text(FeedResult result);

// One datagram for the caller to write. A datagram carrying the password is marked secret
// and its bytes are wiped when it is released.
struct OutgoingDatagram {
  Bytes bytes;
  SocketAddress to;
  bool secret = false;

  OutgoingDatagram() = default;
  OutgoingDatagram(Bytes b, SocketAddress a, bool s = false)
      : bytes(std::move(b)), to(a), secret(s) {}
  ~OutgoingDatagram();
  OutgoingDatagram(OutgoingDatagram&&) noexcept = default;
  OutgoingDatagram& operator=(OutgoingDatagram&& other) noexcept;
  OutgoingDatagram(const OutgoingDatagram&) = delete;
  OutgoingDatagram& operator=(const OutgoingDatagram&) = delete;
};

struct ReferralEntry {
  SocketAddress to;  // IPv4 address and port
  LocalTime next_send;
  std::uint64_t cookie = 0;
  std::uint32_t attempts = 0;
  std::uint16_t recipient = 0;
};

inline constexpr std::uint32_t kMaxReferralAttempts = 840;
inline constexpr double kReferralInterval = 0.333333333;
inline constexpr double kConnectionTimeout = 140.0;
inline constexpr double kAckInterval = 2.0;
inline constexpr double kResendRequestInterval = 0.6;
inline constexpr double kSnapshotInterval = 2.0;
inline constexpr double kGoodbyeWait = 10.0;

// Replaces the counter and flag byte a blob id is composed with.
struct SendOptions {
  std::uint16_t counter = 0;
  std::uint8_t flag_byte = 0;
};

struct Connection {
  Connection(std::uint16_t recipient, std::uint16_t client_id, std::uint16_t iteration,
             std::uint32_t incoming_seed, std::uint32_t outgoing_seed, SocketAddress address,
             LocalTime now);

  FlowQueue flow;
  SocketAddress address;
  Indicator indicator;
  ReceiverData receiver;
  ConnState state = ConnState::Connecting;
  LocalTime state_time;
  std::uint32_t ack_point = 0;
  bool goodbye_queued = false;
  float last_ping = 0.0f;
  LocalTime last_snapshot;
  std::uint64_t expired_reported = 0;  // stale partial blobs already put in a snapshot
  // Completed blobs waiting for the ones the sender numbered before them.
  Resequencer resequencer;
  ResequencerCounts order_reported;  // resequencer counts already put in a snapshot

  void set_state(ConnState value, LocalTime now) {
    state = value;
    state_time = now;
  }
};

// Traffic of the world connection since the last link snapshot.
struct TrafficCounters {
  float ping = 0.0f;
  std::uint32_t bytes_sent = 0;
  std::uint32_t bytes_received = 0;
  std::uint16_t packets_sent = 0;
  std::uint16_t packets_resent = 0;
  std::uint16_t packets_received = 0;
  std::uint16_t resend_requests = 0;
};

class Net {
 public:
  explicit Net(NetConfig config = {});

  // --- Transport -------------------------------------------------------------------------
  // The oldest message of the first queue in poll order that holds one.
  std::optional<IncomingMessage> poll();
  // Queues a copy of the bytes; false when it could not be queued.
  bool send(NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes);
  bool send_blob(NetQueue queue, std::optional<SendOptions> options,
                 std::span<const std::uint8_t> bytes);

  // --- Per frame -------------------------------------------------------------------------
  // 255 when the datagram was accepted, otherwise a code of `feed_result`.
  FeedResult feed(std::span<const std::uint8_t> datagram, std::optional<SocketAddress> from,
                  LocalTime now);
  void tick(LocalTime now);
  void process_connections(LocalTime now);

  // The datagrams to write, in order; the list is emptied.
  std::vector<OutgoingDatagram> take_outgoing();
  const std::vector<OutgoingDatagram>& outgoing() const { return outgoing_; }
  // Puts datagrams the socket could not take yet back in front of the list.
  void restore_outgoing(std::vector<OutgoingDatagram> unsent);
  // The caller wrote a datagram of this length.
  void count_sent(std::size_t length);

  // --- Sign-in ---------------------------------------------------------------------------
  // Queues the login request for `server` (a numeric address). The password is held only
  // in the outgoing datagram, which is wiped once written. From then on a ConnectRequest is
  // taken from that server's address (any port) until a connection comes of it.
  std::expected<void, NetError> sign_in(const SocketAddress& server,
                                        const ConnectionAuthenticator& authenticator);
  bool login_pending() const { return pending_login_.has_value(); }
  void cancel_sign_in() { pending_login_.reset(); }
  // Opens the connection a server's ConnectRequest asks for, when the request comes from a
  // server the client asked for: the host the login went to, the target of a referral for
  // that recipient, or the host of the recipient's connection (which the server starts
  // afresh). The connection takes the request's ids, seeds and cookie and counts the
  // datagram as received. Whether it was taken; a request from anyone else is counted in
  // `connect_requests_ignored`. The answer to the request, the connect acknowledgement,
  // is the caller's to send: nothing is queued here.
  bool accept_connect_request(const ParsedPacket& packet, const ConnectRequest& request,
                              const SocketAddress& from, LocalTime now);

  // --- Connection management -------------------------------------------------------------
  void add_connection_at(std::uint16_t recipient, std::uint16_t client_id, std::uint16_t iteration,
                         std::uint32_t incoming_seed, std::uint32_t outgoing_seed,
                         SocketAddress address, LocalTime now);
  void set_referral_cookie(std::uint16_t recipient, std::uint64_t cookie);
  void handle_server_switch(const ServerSwitch& server_switch, std::uint16_t recipient);
  void handle_referral(const Referral& referral, LocalTime now);
  void process_referral_queue(LocalTime now);
  // A Disconnect packet for every connection, in recipient order.
  std::vector<OutgoingDatagram> goodbye() const;
  void log_off_server();
  // True when the removal said goodbye and closed the link.
  bool remove_connection(std::uint16_t recipient);
  std::size_t exit_world_disconnect();

  // --- State -----------------------------------------------------------------------------
  ConnState connection_state(std::uint16_t recipient) const;
  ReceiverData* receiver_mut(std::uint16_t recipient);
  const Connection* connection(std::uint16_t recipient) const;
  const std::map<std::uint16_t, Connection>& connections() const { return connections_; }

  std::uint16_t world_recipient() const { return world_recipient_; }
  std::uint16_t logon_recipient() const { return logon_recipient_; }
  bool in_world() const { return in_world_; }
  void set_in_world(bool value) { in_world_ = value; }
  bool closed() const { return closed_; }
  std::optional<double> server_time() const { return server_time_; }
  const std::vector<ReferralEntry>& referrals() const { return referrals_; }
  const LinkStatusAverages& link_status() const { return link_status_; }
  const TrafficCounters& counters() const { return counters_; }
  std::uint64_t blob_sequence() const { return blob_sequence_; }
  std::uint16_t message_counter() const { return message_counter_; }
  const NetConfig& config() const { return config_; }
  // The client version the next login requests announce.
  void set_client_version(std::string version) { config_.client_version = std::move(version); }
  // The last error code a server sent in a NetError or NetErrorDisconnect section.
  std::optional<NetErrorCode> last_server_error() const { return last_server_error_; }
  // ConnectRequests dropped because no login was waiting for their sender.
  std::uint64_t connect_requests_ignored() const { return connect_requests_ignored_; }

  // Set for the caller, which clears them.
  bool stats_ready = false;
  bool connection_lost = false;
  bool referral_failed = false;

 private:
  FeedResult feed_unconnected(const PacketView& packet, std::optional<SocketAddress> from,
                              LocalTime now);
  // A ConnectRequest datagram the caller's feed reached: its body read and, when it reads,
  // offered to accept_connect_request.
  void take_connect_request(const PacketView& packet, const SocketAddress& from, LocalTime now);
  // accept_connect_request for the packet with this header.
  bool open_requested_connection(const ProtoHeader& header, const ConnectRequest& request,
                                 const SocketAddress& from, LocalTime now);
  void take_sections(Connection& conn, std::uint16_t recipient, const PacketView& packet,
                     LocalTime now);
  void tick_connection(std::uint16_t recipient, Connection& conn, LocalTime now);
  void take_snapshot(Connection& conn, LocalTime now);
  void close_link();
  // Erases a connection after handing on the messages its resequencer still holds.
  void drop_connection(std::uint16_t recipient);

  NetConfig config_;
  std::map<std::uint16_t, Connection> connections_;
  std::uint16_t world_recipient_ = 0;
  std::uint16_t logon_recipient_ = 0;
  bool in_world_ = false;
  bool closed_ = false;
  std::vector<OutgoingDatagram> outgoing_;
  std::vector<ReferralEntry> referrals_;
  std::optional<double> server_time_;
  NetQueues queues_;
  LinkStatusAverages link_status_;
  TrafficCounters counters_;
  std::uint64_t blob_sequence_ = 1;
  std::uint16_t message_counter_ = 1;
  std::optional<std::uint32_t> switch_sequence_[2];
  std::optional<SocketAddress> pending_login_;
  std::optional<NetErrorCode> last_server_error_;
  // The messages one packet completed; kept so its storage serves every packet.
  std::vector<CompletedBlob> completed_;
  std::uint64_t connect_requests_ignored_ = 0;
};

static_assert(primitives::Transport<Net>);

}  // namespace ostrel::transport
