// The renderer's facade: construction, the frame's gathering of lamps round the eye through the
// interiors' portals, emptying and moving the world, the water's phases and the picture from
// above, on the software driver.

#include "store_test.hpp"

#include <ostrel/engine/engine.hpp>
#include <ostrel/engine/render/frame_work.hpp>

#include <gtest/gtest.h>

#include <bit>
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

  // The eye in room A looking along +x through the portal into room B; the outdoors not seen.
  TwoRooms& look_from_room_a_into_room_b() {
    auto graph = std::make_unique<TwoRooms>();
    TwoRooms& rooms = *graph;
    rooms.walk = {{{1.0F, 1.0F, -1.0F, -1.0F}, kFullScreen, {0.0F, -0.5F, 0.5F, 0.5F}},
                  std::uint32_t{1}};
    engine_->cells = std::move(graph);
    camera_.position = {-4.0F, 0.0F, 2.0F};
    camera_.yaw = -std::numbers::pi_v<float> / 2.0F;
    return rooms;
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
  TwoRooms& rooms = look_from_room_a_into_room_b();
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

// The word at a 32-bit index of a record list.
std::uint32_t word_at(std::span<const std::byte> bytes, std::size_t word) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    v |= static_cast<std::uint32_t>(bytes[word * 4 + k]) << (8 * k);
  }
  return v;
}

float float_at(std::span<const std::byte> bytes, std::size_t word) {
  return std::bit_cast<float>(word_at(bytes, word));
}

TEST(EngineAmbience, TheWeighingTurnsTheSunToTheTintAndDarkensTheOtherColours) {
  SkyLight sky;
  sky.sun_colour = {1.0F, 0.5F, 0.25F};
  sky.ambient_colour = {0.3F, 0.3F, 0.3F};
  sky.sky_colour = {0.4F, 0.4F, 0.4F};
  sky.fog_colour = {0.8F, 0.8F, 0.8F};
  sky.sky_light = {2.0F, 2.0F, 2.0F};
  sky.sun_light = {10.0F, 10.0F, 10.0F};
  AmbienceWeighing weighing;
  weighing.weight = 0.5F;
  weighing.tint = Rgb{0.2158605F, 0.0F, 2.0F * 0.2158605F};
  weighing.darkening = Rgb{1.0F, 0.5F, 0.0F};
  weighing.darkening_amount = 0.5F;
  const SkyLight out = ambience::weighed_sky(sky, weighing);
  // L(sun) = 0.2126 + 0.7152 × 0.5 + 0.0722 × 0.25 = 0.58825; half the sun stays, half turns to
  // the tint over 0.2158605 at that brightness.
  EXPECT_NEAR(out.sun_colour[0], 0.5F + 0.5F * 0.58825F, 1e-5F);
  EXPECT_NEAR(out.sun_colour[1], 0.25F, 1e-5F);
  EXPECT_NEAR(out.sun_colour[2], 0.125F + 0.58825F, 1e-5F);
  // Darkened by 0.5 + 0.5 × 0.5 × k: 0.75, 0.625 and 0.5 on the three channels.
  for (const auto& [before, after] :
       {std::pair{sky.ambient_colour, out.ambient_colour},
        std::pair{sky.sky_colour, out.sky_colour}, std::pair{sky.fog_colour, out.fog_colour},
        std::pair{sky.sky_light, out.sky_light}}) {
    EXPECT_NEAR(after[0], before[0] * 0.75F, 1e-6F);
    EXPECT_NEAR(after[1], before[1] * 0.625F, 1e-6F);
    EXPECT_NEAR(after[2], before[2] * 0.5F, 1e-6F);
  }
  // The sun's physical light is not an ambience colour.
  EXPECT_EQ(out.sun_light, sky.sun_light);
  // At weight 0 nothing changes; without a tint the sun stays.
  weighing.weight = 0.0F;
  const SkyLight none = ambience::weighed_sky(sky, weighing);
  EXPECT_EQ(none.sun_colour, sky.sun_colour);
  EXPECT_EQ(none.ambient_colour, sky.ambient_colour);
  weighing.weight = 1.0F;
  weighing.tint.reset();
  EXPECT_EQ(ambience::weighed_sky(sky, weighing).sun_colour, sky.sun_colour);
}

