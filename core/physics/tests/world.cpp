#include "world_scene.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace ostrel::physics {
namespace {

using primitives::MotionCall;
using test::add_box_building;
using test::at;
using test::body_setup;
using test::kBlock;
using test::landcell;
using test::ScriptedMotion;
using test::sloped_block;
using World = test::WorldScene;

TEST(World, PlacedBodiesStandInTheirCellOnTheGround) {
  World s;
  const PhysHandle h = s.body(1, {10.0F, 10.0F, 0.3F});
  const PhysicsObj* o = s.w().get(h);
  ASSERT_TRUE(o->cell.has_value());
  EXPECT_EQ(*o->cell, landcell(10, 10));
  EXPECT_TRUE(o->has_transient(CONTACT_TS));
  EXPECT_TRUE(o->has_transient(ON_WALKABLE_TS));
  EXPECT_TRUE(o->has_transient(ACTIVE_TS));
  // The placement's step down lands the body on the flat ground.
  EXPECT_NEAR(o->position.frame.origin.z, 0.0F, 1e-4F);
  const auto& list = s.w().cells().at(landcell(10, 10)).objects;
  EXPECT_EQ(std::count(list.begin(), list.end(), h), 1);
  EXPECT_EQ(s.w().by_object_id(1), h);
}

TEST(World, FramesCloserThanTheGateStepNothing) {
  World s;
  const PhysHandle a = s.body(1, {10, 10, 0});
  const PhysHandle b = s.body(2, {20, 10, 0});
  ScriptedMotion* ma = s.give_motion(a);
  ScriptedMotion* mb = s.give_motion(b);
  ASSERT_TRUE(s.w().use_time(LocalTime{1.0}));
  ma->quanta.clear();
  mb->quanta.clear();
  EXPECT_FALSE(s.w().use_time(LocalTime{1.010}));
  EXPECT_TRUE(ma->quanta.empty());
  EXPECT_EQ(s.w().last_step_time(), LocalTime{1.0});
  ASSERT_TRUE(s.w().use_time(LocalTime{1.035}));
  const double dt = 1.035 - 1.0;
  EXPECT_EQ(ma->quanta, std::vector<double>{dt});
  EXPECT_EQ(mb->quanta, std::vector<double>{dt});
  // A clock that runs backwards re-bases the frame time and steps nothing.
  EXPECT_FALSE(s.w().use_time(LocalTime{0.5}));
  EXPECT_EQ(s.w().last_step_time(), LocalTime{0.5});
}

TEST(World, LateObjectsCatchUpInFifthsOfASecond) {
  struct Case {
    double behind;
    std::vector<double> quanta;
    double left_behind;
  };
  const double now = 10.0;
  const double r5 = 0.5 - 0.2 - 0.2;
  const double r43 = 0.43 - 0.2 - 0.2;
  ASSERT_GT(r5, 1.0 / 30.0);
  ASSERT_LE(r43, 1.0 / 30.0);
  const std::vector<Case> cases = {
      {0.5, {0.2, 0.2, r5}, 0.0},
      {0.43, {0.2, 0.2}, r43},
      {3.0, {}, 0.0},
      {0.1, {0.1}, 0.0},
  };
  for (const Case& c : cases) {
    World s;
    const PhysHandle h = s.body(1, {10, 10, 0});
    ScriptedMotion* m = s.give_motion(h);
    const double start = now - c.behind;
    s.w().get_mut(h)->update_time = LocalTime{start};
    s.w().update_object(h, LocalTime{now});
    ASSERT_EQ(m->quanta.size(), c.quanta.size()) << c.behind;
    for (std::size_t i = 0; i < c.quanta.size(); ++i) {
      EXPECT_NEAR(m->quanta[i], c.quanta[i], 1e-12) << c.behind;
    }
    const double expected_time = c.behind > 2.0 ? now : now - c.left_behind;
    EXPECT_NEAR(s.w().get(h)->update_time.value, expected_time, 1e-12) << c.behind;
  }
}

TEST(World, TheMotionIsAskedInItsStepOrder) {
  World s;
  const PhysHandle player = s.body(1, {10, 10, 0});
  const PhysHandle h = s.body(2, {12, 10, 0});
  s.w().player = player;
  ScriptedMotion* m = s.give_motion(h);
  ASSERT_TRUE(s.w().use_time(LocalTime{1.0}));
  // A server move close to the player gives the body an interpolation queue.
  const MoveOutcome out = s.w().move_or_teleport(h, at({13, 10, 0}), false, true);
  EXPECT_EQ(out, (MoveOutcome{2, true}));
  ASSERT_NE(s.w().interpolation(h), nullptr);
  m->calls.clear();
  ASSERT_TRUE(s.w().use_time(LocalTime{1.05}));
  std::vector<MotionCall> step;
  for (const MotionCall c : m->calls) {
    if (c != MotionCall::HitGround && c != MotionCall::LeaveGround) {
      step.push_back(c);
    }
  }
  // set_on_walkable syncs the state once more after the move; the order of the step's own
  // calls is the published one.
  std::vector<MotionCall> expected(primitives::kMotionStepOrder.begin(),
                                   primitives::kMotionStepOrder.end());
  std::vector<MotionCall> without_extra_sync;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (step[i] == MotionCall::SyncPhysicsState && i + 1 < step.size() &&
        step[i + 1] == MotionCall::SyncPhysicsState) {
      continue;
    }
    without_extra_sync.push_back(step[i]);
  }
  EXPECT_EQ(without_extra_sync, expected);
}

