#include <ostrel/navigation/finishing.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ostrel::navigation {

namespace {

// How far outside a polygon's box a grid point is still tested, and the least edge cross
// product that counts.
constexpr float kBoxSlack = 0.0001F;
constexpr float kEdgeSlack = 0.00001F;
// Levels closer than this merge into one; a bridge this close to a kept one is dropped.
constexpr float kLevelMerge = 0.1F;
// A floor polygon beyond this many units from the base block, or wider than this many
// columns, is passed over: a region lies within a few landblocks of its base, and the column
// index of a hostile far-off polygon would otherwise span millions of chunks.
constexpr float kFloorReach = 12288.0F;
constexpr std::int64_t kMaxFloorSpan = 1 << 16;

bool inside_xy(const Poly& poly, float px, float py) {
  const auto& v = poly.vertices;
  int sign = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vec3& a = v[i];
    const Vec3& b = v[(i + 1) % v.size()];
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float qx = px - a.x;
    const float qy = py - a.y;
    const float c = ex * qy - ey * qx;
    if (std::fabs(c) <= kEdgeSlack) {
      continue;
    }
    const int s = c > 0.0F ? 1 : -1;
    if (sign == 0) {
      sign = s;
    } else if (s != sign) {
      return false;
    }
  }
  return true;
}

bool reachable_box(const Poly& poly) {
  for (const float v : {poly.min.x, poly.min.y, poly.max.x, poly.max.y}) {
    if (!(std::fabs(v) <= kFloorReach)) {
      return false;
    }
  }
  return true;
}

void stable_by_height(std::vector<Level>& levels) {
  std::stable_sort(levels.begin(), levels.end(),
                   [](const Level& a, const Level& b) { return total_less(a.z, b.z); });
}

}  // namespace

bool storage_less(const GridKey& a, const GridKey& b) {
  return std::tuple{a.second >> 4, a.first >> 4, a.second, a.first} <
         std::tuple{b.second >> 4, b.first >> 4, b.second, b.first};
}

std::optional<Region> Finishing::step(std::size_t& budget) {
  while (true) {
    if (budget == 0) {
      return std::nullopt;
    }
    bool ended = false;
    switch (stage) {
      case FLOORS:
        ended = sample_floors(budget);
        break;
      case NODES:
        build_nodes(budget);
        ended = true;
        break;
      case CLEARANCE:
        ended = clear_places(budget);
        break;
      case TERRAIN:
        ended = ground_cells(budget);
        break;
      case PATCHES:
        if (node_patches(budget)) {
          stage = PATCHES + 1;
          cursor = 0;
          return assemble();
        }
        break;
      default:
        return std::nullopt;
    }
    if (ended) {
      ++stage;
      cursor = 0;
    }
  }
}

bool Finishing::sample_floors(std::size_t& budget) {
  const float c = agent.cell_size;
  while (cursor < floor_polys.size()) {
    const FloorPoly& floor = floor_polys[cursor];
    ++cursor;
    const Poly& poly = floor.poly;
    if (!reachable_box(poly)) {
      continue;
    }
    const std::int64_t x_lo = floor_i32(poly.min.x / c);
    const std::int64_t x_hi = static_cast<std::int64_t>(floor_i32(poly.max.x / c)) + 1;
    const std::int64_t y_lo = floor_i32(poly.min.y / c);
    const std::int64_t y_hi = static_cast<std::int64_t>(floor_i32(poly.max.y / c)) + 1;
    if (x_hi - x_lo > kMaxFloorSpan || y_hi - y_lo > kMaxFloorSpan) {
      continue;
    }
    for (std::int64_t x = x_lo; x <= x_hi; ++x) {
      const float px = static_cast<float>(x) * c;
      if (!(poly.min.x - kBoxSlack <= px && px <= poly.max.x + kBoxSlack)) {
        continue;
      }
      for (std::int64_t y = y_lo; y <= y_hi; ++y) {
        charge(budget, 1);
        const float py = static_cast<float>(y) * c;
        if (!(poly.min.y - kBoxSlack <= py && py <= poly.max.y + kBoxSlack)) {
          continue;
        }
        if (!inside_xy(poly, px, py)) {
          continue;
        }
        const Vec3& n = poly.normal;
        const float z = -((n.x * px + poly.d) + n.y * py) / n.z;
        levels[GridKey{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}].push_back(
            Level{z, floor.slot});
        ++stats.floor_points;
      }
    }
    if (budget == 0) {
      return false;
    }
  }
  return true;
}

