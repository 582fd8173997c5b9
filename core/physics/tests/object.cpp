#include <ostrel/physics/object.hpp>
#include <ostrel/physics/store.hpp>
#include <ostrel/primitives/rng.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace ostrel::physics {
namespace {

using primitives::Ran2;

TEST(Arena, FreedSlotIsReusedWithTheNextGeneration) {
  Arena<int> arena;
  const PhysHandle a = arena.insert(1);
  const PhysHandle b = arena.insert(2);
  EXPECT_EQ(a, (PhysHandle{0, 0}));
  EXPECT_EQ(b, (PhysHandle{1, 0}));
  ASSERT_EQ(arena.remove(a), 1);
  EXPECT_EQ(arena.get(a), nullptr);
  EXPECT_FALSE(arena.remove(a).has_value());
  const PhysHandle c = arena.insert(3);
  EXPECT_EQ(c, (PhysHandle{0, 1}));
  EXPECT_EQ(arena.get(a), nullptr);
  ASSERT_NE(arena.get(c), nullptr);
  EXPECT_EQ(*arena.get(c), 3);
  EXPECT_EQ(arena.count(), 2u);
}

TEST(Arena, StaleHandlesReachNothingOverSeededSequences) {
  Ran2 rng = Ran2::from_seed(8);
  Arena<std::uint32_t> arena;
  std::vector<std::pair<PhysHandle, std::uint32_t>> live;
  std::vector<PhysHandle> dead;
  std::uint32_t next = 0;
  for (int step = 0; step < 5000; ++step) {
    const bool insert = live.empty() || primitives::roll_i32(rng, 0, 2) > 0;
    if (insert) {
      live.emplace_back(arena.insert(next), next);
      ++next;
    } else {
      const auto i = static_cast<std::size_t>(
          primitives::roll_i32(rng, 0, static_cast<std::int32_t>(live.size()) - 1));
      ASSERT_EQ(arena.remove(live[i].first), live[i].second);
      dead.push_back(live[i].first);
      live.erase(live.begin() + static_cast<long>(i));
    }
    if (step % 97 == 0) {
      for (const PhysHandle h : dead) {
        ASSERT_EQ(arena.get(h), nullptr);
        ASSERT_FALSE(arena.is_live(h));
      }
      for (const auto& [h, v] : live) {
        ASSERT_NE(arena.get(h), nullptr);
        ASSERT_EQ(*arena.get(h), v);
      }
    }
  }
  EXPECT_EQ(arena.count(), live.size());
}

TEST(LongHash, BucketsAndHeadInsertion) {
  LongHash<int> table(kObjectIndexBuckets);
  EXPECT_EQ(table.bucket_of(0x01), 1u);
  EXPECT_EQ(table.bucket_of(0x0101), 0u);
  EXPECT_FALSE(table.insert(0x01, 10).has_value());
  EXPECT_FALSE(table.insert(0x0101, 20).has_value());
  EXPECT_EQ(table.keys_in_order(), (std::vector<std::uint32_t>{0x0101, 0x01}));
  // Two keys of one bucket: the later insert comes first.
  EXPECT_FALSE(table.insert(0x0202 ^ 0x0000, 30).has_value());  // (0x202 ^ 0x2) & 127 = 0
  EXPECT_EQ(table.bucket_of(0x0202), 0u);
  EXPECT_EQ(table.keys_in_order(), (std::vector<std::uint32_t>{0x0202, 0x0101, 0x01}));
  EXPECT_EQ(table.insert(0x01, 11), 10);
  EXPECT_EQ(*table.get(0x01), 11);
  EXPECT_EQ(table.remove(0x0101), 20);
  EXPECT_EQ(table.get(0x0101), nullptr);
  EXPECT_FALSE(table.remove(0x0101).has_value());
  EXPECT_EQ(table.keys_in_order(), (std::vector<std::uint32_t>{0x0202, 0x01}));
  EXPECT_EQ(table.count(), 2u);
}

TEST(LongHash, MatchesAnOrderedModelOverSeededOperations) {
  Ran2 rng = Ran2::from_seed(1234);
  LongHash<std::uint32_t> table(16);
  // key -> (value, insertion sequence)
  std::map<std::uint32_t, std::pair<std::uint32_t, int>> model;
  int sequence = 0;
  for (int step = 0; step < 4000; ++step) {
    const auto key = static_cast<std::uint32_t>(primitives::roll_i32(rng, 0, 600));
    const auto value = static_cast<std::uint32_t>(step);
    if (primitives::roll_i32(rng, 0, 2) > 0) {
      const auto old = table.insert(key, value);
      const auto it = model.find(key);
      if (it == model.end()) {
        ASSERT_FALSE(old.has_value());
        model[key] = {value, sequence++};
      } else {
        ASSERT_EQ(old, it->second.first);
        it->second.first = value;
      }
    } else {
      const auto old = table.remove(key);
      const auto it = model.find(key);
      ASSERT_EQ(old.has_value(), it != model.end());
      if (it != model.end()) {
        ASSERT_EQ(*old, it->second.first);
        model.erase(it);
      }
    }
  }
  // Order: by bucket, then the latest first.
  std::vector<std::pair<std::uint32_t, int>> expected;
  for (const auto& [key, entry] : model) {
    expected.emplace_back(key, entry.second);
  }
  std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
    const std::uint32_t ba = (a.first ^ (a.first >> 8)) & 15;
    const std::uint32_t bb = (b.first ^ (b.first >> 8)) & 15;
    return ba != bb ? ba < bb : a.second > b.second;
  });
  std::vector<std::uint32_t> keys;
  for (const auto& e : expected) {
    keys.push_back(e.first);
  }
  EXPECT_EQ(table.keys_in_order(), keys);
  EXPECT_EQ(table.count(), model.size());
}

