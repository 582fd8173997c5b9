// The frame's key actions, run right after travel in the UI phase: the movement commands told
// whether the character is dead, the motion commands the interaction layer queued, then one
// pass over the frame's key actions in which movement keys, emotes, the jump key, camera keys
// and the escape key reach their consumers; what nobody here takes goes back into the action
// queue for the world phase's interaction step. Last, under the orbit scheme, the mouse steers
// the character and the orbit camera.

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/key_actions.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using client_platform::KeyAction;
namespace ka = key_action;
namespace mc = motion_command;

namespace {

constexpr std::uint32_t kErrorChat = 26;
// The character-option bit that makes running the default.
constexpr std::uint32_t kRunByDefault = 0x400;
constexpr float kDegreesToRadians = 0.0174533F;
constexpr float kRadiansToDegrees = 57.29578F;

bool released(const KeyAction& action) {
  return action.phase == KeyAction::Phase::Release;
}

// The `KeyActionHandled` codes.
enum class Handled : std::uint8_t {
  EscapeEndedJump = 0,
  JumpKey = 1,
  MovementCommand = 2,
  HeldCameraKey = 3,
  CameraAction = 4,
};

FrameEvent handled(Handled code) {
  return FrameEvent::with_byte(FrameEventKind::KeyActionHandled, static_cast<std::uint8_t>(code));
}

}  // namespace

std::optional<MovementAction> movement_action_for(const KeyAction& action) {
  const bool pressed = !released(action);
  const auto motion = [](std::uint32_t command, bool down) {
    return MovementAction{MovementAction::Kind::Motion, command, down};
  };
  switch (action.action) {
    case ka::kMovementForward:
      return motion(mc::kWalkForward, pressed);
    case ka::kMovementBackup:
      return motion(mc::kWalkBackwards, pressed);
    case ka::kMovementStop:
      return motion(mc::kReady, true);
    case ka::kMovementStrafeRight:
      return motion(mc::kSideStepRight, pressed);
    case ka::kMovementStrafeLeft:
      return motion(mc::kSideStepLeft, pressed);
    case ka::kMovementTurnRight:
      return motion(mc::kTurnRight, pressed);
    case ka::kMovementTurnLeft:
      return motion(mc::kTurnLeft, pressed);
    case ka::kMovementRunLock:
      return motion(mc::kAutoRun, true);
    case ka::kMovementWalkMode:
      return MovementAction{MovementAction::Kind::HoldKey, 0, pressed};
    case ka::kMovementHoldSidestep:
      return motion(mc::kHoldSidestep, pressed);
    default:
      return std::nullopt;
  }
}

bool is_movement_press(const KeyAction& action) {
  return action.action >= ka::kMovementForward && action.action <= ka::kMovementWalkMode &&
         action.phase != KeyAction::Phase::Repeat;
}

std::optional<CameraCode> camera_code_for(const KeyAction& action) {
  const bool up = released(action);
  const auto code = [](std::uint8_t value, bool flag = false) { return CameraCode{value, flag}; };
  switch (action.action) {
    case ka::kCameraMoveToward:
      return code(up ? 1 : 0);
    case ka::kCameraMoveAway:
      return code(up ? 3 : 2);
    case ka::kCameraRotateLeft:
      return code(up ? 5 : 4, true);
    case ka::kCameraRotateRight:
      return code(up ? 5 : 4);
    case ka::kCameraRotateUp:
      return code(up ? 7 : 6);
    case ka::kCameraRotateDown:
      return code(up ? 9 : 8);
    case ka::kCameraViewDefault:
    case ka::kCameraViewFirstPerson:
    case ka::kCameraViewLookDown:
    case ka::kCameraViewMapMode:
      if (up) {
        return std::nullopt;
      }
      return code(static_cast<std::uint8_t>(10 + (action.action - ka::kCameraViewDefault)));
    case ka::kCameraInstantMouseLook:
      return code(14, !up);
    case ka::kCameraActivateAlternateMode:
      return code(15, !up);
    case ka::kLookAtFront:
      return code(16, !up);
    default:
      return std::nullopt;
  }
}

