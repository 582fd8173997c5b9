#include "bsp_builder.hpp"
#include "fake_land.hpp"

#include <ostrel/physics/collision.hpp>
#include <ostrel/primitives/rng.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ostrel::physics {
namespace {

using test::box_faces;
using test::convex_solid;
using test::FakeLand;

constexpr std::uint16_t kBlock = 0xA9B4;

std::uint32_t landcell(float x, float y) {
  const auto cx = static_cast<std::uint32_t>(x / 24.0F);
  const auto cy = static_cast<std::uint32_t>(y / 24.0F);
  return (static_cast<std::uint32_t>(kBlock) << 16) | (cx * 8 + cy + 1);
}

// Heights rising by `rise` units per landcell along +x.
std::shared_ptr<const LandblockCollision> sloped_block(float rise) {
  test::BlockInput input;
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) {
    table[i] = static_cast<float>(i) * rise;
  }
  for (std::uint8_t x = 0; x < 9; ++x) {
    for (std::uint8_t y = 0; y < 9; ++y) {
      input.heights[x * 9 + y] = x;
    }
  }
  return test::make_block(kBlock, input, table);
}

std::shared_ptr<const LandblockCollision> water_block() {
  test::BlockInput input;
  // Terrain type 16 in bits 2 to 6.
  input.terrain.fill(static_cast<std::uint16_t>(16 << 2));
  return test::make_block(kBlock, input, test::unit_height_table());
}

struct Scene {
  FakeLand land;
  Arena<PhysicsObj> objects;
  LongHash<PhysHandle> ids{kObjectIndexBuckets};
  CellMap cells;
  const EntryRestrictionHost* host = nullptr;
  PhysHandle mover;

  Scene() {
    land.add_block(test::flat_block(kBlock));
    mover = add_object(1, nullptr, true);
  }

  PhysHandle add_object(std::uint32_t id, SharedSetupGeometry setup, bool movable) {
    const PhysHandle h = objects.insert(PhysicsObj::make(id, std::move(setup), movable, {}));
    ids.insert(id, h);
    return h;
  }

  // Puts the object at the position and lists it in its cell.
  void place(PhysHandle h, const Position& at) {
    PhysicsObj* o = objects.get(h);
    o->position = at;
    o->cell = at.cell.value;
    cells[at.cell.value].objects.push_back(h);
  }

  TransitionCtx ctx() const {
    TransitionCtx c;
    c.land = &land;
    c.objects = &objects;
    c.id_index = &ids;
    c.cells = &cells;
    c.mover = mover;
    c.restriction_host = host;
    return c;
  }

  // A move of the mover from `from` to `to` (landblock coordinates of kBlock).
  Transition move(const std::vector<Sphere>& spheres, Vec3 from, Vec3 to, std::uint32_t flags,
                  float step_up = 0.4F, float step_down = 0.4F) const {
    Transition t;
    const Position begin{CellId{landcell(from.x, from.y)}, Frame{from, Quat{}}};
    const Position end{CellId{landcell(to.x, to.y)}, Frame{to, Quat{}}};
    SpherePath& p = t.sphere_path;
    p.init_sphere(spheres, 1.0F);
    p.begin_pos = begin;
    p.begin_cell = begin.cell.value;
    p.curr_pos = begin;
    p.curr_cell = begin.cell.value;
    p.end_pos = end;
    p.cache_global_curr_center();
    t.object_info.object = mover;
    t.object_info.state = flags;
    t.object_info.step_up_height = step_up;
    t.object_info.step_down_height = step_down;
    t.object_info.may_step_down = true;
    return t;
  }
};

// Standing on flat ground at height 0: contact plane z = 0.
void stand_on_ground(Transition& t, std::uint32_t cell) {
  t.collision_info.set_contact_plane(Plane{{0, 0, 1}, 0}, cell, false);
  t.collision_info.last_known_contact_plane = Plane{{0, 0, 1}, 0};
  t.collision_info.last_known_contact_plane_valid = true;
  t.collision_info.last_known_contact_plane_cell_id = cell;
}

const std::vector<Sphere> kOneSphere = {Sphere{{0, 0, 0.5F}, 0.5F}};
const std::vector<Sphere> kTwoSpheres = {Sphere{{0, 0, 0.5F}, 0.5F}, Sphere{{0, 0, 1.2F}, 0.5F}};

