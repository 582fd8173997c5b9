// The renderer's facade: construction, the frame's gathering of lamps round the eye through the
// interiors' portals, emptying and moving the world, the water's phases and the picture from
// above, on the software driver.

#include "store_test.hpp"

#include <ostrel/engine/engine.hpp>
#include <ostrel/engine/render/frame_work.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ostrel::engine {
namespace {

using primitives::Vec3;

// Two rooms joined by a portal beside the outdoors: room A (slot 1) from (−5, −5, 0) to
// (5, 5, 4), room B (slot 2) from (5, −5, 0) to (15, 5, 4). Its walk is what the test sets; it
// notes the size factor and the eye it was handed.
class TwoRooms : public CellGraph {
 public:
  CellWalk visibility(std::optional<std::uint32_t> /*cell*/, Vec3 position, float /*far*/,
                      const glm::mat4& /*view_proj*/, float size_factor) const override {
    walked_from = position;
    walked_size_factor = size_factor;
    return walk;
  }
  std::uint32_t cell_near(std::uint32_t hint, Vec3 /*position*/) const override { return hint; }
  std::vector<std::uint32_t> lamp_rooms(std::uint32_t slot, Vec3 position,
                                        float reach) const override {
    std::vector<std::uint32_t> rooms{slot};
    for (std::uint32_t c = 1; c <= 2; ++c) {
      const RoomBox box = *room_box(c);
      const auto gap = [](float v, float lo, float hi) {
        return v < lo ? lo - v : (v > hi ? v - hi : 0.0F);
      };
      const float dx = gap(position.x, box.min.x, box.max.x);
      const float dy = gap(position.y, box.min.y, box.max.y);
      const float dz = gap(position.z, box.min.z, box.max.z);
      if (c != slot && dx * dx + dy * dy + dz * dz < reach * reach) {
        rooms.push_back(c);
      }
    }
    return rooms;
  }
  std::optional<RoomBox> room_box(std::uint32_t slot) const override {
    if (slot == 1) {
      return RoomBox{{-5 + shift.x, -5 + shift.y, 0 + shift.z},
                     {5 + shift.x, 5 + shift.y, 4 + shift.z}};
    }
    if (slot == 2) {
      return RoomBox{{5 + shift.x, -5 + shift.y, 0 + shift.z},
                     {15 + shift.x, 5 + shift.y, 4 + shift.z}};
    }
    return std::nullopt;
  }
  bool sees_outside(std::uint32_t /*slot*/) const override { return false; }
  void translate(Vec3 by) override { shift = {shift.x + by.x, shift.y + by.y, shift.z + by.z}; }

  CellWalk walk;
  Vec3 shift;
  mutable Vec3 walked_from;
  mutable float walked_size_factor = -1.0F;
};

// Notes what the frame hands the world streamer and the environment.
class RecordingWorld : public FrameWorld {
 public:
  void write_cut_reaches(const CutView& view) override {
    reach_rects.assign(view.rects.begin(), view.rects.end());
    reach_eye = view.eye;
    reach_cells = view.cells;
  }
  std::vector<std::uint32_t> ground_grid(float x, float y,
                                         std::span<const GroundTriangle> triangles) override {
    ++grids;
    return {static_cast<std::uint32_t>(static_cast<std::int32_t>(x)),
            static_cast<std::uint32_t>(static_cast<std::int32_t>(y)),
            static_cast<std::uint32_t>(triangles.size())};
  }
  void far_update(std::span<const glm::vec4> planes) override {
    far_planes.assign(planes.begin(), planes.end());
  }
  float snow_share(Vec3 /*eye*/) override {
    ++snow_asked;
    return 0.25F;
  }
  void translate_cuts(Vec3 shift) override { cuts_moved = shift; }
  // Water everywhere with x > 0: still at 1, its surface 1.5 for the finest simulation.
  std::optional<float> still_water_at(const LandField& /*land*/, float x, float /*y*/) override {
    return x > 0.0F ? std::optional<float>(1.0F) : std::nullopt;
  }
  std::optional<float> water_height_at(const LandField& /*land*/, std::array<double, 2> at,
                                       Vec3 /*eye*/, float /*x*/, float /*y*/, std::uint32_t size,
                                       float cell) override {
    phases = at;
    simulation = {size, cell};
    return size == 384 ? 1.5F : 0.5F;
  }

