#include <ostrel/terrain/ground_plan.hpp>
#include <ostrel/terrain/land.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::terrain {

namespace {

// The highest height a region's table may hold.
constexpr float kHighestHeight = 800.0F;
// How far above its highest corner and below its lowest a block's bounds reach.
constexpr float kBoundAbove = 200.0F;
constexpr float kBoundBelow = 1.0F;

std::uint32_t corner_index(std::uint32_t x, std::uint32_t y) {
  return x * kCornersPerSide + y;
}

// The smaller of the two where neither is a NaN; a NaN operand is passed over.
float min_of_numbers(float a, float b) {
  if (std::isnan(a)) {
    return b;
  }
  if (std::isnan(b)) {
    return a;
  }
  return b < a ? b : a;
}

}  // namespace

HeightTable height_table(const assets::Region& region) {
  HeightTable table{};
  const auto& source = region.land_defs.land_height_table;
  const std::size_t count = std::min(source.size(), table.size());
  for (std::size_t i = 0; i < count; ++i) {
    const float h = source[i];
    if (!(h >= 0.0F && h <= kHighestHeight)) {
      break;
    }
    table[i] = h;
  }
  return table;
}

bool sw_to_ne_cut(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t v = (x * 0x0CCAC033U + 0x6C1AC587U) * y - x * 0x421BE3BDU - 0x519B8F25U;
  return static_cast<std::int32_t>(v) < 0;
}

namespace {

// cell_rotation_keys, inlined into the mesh's loop over its cells: each corner's type and road
// fields are placed once for each of the four slots they take in turn.
inline RotationKeys rotation_keys_of(const std::array<std::uint16_t, 4>& corners, MergeKey kind) {
  std::array<std::uint32_t, 4> types{};
  std::array<std::uint32_t, 4> roads{};
  for (std::uint32_t k = 0; k < 4; ++k) {
    types[k] = terrain_type_of(corners[k]);
    roads[k] = road_of(corners[k]);
  }
  RotationKeys out;
  for (std::uint32_t r = 0; r < 4; ++r) {
    MergeKey key = kind;
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t corner = (r + k) & 3U;
      key |= types[corner] << (15 - 5 * k);
      key |= roads[corner] << (26 - 2 * k);
    }
    out.keys[r] = key;
  }
  const bool uniform = types[1] == types[0] && types[2] == types[0] && types[3] == types[0] &&
                       (roads[0] | roads[1] | roads[2] | roads[3]) == 0;
  out.uniform = uniform ? kUniformCell : 0;
  return out;
}

}  // namespace

RotationKeys cell_rotation_keys(const std::array<std::uint16_t, 4>& corners, MergeKey kind) {
  return rotation_keys_of(corners, kind);
}

std::uint32_t cells_for_stride(std::uint8_t stride) {
  switch (stride) {
    case 1:
    case 2:
    case 4:
    case 8:
      return kCellsPerBlock / stride;
    default:
      return kCellsPerBlock;
  }
}

std::vector<Vec3> land_vertices(const assets::CellLandblock& landblock, const HeightTable& table,
                                std::uint32_t cells) {
  const std::uint32_t side = cells + 1;
  const std::uint32_t scale = kCellsPerBlock / cells;
  const float step = kBlockLength / static_cast<float>(cells);
  std::vector<Vec3> vertices;
  vertices.reserve(static_cast<std::size_t>(side) * side);
  for (std::uint32_t i = 0; i < side; ++i) {
    for (std::uint32_t j = 0; j < side; ++j) {
      const std::uint8_t h = landblock.height[(j + kCornersPerSide * i) * scale];
      vertices.push_back(
          Vec3{step * static_cast<float>(i), step * static_cast<float>(j), table[h]});
    }
  }
  return vertices;
}

Plane make_plane_in(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
  const double ax = static_cast<double>(p1.x) - p0.x;
  const double ay = static_cast<double>(p1.y) - p0.y;
  const double az = static_cast<double>(p1.z) - p0.z;
  const double bx = static_cast<double>(p2.x) - p0.x;
  const double by = static_cast<double>(p2.y) - p0.y;
  const double bz = static_cast<double>(p2.z) - p0.z;
  double nx = ay * bz - az * by;
  double ny = az * bx - ax * bz;
  double nz = ax * by - ay * bx;
  const double length = std::sqrt((nx * nx + ny * ny) + nz * nz);
  if (length == 0.0) {
    nx = 0.0;
    ny = 0.0;
    nz = 1.0;
  } else {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  auto along = [&](const Vec3& p) { return (nx * p.x + ny * p.y) + nz * p.z; };
  const double d = -((along(p0) + along(p1)) + along(p2)) / 3.0;
  return Plane{Vec3{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)},
               static_cast<float>(d)};
}