std::uint64_t pack_camera_action(CameraCode code, float value) {
  return std::uint64_t{code.code} | (code.flag ? std::uint64_t{0x100} : 0) |
         (std::uint64_t{std::bit_cast<std::uint32_t>(value)} << 32);
}

float wrap_yaw(float yaw) {
  constexpr auto kTurn = static_cast<float>(2.0 * std::numbers::pi);
  constexpr auto kHalf = static_cast<float>(std::numbers::pi);
  float wrapped = std::fmod(yaw, kTurn);
  if (wrapped < 0.0F) {
    wrapped += kTurn;
  }
  if (wrapped > kHalf) {
    wrapped -= kTurn;
  }
  return wrapped;
}

float heading_of_yaw(float yaw) {
  float heading = std::fmod(-yaw * kRadiansToDegrees, 360.0F);
  if (heading < 0.0F) {
    heading += 360.0F;
  }
  // A tiny negative remainder rounds up to 360 itself.
  if (heading >= 360.0F) {
    heading -= 360.0F;
  }
  return heading;
}

float sent_jump_power(float power) {
  if (std::isnan(power)) {
    return client_model::kJumpPowerFloor;
  }
  return std::max(power, client_model::kJumpPowerFloor);
}

namespace {

// One pass of the frame's key actions over the App's parts.
class KeyDispatch {
 public:
  KeyDispatch(App& app, client_platform::Shell& shell) : app_(app), shell_(shell) {}

  // False when no one consumed the action.
  bool dispatch(const KeyAction& action) {
    if (action.action == ka::kEscapeKey && escape(action)) {
      return true;
    }
    if (action.action == ka::kMovementJump) {
      jump(action);
      return true;
    }
    if (std::optional<MovementAction> movement = movement_action_for(action)) {
      if (movement_command(*movement)) {
        return true;
      }
    } else {
      const std::optional<std::uint32_t> emote = app_.player.movement->emote_command(action.action);
      const MovementAction offered =
          emote ? MovementAction{MovementAction::Kind::Motion, *emote, true} : MovementAction{};
      if (movement_command(offered)) {
        return true;
      }
    }
    return camera(action);
  }

 private:
  bool in_world() const {
    return app_.world.world_state->has_world() && app_.world.world_state->has_character();
  }
  double now() const { return app_.frame.timer.time.value; }
  FrameEvents& events() { return app_.frame.frame_events; }
  client_model::World& model() { return app_.world.object_stream->world(); }

  // The model's pending power-bar notices to the game UI front end, or dropped without one.
  void deliver_power_bar_notices() {
    auto notices = std::exchange(model().combat.power_bar_notices, {});
    if (shell_.has_front_end()) {
      shell_.deliver_power_bar_notices(std::move(notices));
    }
  }

  bool escape(const KeyAction& /*action*/) {
    WorldStatePort* character = in_world() ? app_.world.world_state.get() : nullptr;
    if (!app_.world.interaction->try_finish_jump_from_escape(*app_.world.object_stream, character,
                                                             now())) {
      return false;
    }
    events().push(handled(Handled::EscapeEndedJump));
    deliver_power_bar_notices();
    return true;
  }

  bool movement_command(const MovementAction& movement) {
    if (!app_.player.movement->on_action(movement, app_.player.movement_input)) {
      return false;
    }
    events().push(handled(Handled::MovementCommand));
    app_.abort_automatic_attack_on_new_forward_movement();
    return true;
  }

  bool camera(const KeyAction& action) {
    const std::optional<CameraCode> code = camera_code_for(action);
    if (!code) {
      return false;
    }
    if (code->code >= 4 && code->code <= 9) {
      const bool down = code->code % 2 == 0;
      std::size_t key = 0;
      if (code->code <= 5) {
        key = code->flag ? 6 : 7;
      } else {
        key = code->code <= 7 ? 8 : 9;
      }
      app_.player.explore_keys.at(key) = down;
      events().push(handled(Handled::HeldCameraKey));
      return true;
    }
    if (code->code == 15 && shell_.has_input_layer()) {
      shell_.apply_input_notice(client_platform::InputNotice::alternate_camera(code->flag));
    }
    if (in_world()) {
      app_.world.world_state->camera_action(pack_camera_action(*code, action.value), now());
    }
    events().push(handled(Handled::CameraAction));
    return true;
  }

