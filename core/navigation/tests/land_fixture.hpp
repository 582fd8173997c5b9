#pragma once

// Synthetic land for the region tests: height-field landblocks, box rooms with portals,
// building shells, setups, and the helpers that finish a region under a given budget.

#include "fake_land.hpp"

#include <ostrel/navigation/finishing.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ostrel::navigation::test {

namespace phys = ostrel::physics;
using primitives::Frame;
using primitives::Quat;

inline phys::Polygon polygon(std::vector<Vec3> vertices) {
  return phys::Polygon::make(std::move(vertices));
}

// A floor rectangle from lo to hi at height z, counter-clockwise seen from above (normal up).
inline phys::Polygon floor_rect(float x0, float y0, float x1, float y1, float z) {
  return polygon({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

// An upright wall from (x0, y0) to (x1, y1), z from z0 to z1.
inline phys::Polygon wall(float x0, float y0, float x1, float y1, float z0, float z1) {
  return polygon({{x0, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y0, z1}});
}

struct Walls {
  bool south = true;
  bool east = true;
  bool north = true;
  bool west = true;
  // Height of the ceiling above the floor; none for an open top.
  std::optional<float> ceiling = 4.0F;
};

// A box room of w x d in its own frame (floor at local z 0), placed at `origin` in its
// landblock.
inline std::shared_ptr<phys::EnvCellGeometry> room(std::uint32_t id, Vec3 origin, float w, float d,
                                                   Walls walls,
                                                   std::vector<std::uint32_t> portals = {}) {
  auto env = std::make_shared<phys::EnvCellGeometry>();
  env->cell_id = id;
  env->frame = Frame{origin, Quat{}};
  env->polygons.push_back(floor_rect(0, 0, w, d, 0));
  const float top = walls.ceiling.value_or(4.0F);
  if (walls.ceiling) {
    env->polygons.push_back(polygon({{0, 0, top}, {0, d, top}, {w, d, top}, {w, 0, top}}));
  }
  if (walls.south)
    env->polygons.push_back(wall(0, 0, w, 0, 0, top));
  if (walls.east)
    env->polygons.push_back(wall(w, 0, w, d, 0, top));
  if (walls.north)
    env->polygons.push_back(wall(w, d, 0, d, 0, top));
  if (walls.west)
    env->polygons.push_back(wall(0, d, 0, 0, 0, top));
  for (const std::uint32_t other : portals) {
    phys::CellPortal portal;
    portal.other_cell_id = other;
    env->portals.push_back(portal);
  }
  return env;
}

inline std::array<float, 256> scaled_table(float step) {
  std::array<float, 256> t{};
  for (std::size_t i = 0; i < 256; ++i) {
    t[i] = static_cast<float>(i) * step;
  }
  return t;
}

// A landblock whose vertex (i, k) has height index heights(i, k) and terrain word
// terrain(i, k).
inline std::shared_ptr<const phys::LandblockCollision> block(
    std::uint16_t id, const std::function<std::uint8_t(int, int)>& heights,
    const std::function<std::uint16_t(int, int)>& terrain = {},
    const std::array<float, 256>& table = phys::test::unit_height_table()) {
  phys::test::BlockInput input;
  for (int i = 0; i < 9; ++i) {
    for (int k = 0; k < 9; ++k) {
      input.heights[static_cast<std::size_t>(i * 9 + k)] = heights ? heights(i, k) : 0;
      input.terrain[static_cast<std::size_t>(i * 9 + k)] = terrain ? terrain(i, k) : 0;
    }
  }
  return phys::test::make_block(id, input, table);
}

// The terrain word of a water vertex (type 16).
inline constexpr std::uint16_t kWater = 16 << 2;

inline std::shared_ptr<const phys::BspTree> tree_of(std::vector<phys::Polygon> polygons) {
  auto tree = std::make_shared<phys::BspTree>();
  tree->polygons = std::move(polygons);
  return tree;
}

// A building whose first part, at `origin` in its landblock, holds the polygons.
inline std::shared_ptr<const phys::BuildingGeometry> building(Vec3 origin,
                                                              std::vector<phys::Polygon> polygons) {
  auto b = std::make_shared<phys::BuildingGeometry>();
  phys::PhysicsPart part;
  part.frame = Frame{origin, Quat{}};
  part.physics_bsp = tree_of(std::move(polygons));
  b->parts.push_back(part);
  return b;
}

// An upright post: one cylinder of radius r and height h.
inline std::shared_ptr<const phys::SetupGeometry> post(float r, float h) {
  auto s = std::make_shared<phys::SetupGeometry>();
  s->cyl_spheres.push_back(primitives::CylSphere{{0, 0, 0}, r, h});
  return s;
}

// The whole test world: a land source, setups by id and statics by landblock.
struct TestLand {
  std::shared_ptr<phys::test::FakeLand> land = std::make_shared<phys::test::FakeLand>();
  std::map<std::uint32_t, phys::SharedSetupGeometry> setups;
  std::map<std::uint16_t, std::vector<StaticPlacement>> statics;

  void add_cell(std::shared_ptr<phys::EnvCellGeometry> cell) {
    land->env_cells[cell->cell_id] = std::move(cell);
  }

  LandNavSource source() const {
    LandNavSource s;
    s.land = land;
    s.setups = [this](DataId id) -> phys::SharedSetupGeometry {
      const auto it = setups.find(id.value);
      return it == setups.end() ? nullptr : it->second;
    };
    s.statics = [this](LandblockId id) {
      const auto it = statics.find(id.value);
      return it == statics.end() ? std::vector<StaticPlacement>{} : it->second;
    };
    return s;
  }
};

// Steps the finishing with the same budget on every call until it returns the region.
inline Region finish_with(Finishing& finishing, std::size_t budget) {
  for (std::size_t calls = 0; calls < 100'000'000; ++calls) {
    std::size_t b = budget;
    if (auto region = finishing.step(b)) {
      return std::move(*region);
    }
  }
  ADD_FAILURE() << "the finishing never ended";
  return Region{};
}

inline Region finish(std::optional<Finishing> finishing, std::size_t budget = kUnlimitedBudget) {
  EXPECT_TRUE(finishing.has_value());
  if (!finishing) {
    return Region{};
  }
  return finish_with(*finishing, budget);
}

// Finishes the region under budgets of 1, 7, 1024 and unlimited, and with calls of budget 0
// in between, and requires the same region (and the same ledge drops) from every run; returns
// the unlimited one.
inline Region same_under_every_budget(const std::function<std::optional<Finishing>()>& start) {
  auto first = start();
  EXPECT_TRUE(first.has_value());
  if (!first) {
    return Region{};
  }
  Region reference = finish_with(*first, kUnlimitedBudget);
  const LedgeDrops drops = reference.ledge_drops(first->solids, first->agent);
  for (const std::size_t budget : {std::size_t{1}, std::size_t{7}, std::size_t{1024}}) {
    auto f = start();
    Region region = finish_with(*f, budget);
    EXPECT_TRUE(region == reference) << "budget " << budget;
    EXPECT_EQ(region.ledge_drops(f->solids, f->agent), drops) << "budget " << budget;
  }
  // Calls of budget 0 between calls of budget 7 change nothing.
  auto f = start();
  for (std::size_t calls = 0; calls < 100'000'000; ++calls) {
    const auto stage = f->stage;
    const auto cursor = f->cursor;
    const auto node_count = f->nodes.size();
    const auto patch_count = f->patches.size();
    const auto level_count = f->levels.size();
    std::size_t zero = 0;
    EXPECT_FALSE(f->step(zero).has_value());
    EXPECT_EQ(zero, 0U);
    EXPECT_EQ(f->stage, stage);
    EXPECT_EQ(f->cursor, cursor);
    EXPECT_EQ(f->nodes.size(), node_count);
    EXPECT_EQ(f->patches.size(), patch_count);
    EXPECT_EQ(f->levels.size(), level_count);
    std::size_t b = 7;
    if (auto region = f->step(b)) {
      EXPECT_TRUE(*region == reference) << "budget 7 with calls of 0";
      break;
    }
  }
  return reference;
}

}  // namespace ostrel::navigation::test
