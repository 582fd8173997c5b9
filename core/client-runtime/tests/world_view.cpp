// The object census and its gate, the drawn world's teardown, and world positions placed on
// the window.

#include "app_fixture.hpp"

#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/math.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ostrel::client_runtime {
namespace {

using testing::count_of;
using testing::Seams;

// A drawn scene with the census, the eye and the view the test gives it.
class FakeScene final : public client_platform::Scene, public client_platform::PickScene {
 public:
  client_platform::SceneCensus census() const override { return counted; }
  std::uint64_t server_object_count() const override { return drawn; }
  bool loading_near_viewer() const override { return false; }
  client_platform::ViewParams view_params(std::uint32_t width,
                                          std::uint32_t height) const override {
    client_platform::ViewParams params = view;
    params.width = width;
    params.height = height;
    return params;
  }
  const client_platform::PickScene& as_pick_scene() const override { return *this; }
  primitives::Frame viewer() const override { return eye; }
  float fov_y_rad(std::uint32_t, std::uint32_t) const override { return fov; }

  client_platform::SceneCensus counted;
  std::uint64_t drawn = 0;
  client_platform::ViewParams view;
  primitives::Frame eye;
  float fov = 1.0F;
};

struct ViewRun {
  Seams seams;
  FakeScene scene;
  std::unique_ptr<App> app;

  ViewRun() {
    auto made = App::bring_up_with_store(testing::test_config(), nullptr, seams.host(std::nullopt),
                                         std::move(seams.presentation_owned),
                                         recording_port_makers(seams.journal));
    EXPECT_TRUE(made) << made.error().display();
    if (made) {
      app = std::move(*made);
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
  void advance(double seconds) {
    seams.time.advance(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
  }
};

std::vector<std::string> census_lines(const primitives::log::Capture& capture) {
  std::vector<std::string> lines;
  for (const std::string& text : capture.texts(log_targets::kApp)) {
    if (text.find(" object(s) drawn (") != std::string::npos) {
      lines.push_back(text);
    }
  }
  return lines;
}

TEST(BitLength, CountsTheSignificantBits) {
  struct Case {
    std::uint64_t value;
    std::uint64_t bits;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{7, 3},
                       Case{8, 4}, Case{~std::uint64_t{0}, 64}}) {
    std::uint64_t bits = 0;
    for (std::uint64_t rest = c.value; rest != 0; rest >>= 1U) {
      ++bits;
    }
    EXPECT_EQ(bits, c.bits) << c.value;
    EXPECT_EQ(bit_length(c.value), c.bits) << c.value;
  }
}

TEST(ObjectCensus, MovedAndMotionsCountOnlyByBitLength) {
  ViewRun run;
  ASSERT_TRUE(run.app);
  run.app->world.world_presentation =
      std::make_unique<RecordingWorldPresentation>(run.seams.journal);
  run.presentation().drawn_scene = &run.scene;
  run.scene.drawn = 3;
  run.scene.counted.animated = 2;
  run.objects().counts = {1, 0, 0, 0, 5, 5, 0, 0};
  primitives::log::Capture capture;

  run.app->sync_objects();
  ASSERT_EQ(census_lines(capture),
            std::vector<std::string>{"3 object(s) drawn (2 animated, 0 held, 0 setups, 0 "
                                     "triangles) -- 1 created, 0 merged, 0 recreated, 0 removed, "
                                     "5 moved, 5 motions, 0 parent events, 0 out of a container"});

  // 5 to 7 keeps three bits: nothing, even with the gate open.
  run.advance(6.0);
  run.objects().counts[4] = 7;
  run.objects().counts[5] = 6;
  run.app->sync_objects();
  EXPECT_EQ(census_lines(capture).size(), 1U);

  // 7 to 8 takes four: logged in full.
  run.objects().counts[4] = 8;
  run.app->sync_objects();
  const auto lines = census_lines(capture);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[1].find("8 moved, 6 motions"), std::string::npos) << lines[1];
  // The snapshot keeps the two by their bit lengths.
  ASSERT_TRUE(run.app->diagnostics.object_census_snapshot.has_value());
  EXPECT_EQ((*run.app->diagnostics.object_census_snapshot)[9], 4U);
  EXPECT_EQ((*run.app->diagnostics.object_census_snapshot)[10], 3U);
}

TEST(ObjectCensus, AChangeWithinFiveSecondsWaitsForTheGate) {
  ViewRun run;
  ASSERT_TRUE(run.app);
  primitives::log::Capture capture;
  run.app->sync_objects();
  ASSERT_EQ(census_lines(capture).size(), 1U);

  run.advance(4.9);
  run.objects().counts[0] = 1;
  run.app->sync_objects();
  EXPECT_EQ(census_lines(capture).size(), 1U);
  // Not stored: the first call after the five seconds still sees the difference.
  EXPECT_EQ((*run.app->diagnostics.object_census_snapshot)[5], 0U);
  run.advance(0.1);
  run.app->sync_objects();
  const auto lines = census_lines(capture);
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[1].find("-- 1 created"), std::string::npos) << lines[1];
}

TEST(ObjectSync, AFailedMirroringIsLoggedAndTheCharacterStillUpdates) {
  ViewRun run;
  ASSERT_TRUE(run.app);
  run.presentation().sync_failure = world_data::WorldError::landblock_missing(0xA9B4);
  run.state().world = true;
  run.state().character = true;
  ASSERT_TRUE(run.app->world.object_stream->world().set_player(primitives::ObjectId{0x50000001}));
  primitives::log::Capture capture;
  run.app->sync_objects();
  const auto texts = capture.texts(log_targets::kApp);
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "object sync failed: " +
                          world_data::WorldError::landblock_missing(0xA9B4).display()),
            texts.end());
  EXPECT_EQ(count_of(run.seams.journal, "world_state.adopt_server_id 0x50000001"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "object_stream.sync_physics_at 0"), 1U);
}

