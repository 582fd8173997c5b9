// Mouse look, the transient motions with their refusal texts, and the attack abort, over
// recording seams; the jump and the attack abort over a real link whose sends are captured.

#include "exchange_run.hpp"

#include <ostrel/client-runtime/key_actions.hpp>
#include <ostrel/primitives/le.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace ostrel::client_runtime {
namespace {

using testing::count_of;
using testing::ExchangeRun;
using testing::logged;
using testing::RecordingShell;
using testing::Seams;

using Looks = std::vector<std::pair<float, float>>;

struct LookRun {
  Seams seams;
  RecordingShell shell{seams.journal};
  std::unique_ptr<App> app = seams.bring_up();

  RecordingWorldPresentation& presentation() {
    return dynamic_cast<RecordingWorldPresentation&>(*app->world.world_presentation);
  }
  RecordingWorldState& state() {
    return dynamic_cast<RecordingWorldState&>(*app->world.world_state);
  }
  RecordingMovement& movement() { return dynamic_cast<RecordingMovement&>(*app->player.movement); }
  client_model::World& model() { return app->world.object_stream->world(); }
  void at(double now) { app->frame.timer.time.value = now; }
  // A loaded scene answers, so that mouse look reaches the camera.
  void with_scene() { presentation().hold_loaded(); }
  void enter_world() {
    state().world = true;
    state().character = true;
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
  std::size_t events(FrameEventKind kind) const {
    const auto list = app->frame.frame_events.events();
    return static_cast<std::size_t>(std::count_if(
        list.begin(), list.end(), [&](const FrameEvent& event) { return event.kind() == kind; }));
  }
};

TEST(MouseLook, TheFirstMoveOfAHoldTurnsNothing) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.with_scene();
  run.at(1.0);
  run.app->cursor_moved(100.0, 100.0);
  run.app->mouse_look_button(true);
  EXPECT_FALSE(run.app->platform.cursor);
  run.at(2.0);
  run.app->cursor_moved(110.0, 90.0);
  EXPECT_TRUE(run.state().mouse_looks.empty());
  EXPECT_EQ(run.app->platform.cursor, (std::pair{110.0, 90.0}));
  EXPECT_EQ(run.app->platform.mouse_look_changed_at, 1.0);
  run.at(3.0);
  run.app->cursor_moved(113.5, 92.0);
  EXPECT_EQ(run.state().mouse_looks, (Looks{{3.5F, 2.0F}}));
  EXPECT_EQ(run.app->platform.mouse_look_changed_at, 3.0);
}

TEST(MouseLook, TwoMovesToTheSamePointStillLookButKeepTheTime) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.with_scene();
  run.app->mouse_look_button(true);
  run.app->cursor_moved(50.0, 60.0);
  run.at(4.0);
  run.app->cursor_moved(51.0, 60.0);
  run.at(5.0);
  run.app->cursor_moved(51.0, 60.0);
  EXPECT_EQ(run.state().mouse_looks, (Looks{{1.0F, 0.0F}, {0.0F, 0.0F}}));
  EXPECT_EQ(run.app->platform.mouse_look_changed_at, 4.0);
}

TEST(MouseLook, MovesWithoutAHoldOrAScenePassTheCameraBy) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.with_scene();
  run.app->cursor_moved(1.0, 1.0);
  run.app->cursor_moved(5.0, 9.0);
  EXPECT_TRUE(run.state().mouse_looks.empty());
  EXPECT_EQ(run.app->platform.cursor, (std::pair{5.0, 9.0}));

  LookRun bare;
  ASSERT_TRUE(bare.app);
  bare.app->mouse_look_button(true);
  bare.app->cursor_moved(1.0, 1.0);
  bare.at(2.0);
  bare.app->cursor_moved(5.0, 9.0);
  EXPECT_TRUE(bare.state().mouse_looks.empty());
  // The time still follows the motion.
  EXPECT_EQ(bare.app->platform.mouse_look_changed_at, 2.0);
}

