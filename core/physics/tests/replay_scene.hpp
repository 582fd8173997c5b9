#pragma once

// A crowded world on a fixed clock: a landblock with a building and scattered solids, 1,000
// bodies of which 300 carry spheres and walk scripted paths drawn from the game's generator.
// The digest folds every body's position and velocity bits and every notice of every frame,
// so two runs, or two builds, that differ in one bit give different digests.

#include "bsp_builder.hpp"
#include "fake_land.hpp"

#include <ostrel/physics/world.hpp>
#include <ostrel/primitives/rng.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::physics::replay {

inline constexpr std::uint16_t kBlock = 0x3C5A;
inline constexpr int kBodies = 1000;
inline constexpr int kMovers = 300;
inline constexpr int kFrames = 600;
inline constexpr double kFrameStep = 0.04;

inline std::uint32_t landcell(float x, float y) {
  const auto cx = static_cast<std::uint32_t>(x / 24.0F);
  const auto cy = static_cast<std::uint32_t>(y / 24.0F);
  return (static_cast<std::uint32_t>(kBlock) << 16) | (cx * 8 + cy + 1);
}

// A motion that walks a fixed list of offsets round and round; collision geometry can be
// switched off for the whole world at once.
class LoopMotion : public MotionSource {
 public:
  LoopMotion(std::vector<Vec3> offsets, const bool* geometry)
      : offsets_(std::move(offsets)), geometry_(geometry) {}

  std::string form() const override { return "LoopMotion"; }
  void sync_physics_state(const PhysicsSnapshot&) override {}
  Frame adjust_position_offset(Frame& offset, double) override { return offset; }
  Frame advance(double) override {
    Frame f;
    if (!offsets_.empty()) {
      f.origin = offsets_[next_];
      next_ = (next_ + 1) % offsets_.size();
    }
    return f;
  }
  void tick_movement(double) override {}
  void hit_ground() override {}
  void leave_ground() override {}
  void process_hooks() override {}
  bool has_collision_geometry() const override { return *geometry_; }
  std::optional<float> motion_max_speed(bool) const override { return std::nullopt; }
  bool is_moving_to() const override { return false; }
  bool is_sticky() const override { return false; }

 private:
  std::vector<Vec3> offsets_;
  std::size_t next_ = 0;
  const bool* geometry_;
};

inline void add_boxes(test::FakeLand& land, Vec3 cell_point,
                      const std::vector<std::array<Vec3, 2>>& boxes) {
  std::vector<Polygon> faces;
  for (const auto& [lo, hi] : boxes) {
    for (const auto& face : test::box_faces(lo, hi)) {
      faces.push_back(Polygon::make(face));
    }
  }
  PhysicsPart part;
  part.cell = CellId{landcell(cell_point.x, cell_point.y)};
  part.physics_bsp = std::make_shared<const BspTree>(test::polygon_soup(std::move(faces)));
  auto building = std::make_shared<BuildingGeometry>();
  building->parts.push_back(part);
  land.buildings[landcell(cell_point.x, cell_point.y)] = building;
}

struct Scene {
  std::shared_ptr<test::FakeLand> land = std::make_shared<test::FakeLand>();
  std::unique_ptr<PhysicsWorld> world;
  std::vector<PhysHandle> bodies;
  bool collision_geometry = true;
  double now = 1.0;
};

