#include <ostrel/navigation/finishing.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::navigation {

namespace {

constexpr std::int32_t kTile = 16;
constexpr std::size_t kTileCharge = 256;
// Water deeper than this is deep.
constexpr float kDeepWater = 0.4F;
// Terrain this close under an interior floor is covered by it.
constexpr float kInteriorCover = 3.0F;
constexpr float kNodeCover = 0.1F;
constexpr std::size_t kMaxPatchSide = 32;

struct TileScratch {
  std::array<bool, 256> present{};
  std::array<float, 256> height{};
  std::array<bool, 256> deep{};
  std::array<bool, 256> alone{};
  std::array<bool, 256> used{};
};

}  // namespace

bool Finishing::alone(std::size_t node, float tolerance) const {
  if (node >= nodes.size()) {
    return true;
  }
  const FloorNode& self = nodes[node];
  const auto [begin, end] = column_range(self.x, self.y);
  for (std::uint32_t i = begin; i < end; ++i) {
    if (i != node && nodes[i].usable() && std::fabs(nodes[i].z - self.z) <= tolerance) {
      return false;
    }
  }
  if (!ground) {
    return true;
  }
  const auto index = ground->index_of(self.x, self.y);
  if (!index || !ground->walkable.test(*index) || ground->excluded.contains(*index)) {
    return true;
  }
  const auto w = static_cast<std::uint32_t>(ground->width);
  if (const float* kept = ground->kept_height(*index % w, *index / w)) {
    return std::fabs(*kept - self.z) > tolerance;
  }
  const auto sample = terrain_at(ground->blocks, base_block.first, base_block.second, self.x,
                                 self.y, agent.cell_size);
  return !sample || std::fabs(sample->z - self.z) > tolerance;
}

bool Finishing::classify(Ground& g, std::int32_t x, std::int32_t y, std::uint32_t index,
                         std::span<const float> heights, float& terrain_z, bool& deep,
                         bool& alone_here) {
  const auto sample =
      terrain_at(g.blocks, base_block.first, base_block.second, x, y, agent.cell_size);
  if (!sample) {
    return false;
  }
  terrain_z = sample->z;
  if (sample->all_water || (!agent.wade && sample->water_depth > kDeepWater)) {
    ++stats.ground_water;
    return false;
  }
  if (sample->normal_z < kFloorZ) {
    ++stats.ground_steep;
    return false;
  }
  const float headroom = agent.headroom();
  const auto column = column_nodes(x, y);
  for (const FloorNode& node : column) {
    const float above = node.z - sample->z;
    const bool covers = slot_is_interior(node.slot) ? std::fabs(above) < kInteriorCover
                                                    : (-kNodeCover < above && above < headroom);
    if (covers) {
      return false;
    }
  }
  std::array<Vec3, 2> points{};
  const float px = static_cast<float>(x) * agent.cell_size;
  const float py = static_cast<float>(y) * agent.cell_size;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    points[i] = Vec3{px, py, sample->z + heights[i]};
  }
  const std::span<const Vec3> probe(points.data(), heights.size());
  const float r = agent.clearance();
  // Walls of cells and building shells alike: terrain is never inside an interior cell.
  if (!solids.clear_of(probe, r, OwnerFilter::walls())) {
    return false;
  }
  if (!solids.clear_of(probe, r, OwnerFilter::objects())) {
    g.object_blocked.set(index);
    return false;
  }
  g.walkable.set(index);
  ++stats.ground_walkable;
  deep = sample->water_depth > kDeepWater;
  if (deep) {
    g.deep.set(index);
    ++stats.ground_deep;
  }
  const float tolerance = 2.0F * std::max(agent.step_up, agent.step_down);
  alone_here = true;
  for (const FloorNode& node : column) {
    if (node.usable() && std::fabs(node.z - sample->z) <= tolerance) {
      alone_here = false;
      break;
    }
  }
  return true;
}

