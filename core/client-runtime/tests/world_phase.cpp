// The world phase over recording ports: the landscape loaded once the player's object is
// placed, the selection radius, the camera's time step, the held mouse look, the render flags
// and the tracking, the arrival, the control transfer, render preferences and streaming, the
// viewer's lines and the front end's last steps.

#include "app_fixture.hpp"

#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/wire_position.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace ostrel::client_runtime {
namespace {

using testing::count_of;
using testing::Seams;

constexpr primitives::ObjectId kPlayer{0x50000001};
// An outdoor cell (its index below 0x100) and a dungeon cell.
constexpr std::uint32_t kOutdoorCell = 0xA9B4001CU;
constexpr std::uint32_t kDungeonCell = 0x01D90108U;

// A drawn scene whose census the test sets; nothing loads near the viewer unless told.
class CountedScene final : public client_platform::Scene, public client_platform::PickScene {
 public:
  client_platform::SceneCensus census() const override { return counted; }
  std::uint64_t server_object_count() const override { return 0; }
  bool loading_near_viewer() const override { return loading_near; }
  client_platform::ViewParams view_params(std::uint32_t, std::uint32_t) const override {
    return {};
  }
  const client_platform::PickScene& as_pick_scene() const override { return *this; }
  primitives::Frame viewer() const override { return {}; }
  float fov_y_rad(std::uint32_t, std::uint32_t) const override { return 1.0F; }

  client_platform::SceneCensus counted;
  bool loading_near = false;
};

// A shell with a front end that says which of its last three steps ran, in order.
class FrontEndShell final : public client_platform::Shell {
 public:
  explicit FrontEndShell(PortJournal journal) : journal_(std::move(journal)) {}

  void window_input(client_platform::ShellRuntime&, std::uint32_t) override {}
  void ui_frame(client_platform::ShellRuntime&, primitives::ServerTime) override {}
  void drive_world_script(std::vector<client_contract::ActionId>) override {}
  void update_cursor() override { testing::note(journal_, "shell.update_cursor"); }
  void sync_clipboard() override { testing::note(journal_, "shell.sync_clipboard"); }
  void compose_ui() override { testing::note(journal_, "shell.compose_ui"); }
  client_platform::PresentResult draw_ui(client_platform::Presentation&) override { return {}; }
  void start_input(client_platform::ShellRuntime&) override {}
  void session_ended(client_platform::ShellRuntime&) override {}
  client_platform::shutdown::Outcome save_bindings() override {
    return client_platform::shutdown::Outcome::Nothing;
  }
  void release_pointer() override {}
  void drop_front_end() override {}
  bool has_front_end() const override { return front_end; }
  bool has_input_layer() const override { return false; }
  void apply_input_notice(client_platform::InputNotice) override {}
  void input_use_time(primitives::ServerTime) override {}
  void hand_on(std::vector<client_platform::KeyAction>&) override {}
  void deliver_power_bar_notices(std::vector<client_model::PowerBarNotice> notices) override {
    power_bar.push_back(std::move(notices));
  }

  bool front_end = false;
  std::vector<std::vector<client_model::PowerBarNotice>> power_bar;

 private:
  PortJournal journal_;
};

struct WorldRun {
  Seams seams;
  std::unique_ptr<App> app;
  FrontEndShell shell{seams.journal};
  CountedScene drawn;

  WorldRun() {
    app = seams.bring_up();
    if (app) {
      app->world.audio = std::make_unique<RecordingAudio>(seams.journal);
      presentation().drawn_scene = &drawn;
    }
  }

  RecordingObjectStream& objects() const {
    return static_cast<RecordingObjectStream&>(*app->world.object_stream);
  }
  RecordingWorldState& state() const {
    return static_cast<RecordingWorldState&>(*app->world.world_state);
  }
  RecordingWorldPresentation& presentation() const {
    return static_cast<RecordingWorldPresentation&>(*app->world.world_presentation);
  }
  RecordingScene& scene() const { return presentation().recording_scene(); }
  RecordingAudio& audio() const { return static_cast<RecordingAudio&>(*app->world.audio); }
  RecordingInteraction& interaction() const {
    return static_cast<RecordingInteraction&>(*app->world.interaction);
  }
  RecordingTeleport& teleport() const {
    return static_cast<RecordingTeleport&>(*app->player.teleport);
  }

