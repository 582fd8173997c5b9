#include <ostrel/client-net/flow.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_net {

using Kind = FlowAction::Kind;

void Flow::move_to(SessionState next, FlowActions& actions) {
  if (state == next) {
    return;
  }
  state = next;
  actions.push_back(FlowAction::state_change(next));
}

void Flow::disconnect(DisconnectReason reason, FlowActions& actions) {
  move_to(SessionState::disconnected(reason), actions);
}

void Flow::enter_world(ObjectId chosen, FlowActions& actions) {
  character = chosen;
  if (server_ready) {
    phase_two(actions);
    return;
  }
  if (!awaiting_server_ready) {
    actions.push_back(FlowAction::of(Kind::ResetActionSequence));
    actions.push_back(FlowAction::of(Kind::SendEnterWorldRequest));
  }
  awaiting_server_ready = true;
  move_to(SessionState::of(SessionState::Kind::EnteringWorld), actions);
}

void Flow::server_ready_received(FlowActions& actions) {
  if (!awaiting_server_ready) {
    return;
  }
  actions.push_back(FlowAction::of(Kind::ResetActionSequence));
  awaiting_server_ready = false;
  server_ready = true;
  phase_two(actions);
}

void Flow::phase_two(FlowActions& actions) {
  if (!character) {
    return;
  }
  actions.push_back(FlowAction::of(Kind::ResetOrdering));
  actions.push_back(FlowAction::with_character(Kind::SendEnterWorld, *character));
  server_ready = false;
  actions.push_back(FlowAction::of(Kind::BeginWorldEntry));
  move_to(SessionState::of(SessionState::Kind::EnteringWorld), actions);
}

void Flow::character_error(std::uint32_t code, FlowActions& actions) {
  awaiting_server_ready = false;
  server_ready = false;
  enter_sent_at.reset();
  disconnect(DisconnectReason::of(DisconnectReason::Kind::CharacterError, code), actions);
}

void Flow::log_off_received(FlowActions& actions) {
  player_described = false;
  enter_sent_at.reset();
  actions.push_back(FlowAction::of(Kind::ResetActionSequence));
  character.reset();
  move_to(SessionState::of(SessionState::Kind::CharacterSelect), actions);
}

void Flow::patching_started(FlowActions& actions) {
  if (state.kind == SessionState::Kind::Connected) {
    move_to(SessionState::of(SessionState::Kind::Patching), actions);
  }
}

void Flow::patching_finished(FlowActions& actions) {
  if (state.kind == SessionState::Kind::Patching) {
    move_to(SessionState::of(SessionState::Kind::Connected), actions);
  }
}

void Flow::character_set_received(FlowActions& actions) {
  if (state.kind == SessionState::Kind::Connected || state.kind == SessionState::Kind::Patching) {
    move_to(SessionState::of(SessionState::Kind::CharacterSelect), actions);
  }
}

void Flow::player_description_received(FlowActions& actions) {
  player_described = true;
  enter_sent_at.reset();
  move_to(SessionState::of(SessionState::Kind::Playable), actions);
}

void Flow::tick(ServerTime now, FlowActions& actions) {
  if (awaiting_server_ready && server_ready) {
    awaiting_server_ready = false;
    phase_two(actions);
  }
  if (enter_sent_at && now.value - enter_sent_at->value >= kEnterWorldTimeout &&
      !player_described) {
    enter_sent_at.reset();
    disconnect(DisconnectReason::of(DisconnectReason::Kind::ServerDied), actions);
  }
}

void Flow::log_off(FlowActions& actions) {
  if (character) {
    actions.push_back(FlowAction::with_character(Kind::SendLogOff, *character));
  }
}

namespace {
std::string_view action_name(Kind kind) {
  switch (kind) {
    case Kind::SendEnterWorldRequest:
      return "SendEnterWorldRequest";
    case Kind::SendEnterWorld:
      return "SendEnterWorld";
    case Kind::SendLogOff:
      return "SendLogOff";
    case Kind::ResetActionSequence:
      return "ResetActionSequence";
    case Kind::BeginWorldEntry:
      return "BeginWorldEntry";
    case Kind::ResetOrdering:
      return "ResetOrdering";
    case Kind::State:
      return "State";
  }
  return "State";
}
}  // namespace

void write_form(std::string& out, const FlowAction& action) {
  switch (action.kind) {
    case Kind::SendEnterWorld:
    case Kind::SendLogOff:
      primitives::write_wrapped(out, action_name(action.kind), action.character);
      return;
    case Kind::State:
      primitives::write_wrapped(out, "State", action.state);
      return;
    default:
      out += action_name(action.kind);
  }
}

}  // namespace ostrel::client_net