  std::vector<glm::vec4> reach_rects;
  Vec3 reach_eye;
  const CellGraph* reach_cells = nullptr;
  int grids = 0;
  int snow_asked = 0;
  std::vector<glm::vec4> far_planes;
  Vec3 cuts_moved;
  std::array<double, 2> phases{};
  WaterSimulation simulation;
};

Lamp lamp_at(Vec3 at, std::uint32_t slot = 0, float radius = 2.0F) {
  Lamp lamp;
  lamp.position = at;
  lamp.drawn = at;
  lamp.slot = slot;
  lamp.radius = radius;
  return lamp;
}

float distance(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

class EngineFacade : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    auto made =
        Engine::create(gpu(), testing::small_counts(), gpu::TextureFormat::Rgba8UnormSrgb, {1});
    ASSERT_TRUE(made.has_value()) << made.error().display();
    engine_.emplace(*std::move(made));
    output_ = testing::target(gpu(), 16);
    camera_.position = {0.0F, -20.0F, 2.0F};
    camera_.far = 1000.0F;
  }

  void frame(std::uint32_t width = 16, std::uint32_t height = 16) {
    auto done = engine_->render_with(camera_, SkyLight{}, output_, width, height);
    ASSERT_TRUE(done.has_value()) << done.error().display();
  }

  std::optional<Engine> engine_;
  gpu::TextureView output_;
  Camera camera_;
};

TEST(EnginePools, TheBridgeSizesForEachKindOfGpu) {
  const PoolCounts discrete = bridge_pool_counts(GpuClass::Discrete);
  const PoolCounts integrated = bridge_pool_counts(GpuClass::Integrated);
  EXPECT_EQ(discrete.vertices, 8388608u);
  EXPECT_EQ(integrated.vertices, 5242880u);
  EXPECT_EQ(discrete.indices, 33554432u);
  EXPECT_EQ(integrated.indices, 20971520u);
  EXPECT_EQ(discrete.visible_entries, 2097152u);
  EXPECT_EQ(integrated.visible_entries, 1048576u);
  for (const PoolCounts& counts : {discrete, integrated}) {
    EXPECT_EQ(counts.instances, 262144u);
    EXPECT_EQ(counts.buckets, 65536u);
    EXPECT_EQ(counts.mesh_entries, 65536u);
    EXPECT_EQ(counts.terrain_cells, 65536u);
    EXPECT_EQ(counts.cut_volumes, 262144u);
    EXPECT_EQ(counts.cut_lists, 262144u);
    EXPECT_EQ(counts.cell_rectangles, 65536u);
    EXPECT_EQ(counts.dynamic_instances, 32768u);
  }
}

TEST_F(EngineFacade, MoreDynamicSlotsThanInstancesAreRefused) {
  PoolCounts counts = testing::small_counts();
  counts.dynamic_instances = counts.instances + 1;
  auto made = Engine::create(gpu(), counts, gpu::TextureFormat::Rgba8UnormSrgb, {1});
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().display(), "graphics device: more dynamic instances than instances");
}

TEST(EngineLamps, IdentityOfTheDrawnPositionToATenth) {
  struct Case {
    Vec3 at;
    std::uint32_t id;
  };
  // Worked by hand from the formula: halves round away from zero (12.5 → 13, −22.5 → −23).
  const std::vector<Case> cases{
      {{0.0F, 0.0F, 0.0F}, 0x0},
      {{1.25F, -2.25F, 0.75F}, 0x482a61},
      {{-0.25F, 0.25F, -0.75F}, 0x8ce2ec},
      {{100.5F, -3.0F, 12.0F}, 0xea8355},
      {{0.1F, 0.0F, 0.0F}, 0xc316c5},
      {{1.0F, 2.0F, 3.0F}, 0x92c0dc},
      // Within the same tenth: the same identity.
      {{1.04F, 2.0F, 3.0F}, 0x92c0dc},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lamps::identity(c.at), c.id) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
}

