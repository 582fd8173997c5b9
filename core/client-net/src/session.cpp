#include <ostrel/client-net/session.hpp>

#include <ostrel/client-net/dispatch.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/extension_messages.hpp>

#include <type_traits>

namespace ostrel::client_net {

using namespace protocol;
using primitives::QueueKind;

namespace {

std::uint32_t u32_at(ByteView bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

inline constexpr std::uint32_t kSlotLimit = 0x80000000u;

// The slot of the first listed character with this id, when there is one below 2^31.
std::optional<std::uint32_t> slot_of(const LoginCharacterSet& set, ObjectId character) {
  for (std::size_t i = 0; i < set.characters.size(); ++i) {
    if (set.characters[i].gid == character) {
      if (i >= kSlotLimit) {
        return std::nullopt;
      }
      return static_cast<std::uint32_t>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

// --- Frame phases ------------------------------------------------------------------------

void SessionCore::receive(double now) {
  while (std::optional<IncomingMessage> message = link_poll()) {
    switch (message->queue.kind()) {
      case QueueKind::Logon:
        queues.logon.push_back(std::move(*message));
        break;
      case QueueKind::ClientCache:
        queues.client_cache.push_back(std::move(*message));
        break;
      case QueueKind::UiQueue:
        queues.ui_queue.push_back(std::move(*message));
        break;
      case QueueKind::WorldObjects:
        queues.world_objects.push_back(std::move(*message));
        break;
      default:
        events.push_back(dropped(DropReason::Kind::NoHandler, message->opcode, message->queue));
        break;
    }
  }
  received_at = now;
}

bool SessionCore::process_next_logon() {
  if (queues.logon.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues.logon.front());
  queues.logon.pop_front();
  events.push_back(logon::dispatch(std::move(message)));
  return true;
}

bool SessionCore::process_next_cache() {
  if (queues.client_cache.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues.client_cache.front());
  queues.client_cache.pop_front();
  database::DddDispatch result = database::dispatch(ddd_phase, message);
  if (result.answer) {
    if (auto built = outbound::build(action_sequence, DddEndDdd{})) {
      transmit(built->queue, built->game_action, built->blob);
    }
  }
  FlowActions actions;
  if (const auto* ddd_event = std::get_if<event::Ddd>(&result.event)) {
    if (std::holds_alternative<ddd::Begin>(ddd_event->event)) {
      flow.patching_started(actions);
    } else if (std::holds_alternative<ddd::End>(ddd_event->event)) {
      flow.patching_finished(actions);
    }
  }
  run_actions(std::move(actions));
  events.push_back(std::move(result.event));
  return true;
}

bool SessionCore::process_next_ui(double now) {
  ui_time = now;
  if (ui_ready_hint) {
    if (std::optional<Bytes> blob = ui_ordering.next_ready(*ui_ready_hint, now)) {
      deliver_ui_blob(*blob);
      return true;
    }
    ui_ready_hint.reset();
  }
  if (queues.ui_queue.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues.ui_queue.front());
  queues.ui_queue.pop_front();
  UiDispatch routed = ui_ordering.route_one(
      message, [this](ObjectId object) { return known_objects.contains(object); }, now);
  ui_ready_hint = routed.hint;
  for (SessionEvent& e : routed.events) {
    events.push_back(std::move(e));
  }
  for (const Bytes& blob : routed.ready) {
    deliver_ui_blob(blob);
  }
  return true;
}

bool SessionCore::process_next_world_object(double now) {
  ui_time = now;
  if (queues.world_objects.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues.world_objects.front());
  queues.world_objects.pop_front();
  parked.now = now;
  dispatch_world_object(std::move(message));
  return true;
}

void SessionCore::dispatch_world_object(IncomingMessage message) {
  std::optional<SessionEvent> result =
      world_objects::dispatch(instances, parked, player_created.has_value(), std::move(message));
  for (SessionEvent& e : parked.take_evicted()) {
    events.push_back(std::move(e));
  }
  if (!result) {
    return;
  }
  if (const auto* created = std::get_if<event::PlayerCreated>(&*result)) {
    player_created = created->player;
  }
  events.push_back(std::move(*result));
}

std::vector<SessionEvent> SessionCore::take_events() {
  std::vector<SessionEvent> out;
  out.swap(events);
  return out;
}

// --- The runtime's way back in -----------------------------------------------------------

void SessionCore::deliver_world_object_blob(ByteView blob) {
  if (blob.size() < 4) {
    events.push_back(dropped(DropReason::Kind::ShortBuffer, 0, NetQueue::WorldObjects));
    return;
  }
  IncomingMessage message;
  message.opcode = u32_at(blob, 0);
  message.body.assign(blob.begin() + 4, blob.end());
  message.queue = NetQueue::WorldObjects;
  parked.now = ui_time;
  dispatch_world_object(std::move(message));
}

void SessionCore::object_deleted(ObjectId object) {
  instances.remove(object);
  parked.discard(object);
  known_objects.erase(object);
  ui_ordering.forget_object(object);
  if (ui_ready_hint == object) {
    ui_ready_hint.reset();
  }
}

void SessionCore::deliver_ui_blob(ByteView blob) {
  if (blob.size() < 4) {
    events.push_back(dropped(DropReason::Kind::ShortBuffer, 0, NetQueue::UiQueue));
    return;
  }
  const std::uint32_t opcode = u32_at(blob, 0);
  const ByteView body = blob.subspan(4);
  FlowActions actions;

  // Decodes a body that must fit exactly; a failure is reported and changes nothing else.
  auto decode = [&]<class R>(std::type_identity<R>) -> std::optional<R> {
    Result<R> record = read_body<R>(body);
    if (!record) {
      events.push_back(
          event::Dropped{DropReason::malformed(record.error()), opcode, NetQueue::UiQueue});
      return std::nullopt;
    }
    return std::move(*record);
  };

  switch (opcode) {
    case LoginPlayerDescription::OPCODE:
      if (auto m = decode(std::type_identity<LoginPlayerDescription>{})) {
        flow.player_description_received(actions);
        events.push_back(event::PlayerDescription{std::move(*m)});
      }
      break;
    case CharGenVerificationResponse::OPCODE:
      if (auto m = decode(std::type_identity<CharGenVerificationResponse>{})) {
        deliver_chargen_verification(std::move(*m));
      }
      break;
    case LoginAwaitingSubscriptionExpiration::OPCODE:
      if (auto m = decode(std::type_identity<LoginAwaitingSubscriptionExpiration>{})) {
        events.push_back(event::AwaitingSubscriptionExpiration{m->minutes});
      }
      break;
    case LoginExecuteLogOff::OPCODE:
      if (decode(std::type_identity<LoginExecuteLogOff>{})) {
        flow.log_off_received(actions);
        player_created.reset();
        events.push_back(event::LoggedOff{});
      }
      break;
    case CharacterDeleteAck::OPCODE:
      if (decode(std::type_identity<CharacterDeleteAck>{})) {
        events.push_back(event::CharacterDeleted{});
      }
      break;
    case LoginCharacterSet::OPCODE:
      if (auto m = decode(std::type_identity<LoginCharacterSet>{})) {
        deliver_character_set(std::move(*m), actions);
      }
      break;
    case CharacterError::OPCODE:
      if (auto m = decode(std::type_identity<CharacterError>{})) {
        flow.character_error(m->char_error, actions);
        events.push_back(event::CharacterError{m->char_error});
      }
      break;
    case LoginCharacterScreenMessage::OPCODE:
      if (auto m = decode(std::type_identity<LoginCharacterScreenMessage>{})) {
        events.push_back(event::CharacterScreenMessage{m->shown()});
      }
      break;
    case LoginAccountBanned::OPCODE:
      if (auto m = decode(std::type_identity<LoginAccountBanned>{})) {
        flow.disconnect(DisconnectReason::of(DisconnectReason::Kind::AccountBanned), actions);
        events.push_back(event::AccountBanned{std::move(*m)});
      }
      break;
    case LoginAccountBooted::OPCODE:
      if (auto m = decode(std::type_identity<LoginAccountBooted>{})) {
        flow.disconnect(DisconnectReason::of(DisconnectReason::Kind::AccountBooted), actions);
        events.push_back(event::AccountBooted{std::move(m->reason)});
      }
      break;
    case LoginEnterGameServerReady::OPCODE:
      flow.server_ready_received(actions);
      events.push_back(event::ServerReady{});
      break;
    case LoginWorldInfo::OPCODE:
      if (auto m = decode(std::type_identity<LoginWorldInfo>{})) {
        world_name = m->world_name;
        events.push_back(event::WorldInfo{std::move(*m)});
      }
      break;
    case VelmirExtensions::OPCODE:
      if (auto m = decode(std::type_identity<VelmirExtensions>{})) {
        extensions = m->agreed();
        events.push_back(event::ExtensionsNegotiated{extensions});
      }
      break;
    default:
      events.push_back(event::UiMessage{opcode, Bytes(body.begin(), body.end())});
      break;
  }
  // The flow's own events follow the message's, so a StateChanged always comes after
  // the event that caused it.
  run_actions(std::move(actions));
}

void SessionCore::deliver_character_set(LoginCharacterSet set, FlowActions& actions) {
  account = set.account;
  character_set = set;
  flow.character_set_received(actions);
  events.push_back(event::CharacterSet{std::move(set)});
  if (extensions_enabled && !extensions_offered) {
    extensions_offered = true;
    send_extensions_handshake();
  }
}

void SessionCore::deliver_chargen_verification(CharGenVerificationResponse response) {
  const bool creating = creating_character;
  const std::optional<std::uint32_t> restoring = pending_restore;
  creating_character = false;
  pending_restore.reset();
  bool changed = false;
  if (response.response_type == CharGenVerificationResponse::kCreated) {
    if (creating) {
      changed = character_set.add_identity(response.identity);
    } else if (restoring) {
      changed = character_set.replace_identity(*restoring, response.identity);
    }
  }
  events.push_back(event::CharGenVerification{std::move(response)});
  if (changed) {
    events.push_back(event::CharacterSet{character_set});
  }
}

// --- Login flow --------------------------------------------------------------------------

void SessionCore::enter_world(ObjectId character) {
  FlowActions actions;
  flow.enter_world(character, actions);
  run_actions(std::move(actions));
}

void SessionCore::disconnect(DisconnectReason reason) {
  FlowActions actions;
  flow.disconnect(reason, actions);
  run_actions(std::move(actions));
}

void SessionCore::tick(double now) {
  FlowActions actions;
  flow.tick(now, actions);
  run_actions(std::move(actions));
}

void SessionCore::run_actions(FlowActions actions) {
  using Kind = FlowAction::Kind;
  for (const FlowAction& action : actions) {
    switch (action.kind) {
      case Kind::SendEnterWorldRequest:
        send_flow_message(outbound::build(action_sequence, LoginSendEnterWorldRequest{}),
                          LoginSendEnterWorldRequest::OPCODE);
        break;
      case Kind::SendEnterWorld:
        // The enter time-out only runs for an enter message that left: a message that was
        // never sent cannot be answered, and the NotSent report says so instead.
        if (send_flow_message(
                outbound::build(action_sequence, LoginSendEnterWorld{action.character, account}),
                LoginSendEnterWorld::OPCODE)) {
          flow.enter_sent_at = received_at;
        }
        break;
      case Kind::SendLogOff:
        send_flow_message(
            outbound::build(action_sequence, LoginExecuteLogOffRequest{action.character}),
            LoginExecuteLogOffRequest::OPCODE);
        break;
      case Kind::ResetActionSequence:
        action_sequence = 0;
        ++exit_world_requests;
        break;
      case Kind::BeginWorldEntry:
        ++world_entry_requests;
        break;
      case Kind::ResetOrdering:
        ui_ordering.reset();
        parked = ParkedBlobs(parked.limits());
        instances = InstanceTable{};
        known_objects.clear();
        player_created.reset();
        ui_ready_hint.reset();
        events.push_back(event::OrderingReset{});
        break;
      case Kind::State:
        events.push_back(event::StateChanged{action.state});
        break;
    }
  }
}

// --- Outbound ----------------------------------------------------------------------------

bool SessionCore::transmit(NetQueue queue, bool game_action, ByteView bytes) {
  if (captured) {
    captured->emplace_back(bytes.begin(), bytes.end());
  }
  return link_send(queue, game_action ? SendAs::GameAction : SendAs::Message, bytes);
}

std::expected<OutboundMessage, SendError> SessionCore::send_built(Result<OutboundMessage> built) {
  if (!built) {
    return std::unexpected(SendError::from(built.error()));
  }
  if (!transmit(built->queue, built->game_action, built->blob)) {
    if (built->sequence && *built->sequence == action_sequence) {
      --action_sequence;
    }
    return std::unexpected(SendError::not_sent());
  }
  return std::move(*built);
}

bool SessionCore::send_flow_message(Result<OutboundMessage> built, std::uint32_t opcode) {
  auto sent = send_built(std::move(built));
  if (!sent) {
    events.push_back(event::NotSent{opcode, sent.error()});
    return false;
  }
  return true;
}

void SessionCore::send_extensions_handshake() {
  // 0xF7F8 has no row in the master opcode table; it travels bare on ClientCache with
  // the other client-to-server data-download messages.
  if (auto built = outbound::build_unlisted(VelmirExtensions::offer(), NetQueue::ClientCache)) {
    transmit(built->queue, false, built->blob);
  }
}

bool SessionCore::send_bulk_decline(const DddBulkDecline& record) {
  return send_built(outbound::build_unlisted(record, NetQueue::ClientCache)).has_value();
}

std::expected<void, SendError> SessionCore::send_quentar_chat(const SendToRoomById& record) {
  OSTREL_TRY_VOID(send_built(outbound::build(action_sequence, record)));
  return {};
}

std::expected<void, SendError> SessionCore::create_character(CharGenResult result) {
  creating_character = true;
  auto sent = send_built(
      outbound::build(action_sequence, CharacterSendCharGenResult{account, std::move(result)}));
  if (!sent) {
    // No answer will come for a request that never left: the mark would wait forever.
    creating_character = false;
    return std::unexpected(sent.error());
  }
  return {};
}

bool SessionCore::delete_character(ObjectId character) {
  const std::optional<std::uint32_t> slot = slot_of(character_set, character);
  if (!slot) {
    return false;
  }
  return send_bare(CharacterDeleteRequest{account, *slot});
}

bool SessionCore::restore_character(ObjectId character) {
  pending_restore = slot_of(character_set, character);
  return send_bare(AdminSendAdminRestoreCharacter{character.value, {}, {}});
}

void SessionCore::log_off() {
  FlowActions actions;
  flow.log_off(actions);
  run_actions(std::move(actions));
}

}  // namespace ostrel::client_net
