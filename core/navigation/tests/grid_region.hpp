#pragma once

// Hand-made regions for the search tests: a rectangle of columns from (0, 0), each with the
// floor heights a function gives (a node region), or a flat terrain grid at height 0 with its
// walkable and deep-water columns (an outdoor region). Patches are cut greedily, 16 x 16 tile
// by tile, from columns of one usable place of one height (or one depth, for terrain), unless
// the caller lays them out itself.

#include <ostrel/navigation/region.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel::navigation::test {

// The cell every node of a grid region belongs to.
inline constexpr std::uint32_t kGridCell = 0x01D9010A;

using Heights = std::function<std::vector<float>(std::int32_t x, std::int32_t y)>;

// Columns (x, y) whose tile is (tx, ty), in the tile's own order.
template <typename F>
void each_tile_column(std::int32_t tx, std::int32_t ty, std::int32_t width, std::int32_t height,
                      F&& f) {
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::int32_t x = tx * 16 + (i & 15);
    const std::int32_t y = ty * 16 + (i >> 4);
    if (x < width && y < height) {
      f(x, y, i);
    }
  }
}

// Cuts rectangles, tile by tile, from the columns `fits` accepts whose key is equal; `place`
// gives the column's place for the patch. Calls made(patch index, x, y) for every column.
template <typename Fits, typename Key, typename Made>
void cut_patches(Region& region, std::int32_t width, std::int32_t height, std::uint8_t kind,
                 Fits&& fits, Key&& key, Made&& made) {
  const std::int32_t tiles_x = (width + 15) / 16;
  const std::int32_t tiles_y = (height + 15) / 16;
  for (std::int32_t ty = 0; ty < tiles_y; ++ty) {
    for (std::int32_t tx = 0; tx < tiles_x; ++tx) {
      if (kind == Patch::TERRAIN) {
        region.tile_patches.push_back(static_cast<std::uint32_t>(region.patches.size()));
      }
      std::vector<bool> taken(256, false);
      const std::int32_t x_end = std::min(width, tx * 16 + 16);
      const std::int32_t y_end = std::min(height, ty * 16 + 16);
      auto free = [&](std::int32_t x, std::int32_t y, std::int32_t x0, std::int32_t y0) {
        return x < x_end && y < y_end && !taken[((y & 15) << 4) | (x & 15)] && fits(x, y) &&
               key(x, y) == key(x0, y0);
      };
      for (std::int32_t y = ty * 16; y < y_end; ++y) {
        for (std::int32_t x = tx * 16; x < x_end; ++x) {
          if (!free(x, y, x, y)) {
            continue;
          }
          std::int32_t w = 1;
          while (free(x + w, y, x, y)) {
            ++w;
          }
          std::int32_t h = 1;
          while (true) {
            bool row = true;
            for (std::int32_t k = 0; k < w && row; ++k) {
              row = free(x + k, y + h, x, y);
            }
            if (!row) {
              break;
            }
            ++h;
          }
          Patch patch;
          patch.x = static_cast<std::int16_t>(x);
          patch.y = static_cast<std::int16_t>(y);
          patch.width = static_cast<std::uint8_t>(w);
          patch.height = static_cast<std::uint8_t>(h);
          patch.kind = kind;
          const auto index = static_cast<std::uint32_t>(region.patches.size());
          region.patches.push_back(patch);
          for (std::int32_t j = 0; j < h; ++j) {
            for (std::int32_t k = 0; k < w; ++k) {
              taken[(((y + j) & 15) << 4) | ((x + k) & 15)] = true;
              made(index, x + k, y + j);
            }
          }
        }
      }
    }
  }
  if (kind == Patch::TERRAIN) {
    region.tile_patches.push_back(static_cast<std::uint32_t>(region.patches.size()));
  }
}