TEST(EngineLamps, BeyondThirtyTwoNearLampsTheNearestStayFadedByTheNext) {
  const Vec3 eye{0.0F, 0.0F, 0.0F};
  std::vector<Lamp> forty;
  // Given farthest first, so that the order has to be made.
  for (int d = 40; d >= 1; --d) {
    forty.push_back(lamp_at({static_cast<float>(d), 0.0F, 0.0F}));
  }
  forty[0].kind = 7;  // the farthest, dropped
  const std::vector<Lamp> kept = lamps::keep_nearest(forty, eye);
  ASSERT_EQ(kept.size(), 32u);
  const float d33 = 33.0F;
  const float f = d33 * 0.25F;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const float d = distance(kept[i].drawn, eye);
    EXPECT_EQ(d, static_cast<float>(i + 1));
    const float expected = std::min(std::max((d33 - d) / f, 0.0F), 1.0F);
    EXPECT_FLOAT_EQ(kept[i].intensity, expected) << d;
    EXPECT_FLOAT_EQ(kept[i].colour[1], expected) << d;
  }
  EXPECT_LT(kept.back().intensity, 0.2F);
  EXPECT_EQ(kept.front().intensity, 1.0F);

  std::vector<Lamp> thirty_two(forty.end() - 32, forty.end());
  const std::vector<Lamp> all = lamps::keep_nearest(thirty_two, eye);
  ASSERT_EQ(all.size(), 32u);
  for (const Lamp& lamp : all) {
    EXPECT_EQ(lamp.intensity, 1.0F);
    EXPECT_EQ(lamp.colour, (Rgb{1.0F, 1.0F, 1.0F}));
  }
}

TEST(EngineLamps, KindSevenAlsoFadesItsStrength) {
  std::vector<Lamp> lamps;
  for (int d = 1; d <= 33; ++d) {
    Lamp lamp = lamp_at({0.0F, static_cast<float>(d), 0.0F});
    lamp.kind = 7;
    lamp.strength = 2.0F;
    lamps.push_back(lamp);
  }
  const std::vector<Lamp> kept = lamps::keep_nearest(lamps, {0.0F, 0.0F, 0.0F});
  ASSERT_EQ(kept.size(), 32u);
  EXPECT_FLOAT_EQ(kept.back().strength, 2.0F * (1.0F / 8.25F));
}

TEST_F(EngineFacade, FortyLampsNearTheEyeKeepThirtyTwoInTheFrame) {
  ASSERT_TRUE(engine_->upload().has_value());
  for (int d = 1; d <= 40; ++d) {
    engine_->lamps.push_back(lamp_at({0.0F, -20.0F + static_cast<float>(d), 2.0F}));
  }
  frame();
  EXPECT_EQ(engine_->near_lamps.size(), 32u);
  EXPECT_EQ(engine_->frame_lamps.size(), 40u);
  EXPECT_EQ(engine_->renderer.lamps_written(), 40u);
  // The world's lamps are not changed by the frame.
  EXPECT_EQ(engine_->lamps[0].intensity, 1.0F);
}

TEST_F(EngineFacade, IndoorsWithoutAViewOutOutdoorLampsNeedToReachASeenRoom) {
  auto graph = std::make_unique<TwoRooms>();
  TwoRooms& rooms = *graph;
  // The eye in room A looking through the portal into room B; the outdoors not seen.
  rooms.walk = {{{1.0F, 1.0F, -1.0F, -1.0F}, kFullScreen, {0.0F, -0.5F, 0.5F, 0.5F}},
                std::uint32_t{1}};
  engine_->cells = std::move(graph);
  // Looking along +x from room A into room B.
  camera_.position = {-4.0F, 0.0F, 2.0F};
  camera_.yaw = -std::numbers::pi_v<float> / 2.0F;
  // Ahead in the view, but 15 from room B.
  const Lamp far_outside = lamp_at({30.0F, 0.0F, 2.0F}, 0, 2.0F);
  // 2 beyond room B's north wall.
  const Lamp touching = lamp_at({8.0F, 7.0F, 2.0F}, 0, 3.0F);
  const Lamp in_b = lamp_at({10.0F, 0.0F, 2.0F}, 2, 2.0F);
  engine_->lamps = {far_outside, touching, in_b};
  frame();
  EXPECT_FALSE(engine_->outside_seen);
  ASSERT_EQ(engine_->frame_lamps.size(), 2u);
  EXPECT_EQ(engine_->frame_lamps[0].drawn, touching.drawn);
  EXPECT_EQ(engine_->frame_lamps[1].drawn, in_b.drawn);
  // The walk was handed the eye; the view-distance factor above 0 gives the size factor.
  EXPECT_EQ(rooms.walked_from, camera_.position);
  EXPECT_NEAR(rooms.walked_size_factor, std::tan(camera_.fov / 2.0F) / std::tan(0.5122541F) * 0.25F,
              1e-6F);
  engine_->renderer.values.view_distance = 0.0F;
  frame();
  EXPECT_EQ(rooms.walked_size_factor, 0.0F);
}