  // A world with the character standing in `cell`, its scene loaded.
  void in_world(std::uint32_t cell = kOutdoorCell) {
    presentation().hold_loaded();
    state().world = true;
    state().character = true;
    state().place = CharacterPlace{cell, {10.0F, 20.0F, 0.0F}};
  }
  // One world phase at the game time `now`, with this frame's events dropped first.
  void frame_at(double now) {
    app->frame.frame_events.recycle(app->frame.frame_events.drain_frame());
    app->frame.timer.time = primitives::ServerTime{now};
    app->world_phase(shell);
  }
  std::uint64_t frame_count(FrameEventKind kind) const {
    const auto events = app->frame.frame_events.events();
    return static_cast<std::uint64_t>(std::count_if(
        events.begin(), events.end(), [&](const FrameEvent& e) { return e.kind() == kind; }));
  }
};

std::size_t lines_with(const primitives::log::Capture& capture, std::string_view text) {
  const auto texts = capture.texts(log_targets::kApp);
  return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const auto& t) {
    return t.find(text) != std::string::npos;
  }));
}

primitives::Position placed_at(std::uint32_t cell) {
  primitives::Position position;
  position.cell = primitives::CellId{cell};
  position.frame.origin = {12.5F, 40.0F, 6.0F};
  return position;
}

TEST(WorldPhase, AWaitingSceneHoldsTheSimulationUntilThePlayerIsPlacedThenLoadsOnce) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.app->world.static_view = client_config::SceneConfig{};
  ASSERT_TRUE(run.app->world.object_stream->world().set_player(kPlayer));
  primitives::log::Capture capture;

  // The player's object without a placement: nothing of the world moves.
  run.frame_at(1.0);
  run.frame_at(2.0);
  EXPECT_EQ(count_of(run.seams.journal, "object_stream.use_time_with_dispatch 1"), 0U);
  EXPECT_EQ(count_of(run.seams.journal, "object_stream.use_time_with_dispatch 2"), 0U);
  EXPECT_EQ(run.audio().world_steps, 0U);
  EXPECT_TRUE(run.scene().update_steps.empty());
  EXPECT_TRUE(run.app->world.static_view.has_value());
  EXPECT_EQ(lines_with(capture, "entering the world"), 0U);

  // Placed: the landscape of its landblock loads, the character stands there, and the
  // simulation runs in the same frame.
  run.objects().placements[kPlayer] = placed_at(kDungeonCell);
  run.drawn.counted.blocks = 9;
  run.drawn.counted.triangles = 1234;
  run.frame_at(3.0);
  run.frame_at(4.0);
  EXPECT_FALSE(run.app->world.static_view.has_value());
  EXPECT_EQ(count_of(run.seams.journal, "world_presentation.load_world 0x01D9"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "world_state.place_character 0x01D90108"), 1U);
  ASSERT_TRUE(run.state().place.has_value());
  EXPECT_EQ(run.state().place->origin, (std::array<float, 3>{12.5F, 40.0F, 6.0F}));
  EXPECT_EQ(run.scene().environment_override, run.app->world.environment_override);
  EXPECT_EQ(lines_with(capture, "entering the world at landblock 0x01D9, cell 0x01D90108"), 1U);
  EXPECT_EQ(lines_with(capture,
                       "landblock 0x01D9, 9 blocks, 0 terrain surfaces, 0 scenery + 0 "
                       "buildings + 0 statics, 1234 triangles"),
            1U);
  EXPECT_EQ(count_of(run.seams.journal, "object_stream.use_time_with_dispatch 3"), 1U);
  EXPECT_EQ(run.audio().world_steps, 2U);
  EXPECT_EQ(run.scene().update_steps.size(), 2U);
}