// A building on the landcell at (x, y) made of one solid box.
void add_box_building(Scene& s, Vec3 lo, Vec3 hi) {
  auto tree = std::make_shared<const BspTree>(convex_solid(box_faces(lo, hi)));
  auto building = std::make_shared<BuildingGeometry>();
  PhysicsPart part;
  part.cell = CellId{landcell(lo.x, lo.y)};
  part.physics_bsp = tree;
  building->parts.push_back(part);
  s.land.buildings[landcell(lo.x, lo.y)] = building;
}

TEST(Walking, AcrossFlatGroundKeepsHeightAndReachesTheEnd) {
  Scene s;
  const Vec3 from{10.0F, 10.0F, 0.0F};
  const Vec3 to{13.0F, 10.5F, 0.0F};
  for (const auto* spheres : {&kOneSphere, &kTwoSpheres}) {
    Transition t = s.move(*spheres, from, to, CONTACT_OI | ON_WALKABLE_OI);
    stand_on_ground(t, landcell(from.x, from.y));
    ASSERT_TRUE(find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS}));
    const Vec3 end = t.sphere_path.curr_pos.frame.origin;
    EXPECT_NEAR(end.x, to.x, 1e-4F);
    EXPECT_NEAR(end.y, to.y, 1e-4F);
    EXPECT_NEAR(end.z, 0.0F, 1e-4F);
    EXPECT_TRUE(t.object_info.has(ON_WALKABLE_OI));
  }
}

TEST(Walking, AZeroLengthMoveHasNoStepsAndSucceeds) {
  Scene s;
  const Vec3 at{10.0F, 10.0F, 0.0F};
  Transition t = s.move(kOneSphere, at, at, CONTACT_OI);
  EXPECT_EQ(calc_num_steps(t).steps, 0u);
  ASSERT_TRUE(find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS}));
  EXPECT_EQ(t.sphere_path.curr_pos.frame.origin, at);
  EXPECT_TRUE(t.sphere_path.cell_array_valid);
  EXPECT_TRUE(t.cell_array.contains(CellId{landcell(at.x, at.y)}));
}

TEST(StepPlan, StepsAreOneRadiusLongAndTinyRadiiGiveNoPlan) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, 0}, {12.2F, 10, 0}, 0);
  const StepPlan plan = calc_num_steps(t);
  // 2.2 units in steps of at most 0.5: five steps.
  EXPECT_EQ(plan.steps, static_cast<std::uint32_t>(std::ceil(2.2F / 0.5F)));
  EXPECT_NEAR(plan.per_step.x * static_cast<float>(plan.steps), 2.2F, 1e-5F);
  const std::vector<Sphere> tiny = {Sphere{{0, 0, 1e-6F}, 1e-6F}};
  Transition small = s.move(tiny, {10, 10, 0}, {15, 10, 0}, 0);
  EXPECT_EQ(calc_num_steps(small).steps, 0u);
  // A viewer's steps are exactly one radius, the last the remainder.
  Transition viewer = s.move(kOneSphere, {10, 10, 0}, {12.2F, 10, 0}, IS_VIEWER_OI);
  const StepPlan vp = calc_num_steps(viewer);
  EXPECT_EQ(vp.steps, static_cast<std::uint32_t>(std::floor(2.2F / 0.5F)) + 1);
  EXPECT_NEAR(vp.per_step.x, 0.5F, 1e-6F);
}

TEST(Falling, LandsOnFlatGroundAndBecomesWalkable) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, 3}, {10, 10, 1}, 0);
  ASSERT_TRUE(find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS}));
  EXPECT_NEAR(t.sphere_path.curr_pos.frame.origin.z, 1.0F, 1e-5F);
  // Falling through the ground is stopped on it.
  Transition through = s.move(kOneSphere, {10, 10, 1}, {10, 10, -2}, 0);
  find_transitional_position(s.ctx(), through, PhysicsState{GRAVITY_PS});
  EXPECT_GE(through.sphere_path.curr_pos.frame.origin.z, -1e-4F);
  EXPECT_TRUE(through.object_info.has(CONTACT_OI));
  EXPECT_TRUE(through.object_info.has(ON_WALKABLE_OI));
}

