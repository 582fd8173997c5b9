#include <ostrel/navigation/region.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::navigation {

namespace {

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbourSteps{{
    {1, 0},
    {-1, 0},
    {0, 1},
    {0, -1},
    {1, 1},
    {1, -1},
    {-1, 1},
    {-1, -1},
}};

// A radius beyond this many columns reaches past any region's ground grid.
constexpr std::int64_t kMaxReach = 1 << 16;

std::optional<std::int32_t> as_i32(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

std::uint32_t grid_index(PlaceId place) {
  return place & ~kTerrainPlace;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> Columns::range(std::int32_t x, std::int32_t y) const {
  const std::int64_t rel_x = static_cast<std::int64_t>(x >> 4) - x0;
  const std::int64_t rel_y = static_cast<std::int64_t>(y >> 4) - y0;
  if (rel_x < 0 || rel_x >= width || rel_y < 0 || rel_y >= height) {
    return {0, 0};
  }
  const auto at = static_cast<std::size_t>(rel_y * width + rel_x);
  if (at >= chunk_of.size()) {
    return {0, 0};
  }
  const std::uint32_t chunk = chunk_of[at];
  if (chunk == kNoChunk || chunk >= chunks.size()) {
    return {0, 0};
  }
  const Tile& tile = chunks[chunk];
  const auto i = static_cast<std::size_t>(((y & 15) << 4) | (x & 15));
  return {tile.base + tile.offsets[i], tile.base + tile.offsets[i + 1]};
}

std::optional<std::uint32_t> Ground::index_of(std::int32_t x, std::int32_t y) const {
  const std::int64_t gx = static_cast<std::int64_t>(x) - origin_x;
  const std::int64_t gy = static_cast<std::int64_t>(y) - origin_y;
  if (gx < 0 || gx >= width || gy < 0 || gy >= height) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(gx + static_cast<std::int64_t>(width) * gy);
}

std::optional<LandblockId> block_id(std::int32_t x, std::int32_t y) {
  if (x < 0 || x >= 255 || y < 0 || y >= 255) {
    return std::nullopt;
  }
  return LandblockId{static_cast<std::uint16_t>((x << 8) | y)};
}

std::optional<TerrainSample> terrain_at(const BlockMap& blocks, std::int32_t bx0, std::int32_t by0,
                                        std::int32_t x, std::int32_t y, float s) {
  const float gx = static_cast<float>(bx0) * kLandblockSide + static_cast<float>(x) * s;
  const float gy = static_cast<float>(by0) * kLandblockSide + static_cast<float>(y) * s;
  const std::int32_t block_x = floor_i32(gx / kLandblockSide);
  const std::int32_t block_y = floor_i32(gy / kLandblockSide);
  const auto it = blocks.find(GridKey{block_x, block_y});
  if (it == blocks.end() || !it->second || it->second->cells_per_side != 8) {
    return std::nullopt;
  }
  const physics::LandblockCollision& land = *it->second;
  const Vec3 local{gx - static_cast<float>(block_x) * kLandblockSide,
                   gy - static_cast<float>(block_y) * kLandblockSide, 0.0F};
  const std::int32_t cx = std::clamp(floor_i32(local.x / kOutdoorCellSide), 0, 7);
  const std::int32_t cy = std::clamp(floor_i32(local.y / kOutdoorCellSide), 0, 7);
  const auto low = static_cast<std::uint32_t>(cx * 8 + cy + 1);
  const physics::Polygon* triangle = land.find_terrain_poly(CellId{low}, local);
  if (triangle == nullptr) {
    const auto first = static_cast<std::size_t>(2 * (cx * 8 + cy));
    if (first >= land.polygons.size()) {
      return std::nullopt;
    }
    triangle = &land.polygons[first];
  }
  const Vec3& n = triangle->plane.normal;
  if (std::fabs(n.z) < 1e-6F) {
    return std::nullopt;
  }
  TerrainSample sample;
  sample.z = -((n.x * local.x + n.y * local.y) + triangle->plane.d) / n.z;
  sample.normal_z = n.z;
  // The map key is the landblock's own coordinates, which block_id gave.
  const auto id = static_cast<std::uint32_t>((block_x << 8) | block_y) & 0xFFFFU;
  sample.cell = (id << 16) | low;
  sample.water_depth = land.get_water_depth(CellId{sample.cell}, local);
  sample.all_water = land.block_water == 2;
  return sample;
}

ColumnSpan Region::column(std::int32_t x, std::int32_t y) const {
  ColumnSpan span;
  std::tie(span.begin, span.end) = columns.range(x, y);
  if (ground) {
    if (const auto index = ground->index_of(x, y)) {
      span.terrain = kTerrainPlace | *index;
    }
  }
  return span;
}

std::tuple<std::int32_t, std::int32_t, float> Region::column_and_z(PlaceId place) const {
  if (!is_terrain_place(place)) {
    if (place >= nodes.size()) {
      return {0, 0, 0.0F};
    }
    const FloorNode& node = nodes[place];
    return {node.x, node.y, node.z};
  }
  if (!ground || ground->width <= 0) {
    return {0, 0, 0.0F};
  }
  const std::uint32_t k = grid_index(place);
  const auto w = static_cast<std::uint32_t>(ground->width);
  const std::uint32_t gx = k % w;
  const std::uint32_t gy = k / w;
  const auto x = static_cast<std::int32_t>(static_cast<std::int64_t>(ground->origin_x) + gx);
  const auto y = static_cast<std::int32_t>(static_cast<std::int64_t>(ground->origin_y) + gy);
  if (const float* kept = ground->kept_height(gx, gy)) {
    return {x, y, *kept};
  }
  const auto sample =
      terrain_at(ground->blocks, base_block.first, base_block.second, x, y, cell_size);
  return {x, y, sample ? sample->z : 0.0F};
}

Vec3 Region::node_point(PlaceId place) const {
  const auto [x, y, z] = column_and_z(place);
  return Vec3{static_cast<float>(x) * cell_size, static_cast<float>(y) * cell_size, z};
}

Position Region::position(PlaceId place) const {
  std::uint32_t owner = 0;
  if (!is_terrain_place(place) && place < nodes.size() && nodes[place].slot < slot_cells.size()) {
    owner = slot_cells[nodes[place].slot];
  }
  const auto [x, y, z] = column_and_z(place);
  const float px = static_cast<float>(x) * cell_size;
  const float py = static_cast<float>(y) * cell_size;
  Position out;
  if ((owner & 0xFF00U) != 0) {
    out.cell = CellId{owner};
    out.frame.origin = Vec3{
        px - kLandblockSide *
                 static_cast<float>(static_cast<std::int32_t>(owner >> 24) - base_block.first),
        py - kLandblockSide * static_cast<float>(static_cast<std::int32_t>((owner >> 16) & 0xFF) -
                                                 base_block.second),
        z};
    return out;
  }
  const auto base = block_id(base_block.first, base_block.second);
  CellId cell{base ? (static_cast<std::uint32_t>(base->value) << 16) + 1 : 1};
  float lx = px;
  float ly = py;
  if (physics::landdefs::adjust_to_outside(cell, lx, ly)) {
    out.cell = cell;
    out.frame.origin = Vec3{lx, ly, z};
  } else {
    out.cell = CellId{owner};
    out.frame.origin = Vec3{px, py, z};
  }
  return out;
}

Vec3 Region::to_region(const Position& position) const {
  const auto cx = static_cast<std::int32_t>(position.cell.value >> 24);
  const auto cy = static_cast<std::int32_t>((position.cell.value >> 16) & 0xFF);
  const Vec3& o = position.frame.origin;
  return Vec3{o.x + kLandblockSide * static_cast<float>(cx - base_block.first),
              o.y + kLandblockSide * static_cast<float>(cy - base_block.second), o.z};
}

bool Region::covers(CellId cell) const {
  if ((cell.value & 0xFF00U) != 0) {
    return cells.contains(DataId{cell.value});
  }
  if (!block_rect) {
    return false;
  }
  const auto x = static_cast<std::int32_t>(cell.value >> 24);
  const auto y = static_cast<std::int32_t>((cell.value >> 16) & 0xFF);
  return x >= block_rect->x0 && x <= block_rect->x1 && y >= block_rect->y0 && y <= block_rect->y1;
}

bool Region::is_clear(PlaceId place) const {
  if (!is_terrain_place(place)) {
    return place < nodes.size() && nodes[place].usable();
  }
  const std::uint32_t k = grid_index(place);
  return ground && ground->walkable.test(k) && !ground->excluded.contains(k);
}

std::optional<std::uint32_t> Region::patch_of(PlaceId place) const {
  if (!is_terrain_place(place)) {
    if (place >= nodes.size() || nodes[place].patch < 0) {
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(nodes[place].patch);
  }
  if (!ground || ground->width <= 0) {
    return std::nullopt;
  }
  const std::uint32_t k = grid_index(place);
  const auto w = static_cast<std::uint32_t>(ground->width);
  const std::uint32_t gx = k % w;
  const std::uint32_t gy = k / w;
  const std::uint64_t tiles_x = (w + 15) / 16;
  const std::uint64_t t = tiles_x * (gy / 16) + gx / 16;
  if (t + 1 >= tile_patches.size()) {
    return std::nullopt;
  }
  const std::int64_t x = static_cast<std::int64_t>(gx) + ground->origin_x;
  const std::int64_t y = static_cast<std::int64_t>(gy) + ground->origin_y;
  for (std::uint32_t i = tile_patches[t]; i < tile_patches[t + 1] && i < patches.size(); ++i) {
    const Patch& p = patches[i];
    if (p.x <= x && x < p.x + p.width && p.y <= y && y < p.y + p.height) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<PlaceId> Region::patch_place(std::uint32_t patch, std::int32_t x,
                                           std::int32_t y) const {
  if (patch >= patches.size()) {
    return std::nullopt;
  }
  if (patches[patch].kind == Patch::TERRAIN) {
    if (!ground) {
      return std::nullopt;
    }
    const auto index = ground->index_of(x, y);
    if (!index) {
      return std::nullopt;
    }
    return kTerrainPlace | *index;
  }
  const auto [begin, end] = columns.range(x, y);
  for (std::uint32_t n = begin; n < end && n < nodes.size(); ++n) {
    if (nodes[n].patch == static_cast<std::int64_t>(patch)) {
      return n;
    }
  }
  return std::nullopt;
}

std::optional<PlaceId> Region::nearest_place(const Position& position, float radius) const {
  const Vec3 p = to_region(position);
  const std::int64_t r = std::min<std::int64_t>(
      static_cast<std::int64_t>(floor_i32(radius / cell_size)) + 1, kMaxReach);
  const std::int64_t cx = round_column(p.x, cell_size);
  const std::int64_t cy = round_column(p.y, cell_size);
  std::optional<PlaceId> best;
  float best_score = 0.0F;
  auto consider = [&](PlaceId place, std::int32_t x, std::int32_t y, float z) {
    const float dx = static_cast<float>(x) * cell_size - p.x;
    const float dy = static_cast<float>(y) * cell_size - p.y;
    const float h = std::sqrt(dx * dx + dy * dy);
    if (!(h <= radius)) {
      return;
    }
    const float score = h + std::fabs(z - p.z);
    if (!best || score < best_score) {
      best = place;
      best_score = score;
    }
  };
  for (std::int64_t xi = cx - r; xi <= cx + r; ++xi) {
    for (std::int64_t yi = cy - r; yi <= cy + r; ++yi) {
      const auto x = as_i32(xi);
      const auto y = as_i32(yi);
      if (!x || !y) {
        continue;
      }
      const ColumnSpan span = column(*x, *y);
      for (std::uint32_t n = span.begin; n < span.end && n < nodes.size(); ++n) {
        if (nodes[n].usable()) {
          consider(n, *x, *y, nodes[n].z);
        }
      }
      if (span.terrain && is_clear(*span.terrain)) {
        consider(*span.terrain, *x, *y, place_z(*span.terrain));
      }
    }
  }
  return best;
}

std::optional<PlaceId> Region::step_into(std::int32_t x, std::int32_t y, float z, float up,
                                         float down) const {
  const ColumnSpan span = column(x, y);
  std::optional<PlaceId> best;
  float best_dz = 0.0F;
  auto consider = [&](PlaceId place, float pz) {
    const float dz = pz - z;
    if (!(-down <= dz && dz <= up)) {
      return;
    }
    if (!best || std::fabs(dz) < best_dz) {
      best = place;
      best_dz = std::fabs(dz);
    }
  };
  for (std::uint32_t n = span.begin; n < span.end && n < nodes.size(); ++n) {
    if (nodes[n].usable()) {
      consider(n, nodes[n].z);
    }
  }
  if (span.terrain && is_clear(*span.terrain)) {
    consider(*span.terrain, place_z(*span.terrain));
  }
  return best;
}

std::vector<PlaceId> Region::neighbours(PlaceId place) const {
  const auto [x, y, z] = column_and_z(place);
  std::vector<PlaceId> out;
  for (const auto& [dx, dy] : kNeighbourSteps) {
    const auto found = step_into(x + dx, y + dy, z, step_up, step_down);
    if (!found) {
      continue;
    }
    if (dx != 0 && dy != 0 &&
        (!step_into(x + dx, y, z, step_up, step_down) ||
         !step_into(x, y + dy, z, step_up, step_down))) {
      continue;
    }
    out.push_back(*found);
  }
  return out;
}

std::vector<PlaceId> Region::column_places(std::int32_t x, std::int32_t y) const {
  const ColumnSpan span = column(x, y);
  std::vector<PlaceId> out;
  for (std::uint32_t n = span.begin; n < span.end && n < nodes.size(); ++n) {
    out.push_back(n);
  }
  if (span.terrain) {
    out.push_back(*span.terrain);
  }
  return out;
}

float Region::place_z(PlaceId place) const {
  return std::get<2>(column_and_z(place));
}

}  // namespace ostrel::navigation
