// The frame's key-action step over recording seams: which movement action each key becomes,
// which camera code, what is consumed and what goes back to the action queue, the jump, the
// escape key, the queued motion commands and the orbit scheme's steering.

#include "app_fixture.hpp"

#include <ostrel/client-runtime/key_actions.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace ostrel::client_runtime {
namespace {

using client_platform::KeyAction;
using testing::count_of;
using testing::RecordingShell;
using testing::Seams;
namespace ka = key_action;
namespace mc = motion_command;

KeyAction repeat(client_contract::ActionId action) {
  return {action, 1.0F, 1, KeyAction::Phase::Repeat};
}

MovementAction motion(std::uint32_t command, bool pressed) {
  return {MovementAction::Kind::Motion, command, pressed};
}

// The movement commands take every motion command and the hold key.
bool takes_movement(const MovementAction& action, MovementInput& /*input*/) {
  return action.kind != MovementAction::Kind::NotMovement;
}

struct KeyRun {
  Seams seams;
  RecordingShell shell{seams.journal};
  std::unique_ptr<App> app = seams.bring_up();

  RecordingMovement& movement() { return dynamic_cast<RecordingMovement&>(*app->player.movement); }
  RecordingWorldState& state() {
    return dynamic_cast<RecordingWorldState&>(*app->world.world_state);
  }
  RecordingInteraction& interaction() {
    return dynamic_cast<RecordingInteraction&>(*app->world.interaction);
  }
  client_model::World& model() { return app->world.object_stream->world(); }

  void enter_world() {
    state().world = true;
    state().character = true;
  }
  void at(double now) { app->frame.timer.time.value = now; }

  void run() {
    seams.journal->clear();
    app->frame.frame_events.drain_frame();
    app->key_actions_and_steering(shell);
  }

  std::vector<FrameEvent> events(FrameEventKind kind) const {
    std::vector<FrameEvent> found;
    for (const FrameEvent& event : app->frame.frame_events.events()) {
      if (event.kind() == kind) {
        found.push_back(event);
      }
    }
    return found;
  }
  std::vector<std::uint8_t> handled() const {
    std::vector<std::uint8_t> codes;
    for (const FrameEvent& event : events(FrameEventKind::KeyActionHandled)) {
      codes.push_back(event.byte());
    }
    return codes;
  }
  std::vector<std::string> calls(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : *seams.journal) {
      if (call.starts_with(prefix)) {
        found.push_back(call);
      }
    }
    return found;
  }
};

TEST(KeyActions, MovementKeysBecomeTheirMotionCommandsPressedAndReleased) {
  struct Case {
    client_contract::ActionId action;
    MovementAction press;
    MovementAction release;
  };
  const std::vector<Case> cases = {
      {ka::kMovementForward, motion(mc::kWalkForward, true), motion(mc::kWalkForward, false)},
      {ka::kMovementBackup, motion(mc::kWalkBackwards, true), motion(mc::kWalkBackwards, false)},
      {ka::kMovementStop, motion(mc::kReady, true), motion(mc::kReady, true)},
      {ka::kMovementStrafeRight, motion(mc::kSideStepRight, true),
       motion(mc::kSideStepRight, false)},
      {ka::kMovementStrafeLeft, motion(mc::kSideStepLeft, true), motion(mc::kSideStepLeft, false)},
      {ka::kMovementTurnRight, motion(mc::kTurnRight, true), motion(mc::kTurnRight, false)},
      {ka::kMovementTurnLeft, motion(mc::kTurnLeft, true), motion(mc::kTurnLeft, false)},
      {ka::kMovementRunLock, motion(mc::kAutoRun, true), motion(mc::kAutoRun, true)},
      {ka::kMovementWalkMode,
       {MovementAction::Kind::HoldKey, 0, true},
       {MovementAction::Kind::HoldKey, 0, false}},
      {ka::kMovementHoldSidestep, motion(mc::kHoldSidestep, true),
       motion(mc::kHoldSidestep, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.movement().consumes = takes_movement;
    run.movement().current = {KeyAction::press(c.action), repeat(c.action),
                              KeyAction::release(c.action)};
    run.run();
    // A repeat is handled as a press.
    EXPECT_EQ(run.movement().actions, (std::vector<MovementAction>{c.press, c.press, c.release}));
    EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{2, 2, 2}));
    EXPECT_TRUE(run.calls("movement.put_back").empty());
    EXPECT_EQ(movement_action_for(KeyAction::press(c.action)), c.press);
    EXPECT_EQ(movement_action_for(KeyAction::release(c.action)), c.release);
  }
  // Neither the jump key nor the camera keys are movement actions.
  EXPECT_FALSE(movement_action_for(KeyAction::press(ka::kMovementJump)));
  EXPECT_FALSE(movement_action_for(KeyAction::press(ka::kCameraMoveToward)));
}