namespace {

// Two doubles worked on at once, each lane through the same operations as make_plane_in's.
using Lanes = double __attribute__((vector_size(16)));

// The planes of polygons 2k and 2k + 1 for every k, two at a time, exactly as make_plane_in
// makes each: the two chains of divisions and roots overlap.
void plane_pairs(LandblockMesh& mesh) {
  const std::vector<Vec3>& v = mesh.vertices;
  for (std::size_t k = 0; k + 1 < mesh.polygons.size(); k += 2) {
    LandPolygon& first = mesh.polygons[k];
    LandPolygon& second = mesh.polygons[k + 1];
    auto corner = [&](std::size_t n, auto coordinate) {
      return Lanes{static_cast<double>(coordinate(v[first.vertices[n]])),
                   static_cast<double>(coordinate(v[second.vertices[n]]))};
    };
    const auto x = [](const Vec3& p) { return p.x; };
    const auto y = [](const Vec3& p) { return p.y; };
    const auto z = [](const Vec3& p) { return p.z; };
    const Lanes p0x = corner(0, x);
    const Lanes p0y = corner(0, y);
    const Lanes p0z = corner(0, z);
    const Lanes p1x = corner(1, x);
    const Lanes p1y = corner(1, y);
    const Lanes p1z = corner(1, z);
    const Lanes p2x = corner(2, x);
    const Lanes p2y = corner(2, y);
    const Lanes p2z = corner(2, z);
    const Lanes ax = p1x - p0x;
    const Lanes ay = p1y - p0y;
    const Lanes az = p1z - p0z;
    const Lanes bx = p2x - p0x;
    const Lanes by = p2y - p0y;
    const Lanes bz = p2z - p0z;
    Lanes nx = ay * bz - az * by;
    Lanes ny = az * bx - ax * bz;
    Lanes nz = ax * by - ay * bx;
    const Lanes squared = (nx * nx + ny * ny) + nz * nz;
#if defined(__SSE2__)
    // Both roots in one instruction, each correctly rounded as std::sqrt's.
    const Lanes length = __builtin_ia32_sqrtpd(squared);
#else
    const Lanes length{std::sqrt(squared[0]), std::sqrt(squared[1])};
#endif
    const auto flat = length == Lanes{0.0, 0.0};
    const Lanes zero{0.0, 0.0};
    const Lanes one{1.0, 1.0};
    nx = flat ? zero : nx / length;
    ny = flat ? zero : ny / length;
    nz = flat ? one : nz / length;
    const Lanes along0 = (nx * p0x + ny * p0y) + nz * p0z;
    const Lanes along1 = (nx * p1x + ny * p1y) + nz * p1z;
    const Lanes along2 = (nx * p2x + ny * p2y) + nz * p2z;
    const Lanes d = -((along0 + along1) + along2) / Lanes{3.0, 3.0};
    first.plane =
        Plane{Vec3{static_cast<float>(nx[0]), static_cast<float>(ny[0]), static_cast<float>(nz[0])},
              static_cast<float>(d[0])};
    second.plane =
        Plane{Vec3{static_cast<float>(nx[1]), static_cast<float>(ny[1]), static_cast<float>(nz[1])},
              static_cast<float>(d[1])};
  }
  if (mesh.polygons.size() % 2 != 0) {
    LandPolygon& last = mesh.polygons.back();
    last.plane = make_plane_in(v[last.vertices[0]], v[last.vertices[1]], v[last.vertices[2]]);
  }
}

}  // namespace

void adj_planes(LandblockMesh& mesh) {
  for (LandPolygon& polygon : mesh.polygons) {
    const auto& v = polygon.vertices;
    if (std::any_of(v.begin(), v.end(),
                    [&](std::uint32_t i) { return i >= mesh.vertices.size(); })) {
      continue;
    }
    polygon.plane = make_plane_in(mesh.vertices[v[0]], mesh.vertices[v[1]], mesh.vertices[v[2]]);
  }
}