TEST(World, TheIndexOrderIsTheStepOrderAndThePlayerNoticeFollowsThePlayer) {
  World s;
  const std::vector<std::uint32_t> ids = {0x50000001u, 7u, 0x1234u, 300u, 0x0106u};
  std::vector<std::uint32_t> order;
  std::vector<PhysHandle> handles;
  for (const std::uint32_t id : ids) {
    handles.push_back(s.body(id, {10.0F + static_cast<float>(handles.size()) * 2.0F, 10, 0}));
    ScriptedMotion* m = s.give_motion(handles.back());
    m->order = &order;
    m->id = id;
  }
  s.w().player = handles[2];
  ASSERT_TRUE(s.w().use_time(LocalTime{1.0}));
  order.clear();
  s.w().drain_notices();
  ASSERT_TRUE(s.w().use_time(LocalTime{1.05}));
  // The same ids in a table of the same kind give the order: bucket by bucket, newest first
  // within one (7 and 0x0106 share a bucket).
  LongHash<int> reference(kObjectIndexBuckets);
  for (const std::uint32_t id : ids) {
    reference.insert(id, 0);
  }
  ASSERT_EQ(reference.bucket_of(7u), reference.bucket_of(0x0106u));
  EXPECT_EQ(order, reference.keys_in_order());
  const auto notices = s.w().drain_notices();
  const auto kind0 = std::count_if(notices.begin(), notices.end(), [](const PhysicsNotice& n) {
    return n.kind == PhysicsNotice::Kind::PlayerStepped;
  });
  EXPECT_EQ(kind0, 1);
  EXPECT_TRUE(s.w().drain_notices().empty());
}

TEST(World, ABodyAtRestStaysToTheBitForTenThousandQuanta) {
  World s;
  const PhysHandle h = s.body(1, {10, 10, 0.2F});
  s.give_motion(h);
  double now = 1.0;
  for (int i = 0; i < 10; ++i) {
    now += 0.05;
    s.w().use_time(LocalTime{now});
  }
  const PhysicsObj* o = s.w().get(h);
  const Position settled = o->position;
  const Vec3 v = o->velocity;
  for (int i = 0; i < 10000; ++i) {
    now += 0.05;
    s.w().use_time(LocalTime{now});
  }
  o = s.w().get(h);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(o->position.frame.origin.x),
            std::bit_cast<std::uint32_t>(settled.frame.origin.x));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(o->position.frame.origin.y),
            std::bit_cast<std::uint32_t>(settled.frame.origin.y));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(o->position.frame.origin.z),
            std::bit_cast<std::uint32_t>(settled.frame.origin.z));
  EXPECT_EQ(o->position, settled);
  EXPECT_EQ(o->velocity, v);
  EXPECT_TRUE(o->has_transient(CONTACT_TS));
}