// A slope along +x with the given normal z, as rise per 24-unit landcell.
float rise_for_normal_z(float nz) {
  return 24.0F * std::sqrt(1.0F - nz * nz) / nz;
}

TEST(Slopes, WalkedUpARampEndsAtTheHeightTheSlopeGives) {
  Scene s;
  const float rise = rise_for_normal_z(0.9F);
  s.land.add_block(sloped_block(rise));
  const float k = rise / 24.0F;
  const float lift = std::sqrt(1.0F + k * k);
  // The lowest point of the sphere, straight below its centre, rests on the ground; the
  // origin is that point.
  auto rest_z = [&](float x) { return k * x; };
  const Vec3 from{30.0F, 30.0F, rest_z(30.0F)};
  const Vec3 to{34.0F, 30.0F, rest_z(30.0F)};
  Transition t = s.move(kOneSphere, from, to, CONTACT_OI | ON_WALKABLE_OI);
  const float nx = -k / lift;
  const float nz = 1.0F / lift;
  t.collision_info.set_contact_plane(Plane{{nx, 0, nz}, 0}, landcell(30, 30), false);
  t.collision_info.last_known_contact_plane = t.collision_info.contact_plane;
  t.collision_info.last_known_contact_plane_valid = true;
  ASSERT_TRUE(find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS}));
  const Vec3 end = t.sphere_path.curr_pos.frame.origin;
  EXPECT_GT(end.x, from.x + 3.0F);
  EXPECT_NEAR(end.z, rest_z(end.x), 2e-3F);
  EXPECT_TRUE(t.object_info.has(ON_WALKABLE_OI));
}

TEST(Slopes, LandingOnSteepGroundIsContactButNotWalkable) {
  struct Case {
    float nz;
    bool walkable;
  };
  for (const Case c : {Case{0.656F, false}, Case{0.669F, true}}) {
    Scene s;
    const float rise = rise_for_normal_z(c.nz);
    s.land.add_block(sloped_block(rise));
    const float ground = rise / 24.0F * 30.0F;
    Transition t = s.move(kOneSphere, {30, 30, ground + 2}, {30, 30, ground - 0.2F}, 0);
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    EXPECT_TRUE(t.object_info.has(CONTACT_OI)) << c.nz;
    EXPECT_EQ(t.object_info.has(ON_WALKABLE_OI), c.walkable) << c.nz;
    EXPECT_NEAR(t.collision_info.contact_plane.normal.z, c.nz, 1e-3F);
  }
}

TEST(Water, AnEntirelyWaterBlockRefusesWalkersButNotMissilesOrViewers) {
  for (const std::uint32_t flags : {0u, PATH_CLIPPED_OI, IS_VIEWER_OI}) {
    Scene s;
    s.land.add_block(water_block());
    Transition t = s.move(kOneSphere, {10, 10, 3}, {10, 10, 2.5F}, flags);
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    const bool moved = t.sphere_path.curr_pos.frame.origin.z < 3.0F;
    EXPECT_EQ(moved, flags != 0) << flags;
  }
}

TEST(Walls, ASlideAlongAWallKeepsTheAlongWallComponent) {
  Scene s;
  // A wall face at x = 12 across the landcell.
  add_box_building(s, {12.0F, 1.0F, -1.0F}, {14.0F, 23.0F, 5.0F});
  const Vec3 from{10.0F, 10.0F, 0.0F};
  const Vec3 to{13.0F, 13.0F, 0.0F};
  Transition t = s.move(kOneSphere, from, to, CONTACT_OI | ON_WALKABLE_OI, 0.4F, 0.4F);
  stand_on_ground(t, landcell(from.x, from.y));
  find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
  const Vec3 end = t.sphere_path.curr_pos.frame.origin;
  // Never inside the wall; the sphere's surface stops at its face.
  EXPECT_LE(end.x, 12.0F - 0.5F + 1e-3F);
  // Most of the along-wall move is kept.
  EXPECT_GT(end.y, from.y + 2.0F);
  EXPECT_NEAR(end.z, 0.0F, 1e-3F);
  EXPECT_TRUE(t.collision_info.collided_with_environment || t.collision_info.sliding_normal_valid);
}