void Finishing::narrow_gaps() {
  GridMap<std::vector<Level>> taken = std::move(levels);
  levels = {};
  std::vector<GridKey> keys;
  keys.reserve(taken.size());
  for (const auto& entry : taken) {
    keys.push_back(entry.first);
  }
  std::sort(keys.begin(), keys.end());
  struct Bridge {
    GridKey column;
    float z;
    std::uint16_t slot;
  };
  std::vector<Bridge> bridges;
  const float gap = agent.gap_step;
  constexpr std::array<std::pair<std::int32_t, std::int32_t>, 2> kDirections{{{1, 0}, {0, 1}}};
  for (const GridKey& a : keys) {
    const std::vector<Level>& from = taken.at(a);
    for (const auto& [dx, dy] : kDirections) {
      for (std::int32_t k = 1; k <= 2; ++k) {
        const std::int64_t bx = static_cast<std::int64_t>(a.first) + dx * (k + 1);
        const std::int64_t by = static_cast<std::int64_t>(a.second) + dy * (k + 1);
        if (bx > std::numeric_limits<std::int32_t>::max() ||
            by > std::numeric_limits<std::int32_t>::max()) {
          continue;
        }
        const auto b =
            taken.find(GridKey{static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)});
        if (b == taken.end()) {
          continue;
        }
        for (const Level& l0 : from) {
          for (const Level& l1 : b->second) {
            if (!(std::fabs(l0.z - l1.z) <= gap)) {
              continue;
            }
            const bool higher_b = l1.z > l0.z;
            const float zb = higher_b ? l1.z : l0.z;
            const std::uint16_t slot = higher_b ? l1.slot : l0.slot;
            bool open = true;
            for (std::int32_t i = 1; i <= k && open; ++i) {
              const auto g = taken.find(GridKey{a.first + dx * i, a.second + dy * i});
              if (g == taken.end()) {
                continue;
              }
              for (const Level& l : g->second) {
                if (zb - gap < l.z && l.z < zb + kLevelMerge) {
                  open = false;
                  break;
                }
              }
            }
            if (!open) {
              continue;
            }
            for (std::int32_t i = 1; i <= k; ++i) {
              bridges.push_back(Bridge{GridKey{a.first + dx * i, a.second + dy * i}, zb, slot});
            }
          }
        }
      }
    }
  }
  std::stable_sort(bridges.begin(), bridges.end(), [](const Bridge& l, const Bridge& r) {
    if (l.column != r.column) {
      return l.column < r.column;
    }
    return total_less(l.z, r.z);
  });
  const Bridge* kept = nullptr;
  for (const Bridge& bridge : bridges) {
    if (kept != nullptr && kept->column == bridge.column &&
        std::fabs(bridge.z - kept->z) < kLevelMerge) {
      continue;
    }
    kept = &bridge;
    taken[bridge.column].push_back(Level{bridge.z, bridge.slot});
  }
  levels = std::move(taken);
}

void Finishing::build_nodes(std::size_t& budget) {
  narrow_gaps();
  std::vector<GridKey> keys;
  keys.reserve(levels.size());
  for (const auto& entry : levels) {
    keys.push_back(entry.first);
  }
  charge(budget, keys.size());
  stats.merged_columns += keys.size();
  std::sort(keys.begin(), keys.end(), storage_less);
  std::vector<std::pair<GridKey, std::uint32_t>> counts;
  counts.reserve(keys.size());
  for (const GridKey& key : keys) {
    std::vector<Level> column = std::move(levels.at(key));
    stable_by_height(column);
    std::vector<Level> kept;
    float reference = -std::numeric_limits<float>::infinity();
    for (const Level& level : column) {
      if (level.z - reference < kLevelMerge && !kept.empty()) {
        kept.back().z = level.z;
      } else {
        kept.push_back(level);
        reference = level.z;
      }
    }
    for (const Level& level : kept) {
      FloorNode node;
      node.z = level.z;
      node.x = column_i16(key.first);
      node.y = column_i16(key.second);
      node.slot = level.slot;
      nodes.push_back(node);
    }
    counts.emplace_back(key, static_cast<std::uint32_t>(kept.size()));
  }
  levels = {};
  nodes.shrink_to_fit();
  index_columns(counts);
  make_ground();
}