TEST(World, AMissileReportsItsFirstHitAsAMissileAndTheNextAsAnObject) {
  World s;
  const PhysHandle target = s.body(2, {14, 10, 0});
  auto dart = std::make_shared<SetupGeometry>();
  dart->spheres = {Sphere{{0, 0, 0}, 0.2F}};
  const PhysHandle m = s.w().create(1, dart, true);
  PhysicsObj* o = s.w().get_mut(m);
  o->set_state(PhysicsState{MISSILE_PS | REPORT_COLLISIONS_PS | ALIGN_PATH_PS});
  ASSERT_TRUE(s.w().enter_world(m, at({10, 10, 0.6F})));
  Vec3 direction{10.0F, 0.0F, 0.0F};
  auto fly = [&] {
    s.w().get_mut(m)->velocity = direction;
    std::vector<PhysicsNotice> hits;
    double now = s.w().last_step_time().value;
    for (int i = 0; i < 30 && hits.empty(); ++i) {
      now += 0.05;
      s.w().use_time(LocalTime{now});
      for (const PhysicsNotice& n : s.w().drain_notices()) {
        if (n.kind == PhysicsNotice::Kind::ObjectCollision ||
            n.kind == PhysicsNotice::Kind::MissileCollision) {
          hits.push_back(n);
        }
      }
    }
    return hits;
  };
  s.w().use_time(LocalTime{1.0});
  const auto first = fly();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].kind, PhysicsNotice::Kind::MissileCollision);
  EXPECT_EQ(first[0].mover_id, 1u);
  EXPECT_EQ(first[0].other_id, 2u);
  EXPECT_FALSE(s.w().get(m)->state.has(MISSILE_PS));
  EXPECT_FALSE(s.w().get(m)->state.has(ALIGN_PATH_PS));
  // Never inside the target.
  const Vec3 d = s.w().get(m)->position.frame.origin - s.w().get(target)->position.frame.origin;
  const Vec3 centre_gap = d - Vec3{0, 0, 0.5F};
  EXPECT_GE(primitives::length(centre_gap), 0.7F - 1e-3F);
  // The first hit left a sliding normal against +x; the next flight comes from the south.
  s.w().get_mut(m)->position.frame.origin = Vec3{14.0F, 8.0F, 0.6F};
  direction = Vec3{0.0F, 10.0F, 0.0F};
  const auto second = fly();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].kind, PhysicsNotice::Kind::ObjectCollision);
}

TEST(World, ABodyFallingOntoSlopesStandsOnlyWhereTheyAreWalkable) {
  struct Case {
    float nz;
    bool walkable;
  };
  for (const Case c : {Case{0.656F, false}, Case{0.669F, true}}) {
    World s;
    const float rise = 24.0F * std::sqrt(1.0F - c.nz * c.nz) / c.nz;
    s.land->add_block(sloped_block(rise));
    const float ground = rise / 24.0F * 30.0F;
    const PhysHandle h = s.w().create(1, body_setup(), true);
    PhysicsObj* o = s.w().get_mut(h);
    // A missile does not step down when placed: it starts in the air.
    o->set_state(PhysicsState{o->state.bits | MISSILE_PS});
    ASSERT_TRUE(s.w().enter_world(h, at({30, 30, ground + 2.0F})));
    s.w().get_mut(h)->set_state(PhysicsState{kNewObjectState});
    double now = 1.0;
    for (int i = 0; i < 40 && !s.w().get(h)->has_transient(CONTACT_TS); ++i) {
      now += 0.05;
      s.w().use_time(LocalTime{now});
    }
    o = s.w().get_mut(h);
    EXPECT_TRUE(o->has_transient(CONTACT_TS)) << c.nz;
    EXPECT_EQ(o->has_transient(ON_WALKABLE_TS), c.walkable) << c.nz;
  }
}