SharedSetupGeometry plain_setup(bool with_part_tree = false) {
  auto setup = std::make_shared<SetupGeometry>();
  setup->radius = 0.5F;
  setup->height = 1.8F;
  if (with_part_tree) {
    SetupPart part;
    part.physics_bsp = std::make_shared<const BspTree>();
    setup->parts.push_back(part);
  }
  return setup;
}

TEST(PhysicsObj, StartValues) {
  const PhysicsObj obj = PhysicsObj::make(0x50000001, plain_setup(), true, LocalTime{12.5});
  EXPECT_EQ(obj.state.bits, 0x400C08u);
  EXPECT_EQ(obj.update_time, LocalTime{12.5});
  EXPECT_EQ(obj.position, Position{});
  EXPECT_EQ(obj.elasticity, 0.05F);
  EXPECT_EQ(obj.friction, 0.95F);
  EXPECT_EQ(obj.scale, 1.0F);
  EXPECT_EQ(obj.player_vector, (Vec3{0, 0, 1}));
  EXPECT_EQ(obj.player_distance, std::numeric_limits<float>::max());
  EXPECT_FALSE(obj.cell.has_value());
  EXPECT_EQ(obj.transient_state, 0u);
  EXPECT_EQ(PhysicsObj::make(1, plain_setup(true), true, LocalTime{}).state.bits,
            0x400C08u | HAS_PHYSICS_BSP_PS);
  EXPECT_EQ(PhysicsObj::make(1, plain_setup(), false, LocalTime{}).state.bits,
            0x400C08u | STATIC_PS);
  std::string form;
  write_form(form, obj.state);
  EXPECT_EQ(form, "PhysicsState(4197384)");
}

