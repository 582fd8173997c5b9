// Pointer and keyboard input turned into camera and character actions: the cursor's motion
// while mouse look is held, the mouse-look button, the transient motions the movement keys
// queued with their refusals told in the chat window, and the attack abort when the player
// starts moving forward.

#include <ostrel/client-link/requests.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/key_actions.hpp>

#include <string>
#include <vector>

namespace ostrel::client_runtime {

namespace {

// The chat type of error lines.
constexpr std::uint32_t kErrorChat = 26;

}  // namespace

std::optional<std::string_view> motion_refusal_text(std::uint32_t code) {
  switch (code) {
    case 62:
      return "You are too tired to move!";
    case 63:
      return "You can't crouch while in combat mode";
    case 64:
      return "You can't sit down while in combat mode";
    case 65:
      return "You can't lie down while in combat mode";
    case 66:
      return "You can't use chat emotes in combat mode";
    case 68:
      return "You can't use chat emotes from this position";
    default:
      return std::nullopt;
  }
}

void App::cursor_moved(double x, double y) {
  const double now = frame.timer.time.value;
  if (platform.mouse_look_held && platform.cursor) {
    const auto dx = static_cast<float>(x - platform.cursor->first);
    const auto dy = static_cast<float>(y - platform.cursor->second);
    if (dx != 0.0F || dy != 0.0F) {
      platform.mouse_look_changed_at = now;
    }
    // The camera hears even a move of no distance.
    if (world.world_presentation->scene_mut(*world.world_state) != nullptr) {
      world.world_state->mouse_look(dx, dy, now);
    }
  }
  platform.cursor = std::pair{x, y};
}

void App::mouse_look_button(bool pressed) {
  if (!pressed && platform.mouse_look_held) {
    if (SceneMutPort* scene = world.world_presentation->scene_mut(*world.world_state);
        scene != nullptr && scene->mouse_turns_character()) {
      scene->request_camera_turn(CameraTurnRequest{.kind = 2});
    }
  }
  platform.mouse_look_held = pressed;
  platform.mouse_look_changed_at = frame.timer.time.value;
  platform.cursor.reset();
}

void App::play_transient_motions() {
  const std::vector<TransientMotion> motions = player.movement->take_transient_motions();
  if (motions.empty()) {
    return;
  }
  WorldStatePort& state = *world.world_state;
  // Without a world or a character the motions are dropped unplayed.
  if (!state.has_world() || !state.has_character()) {
    return;
  }
  std::vector<std::string_view> refusals;
  for (const TransientMotion& motion : motions) {
    const std::uint32_t code = state.command_motion(motion.motion, motion.report != 0);
    if (motion.report == 0) {
      continue;
    }
    if (auto text = motion_refusal_text(code)) {
      refusals.push_back(*text);
    }
  }
  client_model::Scroll& scroll = world.object_stream->world().scroll;
  for (std::string_view text : refusals) {
    scroll.on_display_string_info(kErrorChat, text);
  }
}

void App::abort_automatic_attack_on_new_forward_movement() {
  if (!player.movement->take_new_forward_movement()) {
    return;
  }
  FrameEvents& events = frame.frame_events;
  events.push(FrameEvent::of(FrameEventKind::NewForwardMovement));
  client_model::RecordingRequests requests;
  world.object_stream->world().abort_automatic_attack(requests);
  for (const client_model::Request& request : requests.requests()) {
    events.push(FrameEvent::of(FrameEventKind::AttackAbortRequest));
    // Without a link the request is dropped unsent.
    if (session.link) {
      client_link::send_request(session.link->client.session(), request);
    }
  }
}

}  // namespace ostrel::client_runtime