void Finishing::index_columns(std::span<const std::pair<GridKey, std::uint32_t>> counts) {
  Columns index;
  if (!counts.empty()) {
    std::int32_t cx_lo = std::numeric_limits<std::int32_t>::max();
    std::int32_t cy_lo = cx_lo;
    std::int32_t cx_hi = std::numeric_limits<std::int32_t>::min();
    std::int32_t cy_hi = cx_hi;
    for (const auto& [key, count] : counts) {
      cx_lo = std::min(cx_lo, key.first >> 4);
      cx_hi = std::max(cx_hi, key.first >> 4);
      cy_lo = std::min(cy_lo, key.second >> 4);
      cy_hi = std::max(cy_hi, key.second >> 4);
    }
    index.x0 = cx_lo;
    index.y0 = cy_lo;
    index.width = cx_hi - cx_lo + 1;
    index.height = cy_hi - cy_lo + 1;
    const std::int64_t area = static_cast<std::int64_t>(index.width) * index.height;
    if (area >= 1) {
      index.chunk_of.assign(static_cast<std::size_t>(area), Columns::kNoChunk);
    }
    std::array<std::uint32_t, 256> table{};
    std::optional<GridKey> open;
    std::uint64_t running = 0;
    std::uint32_t tile_base = 0;
    auto close = [&]() {
      Tile tile;
      tile.base = tile_base;
      std::uint64_t sum = 0;
      for (std::size_t i = 0; i < 256; ++i) {
        tile.offsets[i] = static_cast<std::uint16_t>(std::min<std::uint64_t>(sum, 65535));
        sum += table[i];
      }
      tile.offsets[256] = static_cast<std::uint16_t>(std::min<std::uint64_t>(sum, 65535));
      index.chunks.push_back(tile);
    };
    for (const auto& [key, count] : counts) {
      const GridKey chunk{key.first >> 4, key.second >> 4};
      if (!open || *open != chunk) {
        if (open) {
          close();
        }
        open = chunk;
        table.fill(0);
        tile_base = static_cast<std::uint32_t>(running);
        const std::size_t closed = index.chunks.size();
        const auto at = static_cast<std::size_t>(
            static_cast<std::int64_t>(chunk.second - index.y0) * index.width +
            (chunk.first - index.x0));
        if (at < index.chunk_of.size()) {
          index.chunk_of[at] =
              closed > 0xFFFFFFFEULL ? Columns::kNoChunk : static_cast<std::uint32_t>(closed);
        }
      }
      table[static_cast<std::size_t>(((key.second & 15) << 4) | (key.first & 15))] = count;
      running += count;
    }
    close();
  }
  columns = std::move(index);
}

void Finishing::make_ground() {
  std::optional<BlockMap> taken = std::move(blocks);
  blocks.reset();
  if (!block_rect) {
    return;
  }
  const auto n = static_cast<std::int64_t>(std::floor(kLandblockSide / agent.cell_size));
  Ground g;
  const std::int64_t width = n * (static_cast<std::int64_t>(block_rect->x1) - block_rect->x0 + 1);
  const std::int64_t height = n * (static_cast<std::int64_t>(block_rect->y1) - block_rect->y0 + 1);
  g.width = static_cast<std::int32_t>(width);
  g.height = static_cast<std::int32_t>(height);
  g.origin_x = static_cast<std::int32_t>(n * (block_rect->x0 - base_block.first));
  g.origin_y = static_cast<std::int32_t>(n * (block_rect->y0 - base_block.second));
  const std::int64_t area = width * height;
  if (area > 0) {
    const auto words = static_cast<std::size_t>((area + 63) / 64);
    g.walkable.words.assign(words, 0);
    g.object_blocked.words.assign(words, 0);
    g.deep.words.assign(words, 0);
    const std::int64_t tiles = ((width + 15) / 16) * ((height + 15) / 16);
    g.heights.reserve(static_cast<std::size_t>(tiles) * 256);
  }
  if (taken) {
    g.blocks = std::move(*taken);
  }
  ground = std::move(g);
}