TEST(EngineAmbience, TheFlameColourWordOverItsGreatestChannel) {
  struct Case {
    Rgb colour;
    float weight;
    std::uint32_t word;
  };
  for (const Case& c : {
           // (2, 1, 0.5) over 2: 255, 127.5 → 128, 63.75 → 64.
           Case{{2.0F, 1.0F, 0.5F}, 1.0F, 255u | (128u << 8) | (64u << 16)},
           // Black stays black, but a word of 0 would mean the flame's own colour.
           Case{{0.0F, 0.0F, 0.0F}, 1.0F, 1u},
           // Half way from the flame's (1, 0.42, 0.1) to (0, 0.42, 1): (0.5, 0.42, 0.55) over
           // 0.55.
           Case{{0.0F, 0.42F, 1.0F},
                0.5F,
                static_cast<std::uint32_t>(std::lround(0.5F / 0.55F * 255.0F)) |
                    (static_cast<std::uint32_t>(std::lround(0.42F / 0.55F * 255.0F)) << 8) |
                    (255u << 16)},
       }) {
    EXPECT_EQ(ambience::flame_word(c.colour, c.weight), c.word) << c.weight;
  }
}

// An ambience everywhere that halves every lamp it tints.
class AmbientWorld : public FrameWorld {
 public:
  std::optional<AmbienceWeighing> weigh_ambience(const LandField& /*land*/, Vec3 eye) override {
    ++weighed;
    weighed_at = eye;
    return weighing;
  }
  void tint_lamp(const AmbienceWeighing& /*weighing*/, Lamp& lamp) override {
    lamp.intensity *= 0.5F;
  }
  AmbienceWeighing weighing;
  int weighed = 0;
  Vec3 weighed_at;
};

TEST_F(EngineFacade, AnAmbienceTintsTheLampsAndTheFlamesWithoutAColourOfTheirOwn) {
  ASSERT_TRUE(engine_->upload().has_value());
  auto made = std::make_unique<AmbientWorld>();
  AmbientWorld& world = *made;
  world.weighing.weight = 0.75F;
  world.weighing.flame_colour = Rgb{2.0F, 1.0F, 0.5F};
  world.weighing.darkening = Rgb{0.0F, 0.0F, 0.0F};
  world.weighing.darkening_amount = 1.0F;
  world.weighing.state.darkening = 0.5F;
  engine_->world = std::move(made);
  Lamp plain = lamp_at({0.0F, -15.0F, 2.0F});
  Lamp untinted = lamp_at({1.0F, -15.0F, 2.0F});
  untinted.no_tint = true;
  engine_->lamps = {plain, untinted};
  Flame own;
  own.base = {0.0F, -10.0F, 2.0F};
  Flame coloured = own;
  coloured.colour = 5;
  Flame third = own;
  third.kind = 2;
  engine_->flames = {own, coloured, third};
  // Without land no ambience is weighed.
  auto bare = engine_->gather(camera_, SkyLight{}, 16, 16);
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(world.weighed, 0);
  EXPECT_FALSE(bare->inputs.ambience.has_value());
  EXPECT_EQ(engine_->frame_lamps[0].intensity, 1.0F);
  engine_->land = LandField{};
  auto gathered = engine_->gather(camera_, SkyLight{}, 16, 16);
  ASSERT_TRUE(gathered.has_value());
  EXPECT_EQ(world.weighed, 1);
  EXPECT_EQ(world.weighed_at, camera_.position);
  ASSERT_TRUE(gathered->inputs.ambience.has_value());
  EXPECT_EQ(gathered->inputs.ambience->darkening, 0.5F);
  // The frame draws from the darkened sky: 1 − 0.75 of each colour but the sun's stays.
  EXPECT_NEAR(gathered->inputs.sky.ambient_colour[0], SkyLight{}.ambient_colour[0] * 0.25F, 1e-6F);
  EXPECT_EQ(gathered->inputs.sky.sun_colour, SkyLight{}.sun_colour);
  ASSERT_EQ(engine_->frame_lamps.size(), 2u);
  ASSERT_EQ(engine_->near_lamps.size(), 2u);
  for (const std::vector<Lamp>* list : {&engine_->frame_lamps, &engine_->near_lamps}) {
    for (const Lamp& lamp : *list) {
      EXPECT_EQ(lamp.intensity, lamp.no_tint ? 1.0F : 0.5F);
    }
  }
  // The world's lamps keep their light.
  EXPECT_EQ(engine_->lamps[0].intensity, 1.0F);
  const std::uint32_t word = ambience::flame_word({2.0F, 1.0F, 0.5F}, 0.75F);
  ASSERT_EQ(engine_->frame_flames.size(), 3u);
  EXPECT_EQ(engine_->frame_flames[0].colour, word);
  EXPECT_EQ(engine_->frame_flames[1].colour, 5u);
  EXPECT_EQ(engine_->frame_flames[2].colour, 0u);
  EXPECT_EQ(word_at(gathered->flames, 7), word);
  // Indoors, in a room that does not see the sky, nothing is weighed.
  auto graph = std::make_unique<TwoRooms>();
  graph->walk = {{kFullScreen, kFullScreen}, std::uint32_t{1}};
  engine_->cells = std::move(graph);
  auto indoors = engine_->gather(camera_, SkyLight{}, 16, 16);
  ASSERT_TRUE(indoors.has_value());
  EXPECT_EQ(world.weighed, 1);
  EXPECT_FALSE(indoors->inputs.ambience.has_value());
  EXPECT_EQ(engine_->frame_flames[0].colour, 0u);
}