TEST(PhysicsObj, VelocityStoreCapsAndIgnoresTinyChanges) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  obj.set_local_velocity(Vec3{60, 80, 0}, LocalTime{3.0});
  EXPECT_EQ(obj.velocity, (Vec3{30, 40, 0}));
  EXPECT_TRUE(obj.velocity_changed);
  EXPECT_TRUE(obj.has_transient(ACTIVE_TS));
  EXPECT_EQ(obj.update_time, LocalTime{3.0});
  obj.velocity_changed = false;
  obj.set_local_velocity(Vec3{30, 40, 0.0001F}, LocalTime{4.0});
  EXPECT_EQ(obj.velocity, (Vec3{30, 40, 0}));
  EXPECT_FALSE(obj.velocity_changed);
  // Already active: the update time stays.
  EXPECT_EQ(obj.update_time, LocalTime{3.0});
  // A static object is not woken.
  PhysicsObj still = PhysicsObj::make(2, plain_setup(), false, LocalTime{});
  still.set_local_velocity(Vec3{1, 0, 0}, LocalTime{5.0});
  EXPECT_FALSE(still.has_transient(ACTIVE_TS));
}

TEST(PhysicsObj, LocalVelocityTurnsWithTheBody) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  // Half a turn about z: local forward (+y) is global -y.
  obj.set_frame(Frame{{0, 0, 0}, Quat{0, 0, 0, 1}});
  obj.set_local_velocity(Vec3{0, 2, 0}, LocalTime{});
  EXPECT_EQ(obj.velocity, (Vec3{0, -2, 0}));
}

PhysicsObj standing_body(std::uint32_t extra_state = 0) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  obj.state.bits |= extra_state;
  obj.set_transient(CONTACT_TS, true);
  obj.set_on_walkable(true);
  obj.contact_plane = Plane{{0, 0, 1}, 0};
  return obj;
}

TEST(PhysicsObj, FrictionOnWalkableGround) {
  PhysicsObj obj = standing_body();
  obj.velocity = Vec3{3, 4, 0};
  Frame frame;
  obj.update_physics_internal(frame, 0.1);
  const double k = std::pow(0.05, 0.1);
  EXPECT_NEAR(obj.velocity.x, 3 * k, 3e-6);
  EXPECT_NEAR(obj.velocity.y, 4 * k, 3e-6);
  // Ten steps of 0.1 second take off 95 per cent.
  for (int i = 1; i < 10; ++i) {
    obj.update_physics_internal(frame, 0.1);
  }
  EXPECT_NEAR(obj.velocity.x, 3 * 0.05, 2e-5);
  EXPECT_NEAR(obj.velocity.y, 4 * 0.05, 2e-5);
  // Standing on walkable ground: no gravity.
  EXPECT_EQ(obj.acceleration, (Vec3{}));
  EXPECT_EQ(frame.origin.z, 0.0F);
}

TEST(PhysicsObj, SlowBodiesStopAndRestingOnesGoInactive) {
  for (const float speed : {0.2F, 0.25F, 0.2504F, 0.251F, 0.26F}) {
    PhysicsObj obj = standing_body();
    obj.velocity = Vec3{speed, 0, 0};
    Frame frame;
    obj.update_physics_internal(frame, 0.1);
    const bool stopped = double(speed) * speed < 0.0627;
    EXPECT_EQ(obj.velocity.x == 0.0F, stopped) << speed;
    EXPECT_EQ(frame.origin.x == 0.0F, stopped) << speed;
  }
  PhysicsObj resting = standing_body();
  resting.set_transient(ACTIVE_TS, true);
  Frame frame;
  resting.update_physics_internal(frame, 0.1);
  EXPECT_FALSE(resting.has_transient(ACTIVE_TS));
}

TEST(PhysicsObj, SleddingFrictionDependsOnSpeedAndSlope) {
  // A slope facing east, tilted under 10 degrees' worth of normal z; moving along y keeps the
  // velocity off the normal.
  const Vec3 normal{0.6F, 0, 0.8F};
  struct Case {
    float speed;
    double factor;
  };
  const double own = std::pow(1.0 - 0.95, 0.1);
  for (const Case& c : {Case{3.0F, std::pow(0.8, 0.1)}, Case{2.0F, own}, Case{1.2F, 0.0}}) {
    PhysicsObj obj = standing_body(SLEDDING_PS);
    obj.contact_plane = Plane{normal, 0};
    obj.velocity = Vec3{0, c.speed, 0};
    obj.calc_friction(0.1, c.speed * c.speed);
    EXPECT_NEAR(obj.velocity.y, c.speed * c.factor, 1e-5) << c.speed;
  }
  // Sledding keeps gravity while standing.
  PhysicsObj sled = standing_body(SLEDDING_PS);
  EXPECT_EQ(sled.acceleration, (Vec3{0, 0, kGravity}));
}