TEST(WorldPhase, ALandscapeThatWillNotLoadIsLoggedAndTheFrameGoesOn) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.app->world.static_view = client_config::SceneConfig{};
  ASSERT_TRUE(run.app->world.object_stream->world().set_player(kPlayer));
  run.objects().placements[kPlayer] = placed_at(kOutdoorCell);
  const auto failure = world_data::WorldError::landblock_missing(0xA9B4);
  run.presentation().load_failure = failure;
  primitives::log::Capture capture;
  run.frame_at(1.0);
  EXPECT_FALSE(run.app->world.static_view.has_value());
  EXPECT_FALSE(run.state().has_world());
  EXPECT_EQ(count_of(run.seams.journal, "world_state.place_character 0xA9B4001C"), 0U);
  EXPECT_EQ(lines_with(capture, "the landscape would not load: " + failure.display()), 1U);
  // The rest of the frame ran.
  EXPECT_EQ(run.interaction().drawing_steps, 1U);
}

TEST(WorldPhase, TheSelectionRadiusFollowsTheCharactersCell) {
  struct Case {
    std::optional<std::uint32_t> cell;
    float radius;
  };
  for (const Case& c :
       {Case{kOutdoorCell, 75.0F}, Case{0xA9B400FFU, 75.0F}, Case{kDungeonCell, 25.0F},
        Case{0xA9B40100U, 25.0F}, Case{std::nullopt, 25.0F}}) {
    WorldRun run;
    ASSERT_TRUE(run.app);
    if (c.cell) {
      run.in_world(*c.cell);
    }
    run.frame_at(1.0);
    ASSERT_EQ(run.objects().step_radii.size(), 1U);
    EXPECT_EQ(run.objects().step_radii[0], c.radius) << (c.cell ? *c.cell : 0U);
  }
}

TEST(WorldPhase, ObjectNoticesReachTheInteractionLayerThenTheHud) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  const std::vector<ObjectNotice> notices{{kPlayer, 3}, {primitives::ObjectId{0x80000002}, 9}};
  run.objects().notices_to_give = notices;
  run.frame_at(1.0);
  EXPECT_EQ(run.interaction().dispatched, notices);
  EXPECT_EQ(static_cast<RecordingHud&>(*run.app->world.hud).noticed, notices);
  // Now recorded on both sides of the stream's step, and the model's notices applied.
  EXPECT_EQ(run.interaction().recorded_nows, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(run.interaction().notice_applications, 1U);
}

TEST(WorldPhase, TheCameraStepIsClampedToAQuarterSecond) {
  struct Case {
    double previous;
    double now;
    double step;
  };
  for (const Case& c : {Case{10.0, 12.0, 0.25}, Case{10.0, 10.1, 10.1 - 10.0},
                        Case{10.0, 10.25, 0.25}, Case{10.0, 9.0, 0.0}}) {
    WorldRun run;
    ASSERT_TRUE(run.app);
    run.in_world();
    run.app->player.camera_time = c.previous;
    run.frame_at(c.now);
    ASSERT_EQ(run.scene().update_steps.size(), 1U);
    EXPECT_DOUBLE_EQ(run.scene().update_steps[0], c.step) << c.now;
    EXPECT_EQ(run.app->player.camera_time, c.now);
    EXPECT_EQ(run.scene().viewer_updates, 1U);
  }
}

TEST(WorldPhase, TheSceneSeesTheJumpAskedOnceAndThePhysicsCellsArePublished) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.in_world();
  run.app->player.movement_input[0] = 1;
  run.app->player.movement_input[movement_input::kJumpAsked] = 1;
  run.scene().cells_to_publish = {kOutdoorCell, 0xA9B4001DU};
  run.frame_at(1.0);
  run.frame_at(2.0);
  ASSERT_EQ(run.scene().update_movement.size(), 2U);
  EXPECT_EQ(run.scene().update_movement[0][movement_input::kJumpAsked], 1U);
  EXPECT_EQ(run.scene().update_movement[1][movement_input::kJumpAsked], 0U);
  EXPECT_EQ(run.scene().update_movement[1][0], 1U);
  ASSERT_EQ(run.objects().published_cells.size(), 2U);
  EXPECT_EQ(run.objects().published_cells[0], run.scene().cells_to_publish);
}

TEST(WorldPhase, AHeldMouseLookTurnsWithZeroMotionFromAFifthOfASecond) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.in_world();
  run.app->frame.timer.time = primitives::ServerTime{1.0};
  run.app->mouse_look_button(true);
  run.frame_at(1.1);
  EXPECT_TRUE(run.state().mouse_looks.empty());
  run.frame_at(1.2);
  run.frame_at(1.3);
  EXPECT_EQ(run.state().mouse_looks,
            (std::vector<std::pair<float, float>>{{0.0F, 0.0F}, {0.0F, 0.0F}}));
  run.app->mouse_look_button(false);
  run.frame_at(2.0);
  EXPECT_EQ(run.state().mouse_looks.size(), 2U);
}