BodyOfFire body_at(Vec3 at, float radius = 1.0F) {
  BodyOfFire body;
  body.centre = at;
  body.radius = radius;
  Flame card;
  card.base = at;
  card.kind = 5;
  Flame point = card;
  point.kind = 6;
  body.cards = {card, point};
  body.lamps = {lamp_at(at)};
  return body;
}

TEST(EngineBodiesOfFire, KeptWithinTwoHundredBeyondTheBallInsideThePlanesNearestFirst) {
  const Vec3 eye{0.0F, 0.0F, 0.0F};
  // One plane: keep y ≥ −1 beyond the ball.
  const std::array<std::array<float, 4>, 1> planes{{{0.0F, 1.0F, 0.0F, 0.0F}}};
  const std::vector<BodyOfFire> bodies{
      body_at({0.0F, 150.0F, 0.0F}),        // kept, second
      body_at({0.0F, 205.0F, 0.0F}, 4.0F),  // 205 > 204: too far
      body_at({0.0F, 205.0F, 0.0F}, 5.0F),  // exactly at 205: kept, third
      body_at({0.0F, 10.0F, 0.0F}),         // kept, first
      body_at({0.0F, -1.5F, 0.0F}),         // behind the plane beyond its ball
      body_at({0.0F, -0.5F, 0.0F}),         // its ball reaches over the plane: kept
      body_at({3.0F, 20.0F, 0.0F}),         // not seen
  };
  const SeenTest seen = [](Vec3 p, float /*reach*/, std::uint32_t /*slot*/) { return p.x < 1.0F; };
  const BodiesOfFire all = body_fire::frame(bodies, planes, eye, seen, 512);
  ASSERT_EQ(all.lamps.size(), 4u);
  const std::vector<float> order{-0.5F, 10.0F, 150.0F, 205.0F};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(all.lamps[i].drawn.y, order[i]);
    // The body's card, then its point's.
    EXPECT_EQ(all.cards[2 * i].kind, 5);
    EXPECT_EQ(all.cards[2 * i + 1].kind, 6);
    EXPECT_EQ(all.cards[2 * i].base.y, order[i]);
  }
  const BodiesOfFire two = body_fire::frame(bodies, planes, eye, seen, 2);
  EXPECT_EQ(two.lamps.size(), 2u);
  EXPECT_EQ(two.cards.size(), 4u);
}