TEST(PhysicsObj, FallsUnderGravity) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  obj.recompute_acceleration();
  Frame frame{{10, 10, 100}, Quat{}};
  const double q = 0.05;
  for (int i = 0; i < 40; ++i) {
    obj.update_physics_internal(frame, q);
  }
  const double t = 40 * q;
  // A body at rest is not moved in its first quantum (it only gains speed), so the fall is
  // the free fall of t less that of one quantum's half-step.
  EXPECT_NEAR(frame.origin.z, 100.0 - 4.9 * t * t + 4.9 * q * q, 1e-3);
  EXPECT_NEAR(obj.velocity.z, -9.8 * t, 1e-4);
  EXPECT_EQ(frame.origin.x, 10.0F);
}

TEST(PhysicsObj, SpeedIsHeldToFifty) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  obj.state.bits &= ~GRAVITY_PS;
  obj.recompute_acceleration();
  obj.velocity = Vec3{0, 120, 160};
  Frame frame;
  obj.update_physics_internal(frame, 0.5);
  EXPECT_EQ(obj.velocity, (Vec3{0, 30, 40}));
  EXPECT_EQ(frame.origin, (Vec3{0, 15, 20}));
}

TEST(PhysicsObj, SpinTurnsTheFrame) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  obj.state.bits &= ~GRAVITY_PS;
  obj.recompute_acceleration();
  obj.omega = Vec3{0, 0, 3.14159265F};
  Frame frame;
  obj.update_physics_internal(frame, 0.5);
  // A quarter turn about z.
  EXPECT_NEAR(frame.rotation.w, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(frame.rotation.z, std::sqrt(0.5), 1e-6);
}

TEST(PhysicsObj, SetStateReportsTheDrawnFlagsThatChanged) {
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  const StateChanges changes = obj.set_state(PhysicsState{obj.state.bits | HIDDEN_PS | NODRAW_PS});
  EXPECT_EQ(changes.hidden, true);
  EXPECT_EQ(changes.nodraw, true);
  EXPECT_FALSE(changes.lighting.has_value());
  const StateChanges off = obj.set_state(PhysicsState{0});
  EXPECT_EQ(off.hidden, false);
  EXPECT_EQ(off.nodraw, false);
  EXPECT_EQ(off.lighting, false);
}

class RecordingMotion : public MotionSource {
 public:
  std::vector<std::string>* calls = nullptr;
  PhysicsSnapshot last;
  std::string form() const override { return "RecordingMotion"; }
  void sync_physics_state(const PhysicsSnapshot& s) override {
    last = s;
    calls->push_back("sync");
  }
  Frame adjust_position_offset(Frame& offset, double) override { return offset; }
  Frame advance(double) override { return Frame{}; }
  void tick_movement(double) override {}
  void hit_ground() override { calls->push_back("hit"); }
  void leave_ground() override { calls->push_back("leave"); }
  void process_hooks() override {}
  bool has_collision_geometry() const override { return true; }
  std::optional<float> motion_max_speed(bool) const override { return std::nullopt; }
  bool is_moving_to() const override { return false; }
  bool is_sticky() const override { return false; }
};