TEST(WorldPhase, RenderFlagsApplyOnTheFirstFrameWithAWorldAndThenOnlyOnAChange) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  // Without a world nothing is applied and nothing remembered.
  run.frame_at(1.0);
  EXPECT_TRUE(run.scene().fog_calls.empty());
  EXPECT_EQ(run.app->world.applied_render_flags, (std::array<std::uint8_t, 3>{2, 2, 2}));

  run.in_world();
  const client_model::Options defaults;
  run.frame_at(2.0);
  run.frame_at(3.0);
  EXPECT_EQ(run.scene().daylight_calls, (std::vector<bool>{(defaults.options2 & 1U) != 0}));
  EXPECT_EQ(run.scene().weather_calls, (std::vector<bool>{(defaults.options & (1U << 16)) == 0}));
  EXPECT_EQ(run.scene().fog_calls, (std::vector<bool>{(defaults.options2 & (1U << 21)) == 0}));

  // Fog off: all three applied again, the fog now off.
  run.app->world.object_stream->world().player_system.options.options2 |= 1U << 21;
  run.frame_at(4.0);
  ASSERT_EQ(run.scene().fog_calls.size(), 2U);
  EXPECT_FALSE(run.scene().fog_calls[1]);
  EXPECT_EQ(run.scene().daylight_calls.size(), 2U);

  // The tracking was applied once for the unchanged inputs, and again when they changed.
  ASSERT_EQ(run.scene().tracked.size(), 1U);
  run.app->world.object_stream->world().player_system.options.options |= 1U << 7;
  run.frame_at(5.0);
  ASSERT_EQ(run.scene().tracked.size(), 2U);
  EXPECT_TRUE(run.scene().tracked[1].tracking);
}

TEST(WorldPhase, RenderPreferenceAndStreamingFailuresAreCountedAndLoggedEveryFrame) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  const auto failure = world_data::WorldError::graphics("no memory");
  primitives::log::Capture capture;
  run.frame_at(1.0);
  EXPECT_EQ(run.frame_count(FrameEventKind::RenderPreferencesApplied), 1U);
  EXPECT_EQ(run.frame_count(FrameEventKind::RenderUpdateFailed), 0U);

  run.presentation().render_failure = failure;
  run.presentation().stream_failure = failure;
  for (const double now : {2.0, 3.0}) {
    run.frame_at(now);
    const auto events = run.app->frame.frame_events.events();
    std::vector<std::uint8_t> which;
    for (const FrameEvent& e : events) {
      if (e.kind() == FrameEventKind::RenderUpdateFailed) {
        which.push_back(e.byte());
      }
    }
    EXPECT_EQ(which, (std::vector<std::uint8_t>{0, 1})) << now;
    EXPECT_EQ(run.frame_count(FrameEventKind::RenderPreferencesApplied), 0U);
  }
  EXPECT_EQ(lines_with(capture, "applying a render preference failed: " + failure.display()), 2U);
  EXPECT_EQ(lines_with(capture, "landblock streaming failed: " + failure.display()), 2U);
}

TEST(WorldPhase, TheArrivalIsSignalledOnlyOnceNothingMoreLoadsOrWaits) {
  struct Case {
    bool loading_near;
    bool destination_loading;
    bool event_waiting;
    bool arrives;
  };
  for (const Case& c : {Case{false, false, false, true}, Case{true, false, false, false},
                        Case{false, true, false, false}, Case{false, false, true, false}}) {
    WorldRun run;
    ASSERT_TRUE(run.app);
    run.in_world();
    run.teleport().awaiting = true;
    run.drawn.loading_near = c.loading_near;
    run.presentation().destination_loading = c.destination_loading;
    if (c.event_waiting) {
      run.app->session.pending_session_events.emplace_back(client_net::event::OrderingReset{});
    }
    run.frame_at(1.0);
    EXPECT_EQ(run.teleport().arrivals, c.arrives ? 1U : 0U)
        << c.loading_near << c.destination_loading << c.event_waiting;
  }
}