TEST_F(EngineFacade, BodiesOfFireGiveTheLastFlamesAndLampsAndTheEffectsAreTaken) {
  ASSERT_TRUE(engine_->upload().has_value());
  // More world flames than the frame takes, all within 150 ahead of the eye.
  for (int i = 0; i < 1100; ++i) {
    Flame flame;
    flame.base = {0.0F, -20.0F + 10.0F + 0.1F * static_cast<float>(i), 2.0F};
    engine_->flames.push_back(flame);
  }
  engine_->lamps = {lamp_at({0.0F, -10.0F, 2.0F})};
  engine_->bodies_of_fire = {body_at({0.0F, 0.0F, 2.0F})};
  engine_->particles.bodies_of_fire = {body_at({0.0F, 10.0F, 2.0F})};
  Lamp extra = lamp_at({0.0F, -12.0F, 2.0F});
  engine_->particles.extra_lamps = {extra};
  frame();
  // The effects' body is taken, the world's kept.
  EXPECT_TRUE(engine_->particles.bodies_of_fire.empty());
  EXPECT_EQ(engine_->bodies_of_fire.size(), 1u);
  // 1,024 flames: the world's nearest 1,020, then the two bodies' cards, nearest body first.
  ASSERT_EQ(engine_->frame_flames.size(), kMostFlames);
  const std::size_t world_flames = kMostFlames - 4;
  for (std::size_t i = 0; i < world_flames; ++i) {
    ASSERT_EQ(engine_->frame_flames[i].kind, 0) << i;
  }
  EXPECT_EQ(engine_->frame_flames[world_flames - 1].base, engine_->flames[world_flames - 1].base);
  EXPECT_EQ(engine_->frame_flames[world_flames].base, (Vec3{0.0F, 0.0F, 2.0F}));
  EXPECT_EQ(engine_->frame_flames[world_flames].kind, 5);
  EXPECT_EQ(engine_->frame_flames[world_flames + 2].base, (Vec3{0.0F, 10.0F, 2.0F}));
  // The world's lamp, the effects' extra lamp, then the bodies' lamps.
  ASSERT_EQ(engine_->frame_lamps.size(), 4u);
  EXPECT_EQ(engine_->frame_lamps[0].drawn.y, -10.0F);
  EXPECT_EQ(engine_->frame_lamps[1].drawn.y, -12.0F);
  EXPECT_EQ(engine_->frame_lamps[2].drawn.y, 0.0F);
  EXPECT_EQ(engine_->frame_lamps[3].drawn.y, 10.0F);
  // The next frame has only the world's body.
  frame();
  EXPECT_EQ(engine_->frame_lamps.size(), 2u);
  // Moving render space moves the world's bodies.
  ASSERT_TRUE(engine_->translate({192.0F, 0.0F, 0.0F}).has_value());
  EXPECT_EQ(engine_->bodies_of_fire[0].centre, (Vec3{192.0F, 0.0F, 2.0F}));
  EXPECT_EQ(engine_->bodies_of_fire[0].cards[1].base, (Vec3{192.0F, 0.0F, 2.0F}));
  EXPECT_EQ(engine_->bodies_of_fire[0].lamps[0].drawn, (Vec3{192.0F, 0.0F, 2.0F}));
}

TEST_F(EngineFacade, LampsThatLightOnlyRoomsCarryTheirBoxesAfterTheLamps) {
  ASSERT_TRUE(engine_->upload().has_value());
  const TwoRooms& rooms = look_from_room_a_into_room_b();
  // An outdoor lamp reaching room B lights everywhere; a lamp in room B reaching room A too is
  // held to both rooms; one in room B alone to room B.
  const Lamp touching = lamp_at({8.0F, 7.0F, 2.0F}, 0, 3.0F);
  const Lamp both = lamp_at({6.0F, 0.0F, 2.0F}, 2, 2.0F);
  const Lamp in_b = lamp_at({10.0F, 0.0F, 2.0F}, 2, 2.0F);
  engine_->lamps = {touching, both, in_b};
  auto gathered = engine_->gather(camera_, SkyLight{}, 16, 16);
  ASSERT_TRUE(gathered.has_value());
  ASSERT_EQ(engine_->frame_lamps.size(), 3u);
  const RoomBox a = *rooms.room_box(1);
  const RoomBox b = *rooms.room_box(2);
  EXPECT_EQ(engine_->room_boxes, (std::vector<RoomBox>{b, a, b}));
  EXPECT_EQ(gathered->inputs.lamp_count, 3u);
  EXPECT_EQ(gathered->inputs.room_box_count, 3u);
  const std::span<const std::byte> bytes = gathered->lamps;
  ASSERT_EQ(bytes.size(), 6u * kLampRecordBytes);
  struct Rooms {
    std::uint32_t first;
    std::uint32_t count;
  };
  // Counted from the first lamp record: the boxes start at record 3.
  const std::vector<Rooms> expected{{0, 0}, {3, 2}, {5, 1}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::span<const std::byte> lamp = bytes.subspan(i * kLampRecordBytes, kLampRecordBytes);
    EXPECT_EQ(word_at(lamp, 13), expected[i].first) << i;
    EXPECT_EQ(word_at(lamp, 14), expected[i].count) << i;
  }
  // A box: its least corner, a reach of 0, its greatest corner, zeros.
  const std::span<const std::byte> box = bytes.subspan(4 * kLampRecordBytes, kLampRecordBytes);
  const std::array<float, 16> words{a.min.x, a.min.y, a.min.z, 0.0F, a.max.x, a.max.y, a.max.z};
  for (std::size_t w = 0; w < words.size(); ++w) {
    EXPECT_EQ(float_at(box, w), words[w]) << w;
  }
  // The renderer writes the lamps and their boxes.
  frame();
  EXPECT_EQ(engine_->renderer.lamps_written(), 3u);
}