bool Finishing::ground_cells(std::size_t& budget) {
  if (!ground) {
    return true;
  }
  Ground g = std::move(*ground);
  ground.reset();
  const TestHeights probe = agent.test_heights(agent.probe_step);
  const float m = std::min(agent.step_up, agent.step_down);
  const std::int64_t tiles_x = (static_cast<std::int64_t>(g.width) + kTile - 1) / kTile;
  const std::int64_t tiles_y = (static_cast<std::int64_t>(g.height) + kTile - 1) / kTile;
  const auto tile_count =
      static_cast<std::size_t>(g.width > 0 && g.height > 0 ? tiles_x * tiles_y : 0);
  bool ended = false;
  while (true) {
    if (cursor >= tile_count) {
      tile_patches.push_back(
          static_cast<std::uint32_t>(std::min<std::size_t>(patches.size(), 0xFFFFFFFFU)));
      ended = true;
      break;
    }
    charge(budget, kTileCharge);
    tile_patches.push_back(
        static_cast<std::uint32_t>(std::min<std::size_t>(patches.size(), 0xFFFFFFFFU)));
    TileScratch scratch;
    // Reserved when the grid was made, so adding a tile copies none of the others.
    const std::size_t kept = g.heights.size();
    g.heights.resize(kept + scratch.height.size(), 0.0F);
    const auto t = static_cast<std::int64_t>(cursor);
    const std::int64_t gx0 = kTile * (t % tiles_x);
    const std::int64_t gy0 = kTile * (t / tiles_x);
    for (std::int32_t row = 0; row < kTile; ++row) {
      for (std::int32_t col = 0; col < kTile; ++col) {
        const std::int64_t gx = gx0 + col;
        const std::int64_t gy = gy0 + row;
        if (gx >= g.width || gy >= g.height) {
          continue;
        }
        ++stats.ground_cells;
        const auto index = static_cast<std::uint32_t>(gx + static_cast<std::int64_t>(g.width) * gy);
        const auto x = static_cast<std::int32_t>(gx + g.origin_x);
        const auto y = static_cast<std::int32_t>(gy + g.origin_y);
        const std::size_t local = static_cast<std::size_t>(row * kTile + col);
        float z = 0.0F;
        bool deep = false;
        bool lone = false;
        const bool walkable = classify(g, x, y, index, probe.values(), z, deep, lone);
        g.heights[kept + local] = z;
        if (walkable) {
          scratch.present[local] = true;
          scratch.height[local] = z;
          scratch.deep[local] = deep;
          scratch.alone[local] = lone;
        }
      }
    }
    auto open = [&](std::int32_t c, std::int32_t r, bool deep) {
      const auto i = static_cast<std::size_t>(r * kTile + c);
      return scratch.present[i] && !scratch.used[i] && scratch.alone[i] && scratch.deep[i] == deep;
    };
    auto h = [&](std::int32_t c, std::int32_t r) {
      return scratch.height[static_cast<std::size_t>(r * kTile + c)];
    };
    for (std::int32_t r = 0; r < kTile; ++r) {
      for (std::int32_t c = 0; c < kTile; ++c) {
        const auto start = static_cast<std::size_t>(r * kTile + c);
        if (!scratch.present[start] || scratch.used[start]) {
          continue;
        }
        const bool deep = scratch.deep[start];
        std::int32_t w = 1;
        std::int32_t rows = 1;
        if (scratch.alone[start]) {
          while (c + w < kTile && open(c + w, r, deep) &&
                 std::fabs(h(c + w, r) - h(c + w - 1, r)) <= m) {
            ++w;
          }
          while (r + rows < kTile) {
            const std::int32_t next = r + rows;
            bool fits = true;
            for (std::int32_t i = c; i < c + w && fits; ++i) {
              fits = open(i, next, deep) && std::fabs(h(i, next) - h(i, next - 1)) <= m &&
                     (i == c || std::fabs(h(i, next) - h(i - 1, next)) <= m);
            }
            if (!fits) {
              break;
            }
            ++rows;
          }
        }
        for (std::int32_t rr = r; rr < r + rows; ++rr) {
          for (std::int32_t cc = c; cc < c + w; ++cc) {
            scratch.used[static_cast<std::size_t>(rr * kTile + cc)] = true;
          }
        }
        Patch patch;
        patch.x = column_i16(gx0 + g.origin_x + c);
        patch.y = column_i16(gy0 + g.origin_y + r);
        patch.width = static_cast<std::uint8_t>(w);
        patch.height = static_cast<std::uint8_t>(rows);
        patch.kind = Patch::TERRAIN;
        patch.deep = deep ? 1 : 0;
        patches.push_back(patch);
      }
    }
    ++cursor;
    if (budget == 0) {
      break;
    }
  }
  ground = std::move(g);
  return ended;
}

bool Finishing::node_patches(std::size_t& budget) {
  const float m = std::min(agent.step_up, agent.step_down);
  const float tolerance = 2.0F * std::max(agent.step_up, agent.step_down);
  auto pick = [&](std::int32_t x, std::int32_t y, float near_z) -> std::optional<std::uint32_t> {
    const auto [begin, end] = column_range(x, y);
    for (std::uint32_t i = begin; i < end; ++i) {
      const FloorNode& n = nodes[i];
      if (n.usable() && n.patch == -1 && std::fabs(n.z - near_z) <= m && alone(i, tolerance)) {
        return i;
      }
    }
    return std::nullopt;
  };
  while (cursor < nodes.size()) {
    if (budget == 0) {
      return false;
    }
    charge(budget, 1);
    const std::size_t seed = cursor;
    ++cursor;
    if (nodes[seed].patch != -1 || !nodes[seed].usable()) {
      continue;
    }
    const std::int32_t x0 = nodes[seed].x;
    const std::int32_t y0 = nodes[seed].y;
    std::vector<std::uint32_t> first{static_cast<std::uint32_t>(seed)};
    std::vector<std::vector<std::uint32_t>> rows;
    if (alone(seed, tolerance)) {
      while (first.size() < kMaxPatchSide) {
        const auto next =
            pick(x0 + static_cast<std::int32_t>(first.size()), y0, nodes[first.back()].z);
        if (!next) {
          break;
        }
        first.push_back(*next);
      }
      rows.push_back(first);
      while (rows.size() < kMaxPatchSide) {
        const std::vector<std::uint32_t>& below = rows.back();
        const auto y = y0 + static_cast<std::int32_t>(rows.size());
        std::vector<std::uint32_t> row;
        for (std::size_t i = 0; i < first.size(); ++i) {
          const auto found = pick(x0 + static_cast<std::int32_t>(i), y, nodes[below[i]].z);
          if (!found || (i > 0 && !(std::fabs(nodes[*found].z - nodes[row.back()].z) <= m))) {
            row.clear();
            break;
          }
          row.push_back(*found);
        }
        if (row.empty()) {
          break;
        }
        rows.push_back(std::move(row));
      }
    } else {
      rows.push_back(first);
    }
    const auto index = static_cast<std::int32_t>(std::min<std::size_t>(
        patches.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    for (const auto& row : rows) {
      for (const std::uint32_t n : row) {
        nodes[n].patch = index;
      }
    }
    Patch patch;
    patch.x = column_i16(x0);
    patch.y = column_i16(y0);
    patch.width = static_cast<std::uint8_t>(first.size());
    patch.height = static_cast<std::uint8_t>(rows.size());
    patch.kind = Patch::NODES;
    patch.deep = 0;
    patches.push_back(patch);
  }
  return true;
}

}  // namespace ostrel::navigation