TEST(WorldPhase, CameraTurnsAndControlTransfersAreCountedInTheFrame) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.frame_at(1.0);
  // Without a scene: only the check.
  EXPECT_EQ(run.frame_count(FrameEventKind::ControlChecked), 1U);
  EXPECT_EQ(run.frame_count(FrameEventKind::ControlTransferred), 0U);
  EXPECT_EQ(run.frame_count(FrameEventKind::ObjectsResynced), 1U);

  run.in_world();
  run.state().camera_turn = CameraTurnRequest{1, 90.0F};
  const std::vector<client_model::PowerBarNotice> notices{
      client_model::power_bar::SetLevel{client_model::PowerBarMode::Combat, 0.0F},
      client_model::power_bar::Finish{client_model::PowerBarMode::Combat}};
  run.scene().transfer = ControlTransfer{true, true, notices, 1};
  run.frame_at(2.0);
  EXPECT_EQ(run.frame_count(FrameEventKind::CameraTurnApplied), 1U);
  EXPECT_EQ(run.frame_count(FrameEventKind::ControlTransferred), 1U);
  EXPECT_EQ(run.app->frame.frame_events.last(FrameEventKind::ControlTransferred).byte(), 1U);
  EXPECT_EQ(run.frame_count(FrameEventKind::MotionFinished), 1U);
  EXPECT_EQ(run.frame_count(FrameEventKind::ControlChecked), 1U);
  // Without a front end the power bar's notices are dropped; with one they reach it.
  EXPECT_TRUE(run.shell.power_bar.empty());
  run.shell.front_end = true;
  run.frame_at(3.0);
  EXPECT_EQ(run.frame_count(FrameEventKind::CameraTurnApplied), 0U);
  EXPECT_EQ(run.shell.power_bar, (std::vector<std::vector<client_model::PowerBarNotice>>{notices}));
}

TEST(WorldPhase, TheViewerCellIsLoggedOnChangeAndTheCensusBehindItsGate) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.in_world();
  primitives::log::Capture capture;
  run.scene().viewer = ViewerCell{kDungeonCell, 3, true};
  run.frame_at(1.0);
  run.frame_at(2.0);
  EXPECT_EQ(lines_with(capture, "viewer cell 0x01D90108 (indoors), 3 interior batch(es)"), 1U);
  run.scene().viewer = ViewerCell{kOutdoorCell, 0, false};
  run.frame_at(3.0);
  EXPECT_EQ(lines_with(capture, "viewer cell 0xA9B4001C (outdoors), 0 interior batch(es)"), 1U);
  // Forgotten without a viewer cell: the same cell is logged again.
  run.scene().viewer.reset();
  run.frame_at(4.0);
  run.scene().viewer = ViewerCell{kOutdoorCell, 0, false};
  run.frame_at(5.0);
  EXPECT_EQ(lines_with(capture, "viewer cell 0xA9B4001C (outdoors), 0 interior batch(es)"), 2U);

  // The census waits while blocks are pending, then is logged once for the same census.
  run.scene().landblock = 0xA9B4;
  run.scene().pending_blocks = true;
  run.drawn.counted.blocks = 25;
  run.frame_at(6.0);
  EXPECT_EQ(lines_with(capture, "blocks resident"), 0U);
  run.scene().pending_blocks = false;
  run.frame_at(7.0);
  run.frame_at(8.0);
  EXPECT_EQ(lines_with(capture, "landblock 0xA9B4, 25 blocks resident, 0 terrain surfaces"), 1U);
}

TEST(WorldPhase, TheFrontEndEndsThePhaseAfterTheSecondFlush) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.shell.front_end = true;
  run.frame_at(1.0);
  EXPECT_EQ(run.interaction().drawing_steps, 1U);
  const auto& journal = *run.seams.journal;
  const auto cursor = std::find(journal.begin(), journal.end(), "shell.update_cursor");
  ASSERT_NE(cursor, journal.end());
  ASSERT_GE(journal.end() - cursor, 3);
  EXPECT_EQ(*(cursor + 1), "shell.sync_clipboard");
  EXPECT_EQ(*(cursor + 2), "shell.compose_ui");
}

