// A headless walk of a two-sphere body across a landblock: in through a building's doorway,
// up its steps, along its walls, back down, and off a ledge; with placement, sphere sweeps,
// an attack and the notices of the walk.

#include "world_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ostrel::physics {
namespace {

using test::add_boxes;
using test::at;
using test::landcell;
using test::ScriptedMotion;
using test::WorldScene;

constexpr float kTol = 1e-3F;
constexpr float kR = 0.5F;

SharedSetupGeometry walker_setup() {
  auto setup = std::make_shared<SetupGeometry>();
  setup->spheres = {Sphere{{0, 0, kR}, kR}, Sphere{{0, 0, 1.2F}, kR}};
  setup->sorting_sphere = Sphere{{0, 0, 0.85F}, 0.85F};
  setup->step_up_height = 0.4F;
  setup->step_down_height = 0.4F;
  setup->radius = kR;
  setup->height = 1.7F;
  return setup;
}

// The building stands in the landcell [48, 72) x [24, 48): a room x [52, 68], y [28, 44] with
// a doorway y [34, 38] in its west wall, and two steps of 0.3 rising eastwards from x = 56
// and x = 60. A platform 2 high, x [98, 112], y [98, 118], stands in the landcell at 96.
void build_scene(test::FakeLand& land) {
  add_boxes(land, {50, 26, 0},
            {
                {Vec3{51, 27, -1}, Vec3{52, 34, 4}},
                {Vec3{51, 38, -1}, Vec3{52, 45, 4}},
                {Vec3{68, 27, -1}, Vec3{69, 45, 4}},
                {Vec3{52, 27, -1}, Vec3{68, 28, 4}},
                {Vec3{52, 44, -1}, Vec3{68, 45, 4}},
                {Vec3{56, 28, -1}, Vec3{68, 44, 0.3F}},
                {Vec3{60, 28, -1}, Vec3{68, 44, 0.6F}},
            });
  add_boxes(land, {98, 98, 0}, {{Vec3{98, 98, -1}, Vec3{112, 118, 2}}});
}

struct Trace {
  std::vector<Vec3> points;
  std::vector<bool> contact;
  std::vector<PhysicsNotice> notices;
};

struct Walk {
  WorldScene s;
  PhysHandle h{};
  ScriptedMotion* m = nullptr;
  double now = 1.0;