// `nudge` moves the first mover's first offset by a hundredth of a unit, for the tests that
// show the digest sees a change.
inline std::unique_ptr<Scene> make_scene(bool nudge = false) {
  auto scene = std::make_unique<Scene>();
  scene->land->add_block(test::flat_block(kBlock));
  // A building in the landcell [72, 96) x [72, 96): a room with a doorway and a step.
  add_boxes(*scene->land, {74, 74, 0},
            {
                {Vec3{74, 74, -1}, Vec3{75, 82, 4}},
                {Vec3{74, 86, -1}, Vec3{75, 94, 4}},
                {Vec3{93, 74, -1}, Vec3{94, 94, 4}},
                {Vec3{75, 74, -1}, Vec3{93, 75, 4}},
                {Vec3{75, 93, -1}, Vec3{93, 94, 4}},
                {Vec3{84, 75, -1}, Vec3{93, 93, 0.3F}},
            });
  primitives::Ran2 rng = primitives::Ran2::from_seed(1999);
  // Scattered pillars, one to a landcell, in a ring of landcells.
  for (int i = 0; i < 8; ++i) {
    const float cx = 24.0F * static_cast<float>(1 + (i % 4) * 2) + 4.0F;
    const float cy = i < 4 ? 28.0F : 148.0F;
    const float w = primitives::roll_f32(rng, 1.0F, 6.0F);
    add_boxes(*scene->land, {cx, cy, 0}, {{Vec3{cx, cy, -1}, Vec3{cx + w, cy + w, 3}}});
  }
  scene->world = std::make_unique<PhysicsWorld>(scene->land);
  PhysicsWorld& w = *scene->world;
  w.deactivate_far_objects = false;

  auto mover = std::make_shared<SetupGeometry>();
  mover->spheres = {Sphere{{0, 0, 0.4F}, 0.4F}, Sphere{{0, 0, 1.1F}, 0.4F}};
  mover->sorting_sphere = Sphere{{0, 0, 0.75F}, 0.75F};
  mover->step_up_height = 0.4F;
  mover->step_down_height = 0.4F;
  mover->radius = 0.4F;
  mover->height = 1.5F;
  auto marker = std::make_shared<SetupGeometry>();
  marker->height = 1.0F;

  for (int i = 0; i < kBodies; ++i) {
    const bool moves = i < kMovers;
    const auto id = static_cast<std::uint32_t>(0x5000'0000 + i * 7);
    const Vec3 p{primitives::roll_f32(rng, 6.0F, 186.0F), primitives::roll_f32(rng, 6.0F, 186.0F),
                 primitives::roll_f32(rng, 0.0F, 0.2F)};
    const PhysHandle h = w.create(id, moves ? mover : marker, true);
    w.enter_world(h, Position{CellId{landcell(p.x, p.y)}, Frame{p, Quat{}}});
    scene->bodies.push_back(h);
    if (moves) {
      std::vector<Vec3> offsets;
      // Legs of 20 frames in a drawn direction at a drawn speed, some of them runs.
      for (int leg = 0; leg < 6; ++leg) {
        const float heading = primitives::roll_f32(rng, 0.0F, 6.2831853F);
        const float speed = primitives::roll_f32(rng, 0.02F, 0.5F);
        const Vec3 step{speed * std::cos(heading), speed * std::sin(heading), 0.0F};
        offsets.insert(offsets.end(), 20, step);
      }
      if (nudge && i == 0) {
        offsets[0].x += 0.01F;
      }
      w.get_mut(h)->set_motion(
          std::make_unique<LoopMotion>(std::move(offsets), &scene->collision_geometry));
    } else if (i % 5 == 0) {
      // Some of the others slide off at a drawn velocity.
      w.get_mut(h)->store_velocity(Vec3{primitives::roll_f32(rng, -3.0F, 3.0F),
                                        primitives::roll_f32(rng, -3.0F, 3.0F), 0.0F});
    }
  }
  w.player = scene->bodies.front();
  w.use_time(LocalTime{scene->now});
  w.drain_notices();
  return scene;
}

// One frame of the fixed clock.
inline void step(Scene& scene) {
  scene.now += kFrameStep;
  scene.world->use_time(LocalTime{scene.now});
}

class Digest {
 public:
  void add(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      value_ ^= (v >> (8 * i)) & 0xFFu;
      value_ *= 0x100000001B3ULL;
    }
  }
  void add(float f) { add(std::bit_cast<std::uint32_t>(f)); }
  void add(const Vec3& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

struct Result {
  std::uint64_t digest = 0;
  std::uint64_t notices = 0;
  std::uint64_t moved = 0;
};

inline Result run(bool nudge = false) {
  auto scene = make_scene(nudge);
  std::vector<Vec3> start;
  for (const PhysHandle h : scene->bodies) {
    start.push_back(scene->world->get(h)->position.frame.origin);
  }
  Digest d;
  Result r;
  for (int frame = 0; frame < kFrames; ++frame) {
    step(*scene);
    for (const PhysHandle h : scene->bodies) {
      const PhysicsObj* o = scene->world->get(h);
      d.add(o->position.cell.value);
      d.add(o->position.frame.origin);
      d.add(o->position.frame.rotation.w);
      d.add(o->position.frame.rotation.x);
      d.add(o->position.frame.rotation.y);
      d.add(o->position.frame.rotation.z);
      d.add(o->velocity);
    }
    for (const PhysicsNotice& n : scene->world->drain_notices()) {
      d.add(static_cast<std::uint32_t>(n.kind));
      d.add(n.had_contact ? 1u : 0u);
      d.add(n.mover_id);
      d.add(n.other_id);
      d.add(n.velocity);
      d.add(n.strength);
      ++r.notices;
    }
  }
  for (std::size_t i = 0; i < scene->bodies.size(); ++i) {
    if (scene->world->get(scene->bodies[i])->position.frame.origin != start[i]) {
      ++r.moved;
    }
  }
  r.digest = d.value();
  return r;
}

}  // namespace ostrel::physics::replay