  // The body's motion as the jump sends it; none when it cannot be worked out.
  std::optional<client_net::BodyMotion> body_motion() {
    if (!in_world()) {
      return std::nullopt;
    }
    return app_.world.world_state->body_motion();
  }

  void jump(const KeyAction& action) {
    jump_steps(action);
    events().push(handled(Handled::JumpKey));
  }

  void jump_steps(const KeyAction& action) {
    MovementPort& movement = *app_.player.movement;
    if (!movement.enabled()) {
      return;
    }
    const bool taken_back = movement.take_control_taken_back();
    if (!in_world()) {
      return;
    }
    WorldStatePort& character = *app_.world.world_state;
    if (taken_back) {
      character.take_control_from_server();
    }
    client_model::World& world = model();
    character.refresh_jump_qualities(JumpQualitySources{
        .player = app_.world.hud->player_desc(*app_.world.object_stream),
        .skills = app_.world.hud->skill_table(),
        .filter = app_.world.hud->quality_filter(),
        .rules = &world.world_rules,
    });
    character.flush_command_input(app_.player.movement_input);
    client_net::SessionCore* link =
        app_.session.link ? &app_.session.link->client.session() : nullptr;
    if (!released(action)) {
      if (character.jump_commence(*app_.world.object_stream, now(), link)) {
        if (auto motion = body_motion(); motion && link != nullptr) {
          app_.session.position_reporter.send_movement_event(*motion, *link,
                                                             primitives::ServerTime{now()});
        }
      }
    } else if (auto release = character.jump_release(*app_.world.object_stream, now())) {
      events().push(FrameEvent::with_word(FrameEventKind::JumpReleased, release->result));
      if (release->result == 0) {
        send_jump(*release, link);
      }
    }
    deliver_power_bar_notices();
  }

  void send_jump(const JumpRelease& release, client_net::SessionCore* link) {
    std::optional<client_net::BodyMotion> motion = body_motion();
    if (!motion) {
      return;
    }
    const float power = sent_jump_power(release.power);
    app_.player.last_jump = PlayerSide::Jump{*motion, power, release.velocity};
    if (link == nullptr) {
      return;
    }
    protocol::MovementJump message;
    message.pack.extent = power;
    message.pack.velocity = {release.velocity[0], release.velocity[1], release.velocity[2]};
    const protocol::MoveToStatePack state = client_net::move_to_state_pack(*motion);
    message.pack.position = state.position;
    message.pack.timestamps = state.timestamps;
    if (auto sent = link->send_action(message); sent) {
      ++app_.player.jumps_sent;
    } else {
      ++app_.player.jump_send_failures;
      log::warn(log_targets::kApp, "the jump was not sent: {}", sent.error().message());
    }
  }

  App& app_;
  client_platform::Shell& shell_;
};

}  // namespace