TEST(Steps, AStepIsClimbedUpToOneAndAHalfTimesTheStepUpHeight) {
  struct Case {
    float height;
    float step_up;
    bool climbed;
  };
  // The floor under a step is taken while the walk fraction stays at or above -0.5: a step
  // of H is climbed when 1 - H / step_up >= -0.5, so up to 1.5 times the step-up height
  // against a building's tree.
  for (const Case c : {Case{0.3F, 0.4F, true}, Case{0.5F, 0.3F, false}, Case{0.5F, 0.4F, true},
                       Case{0.58F, 0.4F, true}, Case{0.62F, 0.4F, false}}) {
    ASSERT_EQ(1.0F - c.height / c.step_up >= -0.5F, c.climbed);
    Scene s;
    add_box_building(s, {12.0F, 1.0F, -1.0F}, {20.0F, 23.0F, c.height});
    const Vec3 from{10.0F, 10.0F, 0.0F};
    const Vec3 to{14.0F, 10.0F, 0.0F};
    Transition t = s.move(kOneSphere, from, to, CONTACT_OI | ON_WALKABLE_OI, c.step_up, 0.4F);
    stand_on_ground(t, landcell(from.x, from.y));
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    const Vec3 end = t.sphere_path.curr_pos.frame.origin;
    if (c.climbed) {
      EXPECT_NEAR(end.z, c.height, 1e-3F) << c.height;
      EXPECT_GT(end.x, 12.0F) << c.height;
    } else {
      EXPECT_NEAR(end.z, 0.0F, 1e-3F) << c.height;
      EXPECT_LE(end.x, 12.0F - 0.5F + 1e-3F) << c.height;
    }
  }
}

TEST(Ledges, AnEdgeSlidingBodyStaysOnTheLedgeAndAnotherStepsOff) {
  for (const bool edge_slide : {true, false}) {
    Scene s;
    // A platform 3 high whose edge at x = 14 drops to the ground.
    add_box_building(s, {2.0F, 2.0F, -1.0F}, {14.0F, 22.0F, 3.0F});
    const Vec3 from{12.0F, 10.0F, 3.0F};
    const Vec3 to{16.0F, 10.0F, 3.0F};
    const std::uint32_t flags = CONTACT_OI | ON_WALKABLE_OI | (edge_slide ? EDGE_SLIDE_OI : 0u);
    Transition t = s.move(kOneSphere, from, to, flags, 0.4F, 0.4F);
    t.collision_info.set_contact_plane(Plane{{0, 0, 1}, -3.0F}, landcell(12, 10), false);
    t.collision_info.last_known_contact_plane = t.collision_info.contact_plane;
    t.collision_info.last_known_contact_plane_valid = true;
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    const Vec3 end = t.sphere_path.curr_pos.frame.origin;
    if (edge_slide) {
      EXPECT_LE(end.x, 14.0F + 1e-3F);
      EXPECT_NEAR(end.z, 3.0F, 1e-3F);
    } else {
      EXPECT_GT(end.x, 14.0F);
    }
  }
}

TEST(StationaryFall, ThreeStillStepsGiveAFlatContactPlane) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, 5}, {10, 10, 5}, 0);
  t.sphere_path.check_pos = t.sphere_path.curr_pos;
  t.sphere_path.check_cell = t.sphere_path.curr_cell;
  t.sphere_path.cache_global_sphere(std::nullopt);
  for (std::uint32_t i = 1; i <= 3; ++i) {
    validate_transition(s.ctx(), t, TransitionState::Collided, true);
    EXPECT_EQ(t.collision_info.frames_stationary_fall, i);
    EXPECT_EQ(t.collision_info.contact_plane_valid, i == 3);
  }
  const Sphere& g = t.sphere_path.global_sphere[0];
  const Plane& p = t.collision_info.contact_plane;
  EXPECT_EQ(p.normal, (Vec3{0, 0, 1}));
  // The plane passes through the bottom of the sphere.
  EXPECT_EQ(g.center.z - g.radius + p.d, 0.0F);
  EXPECT_TRUE(t.object_info.has(CONTACT_OI));
}