TEST(WorldViewReset, DoesTheTeardownAndTheViewStepsOnce) {
  for (const bool with_static_scene : {true, false}) {
    ViewRun run;
    ASSERT_TRUE(run.app);
    auto& presentation = run.presentation();
    presentation.released_slots = 17;
    presentation.hold_loaded();
    run.state().world = true;
    if (with_static_scene) {
      run.app->world.static_scene = client_config::SceneConfig{};
    }
    run.app->world.static_view.reset();
    run.app->world.landscape_hold = true;
    run.app->world.view_landblock_mark = 4.0;
    run.app->player.explore_keys.fill(true);
    run.app->player.orbit_stick = {0.5F, -0.5F};
    run.app->player.mouse_steering.resize(3);
    run.app->platform.mouse_look_held = true;
    run.app->platform.cursor = std::pair{1.0, 2.0};
    run.app->diagnostics.object_census_snapshot.emplace();
    run.app->diagnostics.census_snapshot.emplace();
    run.seams.journal->clear();
    primitives::log::Capture capture;

    run.app->reset_world_view();

    EXPECT_EQ(count_of(run.seams.journal, "world_presentation.release_world 17"), 1U);
    EXPECT_EQ(count_of(run.seams.journal, "object_stream.release_physics_world"), 1U);
    EXPECT_EQ(count_of(run.seams.journal, "scene.release_held_landscape"), 1U);
    EXPECT_FALSE(run.state().world);
    const auto events = run.app->frame.frame_events.events();
    const auto torn = std::find_if(events.begin(), events.end(), [](const FrameEvent& event) {
      return event.kind() == FrameEventKind::WorldTornDown;
    });
    ASSERT_NE(torn, events.end());
    EXPECT_EQ(torn->word(), 17U);
    EXPECT_EQ(run.app->world.static_view.has_value(), with_static_scene);
    EXPECT_FALSE(run.app->world.landscape_hold);
    EXPECT_FALSE(run.app->world.view_landblock_mark.has_value());
    EXPECT_TRUE(std::none_of(run.app->player.explore_keys.begin(),
                             run.app->player.explore_keys.end(), [](bool held) { return held; }));
    EXPECT_EQ(run.app->player.orbit_stick, (std::array<float, 2>{0.0F, 0.0F}));
    EXPECT_TRUE(run.app->player.mouse_steering.empty());
    EXPECT_FALSE(run.app->platform.mouse_look_held);
    EXPECT_FALSE(run.app->platform.cursor.has_value());
    EXPECT_FALSE(run.app->diagnostics.object_census_snapshot.has_value());
    EXPECT_FALSE(run.app->diagnostics.census_snapshot.has_value());
    const std::string line =
        fmt::format("(1) -- world torn down, 17 texture slot(s) released, landscape re-armed: {}",
                    with_static_scene);
    EXPECT_EQ(capture.texts(log_targets::kApp), std::vector<std::string>{line});
  }
}

// The projection, worked out here from the same steps with the viewer looking along +y from
// the origin of block (0x10, 0x20): right is +x and up +z, so the axes are plain.
struct Projected {
  float x;
  float y;
  float depth;
};

Projected expected_point(float rel_x, float depth, float rel_z, float bias, float fov,
                         std::uint32_t width, std::uint32_t height, float near_plane,
                         float far_plane) {
  const float t = primitives::math::tanf(fov * 0.5F);
  const float half_x = (static_cast<float>(width) - 1.0F) * 0.5F;
  const float half_y = (static_cast<float>(height) - 1.0F) * 0.5F;
  const float focal = half_y / t;
  const float d = far_plane / (far_plane - near_plane) *
                  (1.0F - near_plane / std::max(depth - bias, near_plane));
  return {half_x + rel_x * focal / depth, half_y - rel_z * focal / depth,
          std::clamp(d, 0.0F, 1.0F)};
}