TEST(KeyActions, RunLockPressedAndReleasedInOneFrameReachesTheCommandsTwiceAsPressed) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.movement().consumes = takes_movement;
  run.movement().current = {KeyAction::press(ka::kMovementRunLock),
                            KeyAction::release(ka::kMovementRunLock)};
  run.run();
  EXPECT_EQ(run.movement().actions,
            (std::vector<MovementAction>{motion(mc::kAutoRun, true), motion(mc::kAutoRun, true)}));
}

TEST(KeyActions, TheListsAreGatheredSteeredThenMouseSteeringThenCurrent) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.movement().consumes = takes_movement;
  run.movement().steered = {KeyAction::press(ka::kMovementBackup)};
  run.app->player.mouse_steering = {KeyAction::press(ka::kMovementTurnLeft)};
  run.movement().current = {KeyAction::press(ka::kMovementForward)};
  run.run();
  EXPECT_EQ(run.movement().actions, (std::vector<MovementAction>{motion(mc::kWalkBackwards, true),
                                                                 motion(mc::kTurnLeft, true),
                                                                 motion(mc::kWalkForward, true)}));
  EXPECT_TRUE(run.app->player.mouse_steering.empty());
  EXPECT_TRUE(run.movement().steered.empty());
  EXPECT_TRUE(run.movement().current.empty());
}

TEST(KeyActions, MovementPressesCountOncePerFrameAndNotForRepeats) {
  struct Case {
    std::vector<KeyAction> current;
    std::vector<KeyAction> steered;
    std::uint64_t presses;
  };
  const std::vector<Case> cases = {
      // An action 41 in its repeat phase is dispatched but not counted.
      {{repeat(ka::kMovementForward)}, {}, 0},
      {{KeyAction::press(ka::kMovementForward), KeyAction::release(ka::kMovementBackup)}, {}, 1},
      {{KeyAction::press(ka::kMovementWalkMode)}, {}, 1},
      {{KeyAction::press(ka::kMovementJump)}, {}, 1},
      {{KeyAction::press(ka::kCameraMoveToward)}, {}, 0},
      // The steered list is not looked at.
      {{}, {KeyAction::press(ka::kMovementForward)}, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.movement().consumes = takes_movement;
    run.movement().current = cases[i].current;
    run.movement().steered = cases[i].steered;
    run.run();
    EXPECT_EQ(run.app->player.movement_presses, cases[i].presses);
  }
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.movement().consumes = takes_movement;
  run.movement().current = {repeat(ka::kMovementForward)};
  run.run();
  EXPECT_EQ(run.movement().actions, (std::vector<MovementAction>{motion(mc::kWalkForward, true)}));
  run.app->player.mouse_steering = {KeyAction::press(ka::kMovementTurnRight)};
  run.run();
  EXPECT_EQ(run.app->player.movement_presses, 1U);
}

TEST(KeyActions, EmotesArePressedMotionsAndOtherActionsAreOfferedAsNoMovement) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  constexpr client_contract::ActionId kWave = 0x1000004B;
  constexpr std::uint32_t kWaveMotion = 0x13000087;
  constexpr client_contract::ActionId kOther = 0x10000100;
  run.movement().emotes = {{kWave, kWaveMotion}};
  run.movement().consumes = takes_movement;
  run.movement().current = {KeyAction::release(kWave), KeyAction::press(kOther)};
  run.run();
  EXPECT_EQ(run.movement().actions,
            (std::vector<MovementAction>{motion(kWaveMotion, true), MovementAction{}}));
  // The emote is consumed; the other action goes back for the interaction layer.
  EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{2}));
  EXPECT_EQ(run.calls("movement.put_back"),
            (std::vector<std::string>{fmt::format("movement.put_back {}/0", kOther)}));
  EXPECT_EQ(run.movement().current, (std::vector<KeyAction>{KeyAction::press(kOther)}));
}