  Trace go(Vec3 step, int quanta) {
    m->offsets.assign(static_cast<std::size_t>(quanta), step);
    m->next = 0;
    Trace t;
    for (int i = 0; i < quanta; ++i) {
      now += 0.05;
      s.w().use_time(LocalTime{now});
      const PhysicsObj* o = s.w().get(h);
      t.points.push_back(o->position.frame.origin);
      t.contact.push_back(o->has_transient(CONTACT_TS));
      for (const PhysicsNotice& n : s.w().drain_notices()) {
        t.notices.push_back(n);
      }
    }
    return t;
  }
  Vec3 where() const { return s.world->get(h)->position.frame.origin; }
};

std::size_t count_kind(const Trace& t, PhysicsNotice::Kind kind) {
  return static_cast<std::size_t>(
      std::count_if(t.notices.begin(), t.notices.end(),
                    [kind](const PhysicsNotice& n) { return n.kind == kind; }));
}

TEST(WorldWalk, IntoABuildingUpAndDownItsStepsAndAlongItsWalls) {
  Walk walk;
  build_scene(*walk.s.land);
  walk.h = walk.s.body(1, {30, 36, 0}, walker_setup());
  PhysicsObj* o = walk.s.w().get_mut(walk.h);
  o->set_state(PhysicsState{o->state.bits | REPORT_COLLISIONS_PS});
  walk.m = walk.s.give_motion(walk.h);
  walk.s.w().player = walk.h;
  walk.s.w().use_time(LocalTime{walk.now});
  walk.s.w().drain_notices();

  // East at 6 units a second, through the doorway and up both steps to the east wall.
  const Trace in = walk.go({0.3F, 0, 0}, 140);
  EXPECT_EQ(count_kind(in, PhysicsNotice::Kind::PlayerStepped), in.points.size());
  for (std::size_t i = 0; i < in.points.size(); ++i) {
    const Vec3 p = in.points[i];
    EXPECT_TRUE(in.contact[i]) << i;
    EXPECT_NEAR(p.y, 36.0F, kTol) << i;
    // On the ground outside and before the first step, on each step above it.
    const float ground = p.x < 56.0F - kR ? 0.0F : (p.x < 60.0F - kR ? 0.3F : 0.6F);
    if (p.x < 55.0F || (p.x > 57.0F && p.x < 59.0F) || p.x > 61.0F) {
      EXPECT_NEAR(p.z, ground, kTol) << i << " at " << p.x;
    }
    EXPECT_LE(p.x, 68.0F - kR + kTol) << i;
  }
  EXPECT_NEAR(walk.where().x, 68.0F - kR, kTol);
  EXPECT_NEAR(walk.where().z, 0.6F, kTol);

  // North-east into the corner: the wall is slid along until the north wall stops it.
  const Trace along = walk.go({0.3F, 0.3F, 0}, 60);
  for (std::size_t i = 0; i < along.points.size(); ++i) {
    EXPECT_NEAR(along.points[i].x, 68.0F - kR, kTol) << i;
    EXPECT_LE(along.points[i].y, 44.0F - kR + kTol) << i;
    EXPECT_NEAR(along.points[i].z, 0.6F, kTol) << i;
  }
  EXPECT_NEAR(walk.where().y, 44.0F - kR, kTol);
  EXPECT_GT(along.points[10].y, along.points[0].y + 1.0F);

  // West, down both steps without ever leaving the ground, to x = 54.
  const Trace down = walk.go({-0.3F, 0, 0}, 45);
  float last_z = 0.6F;
  for (std::size_t i = 0; i < down.points.size(); ++i) {
    EXPECT_TRUE(down.contact[i]) << i;
    EXPECT_LE(down.points[i].z, last_z + kTol) << i;
    last_z = down.points[i].z;
  }
  EXPECT_NEAR(walk.where().x, 67.5F - 45 * 0.3F, 1e-2F);
  EXPECT_NEAR(walk.where().z, 0.0F, kTol);

  // Sweeps from the room: out through the east wall is stopped, out through the doorway is
  // not.
  const Sphere eye{Vec3{}, 0.15F};
  const Frame from{Vec3{54, 36, 1}, Quat{}};
  const std::uint32_t room_cell = landcell(54, 36);
  const auto through_door =
      walk.s.w().sweep_sphere(walk.h, 0x5C, eye, room_cell, from, at({40, 36, 1}));
  ASSERT_TRUE(through_door.has_value());
  EXPECT_NEAR(through_door->sphere_path.curr_pos.frame.origin.x, 40.0F, kTol);
  const auto into_wall =
      walk.s.w().sweep_sphere(walk.h, 0x5C, eye, room_cell, from, at({54, 20, 1}));
  if (into_wall) {
    EXPECT_GE(into_wall->sphere_path.curr_pos.frame.origin.y, 28.0F + 0.15F - kTol);
  }
  EXPECT_EQ(walk.s.w().transitions().in_use(), 0u);

  // Placed back in the doorway's row: a second body in front of the walker is hit by its
  // attack; one behind is not.
  ASSERT_TRUE(walk.s.w().set_position(walk.h, at({54, 36, 0})));
  walk.s.body(2, {54, 37.2F, 0});
  walk.s.body(3, {54, 33.0F, 0});
  detect::AttackCone cone;
  cone.part_index = 2;
  cone.left_x = -0.7F;
  cone.left_y = 0.7F;
  cone.right_x = 0.7F;
  cone.right_y = 0.7F;
  cone.radius = 2.0F;
  cone.height = 1.0F;
  const auto hits = walk.s.w().attack(walk.h, cone);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].target_id, 2u);

  // Placed on the platform.
  ASSERT_EQ(walk.s.w().resolve_cell_and_place(walk.h, at({104, 108, 2.05F})), kPlaced);
  EXPECT_NEAR(walk.where().z, 2.0F, kTol);
  EXPECT_TRUE(walk.s.w().get(walk.h)->has_transient(CONTACT_TS));
}