TEST(WorldPhase, ThePositionReporterIsOffWithoutABodyOrWithoutALink) {
  WorldRun run;
  ASSERT_TRUE(run.app);
  run.in_world();
  ASSERT_TRUE(run.app->world.object_stream->world().set_player(kPlayer));
  static_cast<RecordingMovement&>(*run.app->player.movement).report = true;
  run.app->session.position_reporter.enabled = true;
  // A body but no link: the flag is copied as false.
  run.state().body = client_net::BodyMotion{};
  run.frame_at(1.0);
  EXPECT_FALSE(run.app->session.position_reporter.enabled);
  // No body: cleared.
  run.app->session.position_reporter.enabled = true;
  run.state().body.reset();
  run.frame_at(2.0);
  EXPECT_FALSE(run.app->session.position_reporter.enabled);
  EXPECT_EQ(run.app->session.position_reporter.positions_sent, 0U);
}

// The blob's body, after its opcode.
template <class T>
client_net::event::WorldObjectMessage world_message(const T& record) {
  auto blob = protocol::write_blob(record);
  EXPECT_TRUE(blob.has_value());
  protocol::Bytes body = blob ? *blob : protocol::Bytes{};
  body.erase(body.begin(), body.begin() + std::min<std::ptrdiff_t>(4, std::ssize(body)));
  return {static_cast<std::uint32_t>(T::OPCODE), std::move(body)};
}

TEST(HeadlessWorld, TheStreamKnowsThePlayerAndWhereItsCreationPlacedIt) {
  NullObjectStream stream;
  DispatchContext context;
  (void)stream.apply_event_with_dispatch(client_net::event::PlayerCreated{kPlayer}, context);
  EXPECT_EQ(stream.world().objects.player, kPlayer);
  EXPECT_FALSE(stream.placement(kPlayer).has_value());

  const primitives::Position at = placed_at(kOutdoorCell);
  protocol::ItemCreateObject creation;
  creation.payload.id = kPlayer;
  creation.payload.physicsdesc.bitfield |= protocol::physics_bits::kPosition;
  creation.payload.physicsdesc.position = protocol::to_wire(at);
  (void)stream.apply_event_with_dispatch(world_message(creation), context);
  EXPECT_EQ(stream.placement(kPlayer), at);

  // The log-off forgets it.
  (void)stream.apply_event_with_dispatch(client_net::event::LoggedOff{}, context);
  EXPECT_FALSE(stream.placement(kPlayer).has_value());
  (void)stream.apply_event_with_dispatch(world_message(creation), context);
  ASSERT_EQ(stream.placement(kPlayer), at);

  // A creation without a placement forgets the old one; so does the deletion.
  creation.payload.physicsdesc.bitfield = 0;
  creation.payload.physicsdesc.position.reset();
  (void)stream.apply_event_with_dispatch(world_message(creation), context);
  EXPECT_FALSE(stream.placement(kPlayer).has_value());
  creation.payload.physicsdesc.bitfield |= protocol::physics_bits::kPosition;
  creation.payload.physicsdesc.position = protocol::to_wire(at);
  (void)stream.apply_event_with_dispatch(world_message(creation), context);
  (void)stream.apply_event_with_dispatch(world_message(protocol::ItemDeleteObject{kPlayer, 0}),
                                         context);
  EXPECT_FALSE(stream.placement(kPlayer).has_value());
}

TEST(HeadlessWorld, APlacedCharacterStandsOnTheGroundUntilTheWorldIsReleased) {
  NullWorldState state;
  EXPECT_FALSE(state.has_world());
  EXPECT_FALSE(state.body_motion().has_value());
  state.place_character(CharacterPlace{kDungeonCell, {1.0F, 2.0F, 3.0F}});
  ASSERT_TRUE(state.has_world() && state.has_character());
  const std::optional<client_net::BodyMotion> body = state.body_motion();
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->position.cell.value, kDungeonCell);
  EXPECT_EQ(body->position.frame.origin.z, 3.0F);
  EXPECT_TRUE(body->contact && body->position_valid);
  NullWorldPresentation presentation;
  (void)presentation.release_world(state);
  EXPECT_FALSE(state.has_world());
  EXPECT_FALSE(state.character_place().has_value());
}

}  // namespace
}  // namespace ostrel::client_runtime