struct ProjectionRun : ViewRun {
  ProjectionRun() {
    state().world = true;
    state().character = true;
    state().origin = {0x10, 0x20};
    presentation().drawn_scene = &scene;
    scene.fov = 1.1F;
    scene.view.near_plane = 0.25F;
    scene.view.far_plane = 500.0F;
  }
  // A point rel_x to the right, depth ahead and rel_z up of the viewer, one block east.
  primitives::Position at(float rel_x, float depth, float rel_z) const {
    primitives::Position p;
    p.cell.value = (0x11U << 24U) | (0x20U << 16U) | 0x0001U;
    p.frame.origin = {rel_x - 192.0F + 10.0F, depth + 20.0F, rel_z + 5.0F};
    return p;
  }
  void place_viewer() { scene.eye.origin = {-182.0F + 192.0F, 20.0F, 5.0F}; }
};

TEST(ScreenProjection, APointAheadLandsWhereTheStepsPutIt) {
  ProjectionRun run;
  ASSERT_TRUE(run.app);
  run.place_viewer();
  const client_platform::Size size = run.app->platform.presentation->size();
  const auto point = run.app->screen_point_depth(run.at(3.0F, 40.0F, -2.0F), 1.5F);
  ASSERT_TRUE(point.has_value());
  const Projected want =
      expected_point(3.0F, 40.0F, -2.0F, 1.5F, 1.1F, size.width, size.height, 0.25F, 500.0F);
  EXPECT_FLOAT_EQ(point->x, want.x);
  EXPECT_FLOAT_EQ(point->y, want.y);
  EXPECT_FLOAT_EQ(point->depth, want.depth);
  EXPECT_GT(point->x, (static_cast<float>(size.width) - 1.0F) * 0.5F);
  EXPECT_GT(point->y, (static_cast<float>(size.height) - 1.0F) * 0.5F);
}

TEST(ScreenProjection, TheGameViewportOffsetsAndBoundsThePoint) {
  ProjectionRun run;
  ASSERT_TRUE(run.app);
  run.place_viewer();
  auto& interaction = static_cast<RecordingInteraction&>(*run.app->world.interaction);
  interaction.viewport = client_platform::ViewportRect{100, 50, 401, 301};
  // At a depth equal to the focal length a unit across is a pixel: screen.x = 200 + rel_x.
  const float focal = 150.0F / primitives::math::tanf(1.1F * 0.5F);
  const auto left = run.app->screen_point_depth(run.at(-199.75F, focal, 0.0F), 0.0F);
  ASSERT_TRUE(left.has_value());
  EXPECT_NEAR(left->x, 100.25F, 1e-3F);
  EXPECT_FLOAT_EQ(left->y, 50.0F + 150.0F);
  const auto last = run.app->screen_point_depth(run.at(200.5F, focal, 0.0F), 0.0F);
  ASSERT_TRUE(last.has_value());
  EXPECT_NEAR(last->x, 100.0F + 400.5F, 1e-3F);
  // The right edge itself (screen.x = 401, the width) and the left beyond 0 are outside.
  EXPECT_FALSE(run.app->screen_point_depth(run.at(201.0F, focal, 0.0F), 0.0F).has_value());
  EXPECT_FALSE(run.app->screen_point_depth(run.at(-200.5F, focal, 0.0F), 0.0F).has_value());
  // Below the viewport's bottom edge.
  EXPECT_FALSE(run.app->screen_point_depth(run.at(0.0F, focal, -151.0F), 0.0F).has_value());
}

TEST(ScreenProjection, TooCloseBehindOrWithoutAWorldGivesNothing) {
  ProjectionRun run;
  ASSERT_TRUE(run.app);
  run.place_viewer();
  EXPECT_FALSE(run.app->screen_point_depth(run.at(0.0F, 0.4F, 0.0F), 0.0F).has_value());
  EXPECT_FALSE(run.app->screen_point_depth(run.at(0.0F, -5.0F, 0.0F), 0.0F).has_value());
  EXPECT_TRUE(run.app->screen_point_depth(run.at(0.0F, 0.5F, 0.0F), 0.0F).has_value());
  // A bias beyond depth - near: the depth value uses near and is 0.
  const auto biased = run.app->screen_point_depth(run.at(0.0F, 10.0F, 0.0F), 9.9F);
  ASSERT_TRUE(biased.has_value());
  EXPECT_EQ(biased->depth, 0.0F);
  run.presentation().drawn_scene = nullptr;
  EXPECT_FALSE(run.app->screen_point_depth(run.at(0.0F, 10.0F, 0.0F), 0.0F).has_value());
  run.presentation().drawn_scene = &run.scene;
  run.state().character = false;
  EXPECT_FALSE(run.app->screen_point_depth(run.at(0.0F, 10.0F, 0.0F), 0.0F).has_value());
}

}  // namespace
}  // namespace ostrel::client_runtime
