// Seeded runs of the world: bodies driven by scripted offsets drawn from the game's generator,
// the same every run, against rooms, steps, ledges and restricted cells.

#include "world_scene.hpp"

#include <ostrel/primitives/rng.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ostrel::physics {
namespace {

using primitives::Ran2;
using primitives::roll_f32;
using test::add_boxes;
using test::at;
using test::body_setup;
using test::landcell;
using test::ScriptedMotion;
using test::WorldScene;

constexpr float kTol = 1e-3F;

// The room's inside, walls one unit thick, a roof at z = 3.
constexpr float kRoomLo = 30.0F;
constexpr float kRoomHi = 42.0F;
constexpr float kRoof = 3.0F;

void add_closed_room(test::FakeLand& land) {
  const float a = kRoomLo - 1.0F;
  const float b = kRoomHi + 1.0F;
  add_boxes(land, {a, a, 0},
            {
                {Vec3{a, a, -1}, Vec3{kRoomLo, b, kRoof + 1}},
                {Vec3{kRoomHi, a, -1}, Vec3{b, b, kRoof + 1}},
                {Vec3{kRoomLo, a, -1}, Vec3{kRoomHi, kRoomLo, kRoof + 1}},
                {Vec3{kRoomLo, kRoomHi, -1}, Vec3{kRoomHi, b, kRoof + 1}},
                {Vec3{a, a, kRoof}, Vec3{b, b, kRoof + 1}},
            });
}

// A length spread evenly over its logarithm between lo and hi.
float log_length(Ran2& rng, float lo, float hi) {
  return std::exp(roll_f32(rng, std::log(lo), std::log(hi)));
}

TEST(WorldRuns, NoMoveOfAnySpeedLeavesAClosedRoom) {
  Ran2 rng = Ran2::from_seed(5021);
  const float r = 0.5F;
  for (int run = 0; run < 40; ++run) {
    WorldScene s;
    add_closed_room(*s.land);
    const Vec3 start{roll_f32(rng, kRoomLo + 1, kRoomHi - 1),
                     roll_f32(rng, kRoomLo + 1, kRoomHi - 1), 0.0F};
    const PhysHandle h = s.body(1, start);
    ScriptedMotion* m = s.give_motion(h);
    for (int i = 0; i < 6; ++i) {
      const float heading = roll_f32(rng, 0.0F, 6.2831853F);
      // From a walk to hundreds of units in one quantum.
      const float length = log_length(rng, 0.05F, 600.0F);
      const float rise = roll_f32(rng, -0.5F, 0.5F) * length;
      m->offsets.push_back(Vec3{length * std::cos(heading), length * std::sin(heading), rise});
    }
    double now = 1.0;
    s.w().use_time(LocalTime{now});
    for (int i = 0; i < 8; ++i) {
      now += 0.05;
      s.w().use_time(LocalTime{now});
      const PhysicsObj* o = s.w().get(h);
      const Vec3 p = o->position.frame.origin;
      ASSERT_TRUE(o->cell.has_value());
      EXPECT_EQ(*o->cell, landcell(36, 36)) << run << " " << i;
      // Inside the room, and not inside its walls, floor or roof.
      EXPECT_GE(p.x, kRoomLo + r - kTol) << run << " " << i;
      EXPECT_LE(p.x, kRoomHi - r + kTol) << run << " " << i;
      EXPECT_GE(p.y, kRoomLo + r - kTol) << run << " " << i;
      EXPECT_LE(p.y, kRoomHi - r + kTol) << run << " " << i;
      EXPECT_GE(p.z, -kTol) << run << " " << i;
      EXPECT_LE(p.z + 2 * r, kRoof + kTol) << run << " " << i;
    }
  }
}

// A body walking east at a speed drawn each quantum, from x = 34 towards a step at x = 38.
struct StepRun {
  float end_x = 0;
  float end_z = 0;
  float highest = 0;
  bool contact = false;
};

StepRun walk_at_step(Ran2& rng, float height) {
  WorldScene s;
  add_boxes(*s.land, {38, 2, 0}, {{Vec3{38, 2, -1}, Vec3{46, 22, height}}});
  const PhysHandle h = s.body(1, {34, 10, 0});
  ScriptedMotion* m = s.give_motion(h);
  // Between 6 and 10.5 units: onto the step and short of its far end at x = 46.
  for (int i = 0; i < 30; ++i) {
    m->offsets.push_back(Vec3{roll_f32(rng, 0.2F, 0.35F), 0, 0});
  }
  StepRun out;
  double now = 1.0;
  s.w().use_time(LocalTime{now});
  for (int i = 0; i < 45; ++i) {
    now += 0.05;
    s.w().use_time(LocalTime{now});
    out.highest = std::max(out.highest, s.w().get(h)->position.frame.origin.z);
  }
  const PhysicsObj* o = s.w().get(h);
  out.end_x = o->position.frame.origin.x;
  out.end_z = o->position.frame.origin.z;
  out.contact = o->has_transient(CONTACT_TS);
  return out;
}

TEST(WorldRuns, StepsUpToTheClimbableHeightAreClimbedAndHigherOnesNever) {
  Ran2 rng = Ran2::from_seed(4040);
  // The floor search under a step-up keeps a walk fraction of 1 - H / step_up down to -0.5,
  // so a step of up to 1.5 times the step-up height is climbed.
  const float climbable = body_setup()->step_up_height * 1.5F;
  for (int run = 0; run < 12; ++run) {
    const float height = roll_f32(rng, 0.05F, climbable - 0.05F);
    const StepRun r = walk_at_step(rng, height);
    EXPECT_GT(r.end_x, 38.0F) << height;
    EXPECT_NEAR(r.end_z, height, kTol) << height;
    EXPECT_TRUE(r.contact) << height;
  }
  for (int run = 0; run < 12; ++run) {
    const float height = roll_f32(rng, climbable + 0.05F, 2.0F);
    const StepRun r = walk_at_step(rng, height);
    EXPECT_LE(r.end_x, 38.0F - 0.5F + kTol) << height;
    EXPECT_LE(r.highest, kTol) << height;
    EXPECT_NEAR(r.end_z, 0.0F, kTol) << height;
    EXPECT_TRUE(r.contact) << height;
  }
}

TEST(WorldRuns, ABodyInContactNeverDropsMoreThanItsStepDownHeight) {
  Ran2 rng = Ran2::from_seed(6161);
  const float down = body_setup()->step_down_height;
  for (int run = 0; run < 16; ++run) {
    // Half the ledges can be stepped down, half are a fall.
    const bool low = run % 2 == 0;
    const float height =
        low ? roll_f32(rng, 0.05F, down - 0.05F) : roll_f32(rng, down + 0.1F, 3.0F);
    WorldScene s;
    add_boxes(*s.land, {30, 2, 0}, {{Vec3{30, 2, -1}, Vec3{46, 22, height}}});
    const PhysHandle h = s.body(1, {34, 10, height + 0.01F});
    ASSERT_NEAR(s.w().get(h)->position.frame.origin.z, height, kTol);
    ScriptedMotion* m = s.give_motion(h);
    for (int i = 0; i < 30; ++i) {
      // Between 9 and 15 units west: off the ledge at x = 30.
      m->offsets.push_back(Vec3{-roll_f32(rng, 0.3F, 0.5F), 0, 0});
    }
    double now = 1.0;
    s.w().use_time(LocalTime{now});
    bool lost_contact = false;
    for (int i = 0; i < 60; ++i) {
      const PhysicsObj* o = s.w().get(h);
      const bool before = o->has_transient(CONTACT_TS);
      const float z = o->position.frame.origin.z;
      now += 0.05;
      s.w().use_time(LocalTime{now});
      o = s.w().get(h);
      const bool after = o->has_transient(CONTACT_TS);
      lost_contact = lost_contact || !after;
      if (before && after) {
        EXPECT_LE(z - o->position.frame.origin.z, down + kTol) << height << " " << i;
      }
    }
    const PhysicsObj* o = s.w().get(h);
    EXPECT_GE(o->position.frame.origin.z, -kTol) << height;
    if (low) {
      // A low ledge is stepped down without ever leaving the ground.
      EXPECT_LT(o->position.frame.origin.x, 30.0F - 0.5F) << height;
      EXPECT_NEAR(o->position.frame.origin.z, 0.0F, kTol) << height;
      EXPECT_FALSE(lost_contact) << height;
    }
  }
}

TEST(WorldRuns, SpeedsStayAtOrBelowTheCap) {
  Ran2 rng = Ran2::from_seed(5050);
  for (int run = 0; run < 30; ++run) {
    WorldScene s;
    test::add_box_building(*s.land, {60.0F, 2.0F, -1.0F}, {62.0F, 180.0F, 6.0F});
    const PhysHandle h = s.body(1, {roll_f32(rng, 30, 50), roll_f32(rng, 40, 150), 0});
    const float scale = log_length(rng, 1.0F, 2000.0F);
    const Vec3 asked{roll_f32(rng, -1, 1) * scale, roll_f32(rng, -1, 1) * scale,
                     roll_f32(rng, -1, 1) * scale};
    s.w().get_mut(h)->store_velocity(asked);
    EXPECT_LE(primitives::length(s.w().get(h)->velocity), kMaxVelocity + kTol) << run;
    double now = 1.0;
    s.w().use_time(LocalTime{now});
    for (int i = 0; i < 10; ++i) {
      const Vec3 from = s.w().get(h)->position.frame.origin;
      now += 0.05;
      s.w().use_time(LocalTime{now});
      const PhysicsObj* o = s.w().get(h);
      EXPECT_LE(primitives::length(o->velocity), kMaxVelocity + kTol) << run << " " << i;
      const Vec3 d = o->position.frame.origin - from;
      EXPECT_LE(std::hypot(d.x, d.y), kMaxVelocity * 0.05F + kTol) << run << " " << i;
    }
  }
}

// A host that answers as it is told and remembers what it was asked.
class TellingHost : public EntryRestrictionHost {
 public:
  bool answer = false;
  mutable int asked = 0;
  mutable std::uint32_t last_guard = 0;
  mutable std::uint32_t last_mover = 0;
  bool may_enter(std::uint32_t guard, std::uint32_t mover) const override {
    ++asked;
    last_guard = guard;
    last_mover = mover;
    return answer;
  }
};

struct RestrictedWalk {
  float end_x = 0;
  std::vector<PhysicsNotice> refusals;
};

// A body walking east at 6 units a second from x = 18 into the restricted landcell from x = 24.
RestrictedWalk walk_into_restricted(WorldScene& s, std::shared_ptr<TellingHost> host,
                                    std::optional<WeenieRestrictions> guard) {
  constexpr std::uint32_t kGuard = 0x7000'0077;
  const PhysHandle g = s.body(kGuard, {30, 60, 0});
  if (guard) {
    s.w().set_weenie_restrictions(g, guard);
  }
  s.w().set_cell_restriction(landcell(30, 10), kGuard);
  if (host) {
    s.w().set_restriction_host(host);
  }
  const PhysHandle h = s.body(9, {18, 10, 0});
  s.w().set_weenie_restrictions(h, WeenieRestrictions{});
  ScriptedMotion* m = s.give_motion(h);
  m->offsets.assign(30, Vec3{0.3F, 0, 0});
  RestrictedWalk out;
  double now = 1.0;
  s.w().use_time(LocalTime{now});
  for (int i = 0; i < 30; ++i) {
    now += 0.05;
    s.w().use_time(LocalTime{now});
    for (const PhysicsNotice& n : s.w().drain_notices()) {
      if (n.kind == PhysicsNotice::Kind::EntryRefused) {
        out.refusals.push_back(n);
      }
    }
  }
  out.end_x = s.w().get(h)->position.frame.origin.x;
  return out;
}

TEST(WorldRuns, ARestrictedCellRefusesEntryWithANotice) {
  WorldScene s;
  auto host = std::make_shared<TellingHost>();
  const RestrictedWalk w = walk_into_restricted(s, host, std::nullopt);
  EXPECT_GT(host->asked, 0);
  EXPECT_EQ(host->last_guard, 0x7000'0077u);
  EXPECT_EQ(host->last_mover, 9u);
  // Held at the border of the cell.
  EXPECT_LT(w.end_x, 24.0F);
  EXPECT_GT(w.end_x, 22.0F);
  ASSERT_FALSE(w.refusals.empty());
  const PhysicsNotice& first = w.refusals.front();
  EXPECT_EQ(first.mover_id, 9u);
  EXPECT_EQ(first.other_id, 0x7000'0077u);
  // A tenth of the walking speed of 6 units a second.
  EXPECT_NEAR(first.strength, 0.6F, 1e-3F);
  for (const PhysicsNotice& n : w.refusals) {
    EXPECT_GE(n.strength, 0.0F);
    EXPECT_LE(n.strength, 1.0F);
  }
}

TEST(WorldRuns, AnAllowedEntryCrossesWithoutANotice) {
  {
    WorldScene s;
    auto host = std::make_shared<TellingHost>();
    host->answer = true;
    const RestrictedWalk w = walk_into_restricted(s, host, std::nullopt);
    EXPECT_GT(host->asked, 0);
    EXPECT_NEAR(w.end_x, 18.0F + 30 * 0.3F, 1e-3F);
    EXPECT_TRUE(w.refusals.empty());
  }
  {
    // No host: the guard's own restrictions, open to everyone, let the mover in.
    WorldScene s;
    WeenieRestrictions open;
    open.mode = 1;
    open.owner = 5;
    open.open = true;
    const RestrictedWalk w = walk_into_restricted(s, nullptr, open);
    EXPECT_NEAR(w.end_x, 18.0F + 30 * 0.3F, 1e-3F);
    EXPECT_TRUE(w.refusals.empty());
  }
  {
    // No host and a guard whose restrictions keep strangers out: refused.
    WorldScene s;
    WeenieRestrictions closed;
    closed.mode = 1;
    closed.owner = 5;
    const RestrictedWalk w = walk_into_restricted(s, nullptr, closed);
    EXPECT_LT(w.end_x, 24.0F);
    EXPECT_FALSE(w.refusals.empty());
  }
  {
    // No host and a guard without restrictions: refused.
    WorldScene s;
    const RestrictedWalk w = walk_into_restricted(s, nullptr, std::nullopt);
    EXPECT_LT(w.end_x, 24.0F);
    EXPECT_FALSE(w.refusals.empty());
  }
}

}  // namespace
}  // namespace ostrel::physics