// Off the platform's ledge, 2 high: deeper than the walker's step-down height. A new body
// slides along edges; without that flag the walker steps off, is out of contact past the edge,
// falls and lands on the ground below with a notice. With it the walker stays on the platform
// at the rim and slides along the rim when its walk runs partly along it.
TEST(WorldWalk, AWalkerWithoutEdgeSlideStepsOffALedgeAndFallsAndAnEdgeSliderStays) {
  constexpr float kStepDown = 0.4F;
  constexpr float kRim = 112.0F;
  // The lowered sphere of a step-down still reaches the rim while its centre is this far past.
  const float reach = std::sqrt(kR * kR - (kR - kStepDown) * (kR - kStepDown));
  for (const bool edge_slide : {false, true}) {
    SCOPED_TRACE(edge_slide ? "edge slide" : "no edge slide");
    Walk walk;
    build_scene(*walk.s.land);
    walk.h = walk.s.body(1, {30, 36, 0}, walker_setup());
    PhysicsObj* o = walk.s.w().get_mut(walk.h);
    ASSERT_TRUE(o->state.has(EDGE_SLIDE_PS));
    ASSERT_TRUE(o->state.has(REPORT_COLLISIONS_PS));
    if (!edge_slide) {
      o->set_state(PhysicsState{o->state.bits & ~EDGE_SLIDE_PS});
    }
    ASSERT_EQ(walk.s.w().get(walk.h)->setup->step_down_height, kStepDown);
    walk.m = walk.s.give_motion(walk.h);
    walk.s.w().use_time(LocalTime{walk.now});
    ASSERT_EQ(walk.s.w().resolve_cell_and_place(walk.h, at({104, 108, 2.05F})), kPlaced);
    ASSERT_NEAR(walk.where().z, 2.0F, kTol);
    walk.s.w().drain_notices();
    // East by 9 units: to the rim, and a unit past it.
    const Trace off = walk.go({0.3F, 0, 0}, 30);
    const auto first_air = std::find(off.contact.begin(), off.contact.end(), false);
    if (edge_slide) {
      EXPECT_EQ(first_air, off.contact.end());
      for (std::size_t i = 0; i < off.points.size(); ++i) {
        EXPECT_NEAR(off.points[i].z, 2.0F, kTol) << i;
      }
      // At the rim; the walkable probe takes half the radius, so the centre stays within half
      // a radius of it.
      EXPECT_GT(walk.where().x, kRim - kR);
      EXPECT_LE(walk.where().x, kRim + kR * 0.5F + kTol);
      EXPECT_EQ(count_kind(off, PhysicsNotice::Kind::EnvironmentCollision), 0u);
      // North-east: the rim is slid along, northwards, on the platform.
      const float rim_x = walk.where().x;
      const Trace along = walk.go({0.3F, 0.3F, 0}, 15);
      for (std::size_t i = 0; i < along.points.size(); ++i) {
        EXPECT_TRUE(along.contact[i]) << i;
        EXPECT_NEAR(along.points[i].z, 2.0F, kTol) << i;
        EXPECT_LE(along.points[i].x, kRim + kR * 0.5F + kTol) << i;
      }
      EXPECT_GT(walk.where().y, 108.0F + 2.0F);
      EXPECT_NEAR(walk.where().x, rim_x, kR * 0.5F);
      continue;
    }
    ASSERT_NE(first_air, off.contact.end());
    const auto i_air = static_cast<std::size_t>(first_air - off.contact.begin());
    ASSERT_GT(i_air, 0u);
    // Contact is lost only when a step-down no longer reaches the rim, and the body stood at
    // z = 2 until then.
    EXPECT_LE(off.points[i_air - 1].x, kRim + reach);
    EXPECT_GT(off.points[i_air].x, kRim + reach);
    for (std::size_t i = 0; i < i_air; ++i) {
      EXPECT_NEAR(off.points[i].z, 2.0F, kTol) << i;
    }
    EXPECT_EQ(count_kind(off, PhysicsNotice::Kind::EnvironmentCollision), 0u);
    // Standing still in the air: the fall and the landing on walkable ground, reported. The
    // first landing comes at least at the speed of a free fall of 2 and less than one quantum
    // of gravity faster; the small bounce of elasticity 0.05 lands again, slower.
    const Trace fall = walk.go({0, 0, 0}, 30);
    std::vector<PhysicsNotice> landed;
    for (const PhysicsNotice& n : fall.notices) {
      if (n.kind == PhysicsNotice::Kind::EnvironmentCollision) {
        landed.push_back(n);
      }
    }
    ASSERT_FALSE(landed.empty());
    const float free_fall = std::sqrt(2.0F * -kGravity * 2.0F);
    EXPECT_LE(landed[0].velocity.z, -free_fall);
    EXPECT_GT(landed[0].velocity.z, -free_fall + kGravity * 0.05F);
    for (std::size_t i = 0; i < landed.size(); ++i) {
      EXPECT_EQ(landed[i].mover_id, 1u) << i;
      EXPECT_FALSE(landed[i].had_contact) << i;
      EXPECT_LT(landed[i].velocity.z, 0.0F) << i;
      if (i > 0) {
        EXPECT_GT(landed[i].velocity.z, landed[i - 1].velocity.z) << i;
      }
    }
    // At rest on the ground for the last ten quanta.
    for (std::size_t i = fall.points.size() - 10; i < fall.points.size(); ++i) {
      EXPECT_TRUE(fall.contact[i]) << i;
      EXPECT_NEAR(fall.points[i].z, 0.0F, kTol) << i;
    }
    EXPECT_NEAR(walk.where().z, 0.0F, kTol);
    EXPECT_GT(walk.where().x, kRim + kR);
    EXPECT_LT(walk.where().x, 120.0F);
  }
}

}  // namespace
}  // namespace ostrel::physics