bool Finishing::slot_is_interior(std::uint16_t slot) const {
  return slot < slot_cells.size() && (slot_cells[slot] & 0xFF00U) != 0;
}

std::pair<std::uint32_t, std::uint32_t> Finishing::column_range(std::int32_t x,
                                                                std::int32_t y) const {
  if (!columns) {
    return {0, 0};
  }
  auto [begin, end] = columns->range(x, y);
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(nodes.size()));
  return {std::min(begin, end), end};
}

std::span<const FloorNode> Finishing::column_nodes(std::int32_t x, std::int32_t y) const {
  const auto [begin, end] = column_range(x, y);
  return std::span<const FloorNode>(nodes).subspan(begin, end - begin);
}

bool Finishing::clear_places(std::size_t& budget) {
  if (!columns) {
    return true;
  }
  const float r = agent.clearance();
  const float headroom = agent.headroom();
  const TestHeights heights = agent.test_heights(agent.probe_step);
  std::array<Vec3, 2> points{};
  while (cursor < nodes.size()) {
    if (budget == 0) {
      return false;
    }
    charge(budget, 1);
    FloorNode& node = nodes[cursor];
    ++cursor;
    bool low_ceiling = false;
    for (const FloorNode& other : column_nodes(node.x, node.y)) {
      const float above = other.z - node.z;
      if (above > kLevelMerge && above < headroom) {
        low_ceiling = true;
        break;
      }
    }
    if (low_ceiling) {
      node.flags = FloorNode::BLOCKED;
      continue;
    }
    const float px = static_cast<float>(node.x) * agent.cell_size;
    const float py = static_cast<float>(node.y) * agent.cell_size;
    for (std::size_t i = 0; i < heights.count; ++i) {
      points[i] = Vec3{px, py, node.z + heights.heights[i]};
    }
    const std::span<const Vec3> probe(points.data(), heights.count);
    const OwnerFilter walls =
        slot_is_interior(node.slot) ? OwnerFilter::cell_walls() : OwnerFilter::walls();
    if (!solids.clear_of(probe, r, walls)) {
      node.flags = FloorNode::BLOCKED;
    } else if (!solids.clear_of(probe, r, OwnerFilter::objects())) {
      node.flags = FloorNode::OBJECT_BLOCKED;
    } else {
      node.flags = FloorNode::CLEAR;
    }
  }
  return true;
}

Region Finishing::assemble() {
  Region region;
  region.slot_cells = std::move(slot_cells);
  region.columns = columns ? std::move(*columns) : Columns{};
  columns.reset();
  region.nodes = std::move(nodes);
  region.missing_cells = std::move(missing_cells);
  region.patches = std::move(patches);
  region.tile_patches = std::move(tile_patches);
  region.ground = std::move(ground);
  ground.reset();
  region.cells = std::move(cells);
  region.stats = stats;
  region.stats.landblocks = region.ground ? region.ground->blocks.size() : 0;
  region.stats.node_count = region.nodes.size();
  for (const FloorNode& node : region.nodes) {
    region.stats.usable_nodes += node.usable() ? 1 : 0;
    region.stats.object_blocked_nodes += (node.flags & FloorNode::OBJECT_BLOCKED) != 0 ? 1 : 0;
  }
  region.stats.patch_count = region.patches.size();
  region.base_block = base_block;
  region.block_rect = block_rect;
  region.step_up = agent.step_up;
  region.step_down = agent.step_down;
  region.cell_size = agent.cell_size;
  region.deep_factor = agent.deep_factor;
  region.id = 0;
  return region;
}

}  // namespace ostrel::navigation