TEST(World, ServerMovesInterpolateNearThePlayerAndPlaceFarOnes) {
  World s;
  const PhysHandle player = s.body(1, {10, 10, 0});
  const PhysHandle near = s.body(2, {30, 10, 0});
  const PhysHandle far = s.body(3, {160, 10, 0});
  s.w().player = player;
  s.w().deactivate_far_objects = false;
  ASSERT_TRUE(s.w().use_time(LocalTime{1.0}));
  EXPECT_NEAR(s.w().get(far)->player_distance, 150.0F, 1e-3F);
  const Position target_far = at({150, 12, 0});
  EXPECT_EQ(s.w().move_or_teleport(far, target_far, false, true), (MoveOutcome{3, true}));
  EXPECT_EQ(s.w().interpolation(far), nullptr);
  EXPECT_NEAR(s.w().get(far)->position.frame.origin.x, 150.0F, 1e-3F);
  const Vec3 before = s.w().get(near)->position.frame.origin;
  EXPECT_EQ(s.w().move_or_teleport(near, at({32, 10, 0}), false, true), (MoveOutcome{2, true}));
  EXPECT_EQ(s.w().get(near)->position.frame.origin, before);
  ASSERT_NE(s.w().interpolation(near), nullptr);
  EXPECT_EQ(s.w().interpolation(near)->nodes.size(), 1u);
  EXPECT_EQ(s.w().move_or_teleport(near, at({40, 10, 0}), false, false), (MoveOutcome{1, true}));
  EXPECT_EQ(s.w().move_or_teleport(near, at({50, 10, 0}), true, true), (MoveOutcome{0, true}));
  EXPECT_NEAR(s.w().get(near)->position.frame.origin.x, 50.0F, 1e-3F);
  EXPECT_TRUE(s.w().interpolation(near)->nodes.empty());
  // A move into a landblock that is not loaded loses the body.
  const Position nowhere{CellId{0x01010001}, Frame{Vec3{5, 5, 0}, Quat{}}};
  EXPECT_EQ(s.w().move_or_teleport(near, nowhere, true, true), (MoveOutcome{0, false}));
  EXPECT_FALSE(s.w().get(near)->has_transient(ACTIVE_TS));
}

TEST(World, AdjustPositionRefusesCellsThatAreNeitherLandNorInterior) {
  World s;
  for (const std::uint32_t low : {0x0u, 0x41u, 0x80u, 0xFFu, 0xFFFEu}) {
    const Position p{CellId{(static_cast<std::uint32_t>(kBlock) << 16) | low},
                     Frame{Vec3{10, 10, 0}, Quat{}}};
    EXPECT_FALSE(s.w().adjust_position(p, Vec3{0, 0, 0.5F}).has_value()) << low;
  }
  // A landcell id is moved to the landcell under the point.
  const Position p{CellId{landcell(1, 1)}, Frame{Vec3{50, 30, 0}, Quat{}}};
  const auto adjusted = s.w().adjust_position(p, Vec3{0, 0, 0.5F});
  ASSERT_TRUE(adjusted.has_value());
  EXPECT_TRUE(adjusted->found);
  EXPECT_EQ(adjusted->cell_id, landcell(50, 30));
}

TEST(World, ObjectIdsAreOwnedOnce) {
  World s;
  const PhysHandle a = s.body(1, {10, 10, 0});
  const PhysHandle b = s.body(2, {20, 10, 0});
  EXPECT_TRUE(s.w().set_object_id(a, 1));
  EXPECT_FALSE(s.w().set_object_id(a, 2));
  EXPECT_TRUE(s.w().set_object_id(a, 5));
  EXPECT_EQ(s.w().by_object_id(5), a);
  EXPECT_FALSE(s.w().by_object_id(1).has_value());
  EXPECT_EQ(s.w().get(a)->id, 5u);
  EXPECT_EQ(s.w().by_object_id(2), b);
}