void App::key_actions_and_steering(client_platform::Shell& shell) {
  WorldStatePort& state = *world.world_state;
  MovementPort& movement = *player.movement;
  const bool in_world = state.has_world() && state.has_character();
  const double now = frame.timer.time.value;
  client_model::World& model = world.object_stream->world();

  // The dead flag.
  movement.set_dead(in_world && state.character_dead());

  // The motion commands the interaction layer queued.
  const std::vector<std::uint32_t> queued = world.interaction->take_queued_motions();
  for (const std::uint32_t command : queued) {
    if (movement.on_action(MovementAction{MovementAction::Kind::Motion, command, true},
                           player.movement_input)) {
      frame.frame_events.push(FrameEvent::of(FrameEventKind::MovementCommandAccepted));
    }
    abort_automatic_attack_on_new_forward_movement();
  }
  if (!queued.empty()) {
    play_transient_motions();
  }

  // The frame's key actions in one list: steered, then mouse steering, then current.
  std::vector<KeyAction> gathered = movement.take_steered();
  std::vector<KeyAction> steering = std::exchange(player.mouse_steering, {});
  std::vector<KeyAction> current = movement.take_current();
  if (std::any_of(steering.begin(), steering.end(), is_movement_press) ||
      std::any_of(current.begin(), current.end(), is_movement_press)) {
    ++player.movement_presses;
  }
  gathered.insert(gathered.end(), steering.begin(), steering.end());
  if (!player.orbit_settings.on()) {
    gathered.insert(gathered.end(), current.begin(), current.end());
  } else {
    const bool casting = model.magic.still_casting(primitives::ServerTime{now});
    std::vector<KeyAction> cast = movement.set_casting(casting, player.orbit_settings);
    gathered.insert(gathered.end(), cast.begin(), cast.end());
    for (const KeyAction& action : current) {
      std::vector<KeyAction> converted = movement.convert(action, player.orbit_settings);
      gathered.insert(gathered.end(), converted.begin(), converted.end());
    }
  }

  if (!gathered.empty()) {
    movement.set_default_hold_key((model.player_system.options.options & kRunByDefault) != 0);
    KeyDispatch dispatch(*this, shell);
    std::vector<KeyAction> kept;
    for (const KeyAction& action : gathered) {
      if (!dispatch.dispatch(action)) {
        kept.push_back(action);
      }
    }
    // What nobody took waits for the interaction layer's step of the world phase.
    if (!kept.empty()) {
      movement.put_back(std::move(kept));
    }
    if (movement.take_control_taken_back() && in_world) {
      state.take_control_from_server();
    }
    play_transient_motions();
    for (const std::string& text : movement.take_messages()) {
      model.scroll.on_display_string_info(kErrorChat, text);
    }
  }

  if (in_world) {
    steer_by_orbit();
  }
}

void App::steer_by_orbit() {
  WorldStatePort& camera = *world.world_state;
  MovementPort& keys = *player.movement;
  const OrbitSettings& settings = player.orbit_settings;
  const double now = frame.timer.time.value;

  camera.set_orbit_scheme(settings.on());
  if (!settings.on()) {
    camera.set_camera_turns_with_player(false);
    return;
  }
  camera.apply_orbit_settings(settings);
  camera.set_orbit_stick(player.orbit_stick);

  // The mouse turn, cast into turn keys for the next frame's dispatch.
  float amount = 0.0F;
  if (keys.turning_by_mouse()) {
    amount = camera.take_pending_turn();
  } else {
    camera.clear_pending_turn();
  }
  const double dt = camera_step(now, player.camera_time);
  std::vector<KeyAction> turns = keys.cast_mouse(amount, dt);
  player.mouse_steering.insert(player.mouse_steering.end(), turns.begin(), turns.end());

  // Re-centre once the character stopped moving to its target.
  const bool moving = camera.is_moving_to();
  const MovementKeyFlags flags = keys.key_flags();
  if (keys.was_moving_to() && !moving && settings.recentre &&
      (flags.mouse_steer || flags.orbit_hold)) {
    camera.set_orbit_yaw(
        wrap_yaw(camera.orbit_yaw() + camera.heading_offset() * kDegreesToRadians));
  }
  keys.set_was_moving_to(moving);

  // Facing.
  if (!camera.camera_follows()) {
    return;
  }
  const float heading = heading_of_yaw(camera.orbit_yaw());
  const std::optional<float> face = keys.facing(settings, heading);
  camera.set_camera_turns_with_player(keys.camera_turns_with_player());
  const bool steering = flags.steer_block || flags.mouse_steer;
  if (steering) {
    camera.clear_camera_ease();
  }
  const MovementInput& input = player.movement_input;
  if (settings.recentre && input[movement_input::kForward] != 0 && player.orbit_stick[0] == 0.0F &&
      player.orbit_stick[1] == 0.0F && input[movement_input::kBackward] == 0 && !steering) {
    camera.set_ease_behind();
  }
  camera.set_follow_motion(!steering && (face ? false : camera.is_moving_to()));
  if (face) {
    camera.face_heading(*face);
  }
}

}  // namespace ostrel::client_runtime