TEST(KeyActions, CameraKeysMapToTheirCodes) {
  struct Case {
    client_contract::ActionId action;
    std::optional<CameraCode> press;
    std::optional<CameraCode> release;
  };
  const std::vector<Case> cases = {
      {ka::kCameraMoveToward, CameraCode{0, false}, CameraCode{1, false}},
      {ka::kCameraMoveAway, CameraCode{2, false}, CameraCode{3, false}},
      {ka::kCameraRotateLeft, CameraCode{4, true}, CameraCode{5, true}},
      {ka::kCameraRotateRight, CameraCode{4, false}, CameraCode{5, false}},
      {ka::kCameraRotateUp, CameraCode{6, false}, CameraCode{7, false}},
      {ka::kCameraRotateDown, CameraCode{8, false}, CameraCode{9, false}},
      {ka::kCameraViewDefault, CameraCode{10, false}, std::nullopt},
      {ka::kCameraViewFirstPerson, CameraCode{11, false}, std::nullopt},
      {ka::kCameraViewLookDown, CameraCode{12, false}, std::nullopt},
      {ka::kCameraViewMapMode, CameraCode{13, false}, std::nullopt},
      {ka::kCameraInstantMouseLook, CameraCode{14, true}, CameraCode{14, false}},
      {ka::kCameraActivateAlternateMode, CameraCode{15, true}, CameraCode{15, false}},
      {ka::kLookAtFront, CameraCode{16, true}, CameraCode{16, false}},
      {ka::kMovementForward, std::nullopt, std::nullopt},
      {63, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(camera_code_for(KeyAction::press(c.action)), c.press);
    EXPECT_EQ(camera_code_for(KeyAction::release(c.action)), c.release);
  }
  // The code in the low byte, the flag in bit 8, the value's bits above.
  const std::uint64_t packed = pack_camera_action(CameraCode{14, true}, 0.75F);
  EXPECT_EQ(packed & 0xFF, 14U);
  EXPECT_EQ((packed >> 8) & 1, 1U);
  EXPECT_EQ((packed >> 9) & 0x7FFFFF, 0U);
  EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(packed >> 32)), 0.75F);
}

TEST(KeyActions, CameraActionsGoToTheCameraInAWorldAndAreConsumedWithout) {
  for (const bool world : {true, false}) {
    SCOPED_TRACE(world);
    KeyRun run;
    ASSERT_TRUE(run.app);
    if (world) {
      run.enter_world();
    }
    run.at(12.5);
    run.movement().current = {KeyAction::press(ka::kCameraMoveAway),
                              KeyAction::press(ka::kCameraViewFirstPerson),
                              KeyAction::release(ka::kLookAtFront)};
    run.run();
    EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{4, 4, 4}));
    EXPECT_TRUE(run.calls("movement.put_back").empty());
    const std::vector<std::string> expected =
        world
            ? std::vector<std::string>{fmt::format("world_state.camera_action 0x{:X} 12.5",
                                                   pack_camera_action(CameraCode{2, false}, 1.0F)),
                                       fmt::format("world_state.camera_action 0x{:X} 12.5",
                                                   pack_camera_action(CameraCode{11, false}, 1.0F)),
                                       fmt::format("world_state.camera_action 0x{:X} 12.5",
                                                   pack_camera_action(CameraCode{16, false}, 0.0F))}
            : std::vector<std::string>{};
    EXPECT_EQ(run.calls("world_state.camera_action"), expected);
  }
}

TEST(KeyActions, ReleasedViewKeysGoBackToTheQueue) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.movement().current = {
      KeyAction::release(ka::kCameraViewDefault), KeyAction::release(ka::kCameraViewFirstPerson),
      KeyAction::release(ka::kCameraViewLookDown), KeyAction::release(ka::kCameraViewMapMode)};
  run.run();
  EXPECT_TRUE(run.handled().empty());
  EXPECT_TRUE(run.calls("world_state.camera_action").empty());
  EXPECT_EQ(run.calls("movement.put_back"),
            (std::vector<std::string>{"movement.put_back 57/2 58/2 59/2 60/2"}));
}