TEST(MouseLook, ReleasingTheButtonStopsAMouseTurnOfTheCharacter) {
  struct Case {
    bool held;
    bool mouse_turns;
    bool scene;
    bool request;
  };
  const std::vector<Case> cases = {{true, true, true, true},
                                   {true, false, true, false},
                                   {false, true, true, false},
                                   {true, true, false, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    LookRun run;
    ASSERT_TRUE(run.app);
    if (c.scene) {
      run.with_scene();
    }
    run.presentation().scene().mouse_turns = c.mouse_turns;
    run.app->platform.mouse_look_held = c.held;
    run.app->platform.cursor = std::pair{3.0, 4.0};
    run.at(7.5);
    run.app->mouse_look_button(false);
    EXPECT_EQ(run.calls("scene.request_camera_turn"),
              c.request ? std::vector<std::string>{"scene.request_camera_turn 2 0"}
                        : std::vector<std::string>{});
    EXPECT_FALSE(run.app->platform.mouse_look_held);
    EXPECT_EQ(run.app->platform.mouse_look_changed_at, 7.5);
    EXPECT_FALSE(run.app->platform.cursor);
  }
}

TEST(TransientMotions, RefusalsAreShownOnlyWhenAskedAndOnlyForTheirCodes) {
  struct Case {
    std::uint32_t code;
    std::uint8_t report;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {62, 1, "You are too tired to move!"},
      {62, 0, std::nullopt},
      {63, 1, "You can't crouch while in combat mode"},
      {64, 1, "You can't sit down while in combat mode"},
      {65, 1, "You can't lie down while in combat mode"},
      {66, 1, "You can't use chat emotes in combat mode"},
      {67, 1, std::nullopt},
      {68, 1, "You can't use chat emotes from this position"},
      {69, 1, std::nullopt},
      {0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LookRun run;
    ASSERT_TRUE(run.app);
    run.enter_world();
    constexpr std::uint32_t kCrouch = 0x41000012;
    run.state().motion_results = {{kCrouch, c.code}};
    run.movement().transient = {TransientMotion{kCrouch, c.report}};
    run.app->play_transient_motions();
    EXPECT_EQ(run.calls("world_state.command_motion"),
              (std::vector<std::string>{
                  fmt::format("world_state.command_motion 0x{:08X} {}", kCrouch, c.report != 0)}));
    const auto& pending = run.model().scroll.pending;
    if (c.shown) {
      ASSERT_EQ(pending.size(), 1U);
      EXPECT_EQ(pending[0].body, *c.shown);
      EXPECT_EQ(pending[0].chat_type, 26U);
    } else {
      EXPECT_TRUE(pending.empty());
    }
    EXPECT_TRUE(run.movement().transient.empty());
    EXPECT_EQ(run.movement().motions_taken, 1U);
  }
}

TEST(TransientMotions, RefusalsAreShownAfterAllMotionsPlayedInOrder) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.enter_world();
  run.state().motion_results = {{1, 64}, {2, 0}, {3, 62}};
  run.movement().transient = {{1, 1}, {2, 1}, {3, 1}};
  run.app->play_transient_motions();
  EXPECT_EQ(run.calls("world_state.command_motion").size(), 3U);
  const auto& pending = run.model().scroll.pending;
  ASSERT_EQ(pending.size(), 2U);
  EXPECT_EQ(pending[0].body, "You can't sit down while in combat mode");
  EXPECT_EQ(pending[1].body, "You are too tired to move!");
}

TEST(TransientMotions, WithoutACharacterTheyAreTakenAndDropped) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.state().world = true;
  run.movement().transient = {{5, 1}, {6, 1}};
  run.app->play_transient_motions();
  EXPECT_TRUE(run.calls("world_state.command_motion").empty());
  EXPECT_TRUE(run.movement().transient.empty());
  EXPECT_EQ(run.movement().motions_taken, 2U);
  EXPECT_EQ(motion_refusal_text(67), std::nullopt);
}

TEST(AttackAbort, WithoutALinkTheEventsArePushedAndNothingIsSent) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.model().combat.repeat_attacking = true;
  run.movement().new_forward = true;
  run.app->abort_automatic_attack_on_new_forward_movement();
  EXPECT_EQ(run.events(FrameEventKind::NewForwardMovement), 1U);
  EXPECT_EQ(run.events(FrameEventKind::AttackAbortRequest), 1U);
  EXPECT_FALSE(run.model().combat.repeat_attacking);
  EXPECT_FALSE(run.movement().new_forward);
  // The flag is taken: a second call does nothing.
  run.app->abort_automatic_attack_on_new_forward_movement();
  EXPECT_EQ(run.events(FrameEventKind::NewForwardMovement), 1U);
}