Water calc_water(std::span<const std::uint16_t, kCorners> terrain) {
  Water water;
  bool any = false;
  bool all = true;
  for (std::uint32_t i = 0; i < kCellsPerBlock; ++i) {
    for (std::uint32_t j = 0; j < kCellsPerBlock; ++j) {
      const auto wet = [&](std::uint32_t x, std::uint32_t y) {
        return is_water_type(terrain_type_of(terrain[corner_index(x, y)]));
      };
      const bool sw = wet(i, j);
      const bool others_all = wet(i + 1, j) && wet(i + 1, j + 1) && wet(i, j + 1);
      const bool others_any = wet(i + 1, j) || wet(i + 1, j + 1) || wet(i, j + 1);
      std::uint8_t kind = kNoWater;
      if (sw) {
        kind = others_all ? kAllWater : kPartlyWater;
      } else if (others_any) {
        kind = kPartlyWater;
      }
      water.cells[i * kCellsPerBlock + j] = kind;
      any = any || kind != kNoWater;
      all = all && kind == kAllWater;
    }
  }
  water.block = all ? kAllWater : (any ? kPartlyWater : kNoWater);
  return water;
}

namespace {

// The edges a stitching direction names.
struct Edges {
  bool north = false;
  bool south = false;
  bool east = false;
  bool west = false;
};

Edges edges_of(std::uint32_t trans_dir) {
  switch (trans_dir) {
    case 1:
      return {.north = true};
    case 2:
      return {.south = true};
    case 3:
      return {.east = true};
    case 4:
      return {.west = true};
    case 5:
      return {.north = true, .west = true};
    case 6:
      return {.south = true, .west = true};
    case 7:
      return {.north = true, .east = true};
    case 8:
      return {.south = true, .east = true};
    default:
      return {};
  }
}

}  // namespace

void trans_adjust(LandblockMesh& mesh, const assets::CellLandblock& landblock,
                  const HeightTable& table) {
  const std::uint32_t n = mesh.cells_per_side;
  if (mesh.trans_dir == 0 || n < 2 || n > 7) {
    return;
  }
  const std::uint32_t side = n + 1;
  if (mesh.vertices.size() != static_cast<std::size_t>(side) * side) {
    return;
  }
  auto z = [&](std::uint32_t i, std::uint32_t j) -> float& {
    return mesh.vertices[i * side + j].z;
  };
  // Along an edge, vertex k is (k, fixed) for the south and north edges and (fixed, k) for
  // the west and east edges.
  auto average = [&](bool along_x, std::uint32_t fixed) {
    for (std::uint32_t k = 1; k < n; k += 2) {
      if (along_x) {
        z(k, fixed) = 0.5F * (z(k - 1, fixed) + z(k + 1, fixed));
      } else {
        z(fixed, k) = 0.5F * (z(fixed, k - 1) + z(fixed, k + 1));
      }
    }
  };
  const Edges edges = edges_of(mesh.trans_dir);
  if (edges.north) {
    average(true, n);
  }
  if (edges.south) {
    average(true, 0);
  }
  if (edges.east) {
    average(false, n);
  }
  if (edges.west) {
    average(false, 0);
  }
  if (n == 4 && mesh.trans_dir >= 1 && mesh.trans_dir <= 4) {
    // The edge opposite the stitched one: its coarse vertices 1 and 3 sit over full-grid
    // positions 2 and 6 and may not stand above the full grid's slope continued to them.
    const bool along_x = mesh.trans_dir <= 2;
    const std::uint32_t fixed = (mesh.trans_dir == 2 || mesh.trans_dir == 4) ? n : 0;
    const std::uint32_t grid_fixed = fixed == 0 ? 0 : kCellsPerBlock;
    auto h = [&](std::uint32_t p) {
      const std::uint32_t index =
          along_x ? corner_index(p, grid_fixed) : corner_index(grid_fixed, p);
      return table[landblock.height[index]];
    };
    auto lower = [&](std::uint32_t k, std::uint32_t p) {
      float& v = along_x ? z(k, fixed) : z(fixed, k);
      v = min_of_numbers(v, min_of_numbers(2.0F * h(p - 1) - h(p - 2), 2.0F * h(p + 1) - h(p + 2)));
    };
    lower(1, 2);
    lower(3, 6);
  }
  adj_planes(mesh);
}