TEST(KeyActions, HeldCameraKeysSetAndClearTheirExploreKeyBytes) {
  struct Case {
    client_contract::ActionId action;
    std::size_t byte;
  };
  const std::vector<Case> cases = {{ka::kCameraRotateLeft, 6},
                                   {ka::kCameraRotateRight, 7},
                                   {ka::kCameraRotateUp, 8},
                                   {ka::kCameraRotateDown, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.enter_world();
    run.movement().current = {KeyAction::press(c.action)};
    run.run();
    std::array<bool, 11> expected{};
    expected.at(c.byte) = true;
    EXPECT_EQ(run.app->player.explore_keys, expected);
    EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{3}));
    // Held keys never reach the camera control.
    EXPECT_TRUE(run.calls("world_state.camera_action").empty());
    run.movement().current = {KeyAction::release(c.action)};
    run.run();
    EXPECT_EQ(run.app->player.explore_keys, (std::array<bool, 11>{}));
  }
}

TEST(KeyActions, TheAlternateModeKeyTellsTheInputLayer) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.movement().current = {KeyAction::press(ka::kCameraActivateAlternateMode),
                            KeyAction::release(ka::kCameraActivateAlternateMode)};
  run.run();
  EXPECT_TRUE(run.calls("shell.apply_input_notice").empty());
  run.shell.input_layer = true;
  run.movement().current = {KeyAction::press(ka::kCameraActivateAlternateMode),
                            KeyAction::release(ka::kCameraActivateAlternateMode)};
  run.run();
  EXPECT_EQ(run.calls("shell.apply_input_notice"),
            (std::vector<std::string>{
                fmt::format("shell.apply_input_notice 0x{:X}",
                            client_platform::InputNotice::alternate_camera(true).packed),
                fmt::format("shell.apply_input_notice 0x{:X}",
                            client_platform::InputNotice::alternate_camera(false).packed)}));
  EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{4, 4}));
}

TEST(KeyActions, EscapeEndsAChargingJumpOrGoesBackToTheQueue) {
  for (const bool front_end : {false, true}) {
    SCOPED_TRACE(front_end);
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.enter_world();
    run.shell.front_end = front_end;
    run.interaction().jump_charging = true;
    run.model().combat.power_bar_notices = {client_model::power_bar::Finish{}};
    run.movement().current = {KeyAction::press(ka::kEscapeKey)};
    run.at(3.0);
    run.run();
    EXPECT_EQ(run.calls("interaction.try_finish_jump_from_escape"),
              (std::vector<std::string>{"interaction.try_finish_jump_from_escape true 3"}));
    EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{0}));
    EXPECT_TRUE(run.movement().actions.empty());
    EXPECT_TRUE(run.calls("movement.put_back").empty());
    // The notices are taken either way; only a front end is shown them.
    EXPECT_TRUE(run.model().combat.power_bar_notices.empty());
    EXPECT_EQ(count_of(run.seams.journal, "shell.deliver_power_bar_notices 1"),
              front_end ? 1U : 0U);
  }
  // No jump charging: offered to the emote table and the movement commands, then put back.
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.movement().current = {KeyAction::press(ka::kEscapeKey)};
  run.run();
  EXPECT_EQ(run.calls("interaction.try_finish_jump_from_escape"),
            (std::vector<std::string>{"interaction.try_finish_jump_from_escape false 0"}));
  EXPECT_EQ(run.movement().actions, (std::vector<MovementAction>{MovementAction{}}));
  EXPECT_TRUE(run.handled().empty());
  EXPECT_EQ(run.calls("movement.put_back"), (std::vector<std::string>{"movement.put_back 39/0"}));
}

TEST(KeyActions, JumpWhileMovementIsDisabledIsConsumedAndDoesNothingElse) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.movement().enabled_commands = false;
  run.movement().control_taken_back = true;
  run.state().jump_starts = true;
  run.movement().current = {KeyAction::press(ka::kMovementJump),
                            KeyAction::release(ka::kMovementJump)};
  run.run();
  EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{1, 1}));
  EXPECT_TRUE(run.movement().actions.empty());
  EXPECT_TRUE(run.calls("world_state.jump").empty());
  EXPECT_TRUE(run.calls("world_state.refresh_jump_qualities").empty());
  EXPECT_TRUE(run.calls("movement.put_back").empty());
  // The flag the jump did not take is taken after the dispatch.
  EXPECT_EQ(run.calls("world_state.take_control_from_server").size(), 1U);
}