TEST_F(EngineFacade, TheVisibilityTestBySlotAndByReach) {
  TwoRooms rooms;
  const std::vector<glm::vec4> rects{{1, 1, -1, -1}, kFullScreen, {0, 0, 0, 1}};
  const Seen seen{rects, &rooms};
  struct Case {
    Vec3 at;
    float reach;
    std::uint32_t slot;
    bool seen;
  };
  for (const Case& c : {
           Case{{0, 0, 2}, 0.5F, 1, true},     // its own room is seen
           Case{{10, 0, 2}, 0.5F, 2, false},   // room B's rectangle is empty
           Case{{10, 0, 2}, 5.5F, 2, true},    // but its reach touches room A
           Case{{0, -30, 2}, 2.0F, 0, false},  // the outdoors is not seen
           Case{{0, -7, 2}, 2.0F, 0, false},   // exactly at the reach: not closer
           Case{{0, -7, 2}, 2.01F, 0, true},
       }) {
    EXPECT_EQ(seen.sees(c.at, c.reach, c.slot), c.seen) << c.at.x << " " << c.at.y;
  }
}

TEST_F(EngineFacade, AHeightOfZeroGivesTheWidthAsAspect) {
  ASSERT_TRUE(engine_->upload().has_value());
  frame(16, 0);
  EXPECT_EQ(engine_->aspect, 16.0F);
  frame(16, 8);
  EXPECT_EQ(engine_->aspect, 2.0F);
}

TEST_F(EngineFacade, ClearWorldReturnsToTheWorldAfterConstruction) {
  auto graph = std::make_unique<TwoRooms>();
  graph->walk = {{{1, 1, -1, -1}, kFullScreen}, std::uint32_t{1}};
  engine_->cells = std::move(graph);
  engine_->lamps.push_back(lamp_at({0, 0, 2}, 1));
  engine_->feet.push_back({1, 2, 3});
  engine_->land = LandField{};
  frame();
  ASSERT_EQ(engine_->walk.rects.size(), 2u);
  engine_->clear_world();
  ASSERT_EQ(engine_->walk.rects.size(), 1u);
  EXPECT_EQ(engine_->walk.rects[0], kFullScreen);
  EXPECT_FALSE(engine_->walk.eye_slot.has_value());
  EXPECT_TRUE(engine_->lamps.empty());
  EXPECT_TRUE(engine_->feet.empty());
  EXPECT_TRUE(engine_->frame_lamps.empty());
  EXPECT_FALSE(engine_->land.has_value());
  // The walk is the outdoors' again.
  frame();
  EXPECT_TRUE(engine_->outside_seen);
}