TEST(Bodies, AWalkerDoesNotPassThroughAnotherBodysSpheres) {
  Scene s;
  auto setup = std::make_shared<SetupGeometry>();
  setup->spheres = {Sphere{{0, 0, 0.5F}, 0.5F}, Sphere{{0, 0, 1.3F}, 0.5F}};
  const PhysHandle other = s.add_object(2, setup, true);
  s.place(other, Position{CellId{landcell(12, 10)}, Frame{{12, 10, 0}, Quat{}}});
  Transition t = s.move(kTwoSpheres, {10, 10, 0}, {14, 10, 0}, CONTACT_OI | ON_WALKABLE_OI);
  stand_on_ground(t, landcell(10, 10));
  find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
  const Vec3 end = t.sphere_path.curr_pos.frame.origin;
  EXPECT_LE(end.x, 12.0F - 1.0F + 1e-3F);
  ASSERT_FALSE(t.collision_info.collide_objects.empty());
  EXPECT_EQ(t.collision_info.collide_objects.front().first, other);
  EXPECT_EQ(t.collision_info.collide_objects.size(), 1u);
}

TEST(Bodies, PlayersPassThroughPlayersUnlessBothAreKillers) {
  for (const bool killers : {false, true}) {
    Scene s;
    auto setup = std::make_shared<SetupGeometry>();
    setup->spheres = {Sphere{{0, 0, 0.5F}, 0.5F}};
    const PhysHandle other = s.add_object(2, setup, true);
    WeenieRestrictions r;
    r.player = true;
    r.player_killer = killers;
    s.objects.get(other)->weenie_restrictions = r;
    s.place(other, Position{CellId{landcell(12, 10)}, Frame{{12, 10, 0}, Quat{}}});
    const std::uint32_t flags = CONTACT_OI | ON_WALKABLE_OI | PLAYER_OI | (killers ? PK_OI : 0u);
    Transition t = s.move(kOneSphere, {10, 10, 0}, {14, 10, 0}, flags);
    stand_on_ground(t, landcell(10, 10));
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    const float end_x = t.sphere_path.curr_pos.frame.origin.x;
    if (killers) {
      EXPECT_LE(end_x, 11.0F + 1e-3F);
    } else {
      EXPECT_NEAR(end_x, 14.0F, 1e-4F);
    }
  }
}

TEST(Cylinders, APillarStopsAWalkerAndCatchesAFallOntoItsTop) {
  Scene s;
  auto setup = std::make_shared<SetupGeometry>();
  setup->cyl_spheres = {CylSphere{{0, 0, 0}, 1.0F, 2.0F}};
  const PhysHandle pillar = s.add_object(2, setup, false);
  s.place(pillar, Position{CellId{landcell(12, 10)}, Frame{{12, 10, 0}, Quat{}}});
  Transition t = s.move(kOneSphere, {8, 10, 0}, {14, 10, 0}, CONTACT_OI | ON_WALKABLE_OI);
  stand_on_ground(t, landcell(8, 10));
  find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
  EXPECT_LE(t.sphere_path.curr_pos.frame.origin.x, 12.0F - 1.5F + 1e-3F);
  // Dropped onto its top within the radius, a sphere lands on it.
  Transition fall = s.move(kOneSphere, {12.3F, 10, 4}, {12.3F, 10, 1.5F}, 0);
  find_transitional_position(s.ctx(), fall, PhysicsState{GRAVITY_PS});
  EXPECT_NEAR(fall.sphere_path.curr_pos.frame.origin.z, 2.0F, 1e-3F);
  EXPECT_TRUE(fall.object_info.has(CONTACT_OI));
}

