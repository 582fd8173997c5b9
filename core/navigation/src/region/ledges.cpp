#include <ostrel/navigation/region.hpp>

#include <cmath>
#include <limits>

namespace ostrel::navigation {

namespace {

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kLedgeDirections{{
    {1, 0},
    {0, 1},
    {-1, 0},
    {0, -1},
}};
// How many columns beyond the edge must be open air; the landing is under the last.
constexpr std::int32_t kLedgeColumns = 4;
// A place this close in height to the repair point is excluded with it.
constexpr float kRepairHeight = 1.0F;
// A repair radius beyond this many columns reaches past any region.
constexpr std::int64_t kMaxRepairReach = 1 << 16;

}  // namespace

LedgeDrops Region::ledge_drops(const SolidIndex& solids, const Agent& agent) const {
  LedgeDrops drops;
  if (nodes.empty() || nodes.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
    return drops;
  }
  const TestHeights heights = agent.test_heights(agent.probe_step);
  const float r = agent.clearance();
  std::array<Vec3, 2> points{};
  for (std::uint32_t p = 0; p < nodes.size(); ++p) {
    const FloorNode& node = nodes[p];
    if (!node.usable()) {
      continue;
    }
    const std::int32_t x = node.x;
    const std::int32_t y = node.y;
    const float z = node.z;
    for (const auto& [dx, dy] : kLedgeDirections) {
      bool open = true;
      for (std::int32_t k = 1; k <= kLedgeColumns && open; ++k) {
        const std::int32_t cx = x + k * dx;
        const std::int32_t cy = y + k * dy;
        for (const PlaceId place : column_places(cx, cy)) {
          const float h = place_z(place);
          if (z - step_down <= h && h <= z + agent.head_height) {
            open = false;
            break;
          }
        }
        if (!open) {
          break;
        }
        const float px = static_cast<float>(cx) * cell_size;
        const float py = static_cast<float>(cy) * cell_size;
        for (std::size_t i = 0; i < heights.count; ++i) {
          points[i] = Vec3{px, py, z + heights.heights[i]};
        }
        open = solids.clear_of(std::span<const Vec3>(points.data(), heights.count), r,
                               OwnerFilter::ledge());
      }
      if (!open) {
        continue;
      }
      std::optional<PlaceId> landing;
      float landing_z = 0.0F;
      for (const PlaceId place : column_places(x + kLedgeColumns * dx, y + kLedgeColumns * dy)) {
        const float h = place_z(place);
        if (!total_less(h, z - step_down)) {
          continue;
        }
        // Among equal heights the later place wins.
        if (!landing || !total_less(h, landing_z)) {
          landing = place;
          landing_z = h;
        }
      }
      if (landing && is_clear(*landing)) {
        drops[p].push_back(*landing);
      }
    }
  }
  return drops;
}

std::size_t Region::repair_around(const Vec3& point, float radius) {
  const float c = cell_size;
  const std::int64_t n =
      std::min<std::int64_t>(static_cast<std::int64_t>(floor_i32(radius / c)) + 1, kMaxRepairReach);
  const std::int64_t cx = round_column(point.x, c);
  const std::int64_t cy = round_column(point.y, c);
  std::vector<PlaceId> collected;
  for (std::int64_t xi = cx - n; xi <= cx + n; ++xi) {
    for (std::int64_t yi = cy - n; yi <= cy + n; ++yi) {
      if (xi < std::numeric_limits<std::int32_t>::min() ||
          xi > std::numeric_limits<std::int32_t>::max() ||
          yi < std::numeric_limits<std::int32_t>::min() ||
          yi > std::numeric_limits<std::int32_t>::max()) {
        continue;
      }
      const auto x = static_cast<std::int32_t>(xi);
      const auto y = static_cast<std::int32_t>(yi);
      const float dx = point.x - static_cast<float>(x) * c;
      const float dy = point.y - static_cast<float>(y) * c;
      if (!(radius >= std::sqrt(dx * dx + dy * dy))) {
        continue;
      }
      for (const PlaceId place : column_places(x, y)) {
        if (is_clear(place) && std::fabs(place_z(place) - point.z) < kRepairHeight) {
          collected.push_back(place);
        }
      }
    }
  }
  for (const PlaceId place : collected) {
    if (const auto patch = patch_of(place)) {
      excluded_patches.insert(*patch);
    }
    if (is_terrain_place(place)) {
      ground->excluded.insert(place & ~kTerrainPlace);
    } else {
      nodes[place].flags = static_cast<std::uint8_t>(nodes[place].flags | FloorNode::EXCLUDED);
    }
  }
  return collected.size();
}

std::size_t Region::restore_repaired() {
  excluded_patches.clear();
  std::size_t restored = 0;
  if (ground) {
    restored += ground->excluded.size();
    ground->excluded.clear();
  }
  for (FloorNode& node : nodes) {
    if ((node.flags & FloorNode::EXCLUDED) != 0) {
      node.flags = static_cast<std::uint8_t>(node.flags & ~FloorNode::EXCLUDED);
      ++restored;
    }
  }
  return restored;
}

}  // namespace ostrel::navigation