TEST(KeyActions, JumpPressStartsAJumpWithItsQualitiesAndInput) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.movement().control_taken_back = true;
  run.state().jump_starts = true;
  run.app->player.movement_input = {1, 0, 0, 0, 0, 0, 0, 1, 0};
  run.at(4.0);
  run.movement().current = {KeyAction::press(ka::kMovementJump)};
  run.run();
  EXPECT_EQ(
      run.calls("world_state."),
      (std::vector<std::string>{
          "world_state.take_control_from_server", "world_state.refresh_jump_qualities true",
          "world_state.flush_command_input 1,0,0,0,0,0,0,1,0", "world_state.jump_commence 4 false",
          "world_state.set_orbit_scheme false", "world_state.set_camera_turns_with_player false"}));
  EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{1}));
  // The jump key never goes to the movement commands.
  EXPECT_TRUE(run.movement().actions.empty());
  EXPECT_FALSE(run.app->player.last_jump);
}

TEST(KeyActions, JumpWithoutAWorldTakesTheFlagAndStops) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.movement().control_taken_back = true;
  run.movement().current = {KeyAction::press(ka::kMovementJump)};
  run.run();
  EXPECT_FALSE(run.movement().control_taken_back);
  EXPECT_TRUE(run.calls("world_state.").empty());
  EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{1}));
}

TEST(KeyActions, JumpReleaseStoresTheJumpWithItsPowerAtLeastTheFloor) {
  struct Case {
    float power;
    float sent;
  };
  const std::vector<Case> cases = {{0.0005F, 0.001F},
                                   {std::numeric_limits<float>::quiet_NaN(), 0.001F},
                                   {0.001F, 0.001F},
                                   {0.62F, 0.62F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.power);
    EXPECT_EQ(sent_jump_power(c.power), c.sent);
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.enter_world();
    client_net::BodyMotion body;
    body.position.cell = primitives::CellId{0x12340105};
    run.state().body = body;
    run.state().release = JumpRelease{0, c.power, {1.0F, 2.0F, 3.0F}};
    run.shell.front_end = true;
    run.model().combat.power_bar_notices = {client_model::power_bar::Finish{},
                                            client_model::power_bar::Finish{}};
    run.movement().current = {KeyAction::release(ka::kMovementJump)};
    run.run();
    const auto released = run.events(FrameEventKind::JumpReleased);
    ASSERT_EQ(released.size(), 1U);
    EXPECT_EQ(released[0].word(), 0U);
    ASSERT_TRUE(run.app->player.last_jump);
    EXPECT_EQ(run.app->player.last_jump->power, c.sent);
    EXPECT_EQ(run.app->player.last_jump->velocity, (std::array<float, 3>{1.0F, 2.0F, 3.0F}));
    EXPECT_EQ(run.app->player.last_jump->motion.position.cell, body.position.cell);
    // Without a link nothing is sent or counted.
    EXPECT_EQ(run.app->player.jumps_sent, 0U);
    EXPECT_EQ(run.app->player.jump_send_failures, 0U);
    EXPECT_EQ(count_of(run.seams.journal, "shell.deliver_power_bar_notices 2"), 1U);
    EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{1}));
  }
}

TEST(KeyActions, AFailedOrUnworkableJumpReleaseStoresNoJump) {
  for (const bool failed : {true, false}) {
    SCOPED_TRACE(failed);
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.enter_world();
    if (!failed) {
      // A release whose body motion cannot be worked out.
      run.state().body.reset();
    } else {
      run.state().body = client_net::BodyMotion{};
    }
    run.state().release = JumpRelease{failed ? 0x49U : 0U, 0.5F, {}};
    run.movement().current = {KeyAction::release(ka::kMovementJump)};
    run.run();
    const auto released = run.events(FrameEventKind::JumpReleased);
    ASSERT_EQ(released.size(), 1U);
    EXPECT_EQ(released[0].word(), failed ? 0x49U : 0U);
    EXPECT_FALSE(run.app->player.last_jump);
  }
  // Nothing charging: no release, yet the key is handled.
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.movement().current = {KeyAction::release(ka::kMovementJump)};
  run.run();
  EXPECT_TRUE(run.events(FrameEventKind::JumpReleased).empty());
  EXPECT_EQ(run.handled(), (std::vector<std::uint8_t>{1}));
}