LandblockMesh generate_landblock_with_table(const assets::CellLandblock& landblock,
                                            const assets::Region& region, const HeightTable& table,
                                            std::uint32_t block_x, std::uint32_t block_y,
                                            std::uint8_t stride, std::uint32_t trans_dir) {
  const std::uint32_t n = cells_for_stride(stride);
  const std::uint32_t side = n + 1;
  const std::uint32_t scale = kCellsPerBlock / n;
  LandblockMesh mesh;
  mesh.cells_per_side = static_cast<std::uint8_t>(n);
  mesh.vertices_per_side = static_cast<std::uint8_t>(side);
  mesh.trans_dir = trans_dir;
  mesh.landblock = static_cast<std::uint16_t>(((block_x & 0xFFU) << 8) | (block_y & 0xFFU));
  mesh.vertices = land_vertices(landblock, table, n);

  const MergeKey kind =
      (region.land_surf.surf_type != 0 || stride == 1) ? kKeyKindFullDetail : kKeyKindReduced;
  const auto& pal_shift = region.land_surf.pal_shift;
  // The palette-shift choice is made at the coordinates of the record's own landblock.
  const std::uint32_t record_x = landblock.id.value >> 24;
  const std::uint32_t record_y = (landblock.id.value >> 16) & 0xFFU;

  const std::size_t cells = static_cast<std::size_t>(n) * n;
  mesh.split_ne.reserve(cells);
  mesh.polygons.reserve(2 * cells);
  mesh.merge_keys.reserve(cells);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = 0; j < n; ++j) {
      const bool cut = sw_to_ne_cut(block_x * kCellsPerBlock + i, block_y * kCellsPerBlock + j);
      mesh.split_ne.push_back(cut);

      const std::array<std::uint16_t, 4> corners{
          landblock.terrain[corner_index(i * scale, j * scale)],
          landblock.terrain[corner_index((i + 1) * scale, j * scale)],
          landblock.terrain[corner_index((i + 1) * scale, (j + 1) * scale)],
          landblock.terrain[corner_index(i * scale, (j + 1) * scale)],
      };
      const RotationKeys keys = rotation_keys_of(corners, kind);
      CellTexture texture{keys.keys[0], 0};
      if (pal_shift) {
        const PaletteSelection chosen = select(*pal_shift, keys.keys, record_x * kCellsPerBlock + i,
                                               record_y * kCellsPerBlock + j);
        texture = CellTexture{chosen.key, chosen.rotation};
      }
      mesh.merge_keys.push_back(texture);

      // Corners 0 SW, 1 SE, 2 NE, 3 NW.
      const std::array<std::uint32_t, 4> at{i * side + j, (i + 1) * side + j,
                                            (i + 1) * side + j + 1, i * side + j + 1};
      // Each polygon is made in its place in the list.
      auto polygon = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        LandPolygon& p = mesh.polygons.emplace_back();
        p.vertices = {at[a], at[b], at[c]};
        p.cell = static_cast<std::uint16_t>(i * n + j);
        auto corner_number = [&](std::uint32_t k) {
          return static_cast<std::uint8_t>((k + 4 - texture.rotation) % 4);
        };
        p.texture_corners = {corner_number(a), corner_number(b), corner_number(c)};
        p.uniform = keys.uniform;
      };
      if (cut) {
        polygon(0, 1, 2);
        polygon(0, 2, 3);
      } else {
        polygon(0, 1, 3);
        polygon(2, 3, 1);
      }
    }
  }

  if (n == kCellsPerBlock) {
    const Water water = calc_water(landblock.terrain);
    mesh.cell_water.assign(water.cells.begin(), water.cells.end());
    mesh.block_water = water.block;
  }

  // The bounds reach the highest and lowest heights the bytes look up, which are the heights
  // of the largest and smallest bytes only when the table rises with the byte.
  float highest = table[landblock.height[0]];
  float lowest = highest;
  for (const std::uint8_t h : landblock.height) {
    highest = std::max(highest, table[h]);
    lowest = std::min(lowest, table[h]);
  }
  mesh.z_max = highest + kBoundAbove;
  mesh.z_min = lowest - kBoundBelow;

  // The planes, once every polygon is in its place.
  plane_pairs(mesh);
  trans_adjust(mesh, landblock, table);
  return mesh;
}

}  // namespace ostrel::terrain