TEST(AttackAbort, NoAttackRunningGivesTheMovementEventOnly) {
  LookRun run;
  ASSERT_TRUE(run.app);
  run.movement().new_forward = true;
  run.app->abort_automatic_attack_on_new_forward_movement();
  EXPECT_EQ(run.events(FrameEventKind::NewForwardMovement), 1U);
  EXPECT_EQ(run.events(FrameEventKind::AttackAbortRequest), 0U);
}

// The game action inside the wrapper of a captured blob.
std::uint32_t wrapped_opcode(const std::vector<std::uint8_t>& blob) {
  return blob.size() >= 12 ? primitives::le::u32(blob, 8) : 0;
}

TEST(AttackAbort, WithALinkTheCancelGoesOut) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  run.sent(0xF7B1);
  run.app->world.object_stream->world().combat.repeat_attacking = true;
  dynamic_cast<RecordingMovement&>(*run.app->player.movement).new_forward = true;
  run.app->abort_automatic_attack_on_new_forward_movement();
  const auto actions = run.sent(0xF7B1);
  ASSERT_EQ(actions.size(), 1U);
  EXPECT_EQ(wrapped_opcode(actions[0]), protocol::CombatCancelAttack::OPCODE);
}

// No world answers at the link's address, so the session hands each action to the transport,
// which refuses it: the captured blob shows what went out, the counters the refusal.
TEST(KeyActionsOverALink, AReleasedJumpGoesOutWithItsPowerAtLeastTheFloor) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  auto& state = dynamic_cast<RecordingWorldState&>(*run.app->world.world_state);
  auto& movement = dynamic_cast<RecordingMovement&>(*run.app->player.movement);
  state.world = true;
  state.character = true;
  state.body = client_net::BodyMotion{};
  state.release = JumpRelease{0, 0.0005F, {0.5F, 0.0F, 4.0F}};
  movement.current = {client_platform::KeyAction::release(key_action::kMovementJump)};
  run.sent(0xF7B1);
  primitives::log::Capture capture;
  run.app->key_actions_and_steering(run.shell);
  const auto actions = run.sent(0xF7B1);
  ASSERT_EQ(actions.size(), 1U);
  ASSERT_EQ(wrapped_opcode(actions[0]), protocol::MovementJump::OPCODE);
  // The jump's pack starts with its power, then the velocity.
  ASSERT_GE(actions[0].size(), 28U);
  EXPECT_EQ(std::bit_cast<float>(primitives::le::u32(actions[0], 12)), 0.001F);
  EXPECT_EQ(std::bit_cast<float>(primitives::le::u32(actions[0], 16)), 0.5F);
  EXPECT_EQ(std::bit_cast<float>(primitives::le::u32(actions[0], 24)), 4.0F);
  // Refused: counted as failed, not tried again, and the jump is still kept.
  EXPECT_EQ(run.app->player.jumps_sent, 0U);
  EXPECT_EQ(run.app->player.jump_send_failures, 1U);
  EXPECT_TRUE(logged(capture, "the jump was not sent: not sent"));
  ASSERT_TRUE(run.app->player.last_jump);
  EXPECT_EQ(run.app->player.last_jump->power, 0.001F);
  movement.current.clear();
  run.app->key_actions_and_steering(run.shell);
  EXPECT_TRUE(run.sent(0xF7B1).empty());
}

TEST(KeyActionsOverALink, AStartedJumpReportsTheMovementAtOnce) {
  for (const bool starts : {true, false}) {
    SCOPED_TRACE(starts);
    ExchangeRun run;
    ASSERT_TRUE(run.app && run.app->session.link);
    auto& state = dynamic_cast<RecordingWorldState&>(*run.app->world.world_state);
    auto& movement = dynamic_cast<RecordingMovement&>(*run.app->player.movement);
    state.world = true;
    state.character = true;
    state.body = client_net::BodyMotion{};
    state.jump_starts = starts;
    movement.current = {client_platform::KeyAction::press(key_action::kMovementJump)};
    run.sent(0xF7B1);
    run.app->key_actions_and_steering(run.shell);
    EXPECT_EQ(count_of(run.seams.journal, "world_state.jump_commence 0 true"), 1U);
    const auto actions = run.sent(0xF7B1);
    ASSERT_EQ(actions.size(), starts ? 1U : 0U);
    if (starts) {
      EXPECT_EQ(wrapped_opcode(actions[0]), protocol::MovementMoveToState::OPCODE);
    }
  }
}

}  // namespace
}  // namespace ostrel::client_runtime