TEST(KeyActions, AFrameWithoutKeyActionsHandlesNothingButStillSteers) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.run();
  EXPECT_TRUE(run.handled().empty());
  EXPECT_TRUE(run.calls("movement.put_back").empty());
  EXPECT_TRUE(run.calls("movement.take_transient_motions").empty());
  EXPECT_TRUE(run.calls("movement.set_default_hold_key").empty());
  EXPECT_EQ(run.calls("world_state.set_orbit_scheme"),
            (std::vector<std::string>{"world_state.set_orbit_scheme false"}));
}

TEST(KeyActions, TheDeadFlagFollowsTheCharacterInAWorld) {
  struct Case {
    bool world;
    bool dead;
    bool flag;
  };
  for (const Case& c :
       std::vector<Case>{{true, true, true}, {true, false, false}, {false, true, false}}) {
    KeyRun run;
    ASSERT_TRUE(run.app);
    run.state().world = c.world;
    run.state().character = c.world;
    run.state().dead = c.dead;
    run.run();
    EXPECT_EQ(run.movement().dead_flag, c.flag);
  }
}

TEST(KeyActions, QueuedMotionCommandsArePressedAndPlayTheTransientMotionsOnce) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  constexpr std::uint32_t kTaken = 0x41000012;
  constexpr std::uint32_t kRefused = 0x41000013;
  run.movement().consumes = [](const MovementAction& action, MovementInput&) {
    return action.motion == kTaken;
  };
  run.interaction().queued_motions = {kTaken, kRefused};
  run.movement().new_forward = true;
  run.run();
  EXPECT_EQ(run.movement().actions,
            (std::vector<MovementAction>{motion(kTaken, true), motion(kRefused, true)}));
  EXPECT_EQ(run.events(FrameEventKind::MovementCommandAccepted).size(), 1U);
  // The new-forward flag is checked after each command; it was set once.
  EXPECT_EQ(run.events(FrameEventKind::NewForwardMovement).size(), 1U);
  EXPECT_EQ(run.calls("movement.take_transient_motions").size(), 1U);
  EXPECT_TRUE(run.interaction().queued_motions.empty());
}

TEST(KeyActions, AfterTheDispatchTheMessagesGoToTheChatAsErrorLines) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.movement().consumes = takes_movement;
  run.movement().messages = {"AutoRun OFF"};
  run.movement().control_taken_back = true;
  run.movement().current = {KeyAction::press(ka::kMovementRunLock)};
  run.run();
  const auto& pending = run.model().scroll.pending;
  ASSERT_EQ(pending.size(), 1U);
  EXPECT_EQ(pending[0].body, "AutoRun OFF");
  EXPECT_EQ(pending[0].chat_type, 26U);
  EXPECT_EQ(run.calls("world_state.take_control_from_server").size(), 1U);
  EXPECT_EQ(run.calls("movement.take_transient_motions").size(), 1U);
}

TEST(KeyActions, TheDefaultHoldKeyComesFromTheCharacterOptions) {
  for (const bool run_default : {true, false}) {
    KeyRun run;
    ASSERT_TRUE(run.app);
    auto& options = run.model().player_system.options.options;
    options = run_default ? (options | 0x400U) : (options & ~0x400U);
    run.movement().current = {KeyAction::press(ka::kMovementForward)};
    run.run();
    EXPECT_EQ(run.movement().default_hold_key, run_default);
  }
}

TEST(KeyActions, TheOrbitSchemeConvertsTheCurrentKeysAfterTheCastingKeys) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.app->player.orbit_settings.scheme = 0;
  run.movement().consumes = takes_movement;
  run.movement().casting_actions = {KeyAction::release(ka::kMovementStrafeLeft)};
  run.movement().converts = [](const KeyAction& action) {
    if (action.action == ka::kMovementForward) {
      return std::vector<KeyAction>{KeyAction::press(ka::kMovementTurnRight),
                                    KeyAction::press(ka::kMovementForward)};
    }
    return std::vector<KeyAction>{};
  };
  run.app->player.mouse_steering = {KeyAction::press(ka::kMovementBackup)};
  run.movement().current = {KeyAction::press(ka::kMovementForward),
                            KeyAction::press(ka::kMovementStop)};
  run.run();
  EXPECT_EQ(run.calls("movement.set_casting"),
            (std::vector<std::string>{"movement.set_casting false"}));
  EXPECT_EQ(run.movement().actions,
            (std::vector<MovementAction>{
                motion(mc::kWalkBackwards, true), motion(mc::kSideStepLeft, false),
                motion(mc::kTurnRight, true), motion(mc::kWalkForward, true)}));
}