TEST(SlideSphere, ParallelNormalsSlideAlongTheWallAndOppositeOnesStop) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, 0}, {11, 10, 0}, CONTACT_OI);
  SpherePath& p = t.sphere_path;
  p.check_pos = p.curr_pos;
  p.check_cell = p.curr_cell;
  p.cache_global_sphere(std::nullopt);
  const Vec3 move{0.3F, 0.2F, 0.1F};
  p.add_offset_to_check_pos(move);
  Transition opposite = t;
  // Contact normal and collision normal both +z: step 5 removes the normal part only.
  t.collision_info.set_contact_plane(Plane{{0, 0, 1}, 0}, landcell(10, 10), false);
  Vec3 n{0, 0, 1};
  const Vec3 before = p.global_sphere[0].center;
  EXPECT_EQ(slide_sphere(t, p.global_sphere[0], n, p.global_curr_center[0]), TransitionState::Slid);
  const Vec3 after = t.sphere_path.global_sphere[0].center;
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_NEAR(after.z, p.global_curr_center[0].z, 1e-6F);
  opposite.collision_info.set_contact_plane(Plane{{0, 0, -1}, 0}, landcell(10, 10), false);
  Vec3 m{0, 0, 1};
  EXPECT_EQ(slide_sphere(opposite, opposite.sphere_path.global_sphere[0], m,
                         opposite.sphere_path.global_curr_center[0]),
            TransitionState::Collided);
  // The normal turns to point back along the move.
  const float len = primitives::length(move);
  EXPECT_NEAR(m.x, -move.x / len, 1e-5F);
  EXPECT_NEAR(m.z, -move.z / len, 1e-5F);
}

TEST(CliffSlide, ParallelPlanesChangeNothing) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, 0}, {11, 10, 0}, 0);
  t.collision_info.last_known_contact_plane = Plane{{0, 0, 1}, 0};
  const Position before = t.sphere_path.check_pos;
  EXPECT_EQ(cliff_slide(t, Vec3{0, 0, 1}), TransitionState::Ok);
  EXPECT_EQ(t.sphere_path.check_pos, before);
}

TEST(ValidateWalkable, AParallelViewerStepIsRefusedWithoutMoving) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, -1}, {11, 10, -1}, IS_VIEWER_OI);
  SpherePath& p = t.sphere_path;
  p.check_pos = p.curr_pos;
  p.check_cell = p.curr_cell;
  p.cache_global_sphere(std::nullopt);
  p.add_offset_to_check_pos(Vec3{1, 0, 0});
  const Position before = p.check_pos;
  const TransitionState r =
      validate_walkable(t, p.global_sphere[0], Plane{{0, 0, 1}, 0}, false, landcell(10, 10), 0);
  EXPECT_EQ(r, TransitionState::Collided);
  EXPECT_EQ(p.check_pos, before);
  EXPECT_FALSE(std::isnan(p.check_pos.frame.origin.z));
}

TEST(ValidateWalkable, AZeroWalkFractionIsRefused) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, -0.2F}, {10, 10, -0.2F}, CONTACT_OI);
  SpherePath& p = t.sphere_path;
  p.check_pos = p.curr_pos;
  p.cache_global_sphere(std::nullopt);
  p.step_down = true;
  p.step_down_amount = 0.4F;
  p.walk_fraction = 0.0F;
  const TransitionState r =
      validate_walkable(t, p.global_sphere[0], Plane{{0, 0, 1}, 0}, false, landcell(10, 10), 0);
  EXPECT_EQ(r, TransitionState::Collided);
  EXPECT_EQ(p.walk_fraction, 0.0F);
  // With a usable fraction the sphere rises onto the plane.
  p.walk_fraction = 1.0F;
  const TransitionState ok =
      validate_walkable(t, p.global_sphere[0], Plane{{0, 0, 1}, 0}, false, landcell(10, 10), 0);
  EXPECT_EQ(ok, TransitionState::Adjusted);
  EXPECT_NEAR(p.global_sphere[0].center.z - p.global_sphere[0].radius, 0.0F, 1e-6F);
  EXPECT_NEAR(p.walk_fraction, 1.0F * (1.0F + (-0.2F) / 0.4F), 1e-6F);
}

class CountingHost : public EntryRestrictionHost {
 public:
  bool answer = false;
  mutable int asked = 0;
  mutable std::uint32_t last_guard = 0;
  bool may_enter(std::uint32_t guard, std::uint32_t /*mover*/) const override {
    ++asked;
    last_guard = guard;
    return answer;
  }
};