TEST_F(EngineFacade, TranslateMovesLampsFeetAndLandAndKeepsIdentities) {
  const Vec3 at{1.25F, -2.25F, 0.75F};
  engine_->lamps.push_back(lamp_at(at));
  engine_->feet.push_back({1, 2, 3});
  LandField land;
  land.columns = 2;
  land.rows = 2;
  land.texel_bytes.assign(2 * 2 * kLandTexelBytes, 0);
  engine_->land = land;
  const std::uint64_t generation = engine_->land_generation;
  ASSERT_TRUE(engine_->translate({192.0F, -384.0F, 0.0F}).has_value());
  EXPECT_EQ(engine_->lamps[0].id, lamps::identity(at));
  EXPECT_EQ(engine_->lamps[0].drawn, (Vec3{at.x + 192.0F, at.y - 384.0F, at.z}));
  EXPECT_EQ(engine_->feet[0], (Vec3{193.0F, -382.0F, 3.0F}));
  EXPECT_EQ(engine_->land->origin, (std::array<float, 2>{192.0F, -384.0F}));
  EXPECT_EQ(engine_->land_generation, generation + 1);
  // The frame draws the lamp with the identity of its old place.
  frame();
  EXPECT_EQ(engine_->frame_lamps.size(), 0u);  // far from the eye now
  camera_.position = {at.x + 192.0F, at.y - 390.0F, 2.0F};
  frame();
  ASSERT_EQ(engine_->frame_lamps.size(), 1u);
  EXPECT_EQ(engine_->frame_lamps[0].id, lamps::identity(at));
}

TEST_F(EngineFacade, IndoorsTheFarTerrainIsGivenThePlaneThatRejectsEverything) {
  auto recording = std::make_unique<RecordingWorld>();
  RecordingWorld& world = *recording;
  engine_->world = std::move(recording);
  // A far terrain with its water records and parameters, as the frame group binds them.
  gpu::TextureDescriptor water;
  water.label = "far water";
  water.format = gpu::TextureFormat::Rgba32Uint;
  water.usage = gpu::TextureUsage::TextureBinding;
  auto texture = gpu().device.create_texture(water);
  ASSERT_TRUE(texture.has_value());
  auto view = texture->create_view();
  auto params = gpu().device.create_buffer({"far params", 64, gpu::BufferUsage::Uniform, false});
  ASSERT_TRUE(view.has_value() && params.has_value());
  engine_->far = std::make_shared<FarTerrain>(FarTerrain{*view, *params});
  frame();
  ASSERT_EQ(world.far_planes.size(), 6u);
  const std::array<Vec4, 6> frustum = camera_.frustum(1.0F);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(world.far_planes[i],
              (glm::vec4{frustum[i][0], frustum[i][1], frustum[i][2], frustum[i][3]}));
  }
  auto graph = std::make_unique<TwoRooms>();
  graph->walk = {{{1, 1, -1, -1}, kFullScreen}, std::uint32_t{1}};
  const CellGraph* cells = graph.get();
  engine_->cells = std::move(graph);
  frame();
  ASSERT_EQ(world.far_planes.size(), 1u);
  EXPECT_EQ(world.far_planes[0], (glm::vec4{0.0F, 0.0F, 0.0F, -1.0F}));
  // The cut reaches are written for the walk's rectangles, the eye and the graph.
  EXPECT_EQ(world.reach_rects, (std::vector<glm::vec4>{{1, 1, -1, -1}, kFullScreen}));
  EXPECT_EQ(world.reach_eye, camera_.position);
  EXPECT_EQ(world.reach_cells, cells);
}