TEST(EngineFalls, StrengthByTheWeatherTheSunAndTheDaylight) {
  struct Case {
    float sun_height;
    float daylight;
    std::uint8_t cloud_kind;
    std::array<float, 2> precipitation;
    float strength;
  };
  // s(0.5) = 0.25 × (3 − 1) = 0.5.
  for (const Case& c : {
           Case{1.0F, 1.0F, 0, {0.0F, 0.0F}, 1.0F},
           Case{0.9F, 0.12F, 1, {0.0F, 0.0F}, 1.0F},  // both just full, a sky of kind 1
           Case{0.7F, 1.0F, 0, {0.0F, 0.0F}, 0.5F},   // the sun half way up the band
           Case{1.0F, 0.07F, 0, {0.0F, 0.0F}, 0.5F},  // the daylight half way up its band
           Case{0.7F, 0.07F, 0, {0.0F, 0.0F}, 0.25F},
           Case{0.5F, 1.0F, 0, {0.0F, 0.0F}, 0.0F},   // the sun too low
           Case{1.0F, 0.02F, 0, {0.0F, 0.0F}, 0.0F},  // too dark
           Case{1.0F, 1.0F, 2, {0.0F, 0.0F}, 0.0F},   // a sky of kind 2 stops them
           Case{1.0F, 1.0F, 0, {0.25F, 0.5F}, 0.5F},  // the heavier of rain and snow
           Case{1.0F, 1.0F, 0, {2.0F, 0.0F}, 0.0F},   // more rain than 1 counts as 1
       }) {
    SkyLight sky;
    sky.toward_sun = {0.0F, 0.0F, c.sun_height};
    sky.daylight = c.daylight;
    sky.cloud_kind = c.cloud_kind;
    EXPECT_NEAR(falls_strength(sky, c.precipitation), c.strength, 1e-5F)
        << c.sun_height << " " << c.daylight << " " << int{c.cloud_kind};
  }
}

// Notes what the particles' frame hands the falls, the weather and the snow trails.
class FallingWorld : public FrameWorld {
 public:
  std::array<float, 2> precipitation() override { return {0.25F, 0.0F}; }
  std::vector<std::byte> frame_falls(float strength, const LandField* land, Vec3 eye) override {
    falls_strength_given.push_back(strength);
    falls_land = land;
    falls_eye = eye;
    return std::vector<std::byte>(24, std::byte{7});
  }
  void step_trails(primitives::ServerTime clock, std::span<const Vec3> feet,
                   const LandField* land) override {
    ++trail_steps;
    trail_clock = clock;
    trail_feet.assign(feet.begin(), feet.end());
    trail_land = land;
  }
  std::vector<float> falls_strength_given;
  const LandField* falls_land = nullptr;
  Vec3 falls_eye;
  int trail_steps = 0;
  primitives::ServerTime trail_clock;
  std::vector<Vec3> trail_feet;
  const LandField* trail_land = nullptr;
};

