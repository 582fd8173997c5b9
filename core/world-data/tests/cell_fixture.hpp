#pragma once

// One landblock with a dungeon of interior cells, the models of their statics and a building,
// written as the data files hold them, for the tests of the cell loader, the cell statics
// and the land source.

#include "store_files.hpp"
#include "world_records.hpp"

#include <cstdint>

namespace ostrel::world_data::test {

inline constexpr std::uint16_t kBlock = 0x1234;
inline constexpr std::uint32_t kPrefix = 0x12340000;
inline constexpr std::uint32_t kEnvironment = 0x0D000001;
inline constexpr std::uint32_t kMissingEnvironment = 0x0D000002;
inline constexpr std::uint32_t kFloorMesh = 0x01000010;
inline constexpr std::uint32_t kSetupWithPlacement = 0x02000050;
inline constexpr std::uint32_t kTreeSetup = 0x02000051;
inline constexpr std::uint32_t kUndecodableSetup = 0x02000052;

// Polygons: 0 the wall x = 0, 1 the floor, 2 made only of ids beyond the vertices, then
// copies of the floor up to 40. Physics polygons: id 0 the floor, id 5 beyond the vertices.
inline StructRecord dungeon_structure() {
  StructRecord s = room_structure(1);
  s.polygons.push_back({2, {50, 51, 52}});
  while (s.polygons.size() < 40) {
    s.polygons.push_back({static_cast<std::int16_t>(s.polygons.size()), {4, 5, 6, 7}});
  }
  s.physics_polygons = {{0, {4, 5, 6, 7}}, {5, {60, 61, 62}}};
  s.physics_tree = leaf(0, 1, {0, 5});
  return s;
}

// Cell 0x0100 with four usable portals and one that names polygon 300, visible cells and
// three statics (one with id 0); 0x0101 missing; 0x0102 and 0x0103 naming a missing
// Environment; 0x0104 naming a structure past the Environment's one; 0x0105 not a cell.
inline CellRecord first_cell() {
  CellRecord cell;
  cell.id = kPrefix | 0x0100;
  cell.flags = 1;
  cell.frame = frame_at(10, 20, 0);
  cell.portals = {
      {assets::kPortalExactMatch, 0, 0x0000, 0},  // to the outside
      {0x0002, 0, 0x0102, -1},
      {0x0000, 300, 0x0103, 1},  // polygon out of range
      {0x0001, 1, 0x0102, 2},
      {0x0000, 2, 0x0104, 3},  // its polygon gives no plane
  };
  cell.visible = {0x0102, 0x0103};
  cell.statics = {{kSetupWithPlacement, frame_at(11, 21, 0)},
                  {0, frame_at(1, 1, 1)},
                  {kFloorMesh, frame_at(12, 22, 0)}};
  return cell;
}

inline Records dungeon_cells(std::uint16_t block = kBlock, std::uint32_t num_cells = 6,
                             const std::vector<BuildingRecord>& buildings = {}) {
  const std::uint32_t prefix = static_cast<std::uint32_t>(block) << 16;
  Records cells;
  cells[prefix | 0xFFFE] = landblock_info_bytes(block, num_cells, buildings);
  CellRecord first = first_cell();
  first.id = prefix | 0x0100;
  cells[first.id] = env_cell_bytes(first);
  for (const std::uint32_t n : {0x0102U, 0x0103U}) {
    CellRecord cell;
    cell.id = prefix | n;
    cell.environment = 2;
    cells[cell.id] = env_cell_bytes(cell);
  }
  CellRecord past;
  past.id = prefix | 0x0104;
  past.cell_struct = 1;
  cells[past.id] = env_cell_bytes(past);
  cells[prefix | 0x0105] = {1, 2, 3};
  return cells;
}

// The models: the dungeon's Environment, a floor mesh, a Setup with placement 0x65 and
// spheres, a tree Setup with a cylinder, and a Setup record that does not decode.
inline Records dungeon_models() {
  Records portal;
  portal[kEnvironment] = environment_bytes(kEnvironment, {dungeon_structure()});
  MeshRecord floor;
  floor.id = kFloorMesh;
  floor.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  floor.physics_polygons = {{0, {0, 1, 2, 3}}};
  floor.physics_tree = leaf(0, 1, {0});
  floor.bounds = Sphere{{1, 1, 0}, 1.5F};
  portal[kFloorMesh] = gfxobj_bytes(floor);
  SetupRecord with_placement;
  with_placement.id = kSetupWithPlacement;
  with_placement.parts = {kFloorMesh};
  with_placement.placements = {{0x65, {frame_at(0, 0, 1)}}};
  with_placement.spheres = {Sphere{{0, 0, 0.5F}, 0.5F}};
  portal[with_placement.id] = setup_record_bytes(with_placement);
  SetupRecord tree;
  tree.id = kTreeSetup;
  tree.parts = {kFloorMesh};
  tree.placements = {{0, {frame_at(0)}}};
  tree.cylinders = {primitives::CylSphere{{0, 0, 0}, 0.5F, 4}};
  tree.height = 4;
  portal[tree.id] = setup_record_bytes(tree);
  portal[kUndecodableSetup] = {9, 9, 9};
  return portal;
}

}  // namespace ostrel::world_data::test