TEST(EntryRestrictions, TheHostIsAskedAndARefusalNamesTheGuard) {
  for (const bool answer : {true, false}) {
    Scene s;
    CountingHost host;
    host.answer = answer;
    s.host = &host;
    s.objects.get(s.mover)->weenie_restrictions = WeenieRestrictions{};
    const std::uint32_t restricted = landcell(30, 10);
    s.cells[restricted].restriction_object = 77;
    Transition t = s.move(kOneSphere, {22, 10, 0}, {32, 10, 0}, CONTACT_OI | ON_WALKABLE_OI);
    stand_on_ground(t, landcell(22, 10));
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    EXPECT_GT(host.asked, 0);
    EXPECT_EQ(host.last_guard, 77u);
    const float end_x = t.sphere_path.curr_pos.frame.origin.x;
    if (answer) {
      EXPECT_NEAR(end_x, 32.0F, 1e-4F);
      EXPECT_FALSE(t.collision_info.restriction_object.has_value());
    } else {
      EXPECT_LT(end_x, 24.0F);
      EXPECT_EQ(t.collision_info.restriction_object, std::optional<std::uint32_t>{77});
    }
  }
}

TEST(Scatter, RingsForAnOrdinaryAndASmallRadius) {
  struct Case {
    float radius;
    std::uint32_t rings;
    float spacing;
    float reach;
  };
  // Ordinary: 4 / max(r, 0.48) rings up to 4 units; small: (4 / r) / 2 rings up to 2.
  for (const Case c : {Case{0.35F, static_cast<std::uint32_t>(std::ceil(4.0F / 0.48F)),
                            4.0F / std::ceil(4.0F / 0.48F), 4.0F},
                       Case{0.1F, static_cast<std::uint32_t>(std::ceil((4.0F / 0.1F) * 0.5F)),
                            2.0F / std::ceil((4.0F / 0.1F) * 0.5F), 2.0F}}) {
    const auto samples = scatter_sequence_by(c.radius, 0.48F, 1.0F);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().ring + 1, c.rings) << c.radius;
    EXPECT_NEAR(samples.front().distance, c.spacing, 1e-6F);
    EXPECT_NEAR(samples.back().distance, c.reach, 1e-5F);
    const float per = c.radius < 0.125F ? c.radius : 0.48F;
    const auto first_count =
        static_cast<std::uint32_t>(2.0F * std::ceil((c.spacing / per) * 3.1415927F));
    std::uint32_t in_first = 0;
    for (const auto& sample : samples) {
      if (sample.ring == 0) {
        EXPECT_EQ(sample.heading,
                  static_cast<float>(sample.index) * 360.0F / static_cast<float>(first_count));
        ++in_first;
      }
    }
    EXPECT_EQ(in_first, first_count) << c.radius;
  }
  EXPECT_EQ(scatter_sequence_by(0.35F, 0.48F, 1.0F).front().distance * 9.0F, 4.0F);
}

TEST(Scatter, TinyAndNonsenseRadiiAreBounded) {
  EXPECT_EQ(scatter_sequence_by(1e-6F, 0.48F, 1.0F).size(), kMaxScatterSamples);
  EXPECT_TRUE(scatter_sequence_by(std::nanf(""), 0.48F, 1.0F).empty());
  EXPECT_TRUE(scatter_sequence_by(0.35F, 0.48F, 0.0F).empty());
  EXPECT_TRUE(scatter_sequence_by(10.0F, 0.48F, 1.0F).empty());
}

TEST(Placement, AnObjectPutInsideAnotherIsPlacedBesideIt) {
  Scene s;
  auto setup = std::make_shared<SetupGeometry>();
  setup->spheres = {Sphere{{0, 0, 0.5F}, 0.5F}};
  const PhysHandle other = s.add_object(2, setup, false);
  s.place(other, Position{CellId{landcell(12, 10)}, Frame{{12, 10, 0}, Quat{}}});
  Transition t = s.move(kOneSphere, {12.2F, 10, 0}, {12.2F, 10, 0}, 0);
  t.sphere_path.begin_pos.reset();
  t.sphere_path.insert_mode = InsertMode::Placement;
  ASSERT_TRUE(find_placement_position(s.ctx(), t));
  const Vec3 at = t.sphere_path.curr_pos.frame.origin;
  const Vec3 centre{at.x, at.y, at.z + 0.5F};
  const Vec3 d = centre - Vec3{12, 10, 0.5F};
  EXPECT_GE(primitives::length(d), 1.0F - 2e-4F);
  EXPECT_NEAR(at.z, 0.0F, 1e-3F);
}