// A node region of width x height columns; heights(x, y) lists the column's floors.
inline Region node_region(std::int32_t width, std::int32_t height, const Heights& heights,
                          bool patches = true) {
  Region region;
  region.slot_cells = {kGridCell};
  region.base_block = {static_cast<std::int32_t>(kGridCell >> 24),
                       static_cast<std::int32_t>((kGridCell >> 16) & 0xFF)};
  region.cells.insert(DataId{kGridCell});
  Columns& columns = region.columns;
  columns.width = (width + 15) / 16;
  columns.height = (height + 15) / 16;
  for (std::int32_t ty = 0; ty < columns.height; ++ty) {
    for (std::int32_t tx = 0; tx < columns.width; ++tx) {
      Tile tile;
      tile.base = static_cast<std::uint32_t>(region.nodes.size());
      std::uint16_t count = 0;
      for (std::int32_t i = 0; i < 256; ++i) {
        tile.offsets[static_cast<std::size_t>(i)] = count;
        const std::int32_t x = tx * 16 + (i & 15);
        const std::int32_t y = ty * 16 + (i >> 4);
        if (x >= width || y >= height) {
          continue;
        }
        std::vector<float> zs = heights(x, y);
        std::sort(zs.begin(), zs.end());
        for (const float z : zs) {
          FloorNode node;
          node.z = z;
          node.x = static_cast<std::int16_t>(x);
          node.y = static_cast<std::int16_t>(y);
          node.flags = FloorNode::CLEAR;
          region.nodes.push_back(node);
          ++count;
        }
      }
      tile.offsets[256] = count;
      columns.chunk_of.push_back(static_cast<std::uint32_t>(columns.chunks.size()));
      columns.chunks.push_back(tile);
    }
  }
  if (patches) {
    const auto single = [&](std::int32_t x, std::int32_t y) {
      const auto [b, e] = region.columns.range(x, y);
      return e == b + 1;
    };
    const auto z_of = [&](std::int32_t x, std::int32_t y) {
      return region.nodes[region.columns.range(x, y).first].z;
    };
    cut_patches(region, width, height, Patch::NODES, single, z_of,
                [&](std::uint32_t index, std::int32_t x, std::int32_t y) {
                  region.nodes[region.columns.range(x, y).first].patch =
                      static_cast<std::int32_t>(index);
                });
  }
  region.stats.node_count = region.nodes.size();
  region.stats.patch_count = region.patches.size();
  return region;
}

// The node of column (x, y) at height z.
inline std::optional<PlaceId> node_at(const Region& region, std::int32_t x, std::int32_t y,
                                      float z = 0.0F) {
  const auto [b, e] = region.columns.range(x, y);
  for (std::uint32_t n = b; n < e; ++n) {
    if (region.nodes[n].z == z) {
      return n;
    }
  }
  return std::nullopt;
}

// A node region of one floor at height 0; `open(x, y)` says which columns have it.
inline Region floor_region(std::int32_t width, std::int32_t height,
                           const std::function<bool(std::int32_t, std::int32_t)>& open,
                           bool patches = true) {
  return node_region(
      width, height,
      [&](std::int32_t x, std::int32_t y) {
        return open(x, y) ? std::vector<float>{0.0F} : std::vector<float>{};
      },
      patches);
}

// An outdoor region of flat terrain at height 0 (no landblocks are loaded under it).
inline Region terrain_region(std::int32_t width, std::int32_t height,
                             const std::function<bool(std::int32_t, std::int32_t)>& walkable,
                             const std::function<bool(std::int32_t, std::int32_t)>& deep,
                             bool patches = true) {
  Region region;
  region.base_block = {1, 0xD9};
  region.block_rect = BlockRect{1, 0xD9, 1, 0xD9};
  Ground ground;
  ground.width = width;
  ground.height = height;
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  ground.walkable.words.assign((cells + 63) / 64, 0);
  ground.object_blocked.words.assign((cells + 63) / 64, 0);
  ground.deep.words.assign((cells + 63) / 64, 0);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint64_t k = static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(y) * width;
      if (walkable(x, y)) {
        ground.walkable.set(k);
        if (deep(x, y)) {
          ground.deep.set(k);
        }
      }
    }
  }
  region.ground = std::move(ground);
  if (patches) {
    cut_patches(region, width, height, Patch::TERRAIN, walkable, deep,
                [&](std::uint32_t index, std::int32_t x, std::int32_t y) {
                  region.patches[index].deep = deep(x, y) ? 1 : 0;
                });
  } else {
    const std::int32_t tiles = ((width + 15) / 16) * ((height + 15) / 16);
    region.tile_patches.assign(static_cast<std::size_t>(tiles) + 1, 0);
  }
  region.stats.patch_count = region.patches.size();
  return region;
}

inline PlaceId terrain_at_column(const Region& region, std::int32_t x, std::int32_t y) {
  return kTerrainPlace | static_cast<std::uint32_t>(x + y * region.ground->width);
}

}  // namespace ostrel::navigation::test