// The orbit scheme's steering over a recording camera.
struct OrbitRun : KeyRun {
  OrbitRun() {
    enter_world();
    app->player.orbit_settings.scheme = 1;
    app->player.orbit_settings.recentre = true;
  }
};

TEST(KeyActions, OrbitSteeringIsOffWithTheScheme) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.run();
  EXPECT_EQ(run.calls("world_state."),
            (std::vector<std::string>{"world_state.set_orbit_scheme false",
                                      "world_state.set_camera_turns_with_player false"}));
}

TEST(KeyActions, OrbitMouseTurnIsCastIntoTurnKeysForTheNextFrame) {
  for (const bool turning : {true, false}) {
    SCOPED_TRACE(turning);
    OrbitRun run;
    ASSERT_TRUE(run.app);
    run.movement().mouse_turning = turning;
    run.state().pending_turn = 30.0F;
    run.app->player.camera_time = 9.9;
    run.app->player.orbit_stick = {0.25F, -0.5F};
    run.movement().mouse_turns = {KeyAction::press(ka::kMovementTurnLeft)};
    run.at(10.0);
    run.run();
    EXPECT_EQ(
        run.calls(turning ? "world_state.take_pending_turn" : "world_state.clear_pending_turn")
            .size(),
        1U);
    const std::vector<std::string> cast = run.calls("movement.cast_mouse");
    ASSERT_EQ(cast.size(), 1U);
    EXPECT_EQ(cast[0], fmt::format("movement.cast_mouse {} {}", turning ? 30.0F : 0.0F,
                                   camera_step(10.0, 9.9)));
    EXPECT_EQ(run.app->player.mouse_steering,
              (std::vector<KeyAction>{KeyAction::press(ka::kMovementTurnLeft)}));
    EXPECT_EQ(run.calls("world_state.set_orbit_stick"),
              (std::vector<std::string>{"world_state.set_orbit_stick 0.25 -0.5"}));
  }
  // A long stall steers over a quarter second at most.
  OrbitRun run;
  ASSERT_TRUE(run.app);
  run.at(20.0);
  run.run();
  EXPECT_EQ(run.calls("movement.cast_mouse"),
            (std::vector<std::string>{"movement.cast_mouse 0 0.25"}));
}