TEST(World, DestroyedBodiesLeaveNoTrace) {
  World s;
  const PhysHandle a = s.body(1, {10, 10, 0});
  const PhysHandle b = s.body(2, {12, 10, 0});
  const PhysHandle c = s.body(3, {14, 10, 0});
  s.w().player = a;
  const std::uint32_t cell = landcell(10, 10);
  ASSERT_FALSE(s.w().cells().at(cell).shadows.empty());
  auto mentions = [&](PhysHandle h) {
    for (const auto& [id, runtime] : s.w().cells()) {
      (void)id;
      if (std::find(runtime.objects.begin(), runtime.objects.end(), h) != runtime.objects.end() ||
          std::find(runtime.shadows.begin(), runtime.shadows.end(), h) != runtime.shadows.end()) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(mentions(a));
  s.w().destroy(a);
  EXPECT_FALSE(mentions(a));
  EXPECT_FALSE(s.w().player.has_value());
  EXPECT_EQ(s.w().get(a), nullptr);
  EXPECT_FALSE(s.w().by_object_id(1).has_value());
  const std::vector<PhysHandle> batch = {b, c, b};
  s.w().destroy_all(batch);
  EXPECT_FALSE(mentions(b));
  EXPECT_FALSE(mentions(c));
  EXPECT_EQ(s.w().objects().count(), 0u);
  // Every operation on a dead handle does nothing.
  EXPECT_EQ(s.w().set_ethereal(b, true), 2u);
  EXPECT_FALSE(s.w().set_position(b, at({10, 10, 0})));
  EXPECT_FALSE(s.w().sweep_sphere(b, 0, Sphere{{}, 0.1F}, cell, Frame{}, at({11, 10, 0})));
}

TEST(World, AnOverlappingBodyStaysEtherealAndSoDoesOneThePoolCannotTest) {
  World s;
  const PhysHandle a = s.body(1, {10, 10, 0});
  const PhysHandle b = s.w().create(2, body_setup(), true);
  EXPECT_EQ(s.w().set_ethereal(b, true), 0u);
  ASSERT_TRUE(s.w().enter_world(b, at({10.3F, 10, 0})));
  (void)a;
  EXPECT_EQ(s.w().set_ethereal(b, false), 1u);
  EXPECT_TRUE(s.w().get(b)->state.has(ETHEREAL_PS));
  EXPECT_TRUE(s.w().get(b)->has_transient(CHECK_ETHEREAL_TS));
  EXPECT_EQ(s.w().ethereal_refusals(), 1u);
  // Apart, it becomes solid.
  ASSERT_TRUE(s.w().set_position(b, at({16, 10, 0})));
  EXPECT_EQ(s.w().set_ethereal(b, false), 0u);
  EXPECT_FALSE(s.w().get(b)->state.has(ETHEREAL_PS));
  // Back over the other body with every transition taken: the overlap cannot be ruled out.
  s.w().set_ethereal(b, true);
  ASSERT_TRUE(s.w().set_position(b, at({10.3F, 10, 0})));
  TransitionPool& pool = s.w().transitions();
  while (pool.make()) {
  }
  ASSERT_EQ(pool.in_use(), TransitionPool::kMaxInUse);
  EXPECT_EQ(s.w().set_ethereal(b, false), 1u);
  EXPECT_TRUE(s.w().get(b)->state.has(ETHEREAL_PS));
  // Placements fail while the pool is empty.
  EXPECT_EQ(s.w().resolve_cell_and_place(b, at({20, 10, 0})), kPlacementFailed);
  while (pool.in_use() > 0) {
    pool.release();
  }
  ASSERT_TRUE(s.w().set_position(b, at({20, 10, 0})));
  EXPECT_EQ(s.w().set_ethereal(b, false), 0u);
}

TEST(World, ALineOfSightSweepStopsAtAWall) {
  World s;
  add_box_building(*s.land, {14.0F, 2.0F, -1.0F}, {16.0F, 22.0F, 5.0F});
  const PhysHandle h = s.body(1, {10, 10, 0});
  const Sphere eye{Vec3{}, 0.15F};
  const Frame start{Vec3{10, 10, 1}, Quat{}};
  const auto blocked = s.w().sweep_sphere(h, 0x5C, eye, landcell(10, 10), start, at({20, 10, 1}));
  const auto open = s.w().sweep_sphere(h, 0x5C, eye, landcell(10, 10), start, at({10, 20, 1}));
  ASSERT_TRUE(open.has_value());
  EXPECT_NEAR(open->sphere_path.curr_pos.frame.origin.y, 20.0F, 1e-3F);
  if (blocked) {
    EXPECT_LE(blocked->sphere_path.curr_pos.frame.origin.x, 14.0F - 0.15F + 1e-3F);
  }
  EXPECT_EQ(s.w().transitions().in_use(), 0u);
}

TEST(World, AnAttackHitsWhatIsInFrontWithinReach) {
  World s;
  const PhysHandle attacker = s.body(1, {10, 10, 0});
  s.body(2, {10, 11.2F, 0});
  s.body(3, {10, 6.0F, 0});
  detect::AttackCone cone;
  cone.part_index = 4;
  cone.left_x = -0.7F;
  cone.left_y = 0.7F;
  cone.right_x = 0.7F;
  cone.right_y = 0.7F;
  cone.radius = 2.0F;
  cone.height = 1.0F;
  const auto hits = s.w().attack(attacker, cone);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].target_id, 2u);
  EXPECT_EQ(hits[0].part_index, 4u);
  std::vector<AttackReport> out;
  EXPECT_EQ(s.w().report_attacks(attacker, attacker, hits, out), 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].attacker_id, 1u);
  EXPECT_TRUE(out[0].attacker_is_player);
}