TEST_F(EngineFacade, FlamesReachByTheViewDistanceAndTheParticlesTakeTheFrameValues) {
  // Flames straight ahead of the eye every 100 units.
  for (int d = 1; d <= 8; ++d) {
    Flame flame;
    flame.base = {0.0F, -20.0F + 100.0F * static_cast<float>(d), 2.0F};
    engine_->flames.push_back(flame);
  }
  struct Case {
    float view_distance;
    std::size_t flames;
    float particle_factor;
  };
  for (const Case c : {Case{0.0F, 6, 4.0F}, Case{-1.0F, 6, 4.0F}, Case{0.5F, 1, 1.0F},
                       Case{2.0F, 3, 2.0F}, Case{4.0F, 6, 4.0F}}) {
    SCOPED_TRACE(c.view_distance);
    engine_->renderer.values.view_distance = c.view_distance;
    frame();
    EXPECT_EQ(engine_->frame_flames.size(), c.flames);
    EXPECT_EQ(engine_->particles.view_factor, c.particle_factor);
    EXPECT_TRUE(engine_->particles.flames_gathered);
    EXPECT_TRUE(engine_->particles.fountains_run);
  }
  // The gust at u = 0 and the wind at midnight.
  engine_->renderer.values.clock = primitives::ServerTime{0.0};
  frame();
  const float expected_gust =
      (0.5F * std::sin(0.0F) + 0.3F * std::sin(1.3F) + 0.2F * std::sin(0.4F)) * 0.5F + 0.5F;
  EXPECT_NEAR(engine_->particles.gust, expected_gust, 1e-6F);
  EXPECT_NEAR(engine_->particles.gust, 0.6834756F, 1e-5F);
  // 100,000 seconds later the gust starts over.
  engine_->renderer.values.clock = primitives::ServerTime{100000.0};
  frame();
  EXPECT_NEAR(engine_->particles.gust, expected_gust, 1e-6F);
  const std::array<float, 2> midnight = particle_wind(0.0F);
  EXPECT_NEAR(midnight[0], 0.55F, 1e-6F);
  EXPECT_NEAR(midnight[1], 0.0F, 1e-6F);
  const std::array<float, 2> quarter = particle_wind(0.25F);  // sin(3π/2) = −1
  EXPECT_NEAR(quarter[0], 0.0F, 1e-6F);
  EXPECT_NEAR(quarter[1], 0.30F, 1e-6F);
}

TEST_F(EngineFacade, TheGroundGridAndTheSnowShareAreKeptUntilTheEyeMoves) {
  auto recording = std::make_unique<RecordingWorld>();
  RecordingWorld& world = *recording;
  engine_->world = std::move(recording);
  engine_->land = LandField{};
  engine_->ground_tris.resize(3);
  frame();
  EXPECT_EQ(world.grids, 1);
  EXPECT_EQ(engine_->ground_grid.grid, (std::vector<std::uint32_t>{0, 0xFFFFFFEC, 3}));
  EXPECT_EQ(world.snow_asked, 1);
  EXPECT_EQ(engine_->renderer.values.snow_share, 0.25F);
  const std::uint64_t generation = engine_->ground_grid.generation;
  // Within 16 units across the ground (however high) and 8 units in all: both kept.
  camera_.position = {10.0F, -20.0F, 2.0F};
  frame();
  camera_.position = {10.0F, -14.0F, 6.0F};
  frame();
  EXPECT_EQ(world.grids, 1);
  EXPECT_EQ(engine_->ground_grid.generation, generation);
  // The second eye stood 10 from the first, the third 7.2 from the second.
  EXPECT_EQ(world.snow_asked, 2);
  // One triangle more: the grid is built again.
  engine_->ground_tris.resize(4);
  frame();
  EXPECT_EQ(world.grids, 2);
  EXPECT_EQ(engine_->ground_grid.generation, generation + 1);
  // Past 16 units across.
  camera_.position = {10.0F, 3.0F, 6.0F};
  frame();
  EXPECT_EQ(world.grids, 3);
}

TEST_F(EngineFacade, TheSnowShareIsAskedAgainAfterSixtyFrames) {
  auto recording = std::make_unique<RecordingWorld>();
  RecordingWorld& world = *recording;
  engine_->world = std::move(recording);
  engine_->land = LandField{};
  for (int i = 0; i < 60; ++i) {
    frame();
  }
  EXPECT_EQ(world.snow_asked, 1);
  frame();
  EXPECT_EQ(world.snow_asked, 2);
  // Without precipitation nothing is asked and the share is 0.
  engine_->renderer.values.weather = false;
  frame();
  EXPECT_EQ(world.snow_asked, 2);
  EXPECT_EQ(engine_->renderer.values.snow_share, 0.0F);
}

