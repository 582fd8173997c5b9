#pragma once

// A world scene for the tests: one flat landblock, box buildings, bodies of one sphere and a
// motion that plays scripted offsets.

#include "bsp_builder.hpp"
#include "fake_land.hpp"

#include <ostrel/physics/world.hpp>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::physics::test {

using primitives::MotionCall;

constexpr std::uint16_t kBlock = 0xA9B4;

inline std::uint32_t landcell(float x, float y) {
  const auto cx = static_cast<std::uint32_t>(x / 24.0F);
  const auto cy = static_cast<std::uint32_t>(y / 24.0F);
  return (static_cast<std::uint32_t>(kBlock) << 16) | (cx * 8 + cy + 1);
}

inline Position at(Vec3 p) {
  return Position{CellId{landcell(p.x, p.y)}, Frame{p, Quat{}}};
}

// A body of one sphere of radius 0.5 standing on its origin, 1.7 high.
inline SharedSetupGeometry body_setup(float radius = 0.5F) {
  auto setup = std::make_shared<SetupGeometry>();
  setup->spheres = {Sphere{{0, 0, radius}, radius}};
  setup->sorting_sphere = Sphere{{0, 0, radius}, radius};
  setup->step_up_height = 0.4F;
  setup->step_down_height = 0.4F;
  setup->radius = radius;
  setup->height = 1.7F;
  return setup;
}

// Heights rising by `rise` units per landcell along +x.
inline std::shared_ptr<const LandblockCollision> sloped_block(float rise) {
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

inline void add_box_building(FakeLand& land, Vec3 lo, Vec3 hi) {
  auto tree = std::make_shared<const BspTree>(convex_solid(box_faces(lo, hi)));
  auto building = std::make_shared<BuildingGeometry>();
  PhysicsPart part;
  part.cell = CellId{landcell(lo.x, lo.y)};
  part.physics_bsp = tree;
  building->parts.push_back(part);
  land.buildings[landcell(lo.x, lo.y)] = building;
}

// A building of boxes in the landcell of `cell_point`: its one part is a tree over the
// outward faces of them all (a building collides through its first part).
inline void add_boxes(FakeLand& land, Vec3 cell_point,
                      const std::vector<std::array<Vec3, 2>>& boxes) {
  std::vector<Polygon> faces;
  for (const auto& [lo, hi] : boxes) {
    for (const auto& face : box_faces(lo, hi)) {
      faces.push_back(Polygon::make(face));
    }
  }
  PhysicsPart part;
  part.cell = CellId{landcell(cell_point.x, cell_point.y)};
  part.physics_bsp = std::make_shared<const BspTree>(polygon_soup(std::move(faces)));
  auto building = std::make_shared<BuildingGeometry>();
  building->parts.push_back(part);
  land.buildings[landcell(cell_point.x, cell_point.y)] = building;
}

// A motion that plays scripted offsets, one per quantum, and records what it was asked.
class ScriptedMotion : public MotionSource {
 public:
  std::vector<Vec3> offsets;
  std::size_t next = 0;
  std::vector<double> quanta;
  std::vector<MotionCall> calls;
  std::vector<std::uint32_t>* order = nullptr;
  std::uint32_t id = 0;

  std::string form() const override { return "ScriptedMotion"; }
  void sync_physics_state(const PhysicsSnapshot&) override {
    calls.push_back(MotionCall::SyncPhysicsState);
  }
  Frame adjust_position_offset(Frame& offset, double) override {
    calls.push_back(MotionCall::AdjustPositionOffset);
    return offset;
  }
  Frame advance(double seconds) override {
    calls.push_back(MotionCall::Advance);
    quanta.push_back(seconds);
    if (order != nullptr) {
      order->push_back(id);
    }
    Frame f;
    if (next < offsets.size()) {
      f.origin = offsets[next++];
    }
    return f;
  }
  void tick_movement(double) override { calls.push_back(MotionCall::TickMovement); }
  void hit_ground() override { calls.push_back(MotionCall::HitGround); }
  void leave_ground() override { calls.push_back(MotionCall::LeaveGround); }
  void process_hooks() override { calls.push_back(MotionCall::ProcessHooks); }
  bool has_collision_geometry() const override {
    const_cast<ScriptedMotion*>(this)->calls.push_back(MotionCall::HasCollisionGeometry);
    return true;
  }
  std::optional<float> motion_max_speed(bool) const override {
    const_cast<ScriptedMotion*>(this)->calls.push_back(MotionCall::MotionMaxSpeed);
    return std::nullopt;
  }
  bool is_moving_to() const override { return false; }
  bool is_sticky() const override {
    const_cast<ScriptedMotion*>(this)->calls.push_back(MotionCall::IsSticky);
    return false;
  }
};

struct WorldScene {
  std::shared_ptr<FakeLand> land = std::make_shared<FakeLand>();
  std::unique_ptr<PhysicsWorld> world;

  WorldScene() { land->add_block(test::flat_block(kBlock)); }
  PhysicsWorld& w() {
    if (!world) {
      world = std::make_unique<PhysicsWorld>(land);
    }
    return *world;
  }
  // A movable body placed at p.
  PhysHandle body(std::uint32_t id, Vec3 p, SharedSetupGeometry setup = body_setup()) {
    const PhysHandle h = w().create(id, std::move(setup), true);
    EXPECT_TRUE(w().enter_world(h, at(p)));
    return h;
  }
  ScriptedMotion* give_motion(PhysHandle h) {
    auto m = std::make_unique<ScriptedMotion>();
    ScriptedMotion* raw = m.get();
    w().get_mut(h)->set_motion(std::move(m));
    return raw;
  }
};

}  // namespace ostrel::physics::test