TEST(World, BouncesNeverRaiseTheSpeed) {
  World s;
  add_box_building(*s.land, {14.0F, 2.0F, -1.0F}, {16.0F, 22.0F, 5.0F});
  const PhysHandle h = s.body(1, {10, 10, 0});
  PhysicsObj* o = s.w().get_mut(h);
  o->velocity = Vec3{45.0F, 3.0F, 8.0F};
  double now = 1.0;
  float speed = primitives::length(o->velocity);
  for (int i = 0; i < 60; ++i) {
    now += 0.05;
    s.w().use_time(LocalTime{now});
    o = s.w().get_mut(h);
    const float after = primitives::length(o->velocity);
    EXPECT_LE(after, 50.0F + 1e-3F);
    // Gravity adds at most g times the quantum; a collision adds nothing.
    EXPECT_LE(after, speed + 9.8F * 0.05F + 1e-3F) << i;
    speed = after;
    EXPECT_LE(o->position.frame.origin.x, 14.0F - 0.5F + 1e-3F) << i;
  }
}

TEST(World, InsertsNestNoDeeperThanThePool) {
  World s;
  add_box_building(*s.land, {12.0F, 1.0F, -1.0F}, {20.0F, 23.0F, 0.3F});
  const PhysHandle h = s.body(1, {10, 10, 0});
  ScriptedMotion* m = s.give_motion(h);
  // Twenty quanta of 0.3 forward end at x = 16, on top of the step.
  m->offsets.assign(20, Vec3{0.0F, 0.3F, 0.0F});
  // Walk forward (+y) after turning east.
  s.w().get_mut(h)->set_heading(90.0F);
  double now = 1.0;
  for (int i = 0; i < 40; ++i) {
    now += 0.05;
    s.w().use_time(LocalTime{now});
  }
  const PhysicsObj* o = s.w().get(h);
  EXPECT_NEAR(o->position.frame.origin.x, 16.0F, 1e-3F);
  EXPECT_NEAR(o->position.frame.origin.z, 0.3F, 1e-3F);
  EXPECT_GT(s.w().insert_nesting().deepest, 1u);
  EXPECT_LE(s.w().insert_nesting().deepest, TransitionPool::kMaxInUse);
  EXPECT_EQ(s.w().insert_nesting().depth, 0u);
}

}  // namespace
}  // namespace ostrel::physics
