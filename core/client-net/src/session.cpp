#include <ostrel/client-net/session.hpp>

#include <ostrel/client-net/dispatch.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/extension_messages.hpp>

#include <type_traits>
#include <utility>

namespace ostrel::client_net {

using namespace protocol;
using primitives::QueueKind;

namespace {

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

SessionCore::SessionCore(SessionLimits limits) : ui_ordering_(limits.ui), parked_(limits.parked) {}

// --- Frame phases ------------------------------------------------------------------------

void SessionCore::receive(ServerTime now) {
  while (std::optional<IncomingMessage> message = link_poll()) {
    switch (message->queue.kind()) {
      case QueueKind::Logon:
        queues_.logon.push_back(std::move(*message));
        break;
      case QueueKind::ClientCache:
        queues_.client_cache.push_back(std::move(*message));
        break;
      case QueueKind::UiQueue:
        queues_.ui_queue.push_back(std::move(*message));
        break;
      case QueueKind::WorldObjects:
        queues_.world_objects.push_back(std::move(*message));
        break;
      default:
        events_.push_back(dropped(SessionError::Kind::NoHandler, message->opcode, message->queue));
        break;
    }
  }
  received_at_ = now;
}

bool SessionCore::process_next_logon() {
  if (queues_.logon.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues_.logon.front());
  queues_.logon.pop_front();
  events_.push_back(logon::dispatch(std::move(message)));
  return true;
}

bool SessionCore::process_next_cache() {
  if (queues_.client_cache.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues_.client_cache.front());
  queues_.client_cache.pop_front();
  database::DddDispatch result = database::dispatch(ddd_phase_, message);
  if (result.answer) {
    if (auto built = outbound::build(action_sequence_, DddEndDdd{})) {
      transmit(built->queue, built->game_action, built->blob);
    }
  }
  FlowActions actions;
  if (const auto* ddd_event = std::get_if<event::Ddd>(&result.event)) {
    if (std::holds_alternative<ddd::Begin>(ddd_event->event)) {
      flow_.patching_started(actions);
    } else if (std::holds_alternative<ddd::End>(ddd_event->event)) {
      flow_.patching_finished(actions);
    }
  }
  run_actions(std::move(actions));
  events_.push_back(std::move(result.event));
  return true;
}

bool SessionCore::process_next_ui(ServerTime now) {
  ui_time_ = now;
  if (ui_ready_hint_) {
    if (std::optional<Bytes> blob = ui_ordering_.next_ready(*ui_ready_hint_, now)) {
      deliver_ui_blob(*blob);
      return true;
    }
    ui_ready_hint_.reset();
  }
  if (queues_.ui_queue.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues_.ui_queue.front());
  queues_.ui_queue.pop_front();
  UiDispatch routed = ui_ordering_.route_one(
      message, [this](ObjectId object) { return known_objects_.contains(object); }, now);
  ui_ready_hint_ = routed.hint;
  for (SessionEvent& e : routed.events) {
    events_.push_back(std::move(e));
  }
  for (const Bytes& blob : routed.ready) {
    deliver_ui_blob(blob);
  }
  return true;
}

bool SessionCore::process_next_world_object(ServerTime now) {
  ui_time_ = now;
  if (queues_.world_objects.empty()) {
    return false;
  }
  IncomingMessage message = std::move(queues_.world_objects.front());
  queues_.world_objects.pop_front();
  parked_.now = now;
  dispatch_world_object(std::move(message));
  return true;
}

void SessionCore::dispatch_world_object(IncomingMessage message) {
  std::optional<SessionEvent> result =
      world_objects::dispatch(instances_, parked_, player_created_.has_value(), std::move(message));
  for (SessionEvent& e : parked_.take_evicted()) {
    events_.push_back(std::move(e));
  }
  if (!result) {
    return;
  }
  if (const auto* created = std::get_if<event::PlayerCreated>(&*result)) {
    player_created_ = created->player;
  }
  events_.push_back(std::move(*result));
}

std::vector<SessionEvent> SessionCore::take_events() {
  std::vector<SessionEvent> out;
  out.swap(events_);
  return out;
}

// --- The runtime's way back in -----------------------------------------------------------

void SessionCore::deliver_world_object_blob(ByteView blob) {
  if (blob.size() < 4) {
    events_.push_back(dropped(SessionError::Kind::ShortBuffer, 0, NetQueue::WorldObjects));
    return;
  }
  IncomingMessage message;
  message.opcode = primitives::le::u32(blob, 0);
  message.body.assign(blob.begin() + 4, blob.end());
  message.queue = NetQueue::WorldObjects;
  parked_.now = ui_time_;
  dispatch_world_object(std::move(message));
}

void SessionCore::set_order_clock(ServerTime now) {
  ui_time_ = now;
}

bool SessionCore::object_created(const CreatedObject& object) {
  if (object.weenie) {
    known_objects_.insert(object.id);
  }
  if (!object.physics) {
    return false;
  }
  known_objects_.insert(object.id);
  instances_.set(object.id, object.instance);
  return true;
}

std::optional<Bytes> SessionCore::next_ui_for(ObjectId object) {
  return ui_ordering_.next_ready(object, ui_time_);
}

std::vector<Bytes> SessionCore::release_parked(ObjectId object) {
  return parked_.release(object);
}

void SessionCore::object_lost_body(ObjectId object) {
  instances_.remove(object);
  parked_.discard(object);
}

std::size_t SessionCore::expire_parked(ServerTime now) {
  return parked_.destroy_expired(now);
}

std::vector<ObjectId> SessionCore::take_force_objdesc_asks(ServerTime now) {
  return parked_.take_force_objdesc_asks(now);
}

WorldRequests SessionCore::take_world_requests() {
  return std::exchange(world_requests_, {});
}

void SessionCore::object_deleted(ObjectId object) {
  instances_.remove(object);
  parked_.discard(object);
  known_objects_.erase(object);
  ui_ordering_.forget_object(object);
  if (ui_ready_hint_ == object) {
    ui_ready_hint_.reset();
  }
}

void SessionCore::deliver_ui_blob(ByteView blob) {
  if (blob.size() < 4) {
    events_.push_back(dropped(SessionError::Kind::ShortBuffer, 0, NetQueue::UiQueue));
    return;
  }
  const std::uint32_t opcode = primitives::le::u32(blob, 0);
  const ByteView body = blob.subspan(4);
  FlowActions actions;

  // Decodes a body that must fit exactly; a failure is reported and changes nothing else.
  auto decode = [&]<class R>(std::type_identity<R>) -> std::optional<R> {
    Result<R> record = read_body<R>(body);
    if (!record) {
      events_.push_back(
          event::Dropped{SessionError::malformed(record.error()), opcode, NetQueue::UiQueue});
      return std::nullopt;
    }
    return std::move(*record);
  };

  switch (opcode) {
    case LoginPlayerDescription::OPCODE:
      if (auto m = decode(std::type_identity<LoginPlayerDescription>{})) {
        flow_.player_description_received(actions);
        events_.push_back(event::PlayerDescription{std::move(*m)});
      }
      break;
    case CharGenVerificationResponse::OPCODE:
      if (auto m = decode(std::type_identity<CharGenVerificationResponse>{})) {
        deliver_chargen_verification(std::move(*m));
      }
      break;
    case LoginAwaitingSubscriptionExpiration::OPCODE:
      if (auto m = decode(std::type_identity<LoginAwaitingSubscriptionExpiration>{})) {
        events_.push_back(event::AwaitingSubscriptionExpiration{m->minutes});
      }
      break;
    case LoginExecuteLogOff::OPCODE:
      if (decode(std::type_identity<LoginExecuteLogOff>{})) {
        flow_.log_off_received(actions);
        player_created_.reset();
        events_.push_back(event::LoggedOff{});
      }
      break;
    case CharacterDeleteAck::OPCODE:
      if (decode(std::type_identity<CharacterDeleteAck>{})) {
        events_.push_back(event::CharacterDeleted{});
      }
      break;
    case LoginCharacterSet::OPCODE:
      if (auto m = decode(std::type_identity<LoginCharacterSet>{})) {
        deliver_character_set(std::move(*m), actions);
      }
      break;
    case CharacterError::OPCODE:
      if (auto m = decode(std::type_identity<CharacterError>{})) {
        flow_.character_error(m->char_error, actions);
        events_.push_back(event::CharacterError{m->char_error});
      }
      break;
    case LoginCharacterScreenMessage::OPCODE:
      if (auto m = decode(std::type_identity<LoginCharacterScreenMessage>{})) {
        events_.push_back(event::CharacterScreenMessage{m->shown()});
      }
      break;
    case LoginAccountBanned::OPCODE:
      if (auto m = decode(std::type_identity<LoginAccountBanned>{})) {
        flow_.disconnect(DisconnectReason::of(DisconnectReason::Kind::AccountBanned), actions);
        events_.push_back(event::AccountBanned{std::move(*m)});
      }
      break;
    case LoginAccountBooted::OPCODE:
      if (auto m = decode(std::type_identity<LoginAccountBooted>{})) {
        flow_.disconnect(DisconnectReason::of(DisconnectReason::Kind::AccountBooted), actions);
        events_.push_back(event::AccountBooted{std::move(m->reason)});
      }
      break;
    case LoginEnterGameServerReady::OPCODE:
      flow_.server_ready_received(actions);
      events_.push_back(event::ServerReady{});
      break;
    case LoginWorldInfo::OPCODE:
      if (auto m = decode(std::type_identity<LoginWorldInfo>{})) {
        world_name_ = m->world_name;
        events_.push_back(event::WorldInfo{std::move(*m)});
      }
      break;
    case VelmirExtensions::OPCODE:
      if (auto m = decode(std::type_identity<VelmirExtensions>{})) {
        extensions_ = m->agreed();
        events_.push_back(event::ExtensionsNegotiated{extensions_});
      }
      break;
    default:
      events_.push_back(event::UiMessage{opcode, Bytes(body.begin(), body.end())});
      break;
  }
  // The flow's own events follow the message's, so a StateChanged always comes after
  // the event that caused it.
  run_actions(std::move(actions));
}

void SessionCore::deliver_character_set(LoginCharacterSet set, FlowActions& actions) {
  account_ = set.account;
  character_set_ = set;
  flow_.character_set_received(actions);
  events_.push_back(event::CharacterSet{std::move(set)});
  if (extensions_enabled_ && !extensions_offered_) {
    extensions_offered_ = true;
    send_extensions_handshake();
  }
}

void SessionCore::deliver_chargen_verification(CharGenVerificationResponse response) {
  const bool creating = creating_character_;
  const std::optional<std::uint32_t> restoring = pending_restore_;
  creating_character_ = false;
  pending_restore_.reset();
  bool changed = false;
  if (response.response_type == CharGenVerificationResponse::kCreated) {
    if (creating) {
      changed = character_set_.add_identity(response.identity);
    } else if (restoring) {
      changed = character_set_.replace_identity(*restoring, response.identity);
    }
  }
  events_.push_back(event::CharGenVerification{std::move(response)});
  if (changed) {
    events_.push_back(event::CharacterSet{character_set_});
  }
}

// --- Login flow --------------------------------------------------------------------------

void SessionCore::set_account(std::string account) {
  account_ = std::move(account);
}

void SessionCore::enable_extensions() {
  extensions_enabled_ = true;
}

void SessionCore::enter_world(ObjectId character) {
  FlowActions actions;
  flow_.enter_world(character, actions);
  run_actions(std::move(actions));
}

void SessionCore::disconnect(DisconnectReason reason) {
  FlowActions actions;
  flow_.disconnect(reason, actions);
  run_actions(std::move(actions));
}

void SessionCore::tick(ServerTime now) {
  FlowActions actions;
  flow_.tick(now, actions);
  run_actions(std::move(actions));
}

void SessionCore::run_actions(FlowActions actions) {
  using Kind = FlowAction::Kind;
  for (const FlowAction& action : actions) {
    switch (action.kind) {
      case Kind::SendEnterWorldRequest:
        send_flow_message(outbound::build(action_sequence_, LoginSendEnterWorldRequest{}),
                          LoginSendEnterWorldRequest::OPCODE);
        break;
      case Kind::SendEnterWorld:
        // The enter time-out only runs for an enter message that left: a message that was
        // never sent cannot be answered, and the NotSent report says so instead.
        if (send_flow_message(
                outbound::build(action_sequence_, LoginSendEnterWorld{action.character, account_}),
                LoginSendEnterWorld::OPCODE)) {
          flow_.enter_sent_at = received_at_;
        }
        break;
      case Kind::SendLogOff:
        send_flow_message(
            outbound::build(action_sequence_, LoginExecuteLogOffRequest{action.character}),
            LoginExecuteLogOffRequest::OPCODE);
        break;
      case Kind::ResetActionSequence:
        action_sequence_ = 0;
        ++world_requests_.exits;
        break;
      case Kind::BeginWorldEntry:
        ++world_requests_.entries;
        break;
      case Kind::ResetOrdering:
        ui_ordering_.reset();
        parked_ = ParkedBlobs(parked_.limits());
        instances_ = InstanceTable{};
        known_objects_.clear();
        player_created_.reset();
        ui_ready_hint_.reset();
        events_.push_back(event::OrderingReset{});
        break;
      case Kind::State:
        events_.push_back(event::StateChanged{action.state});
        break;
    }
  }
}

// --- Outbound ----------------------------------------------------------------------------

bool SessionCore::transmit(NetQueue queue, bool game_action, ByteView bytes) {
  if (captured_) {
    captured_->emplace_back(bytes.begin(), bytes.end());
  }
  return link_send(queue, game_action ? SendAs::GameAction : SendAs::Message, bytes);
}

void SessionCore::start_capture() {
  if (!captured_) {
    captured_.emplace();
  }
}

void SessionCore::stop_capture() {
  captured_.reset();
}

std::vector<Bytes> SessionCore::take_captured() {
  if (!captured_) {
    return {};
  }
  return std::exchange(*captured_, {});
}

std::expected<OutboundMessage, SessionError> SessionCore::send_built(
    Result<OutboundMessage> built) {
  if (!built) {
    return std::unexpected(SessionError::encoding(built.error()));
  }
  if (!transmit(built->queue, built->game_action, built->blob)) {
    if (built->sequence && *built->sequence == action_sequence_) {
      --action_sequence_;
    }
    return std::unexpected(SessionError::not_sent());
  }
  return std::move(*built);
}

bool SessionCore::send_flow_message(Result<OutboundMessage> built, std::uint32_t opcode) {
  auto sent = send_built(std::move(built));
  if (!sent) {
    events_.push_back(event::NotSent{opcode, sent.error()});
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

std::expected<void, SessionError> SessionCore::send_quentar_chat(const SendToRoomById& record) {
  OSTREL_TRY_VOID(send_built(outbound::build(action_sequence_, record)));
  return {};
}

std::expected<void, SessionError> SessionCore::create_character(CharGenResult result) {
  creating_character_ = true;
  auto sent = send_built(
      outbound::build(action_sequence_, CharacterSendCharGenResult{account_, std::move(result)}));
  if (!sent) {
    // No answer will come for a request that never left: the mark would wait forever.
    creating_character_ = false;
    return std::unexpected(sent.error());
  }
  return {};
}

bool SessionCore::delete_character(ObjectId character) {
  const std::optional<std::uint32_t> slot = slot_of(character_set_, character);
  if (!slot) {
    return false;
  }
  return send_bare(CharacterDeleteRequest{account_, *slot});
}

bool SessionCore::restore_character(ObjectId character) {
  pending_restore_ = slot_of(character_set_, character);
  return send_bare(AdminSendAdminRestoreCharacter{character.value, {}, {}});
}

void SessionCore::log_off() {
  FlowActions actions;
  flow_.log_off(actions);
  run_actions(std::move(actions));
}

}  // namespace ostrel::client_net