TEST(Placement, ATinyRadiusInACrowdedSpotFinishes) {
  Scene s;
  auto setup = std::make_shared<SetupGeometry>();
  setup->spheres = {Sphere{{0, 0, 5.0F}, 5.0F}};
  const PhysHandle other = s.add_object(2, setup, false);
  s.place(other, Position{CellId{landcell(12, 10)}, Frame{{12, 10, 0}, Quat{}}});
  const std::vector<Sphere> tiny = {Sphere{{0, 0, 1e-6F}, 1e-6F}};
  Transition t = s.move(tiny, {12, 10, 2}, {12, 10, 2}, 0);
  t.sphere_path.begin_pos.reset();
  t.sphere_path.insert_mode = InsertMode::Placement;
  // Every sample lies within 2 units, inside the big sphere: no place, but an answer.
  t.object_info.may_step_down = false;
  EXPECT_FALSE(find_placement_position(s.ctx(), t));
  Transition walk = s.move(tiny, {2, 2, 0}, {7, 2, 0}, CONTACT_OI);
  EXPECT_EQ(calc_num_steps(walk).steps, 0u);
}

TEST(Tunnelling, NoMoveAtAnySpeedEndsInsideASolidBox) {
  Scene s;
  const Vec3 lo{8.0F, 8.0F, -1.0F};
  const Vec3 hi{16.0F, 16.0F, 4.0F};
  add_box_building(s, lo, hi);
  auto rng = primitives::Ran2::from_seed(4711);
  for (int run = 0; run < 200; ++run) {
    // Start west of the box on the ground, aim at a point on or beyond its far side.
    const float y = primitives::roll_f32(rng, 9.0F, 15.0F);
    const float reach = primitives::roll_f32(rng, 0.2F, 300.0F);
    const float aim_y = primitives::roll_f32(rng, 9.0F, 15.0F);
    const Vec3 from{6.0F, y, 0.0F};
    const Vec3 dir =
        Vec3{10.0F, aim_y - y, 0.0F} * (1.0F / primitives::length({10.0F, aim_y - y, 0.0F}));
    Vec3 to = from + dir * reach;
    to.x = std::min(to.x, 190.0F);
    to.y = std::clamp(to.y, 1.0F, 23.0F);
    const bool walking = run % 2 == 0;
    Transition t = s.move(kOneSphere, from, to, walking ? (CONTACT_OI | ON_WALKABLE_OI) : 0u);
    if (walking) {
      stand_on_ground(t, landcell(from.x, from.y));
    }
    find_transitional_position(s.ctx(), t, PhysicsState{GRAVITY_PS});
    const Vec3 end = t.sphere_path.curr_pos.frame.origin;
    const Vec3 c{end.x, end.y, end.z + 0.5F};
    const bool inside = c.x > lo.x && c.x < hi.x && c.y > lo.y && c.y < hi.y && c.z < hi.z;
    EXPECT_FALSE(inside) << run << " reach " << reach;
    EXPECT_LE(end.x, lo.x - 0.5F + 1e-3F) << run;
  }
}

TEST(AdjustOffset, RemovesThePartIntoTheContactPlaneInDoublePrecision) {
  Scene s;
  Transition t = s.move(kOneSphere, {10, 10, 0}, {11, 10, 0}, CONTACT_OI);
  const float n0 = 0.6F;
  const float n2 = 0.8F;
  // The plane sits far below the sphere so that the ground snap does not move it.
  t.collision_info.set_contact_plane(Plane{{n0, 0.0F, n2}, 100.0F}, 0, false);
  const Vec3 o{-0.3F, 0.1F, -0.7F};
  const Vec3 out = adjust_offset(t, o);
  const double b = static_cast<double>(o.x) * n0 + static_cast<double>(o.z) * n2;
  EXPECT_EQ(out.x, static_cast<float>(o.x - n0 * b));
  EXPECT_EQ(out.y, o.y);
  EXPECT_EQ(out.z, static_cast<float>(o.z - n2 * b));
  // Nothing of the result points into the plane.
  EXPECT_NEAR(out.x * n0 + out.z * n2, 0.0F, 1e-7F);
}

}  // namespace
}  // namespace ostrel::physics