TEST(KeyActions, OrbitRecentresTheYawOnceTheCharacterStopsMovingTo) {
  struct Case {
    bool was_moving;
    bool moving;
    bool recentre;
    MovementKeyFlags flags;
    bool turned;
  };
  const std::vector<Case> cases = {
      {true, false, true, {.mouse_steer = true}, true},
      {true, false, true, {.orbit_hold = true}, true},
      {true, false, true, {.steer_block = true}, false},
      {true, true, true, {.mouse_steer = true}, false},
      {false, false, true, {.mouse_steer = true}, false},
      {true, false, false, {.mouse_steer = true}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    OrbitRun run;
    ASSERT_TRUE(run.app);
    run.app->player.orbit_settings.recentre = c.recentre;
    run.movement().moving_memory = c.was_moving;
    run.movement().flags = c.flags;
    run.state().moving_to = c.moving;
    run.state().yaw = 3.0F;
    run.state().offset = 90.0F;
    run.run();
    // 3 + pi/2 lies beyond pi: it comes back one turn.
    const double expected = 3.0 + 90.0 * 0.0174533 - 2.0 * std::numbers::pi;
    if (c.turned) {
      EXPECT_NEAR(run.state().yaw, expected, 1e-5);
    } else {
      EXPECT_EQ(run.state().yaw, 3.0F);
    }
    EXPECT_EQ(run.movement().moving_memory, c.moving);
  }
}

TEST(KeyActions, TheYawWrapsIntoTheHalfOpenRangeAroundZero) {
  const double pi = std::numbers::pi;
  struct Case {
    double yaw;
    double wrapped;
  };
  const std::vector<Case> cases = {{0.5, 0.5},           {-0.5, -0.5},
                                   {pi + 0.5, 0.5 - pi}, {-pi - 0.5, pi - 0.5},
                                   {7.0, 7.0 - 2 * pi},  {-7.0, 2 * pi - 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    const float wrapped = wrap_yaw(static_cast<float>(c.yaw));
    EXPECT_NEAR(wrapped, c.wrapped, 1e-5);
    EXPECT_GT(wrapped, -static_cast<float>(pi));
    EXPECT_LE(wrapped, static_cast<float>(pi));
  }
}

TEST(KeyActions, OrbitFacingTurnsTheCharacterToTheCameraHeading) {
  struct Case {
    std::optional<float> face;
    bool moving;
    MovementKeyFlags flags;
    MovementInput input;
    std::array<float, 2> stick;
    bool ease_behind;
    bool follow_motion;
  };
  const MovementInput forward{1, 0, 0, 0, 0, 0, 0, 0, 0};
  const MovementInput back_and_forth{1, 1, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<Case> cases = {
      {90.0F, true, {}, forward, {0, 0}, true, false},
      {std::nullopt, true, {}, forward, {0, 0}, true, true},
      {std::nullopt, true, {.steer_block = true}, forward, {0, 0}, false, false},
      {std::nullopt, false, {}, forward, {0.5F, 0}, false, false},
      {std::nullopt, true, {}, back_and_forth, {0, 0}, false, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    OrbitRun run;
    ASSERT_TRUE(run.app);
    run.state().follows = true;
    run.state().yaw = static_cast<float>(-std::numbers::pi / 2);
    run.state().moving_to = c.moving;
    run.movement().moving_memory = c.moving;
    run.movement().face = c.face;
    run.movement().flags = c.flags;
    run.movement().turns_with_player = true;
    run.app->player.movement_input = c.input;
    run.app->player.orbit_stick = c.stick;
    run.run();
    // A yaw of -pi/2 faces a heading of 90 degrees.
    EXPECT_EQ(run.calls("movement.facing"), (std::vector<std::string>{"movement.facing 90.000"}));
    EXPECT_EQ(run.calls("world_state.set_camera_turns_with_player"),
              (std::vector<std::string>{"world_state.set_camera_turns_with_player true"}));
    EXPECT_EQ(run.calls("world_state.clear_camera_ease").size(),
              c.flags.steer_block || c.flags.mouse_steer ? 1U : 0U);
    EXPECT_EQ(run.calls("world_state.set_ease_behind").size(), c.ease_behind ? 1U : 0U);
    EXPECT_EQ(run.calls("world_state.set_follow_motion"),
              (std::vector<std::string>{
                  fmt::format("world_state.set_follow_motion {}", c.follow_motion)}));
    EXPECT_EQ(run.calls("world_state.face_heading"),
              c.face ? std::vector<std::string>{"world_state.face_heading 90.000"}
                     : std::vector<std::string>{});
  }
  // Without the follow flag the facing step does not run.
  OrbitRun run;
  ASSERT_TRUE(run.app);
  run.movement().face = 90.0F;
  run.run();
  EXPECT_TRUE(run.calls("movement.facing").empty());
  EXPECT_TRUE(run.calls("world_state.face_heading").empty());
}

TEST(KeyActions, HeadingsOfYawsLieInAWholeTurn) {
  const double pi = std::numbers::pi;
  for (const double yaw : {0.0, -pi / 2, pi / 2, pi, -pi, 3 * pi}) {
    SCOPED_TRACE(yaw);
    const float heading = heading_of_yaw(static_cast<float>(yaw));
    double expected = std::fmod(-yaw * 57.29578, 360.0);
    if (expected < 0) {
      expected += 360.0;
    }
    EXPECT_NEAR(heading, expected, 1e-3);
    EXPECT_GE(heading, 0.0F);
    EXPECT_LT(heading, 360.0F);
  }
}

TEST(KeyActions, SteeringNeedsAWorldAndACharacter) {
  KeyRun run;
  ASSERT_TRUE(run.app);
  run.app->player.orbit_settings.scheme = 1;
  run.state().world = true;
  run.run();
  EXPECT_TRUE(run.calls("world_state.").empty());
  EXPECT_TRUE(run.calls("movement.cast_mouse").empty());
}

}  // namespace
}  // namespace ostrel::client_runtime
