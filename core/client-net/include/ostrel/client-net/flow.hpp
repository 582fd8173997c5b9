#pragma once

// The login state machine. It never sends anything itself: each operation appends
// FlowActions to a list, which the session runs at once (Session::run_actions). Keeping
// the decisions in a plain value with no transport makes the flow testable on its own.

#include <ostrel/client-net/events.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::client_net {

// A player description must follow the enter-world message within this many seconds.
inline constexpr double kEnterWorldTimeout = 110.0;

struct FlowAction {
  enum class Kind : std::uint8_t {
    SendEnterWorldRequest,
    SendEnterWorld,  // with `character`
    SendLogOff,      // with `character`
    ResetActionSequence,
    BeginWorldEntry,
    ResetOrdering,
    State,  // with `state`
  };

  Kind kind = Kind::State;
  ObjectId character;
  SessionState state;

  static FlowAction of(Kind kind) { return {kind, {}, {}}; }
  static FlowAction with_character(Kind kind, ObjectId character) { return {kind, character, {}}; }
  static FlowAction state_change(SessionState state) { return {Kind::State, {}, state}; }

  bool operator==(const FlowAction&) const = default;
};

void write_form(std::string& out, const FlowAction& action);

using FlowActions = std::vector<FlowAction>;

struct Flow {
  std::optional<ServerTime> enter_sent_at;
  std::optional<ObjectId> character;
  SessionState state;
  bool awaiting_server_ready = false;
  bool server_ready = false;
  bool player_described = false;

  void disconnect(DisconnectReason reason, FlowActions& actions);
  void enter_world(ObjectId character, FlowActions& actions);
  void server_ready_received(FlowActions& actions);
  void phase_two(FlowActions& actions);
  void character_error(std::uint32_t code, FlowActions& actions);
  void log_off_received(FlowActions& actions);
  void patching_started(FlowActions& actions);
  void patching_finished(FlowActions& actions);
  void character_set_received(FlowActions& actions);
  void player_description_received(FlowActions& actions);
  void tick(ServerTime now, FlowActions& actions);
  void log_off(FlowActions& actions);

 private:
  // Sets the state and reports it, unless it already is that state.
  void move_to(SessionState next, FlowActions& actions);
};

}  // namespace ostrel::client_net