TEST(PhysicsObj, WalkableChangesReachTheMotion) {
  std::vector<std::string> calls;
  PhysicsObj obj = PhysicsObj::make(7, plain_setup(), true, LocalTime{});
  obj.scale = 2.0F;
  auto motion = std::make_unique<RecordingMotion>();
  motion->calls = &calls;
  RecordingMotion* seen = motion.get();
  obj.set_motion(std::move(motion));
  obj.set_transient(CONTACT_TS, true);
  obj.set_on_walkable(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"sync", "hit"}));
  EXPECT_TRUE(seen->last.standing);
  EXPECT_TRUE(seen->last.contact);
  EXPECT_EQ(seen->last.radius, 1.0F);
  EXPECT_EQ(seen->last.height, 3.6F);
  EXPECT_EQ(seen->last.object_id, 7u);
  EXPECT_EQ(obj.acceleration, (Vec3{}));
  obj.set_on_walkable(true);
  EXPECT_EQ(calls.size(), 3u);
  obj.set_on_walkable(false);
  EXPECT_EQ(calls.back(), "leave");
  EXPECT_FALSE(seen->last.standing);
  EXPECT_EQ(obj.acceleration, (Vec3{0, 0, kGravity}));
}

TEST(PhysicsObj, FrameFixAndOutdoorPositions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PhysicsObj obj = PhysicsObj::make(1, plain_setup(), true, LocalTime{});
  obj.set_frame(Frame{{1, 2, 3}, Quat{nan, 0, 0, 0}});
  EXPECT_EQ(obj.position.frame.rotation, (Quat{0, 0, 0, 0}));
  obj.set_frame(Frame{{nan, 2, 3}, Quat{nan, 0, 0, 0}});
  EXPECT_TRUE(std::isnan(obj.position.frame.origin.x));
  EXPECT_TRUE(std::isnan(obj.position.frame.rotation.w));
  // A long rotation without NaN is kept as given.
  obj.set_frame(Frame{{1, 2, 3}, Quat{2, 0, 0, 0}});
  EXPECT_EQ(obj.position.frame.rotation, (Quat{2, 0, 0, 0}));
  obj.store_position(Position{CellId{0xA9B40001}, Frame{{-10, 5, 7}, Quat{}}});
  EXPECT_EQ(obj.position.cell.value, 0xA8B40039u);
  EXPECT_EQ(obj.position.frame.origin, (Vec3{182, 5, 7}));
  // Interior positions are stored as given.
  obj.store_position(Position{CellId{0xA9B40105}, Frame{{-10, 5, 7}, Quat{}}});
  EXPECT_EQ(obj.position.cell.value, 0xA9B40105u);
  EXPECT_EQ(obj.position.frame.origin.x, -10.0F);
  obj.set_heading(90.0F);
  EXPECT_NEAR(primitives::get_heading(obj.position.frame), 90.0F, 1e-4F);
}

TEST(WeenieRestrictions, CanMoveInto) {
  WeenieRestrictions barrier;
  barrier.mode = 1;
  barrier.owner = 100;
  barrier.access = 1;
  barrier.access_id = 555;
  barrier.guests = {300};
  WeenieRestrictions member;
  member.member_flags = 1;
  member.member_id = 555;
  WeenieRestrictions stranger;
  stranger.member_flags = 1;
  stranger.member_id = 556;
  struct Case {
    std::uint32_t mover;
    const WeenieRestrictions* record;
    bool pass;
  };
  for (const Case& c :
       {Case{100, nullptr, true}, Case{200, &member, true}, Case{200, &stranger, false},
        Case{300, nullptr, true}, Case{0, nullptr, false}, Case{201, nullptr, false}}) {
    EXPECT_EQ(barrier.can_move_into(c.mover, c.record), c.pass) << c.mover;
  }
  WeenieRestrictions open = barrier;
  open.open = true;
  EXPECT_TRUE(open.can_move_into(201, nullptr));
  WeenieRestrictions everyone = barrier;
  everyone.access = 2;
  EXPECT_TRUE(everyone.can_move_into(201, nullptr));
  WeenieRestrictions unowned = barrier;
  unowned.owner = 0;
  EXPECT_TRUE(unowned.can_move_into(201, nullptr));
  WeenieRestrictions other_mode = barrier;
  other_mode.mode = 0;
  EXPECT_TRUE(other_mode.can_move_into(201, nullptr));
}

}  // namespace
}  // namespace ostrel::physics
