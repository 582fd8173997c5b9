#pragma once

// The client's end of one connection to a game world. The session sits on a transport
// that yields whole messages with their queue, sorts them into four queues, hands each
// frame phase one message at a time with its events, follows the login flow, orders UI
// events and object messages, and is the one place through which every outgoing blob
// reaches the transport (`transmit`).
//
// It does no input or output of its own, holds no lock and starts no thread; every time
// is the caller's game time. The logic lives in SessionCore, written once; Session<T> adds
// the transport it owns. The session keeps its own books: the runtime tells it what it
// created and retired through the operations below and reads the rest.

#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/flow.hpp>
#include <ostrel/client-net/outbound.hpp>
#include <ostrel/client-net/session_error.hpp>
#include <ostrel/client-net/ui_ordering.hpp>
#include <ostrel/client-net/world_objects.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/chat_room.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>

#include <concepts>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ostrel::client_net {

using primitives::IncomingMessage;
using primitives::SendAs;

inline constexpr std::string_view kNotAGameAction =
    "this opcode is not a game action; use the bare senders";

struct IncomingQueues {
  std::deque<IncomingMessage> logon;
  std::deque<IncomingMessage> client_cache;
  std::deque<IncomingMessage> ui_queue;
  std::deque<IncomingMessage> world_objects;
};

// How much the session holds for objects that do not exist yet.
struct SessionLimits {
  UiHoldLimits ui;
  ParkLimits parked;
};

// An object the runtime's object stream created, with what its model holds of it.
struct CreatedObject {
  ObjectId id;
  std::uint16_t instance = 0;
  bool weenie = false;   // the model holds the object's weenie
  bool physics = false;  // the model holds the object's physics

  bool operator==(const CreatedObject&) const = default;
};

// What the packet layer is still to be told: every reset of the action sequence ends its
// world connections, and a world entry marks it as entering the world.
struct WorldRequests {
  std::uint32_t exits = 0;
  std::uint32_t entries = 0;

  bool operator==(const WorldRequests&) const = default;
};

class SessionCore {
 public:
  SessionCore() = default;
  explicit SessionCore(SessionLimits limits);
  SessionCore(const SessionCore&) = delete;
  SessionCore& operator=(const SessionCore&) = delete;
  virtual ~SessionCore() = default;

  // --- Frame phases ----------------------------------------------------------------------
  // Moves every waiting message of the transport into its queue.
  void receive(ServerTime now);
  bool process_next_logon();
  bool process_next_cache();
  bool process_next_ui(ServerTime now);
  bool process_next_world_object(ServerTime now);
  // The events produced since the last call, in production order.
  std::vector<SessionEvent> take_events();

  // --- The runtime's way back in ---------------------------------------------------------
  // Blobs fed back are ordered and parked by the order clock: the time of the last process
  // call, or what the runtime set since.
  void set_order_clock(ServerTime now);
  void deliver_ui_blob(protocol::ByteView blob);
  void deliver_world_object_blob(protocol::ByteView blob);
  // The runtime's model now holds an object. With its weenie the object is known (its UI
  // events are ordered in its own window from now on); with its physics it is known and
  // its instance stamp is recorded, so that its object messages pass the gate. Whether
  // messages that waited for it may now be released (it has physics).
  bool object_created(const CreatedObject& object);
  // The next UI event that waited for an object and is now in order, by the order clock.
  std::optional<Bytes> next_ui_for(ObjectId object);
  // The object messages parked for an object, in parking order; they are no longer held.
  std::vector<Bytes> release_parked(ObjectId object);
  // The runtime retired an object: its instance stamp, parked messages, UI window and
  // membership are forgotten.
  void object_deleted(ObjectId object);
  // An object lost its body but stays in the model: its instance stamp is forgotten and
  // the messages parked for it are dropped.
  void object_lost_body(ObjectId object);
  // Removes the parked entries whose time is up; how many.
  std::size_t expire_parked(ServerTime now);
  // The objects whose parked messages call for another description ask, ascending.
  std::vector<ObjectId> take_force_objdesc_asks(ServerTime now);
  // What the packet layer is to be told since the last call; the counts start again at 0.
  WorldRequests take_world_requests();

  // --- Login flow, driven by the runtime -------------------------------------------------
  // The account the character list named; the runtime sets it again before entering.
  void set_account(std::string account);
  // The extension handshake may be offered (connections over the later protocol form).
  void enable_extensions();
  void enter_world(ObjectId character);
  void disconnect(DisconnectReason reason);
  // The flow's clock, once a frame right after receive.
  void tick(ServerTime now);
  void run_actions(FlowActions actions);

  // --- Outbound --------------------------------------------------------------------------
  // Hands the bytes to the transport; false when the transport refused them.
  bool transmit(NetQueue queue, bool game_action, protocol::ByteView bytes);
  // While capture is on, a copy of every transmitted blob is kept until taken.
  void start_capture();
  void stop_capture();
  std::vector<Bytes> take_captured();

  // A game action with the next sequence; the sequence it carries, or why it did not
  // leave. A refused blob gives its number back, so the next action reuses it.
  template <protocol::Message T>
  std::expected<std::uint32_t, SessionError> send_action(const T& record);

  // However the table says; whether it left. Failures are otherwise silent.
  template <protocol::Message T>
  bool send_bare(const T& record);

