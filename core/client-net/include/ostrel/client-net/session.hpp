#pragma once

// The client's end of one connection to a game world. The session sits on a transport
// that yields whole messages with their queue, sorts them into four queues, hands each
// frame phase one message at a time with its events, follows the login flow, orders UI
// events and object messages, and is the one place through which every outgoing blob
// reaches the transport (`transmit`).
//
// It does no input or output of its own, holds no lock and starts no thread; every time
// is the caller's, in seconds of the runtime's monotonic clock. The logic lives in
// SessionCore, written once; Session<T> adds the transport it owns.

#include <ostrel/client-net/events.hpp>
#include <ostrel/client-net/flow.hpp>
#include <ostrel/client-net/outbound.hpp>
#include <ostrel/client-net/send_error.hpp>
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

class SessionCore {
 public:
  SessionCore() = default;
  SessionCore(const SessionCore&) = delete;
  SessionCore& operator=(const SessionCore&) = delete;
  virtual ~SessionCore() = default;

  // --- Frame phases ----------------------------------------------------------------------
  // Moves every waiting message of the transport into its queue.
  void receive(double now);
  bool process_next_logon();
  bool process_next_cache();
  bool process_next_ui(double now);
  bool process_next_world_object(double now);
  // The events produced since the last call, in production order.
  std::vector<SessionEvent> take_events();

  // --- The runtime's way back in ---------------------------------------------------------
  void deliver_ui_blob(protocol::ByteView blob);
  void deliver_world_object_blob(protocol::ByteView blob);
  void object_deleted(ObjectId object);

  // --- Login flow, driven by the runtime -------------------------------------------------
  void enter_world(ObjectId character);
  void disconnect(DisconnectReason reason);
  // The flow's clock, once a frame right after receive.
  void tick(double now);
  void run_actions(FlowActions actions);

  // --- Outbound --------------------------------------------------------------------------
  // Hands the bytes to the transport; false when the transport refused them.
  bool transmit(NetQueue queue, bool game_action, protocol::ByteView bytes);

  // A game action with the next sequence; the sequence it carries, or why it did not
  // leave. A refused blob gives its number back, so the next action reuses it.
  template <protocol::Message T>
  std::expected<std::uint32_t, SendError> send_action(const T& record);

  // However the table says; whether it left. Failures are otherwise silent.
  template <protocol::Message T>
  bool send_bare(const T& record);

  // --- Session requests ------------------------------------------------------------------
  void send_extensions_handshake();
  // Declines the bulk patch stream. 0xF7EE has no row in the master opcode table; it
  // travels bare on ClientCache, where the offer it answers came from and where the other
  // client-to-server data-download messages go. Whether it left.
  bool send_bulk_decline(const protocol::DddBulkDecline& record);
  std::expected<void, SendError> send_quentar_chat(const protocol::SendToRoomById& record);
  // Marks the creation outstanding until the server answers; a request that did not leave
  // clears the mark again and says why.
  std::expected<void, SendError> create_character(protocol::CharGenResult result);
  // Whether a request left.
  bool delete_character(ObjectId character);
  bool restore_character(ObjectId character);
  void log_off();

  // --- State (read by the runtime; some fields are the runtime's to set) -----------------
  Flow flow;
  UiOrdering ui_ordering;
  ParkedBlobs parked;
  InstanceTable instances;
  std::unordered_set<ObjectId> known_objects;
  std::string account;
  std::optional<std::string> world_name;
  std::vector<std::string> extensions;
  protocol::LoginCharacterSet character_set;
  std::vector<SessionEvent> events;
  IncomingQueues queues;
  std::optional<ObjectId> ui_ready_hint;
  std::optional<std::vector<Bytes>> captured;
  std::optional<ObjectId> player_created;
  std::optional<std::uint32_t> pending_restore;
  double ui_time = 0;
  double received_at = 0;
  std::uint32_t action_sequence = 0;
  std::uint32_t exit_world_requests = 0;
  std::uint32_t world_entry_requests = 0;
  bool extensions_enabled = false;
  bool extensions_offered = false;
  bool creating_character = false;
  std::uint8_t ddd_phase = 0;

 protected:
  virtual std::optional<IncomingMessage> link_poll() = 0;
  virtual bool link_send(NetQueue queue, SendAs kind, protocol::ByteView bytes) = 0;

 private:
  // Transmits a built message; a refused game action gives its sequence back.
  std::expected<OutboundMessage, SendError> send_built(protocol::Result<OutboundMessage> built);
  // A flow message: sent, or reported as NotSent with its opcode. Whether it left.
  bool send_flow_message(protocol::Result<OutboundMessage> built, std::uint32_t opcode);
  void dispatch_world_object(IncomingMessage message);
  void deliver_character_set(protocol::LoginCharacterSet set, FlowActions& actions);
  void deliver_chargen_verification(protocol::CharGenVerificationResponse response);
};

template <protocol::Message T>
std::expected<std::uint32_t, SendError> SessionCore::send_action(const T& record) {
  const std::uint32_t before = action_sequence;
  protocol::Result<OutboundMessage> built = outbound::build(action_sequence, record);
  if (!built) {
    return std::unexpected(SendError::from(built.error()));
  }
  if (!built->sequence) {
    return std::unexpected(
        SendError::from(protocol::MessageError::unencodable("send_action", kNotAGameAction)));
  }
  if (!transmit(NetQueue::Weenie, true, built->blob)) {
    action_sequence = before;
    return std::unexpected(SendError::not_sent());
  }
  return *built->sequence;
}

template <protocol::Message T>
bool SessionCore::send_bare(const T& record) {
  return send_built(outbound::build(action_sequence, record)).has_value();
}

// A session over the transport it owns.
template <primitives::Transport T>
class Session final : public SessionCore {
 public:
  explicit Session(T transport) : transport_(std::forward<T>(transport)) {}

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