TEST_F(EngineFacade, ParticlesOnStepCollectAndLightAndTheFallsAndJetsFollow) {
  auto made = std::make_unique<FallingWorld>();
  FallingWorld& world = *made;
  engine_->world = std::move(made);
  engine_->land = LandField{};
  engine_->feet = {{1.0F, 2.0F, 3.0F}};
  engine_->renderer.values.clock = primitives::ServerTime{1234.5};
  Particles& particles = engine_->particles;
  particles.on = true;
  particles.particle_lamps = {lamp_at({0.0F, -5.0F, 2.0F})};
  particles.drawn = 7;
  particles.jets.assign(32, std::byte{3});
  particles.spills = {{1.0F, 1.0F, 1.0F}};
  auto gathered = engine_->gather(camera_, SkyLight{}, 16, 16);
  ASSERT_TRUE(gathered.has_value());
  EXPECT_EQ(particles.stepped_at.value, 1234.5);
  EXPECT_EQ(particles.stepped_eye, camera_.position);
  EXPECT_EQ(particles.collected_eye, camera_.position);
  EXPECT_EQ(particles.drawn, 7u);
  ASSERT_EQ(engine_->frame_lamps.size(), 1u);
  EXPECT_EQ(engine_->frame_lamps[0].drawn.y, -5.0F);
  // The weather's rain reaches the particles and weakens the falls by a quarter.
  EXPECT_EQ(particles.precipitation, (std::array<float, 2>{0.25F, 0.0F}));
  ASSERT_EQ(world.falls_strength_given.size(), 1u);
  EXPECT_NEAR(world.falls_strength_given[0], 0.75F, 1e-6F);
  EXPECT_EQ(world.falls_land, &*engine_->land);
  EXPECT_EQ(world.falls_eye, camera_.position);
  EXPECT_EQ(gathered->inputs.falls.size(), 24u);
  EXPECT_EQ(gathered->inputs.jets.size(), 32u);
  EXPECT_TRUE(particles.spills.empty());
  // The snow trails step under the feet on the land.
  EXPECT_EQ(world.trail_steps, 1);
  EXPECT_EQ(world.trail_clock.value, 1234.5);
  EXPECT_EQ(world.trail_feet, engine_->feet);
  EXPECT_EQ(world.trail_land, &*engine_->land);
  // Without weather no rain: the falls run at full strength.
  engine_->renderer.values.weather = false;
  ASSERT_TRUE(engine_->gather(camera_, SkyLight{}, 16, 16).has_value());
  EXPECT_EQ(particles.precipitation, (std::array<float, 2>{0.0F, 0.0F}));
  ASSERT_EQ(world.falls_strength_given.size(), 2u);
  EXPECT_NEAR(world.falls_strength_given[1], 1.0F, 1e-6F);
  // 1,024 lamps leave no room for the particles'.
  for (int i = 0; i < 1024; ++i) {
    engine_->lamps.push_back(lamp_at({0.0F, -10.0F + 0.01F * static_cast<float>(i), 2.0F}));
  }
  ASSERT_TRUE(engine_->gather(camera_, SkyLight{}, 16, 16).has_value());
  ASSERT_EQ(engine_->frame_lamps.size(), 1024u);
  EXPECT_NE(engine_->frame_lamps.back().drawn.y, -5.0F);
  // Off: nothing is drawn, stepped or fallen, and the particles give no lamps; the jets still
  // come.
  engine_->lamps.clear();
  particles.on = false;
  particles.stepped_at = primitives::ServerTime{0.0};
  engine_->land.reset();
  auto off = engine_->gather(camera_, SkyLight{}, 16, 16);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(particles.drawn, 0u);
  EXPECT_EQ(particles.stepped_at.value, 0.0);
  EXPECT_TRUE(engine_->frame_lamps.empty());
  EXPECT_EQ(world.falls_strength_given.size(), 3u);
  EXPECT_TRUE(off->inputs.falls.empty());
  EXPECT_EQ(off->inputs.jets.size(), 32u);
  EXPECT_EQ(world.trail_steps, 4);
  EXPECT_EQ(world.trail_land, nullptr);
}

}  // namespace
}  // namespace ostrel::engine