  // --- Session requests ------------------------------------------------------------------
  void send_extensions_handshake();
  // Declines the bulk patch stream. 0xF7EE has no row in the master opcode table; it
  // travels bare on ClientCache, where the offer it answers came from and where the other
  // client-to-server data-download messages go. Whether it left.
  bool send_bulk_decline(const protocol::DddBulkDecline& record);
  std::expected<void, SessionError> send_quentar_chat(const protocol::SendToRoomById& record);
  // Marks the creation outstanding until the server answers; a request that did not leave
  // clears the mark again and says why.
  std::expected<void, SessionError> create_character(protocol::CharGenResult result);
  // Whether a request left.
  bool delete_character(ObjectId character);
  bool restore_character(ObjectId character);
  void log_off();

  // --- State, read by the runtime --------------------------------------------------------
  const Flow& flow() const { return flow_; }
  const UiOrdering& ui_ordering() const { return ui_ordering_; }
  const ParkedBlobs& parked() const { return parked_; }
  const InstanceTable& instances() const { return instances_; }
  const std::unordered_set<ObjectId>& known_objects() const { return known_objects_; }
  const std::string& account() const { return account_; }
  const std::optional<std::string>& world_name() const { return world_name_; }
  const std::vector<std::string>& extensions() const { return extensions_; }
  const protocol::LoginCharacterSet& character_set() const { return character_set_; }
  const std::vector<SessionEvent>& events() const { return events_; }
  const IncomingQueues& queues() const { return queues_; }
  std::optional<ObjectId> ui_ready_hint() const { return ui_ready_hint_; }
  const std::optional<std::vector<Bytes>>& captured() const { return captured_; }
  std::optional<ObjectId> player_created() const { return player_created_; }
  std::optional<std::uint32_t> pending_restore() const { return pending_restore_; }
  ServerTime order_clock() const { return ui_time_; }
  ServerTime received_at() const { return received_at_; }
  std::uint32_t action_sequence() const { return action_sequence_; }
  WorldRequests world_requests() const { return world_requests_; }
  bool extensions_enabled() const { return extensions_enabled_; }
  bool extensions_offered() const { return extensions_offered_; }
  bool creating_character() const { return creating_character_; }
  std::uint8_t ddd_phase() const { return ddd_phase_; }

 protected:
  virtual std::optional<IncomingMessage> link_poll() = 0;
  virtual bool link_send(NetQueue queue, SendAs kind, protocol::ByteView bytes) = 0;

 private:
  // Tests put a session straight into states that would otherwise take a whole login.
  friend struct SessionTestAccess;

  // Transmits a built message; a refused game action gives its sequence back.
  std::expected<OutboundMessage, SessionError> send_built(protocol::Result<OutboundMessage> built);
  // A flow message: sent, or reported as NotSent with its opcode. Whether it left.
  bool send_flow_message(protocol::Result<OutboundMessage> built, std::uint32_t opcode);
  void dispatch_world_object(IncomingMessage message);
  void deliver_character_set(protocol::LoginCharacterSet set, FlowActions& actions);
  void deliver_chargen_verification(protocol::CharGenVerificationResponse response);

  Flow flow_;
  UiOrdering ui_ordering_;
  ParkedBlobs parked_;
  InstanceTable instances_;
  std::unordered_set<ObjectId> known_objects_;
  std::string account_;
  std::optional<std::string> world_name_;
  std::vector<std::string> extensions_;
  protocol::LoginCharacterSet character_set_;
  std::vector<SessionEvent> events_;
  IncomingQueues queues_;
  std::optional<ObjectId> ui_ready_hint_;
  std::optional<std::vector<Bytes>> captured_;
  std::optional<ObjectId> player_created_;
  std::optional<std::uint32_t> pending_restore_;
  // The order clock: the time given to the last process_next_ui or
  // process_next_world_object call, unless the runtime set it since.
  ServerTime ui_time_;
  ServerTime received_at_;
  std::uint32_t action_sequence_ = 0;
  WorldRequests world_requests_;
  bool extensions_enabled_ = false;
  bool extensions_offered_ = false;
  bool creating_character_ = false;
  std::uint8_t ddd_phase_ = 0;
};

template <protocol::Message T>
std::expected<std::uint32_t, SessionError> SessionCore::send_action(const T& record) {
  const std::uint32_t before = action_sequence_;
  protocol::Result<OutboundMessage> built = outbound::build(action_sequence_, record);
  if (!built) {
    return std::unexpected(SessionError::encoding(built.error()));
  }
  if (!built->sequence) {
    return std::unexpected(SessionError::encoding(
        protocol::MessageError::unencodable("send_action", kNotAGameAction)));
  }
  if (!transmit(NetQueue::Weenie, true, built->blob)) {
    action_sequence_ = before;
    return std::unexpected(SessionError::not_sent());
  }
  return *built->sequence;
}

template <protocol::Message T>
bool SessionCore::send_bare(const T& record) {
  return send_built(outbound::build(action_sequence_, record)).has_value();
}

// A session over the transport it owns.
template <primitives::Transport T>
class Session final : public SessionCore {
 public:
  explicit Session(T transport, SessionLimits limits = {})
      : SessionCore(limits), transport_(std::forward<T>(transport)) {}

  T& transport() { return transport_; }
  const T& transport() const { return transport_; }

 protected:
  std::optional<IncomingMessage> link_poll() override { return transport_.poll(); }

  bool link_send(NetQueue queue, SendAs kind, protocol::ByteView bytes) override {
    // Links that say whether they took the bytes (the packet link does) are believed; the
    // others cannot refuse.
    if constexpr (std::same_as<decltype(transport_.send(queue, kind, bytes)), bool>) {
      return transport_.send(queue, kind, bytes);
    } else {
      transport_.send(queue, kind, bytes);
      return true;
    }
  }

 private:
  T transport_;
};

}  // namespace ostrel::client_net