TEST_F(EngineFacade, WaterLiftsForFeetWithinFortyUnitsOverWater) {
  auto recording = std::make_unique<RecordingWorld>();
  RecordingWorld& world = *recording;
  engine_->world = std::move(recording);
  const Vec3 eye{0.0F, 0.0F, 2.0F};
  engine_->feet = {
      {10.0F, 0.0F, 0.0F}, {-10.0F, 0.0F, 0.0F}, {30.0F, 30.0F, 0.0F}, {39.0F, 0.0F, 100.0F}};
  // Without land there is no water at all.
  EXPECT_FALSE(engine_->water_surface_at(eye, 1.0F, 0.0F).has_value());
  EXPECT_EQ(engine_->water_lifts(eye), (std::vector<float>{0, 0, 0, 0}));
  engine_->land = LandField{};
  engine_->renderer.values.clock = primitives::ServerTime{1.0};
  // Over water, no water, too far across (42.4), within reach however high.
  EXPECT_EQ(engine_->water_lifts(eye), (std::vector<float>{0.5F, 0.0F, 0.0F, 0.5F}));
  EXPECT_EQ(world.phases, wave_phases(primitives::ServerTime{1.0}));
  EXPECT_EQ(world.simulation, (WaterSimulation{384, 0.75F}));
  // A coarser setting: the surface lies below the still level, which lifts nothing.
  engine_->water_level = 1;
  EXPECT_EQ(engine_->water_lifts(eye), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(world.simulation, (WaterSimulation{192, 1.5F}));
}

TEST_F(EngineFacade, TheLandIsHandedToThePictureFromAboveOncePerGeneration) {
  LandField land;
  land.columns = 2;
  land.rows = 2;
  land.texel_bytes.assign(2 * 2 * kLandTexelBytes, 0);
  engine_->land = land;
  const AboveRequest request{0.0F, 0.0F, 0.0F, 100.0F, 8};
  ASSERT_TRUE(engine_->draw_above(request, SkyLight{}).value_or(false));
  ASSERT_EQ(engine_->above()->land_generation, engine_->land_generation);
  gpu().wait();
  ASSERT_TRUE(engine_->take_above().has_value());
  ASSERT_TRUE(engine_->translate({192.0F, 0.0F, 0.0F}).has_value());
  EXPECT_NE(engine_->above()->land_generation, engine_->land_generation);
  ASSERT_TRUE(engine_->draw_above(request, SkyLight{}).value_or(false));
  EXPECT_EQ(engine_->above()->land_generation, engine_->land_generation);
  gpu().wait();
  EXPECT_TRUE(engine_->take_above().has_value());
}

TEST(EngineWater, PhasesAndSimulationSizes) {
  const std::array<double, 2> at_zero = wave_phases(primitives::ServerTime{0.0});
  EXPECT_DOUBLE_EQ(at_zero[0], 0.7);
  EXPECT_DOUBLE_EQ(at_zero[1], 2.1);
  const std::array<double, 2> at_one = wave_phases(primitives::ServerTime{1.0});
  EXPECT_NEAR(at_one[0], 2.0 * std::numbers::pi + 0.7 - 0.9813566949386707, 1e-12);
  EXPECT_NEAR(at_one[1], 2.0 * std::numbers::pi + 2.1 - 2.6928674387642397, 1e-12);
  EXPECT_EQ(water_simulation(0), (WaterSimulation{384, 0.75F}));
  EXPECT_EQ(water_simulation(1), (WaterSimulation{192, 1.5F}));
  EXPECT_EQ(water_simulation(2), (WaterSimulation{0, 3.0F}));
  EXPECT_EQ(water_simulation(9), (WaterSimulation{0, 24.0F}));
}

TEST_F(EngineFacade, TheFrameCountsItsUploads) {
  (void)frame_work::take();
  frame();
  const FrameWork work = frame_work::take();
  EXPECT_EQ(work.material_uploads, 1u);
  EXPECT_GE(work.upload_ms, 0.0F);
}

// --- the picture from above ------------------------------------------------------------------

TEST(EngineAbove, TheCameraLooksStraightDownWithPlusYUpAndMinusXLeft) {
  const AboveRequest request{10.0F, 20.0F, 5.0F, 300.0F, 64};
  const Camera camera = above_camera(request);
  const float h = 150.0F / std::tan(0.2617994F);
  EXPECT_FLOAT_EQ(camera.position.z, 5.0F + h);
  EXPECT_FLOAT_EQ(camera.near, h - 250.0F);
  EXPECT_FLOAT_EQ(camera.far, h + 250.0F);
  EXPECT_FALSE(camera.cell.has_value());
  const Mat4 m = camera.view_projection(1.0F);
  const auto ndc = [&](float x, float y) {
    const Vec4 clip = transform(m, {x, y, 5.0F, 1.0F});
    return std::array<float, 2>{clip[0] / clip[3], clip[1] / clip[3]};
  };
  // The centre in the middle (the view tilts 0.1° off the vertical, moving it by less than a
  // hundredth of the picture); +y at the top edge, −x at the left edge of the extent.
  EXPECT_NEAR(ndc(10.0F, 20.0F)[0], 0.0F, 1e-3F);
  EXPECT_NEAR(ndc(10.0F, 20.0F)[1], 0.0F, 0.01F);
  EXPECT_NEAR(ndc(10.0F, 170.0F)[1], 1.0F, 0.01F);
  EXPECT_NEAR(ndc(-140.0F, 20.0F)[0], -1.0F, 0.01F);
  // A near distance is at least 1 for a small extent.
  EXPECT_EQ(above_camera({0, 0, 0, 10.0F, 8}).near, 1.0F);
}

TEST_F(EngineFacade, APictureFromAboveArrivesOnceWithoutWaiting) {
  const AboveRequest request{0.0F, 0.0F, 0.0F, 100.0F, 65};
  // Size 0 builds nothing.
  auto none = engine_->draw_above({0, 0, 0, 100.0F, 0}, SkyLight{});
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(*none);
  EXPECT_FALSE(engine_->above().has_value());
  // Keep the GPU busy, so that the picture is still on its way.
  testing::occupy(gpu());
  auto started = engine_->draw_above(request, SkyLight{});
  ASSERT_TRUE(started.has_value()) << started.error().display();
  EXPECT_TRUE(*started);
  ASSERT_TRUE(engine_->above().has_value());
  EXPECT_EQ(engine_->above()->picture.label(), "above");
  EXPECT_EQ(engine_->above()->pending->buffer.label(), "above readback");
  EXPECT_EQ(engine_->above()->pending->padded_row, 512u);
  EXPECT_EQ(engine_->above()->pending->buffer.size(), 512u * 65u);
  // A second request while one is pending.
  auto second = engine_->draw_above(request, SkyLight{});
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(*second);
  EXPECT_FALSE(engine_->take_above().has_value());
  gpu().wait();
  std::optional<AbovePixels> pixels = engine_->take_above();
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(pixels->size, 65u);
  EXPECT_EQ(pixels->extent, 100.0F);
  EXPECT_EQ(pixels->pixels.size(), 65u * 65u * 4u);
  EXPECT_FALSE(engine_->take_above().has_value());
  // The picture texture is kept while the size holds.
  const gpu::Texture kept = engine_->above()->picture;
  ASSERT_TRUE(engine_->draw_above(request, SkyLight{}).value_or(false));
  EXPECT_TRUE(engine_->above()->picture == kept);
  gpu().wait();
  EXPECT_TRUE(engine_->take_above().has_value());
  // The main renderer's settings are taken, with the lamps and the weather off at scale 1.
  EXPECT_FALSE(engine_->above()->renderer.values.switches.lamps);
  EXPECT_FALSE(engine_->above()->renderer.values.weather);
  EXPECT_EQ(engine_->above()->renderer.render_scale(), 1.0F);
  EXPECT_EQ(engine_->above()->renderer.render_width(), 65u);
  engine_->drop_above();
  EXPECT_FALSE(engine_->above().has_value());
}

TEST_F(EngineFacade, AFailedMappingLeavesTheNextPictureFreeToStart) {
  const AboveRequest request{0.0F, 0.0F, 0.0F, 100.0F, 16};
  testing::occupy(gpu());
  ASSERT_TRUE(engine_->draw_above(request, SkyLight{}).value_or(false));
  engine_->complete_above_for_testing(false);
  EXPECT_FALSE(engine_->take_above().has_value());
  EXPECT_FALSE(engine_->above()->pending.has_value());
  auto next = engine_->draw_above(request, SkyLight{});
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(*next);
  gpu().wait();
  EXPECT_TRUE(engine_->take_above().has_value());
}

}  // namespace
}  // namespace ostrel::engine
