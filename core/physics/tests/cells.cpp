#include "bsp_builder.hpp"
#include "fake_land.hpp"

#include <ostrel/physics/cell_resolver.hpp>
#include <ostrel/primitives/rng.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace ostrel::physics {
namespace {

using primitives::Ran2;
using primitives::roll_f32;

std::uint32_t landcell(std::uint32_t gx, std::uint32_t gy) {
  return landdefs::landcell_at(gx, gy).value;
}

std::set<std::uint32_t> ids_of(const CellArray& cells) {
  std::set<std::uint32_t> out;
  for (const CellInfo& c : cells.cells) {
    out.insert(c.id.value);
  }
  return out;
}

// A room in landblock coordinates from `lo` to `hi`, its frame at `lo`.
std::shared_ptr<EnvCellGeometry> room(std::uint32_t id, Vec3 lo, Vec3 hi) {
  auto env = std::make_shared<EnvCellGeometry>();
  env->cell_id = id;
  env->frame = Frame{lo, Quat{}};
  env->cell_bsp =
      std::make_shared<const BspTree>(test::cell_room(test::box_room_planes({0, 0, 0}, hi - lo)));
  return env;
}

CellPortal portal(std::vector<Vec3> vertices, std::uint32_t other, bool side_flag) {
  CellPortal p;
  p.polygon = Polygon::make(std::move(vertices));
  p.other_cell_id = other;
  p.side_flag = side_flag;
  return p;
}

// Landblock 0x1010 and its neighbours east, north and north-east are resident; a building
// stands on landcell (2, 2) of 0x1010 with two rooms side by side: 0x0100 from (48, 48, 0) to
// (60, 60, 4) with a door to the outside in its south wall, and 0x0101 east of it up to
// x = 72, joined by a portal in the plane x = 60.
struct World {
  test::FakeLand land;
  static constexpr std::uint32_t kBlock = 0x10100000;
  static constexpr std::uint32_t kWest = kBlock | 0x0100;
  static constexpr std::uint32_t kEast = kBlock | 0x0101;
  static constexpr std::uint32_t kBuildingCell = kBlock | (2 * 8 + 2 + 1);

  World() {
    for (const std::uint16_t b : {0x1010, 0x1110, 0x1011, 0x1111}) {
      land.add_block(test::flat_block(b));
    }
    auto west = room(kWest, {48, 48, 0}, {60, 60, 4});
    auto east = room(kEast, {60, 48, 0}, {72, 60, 4});
    // In the west room's frame the shared wall is x = 12; its normal points east, into the
    // other room.
    west->portals.push_back(
        portal({{12, 0, 0}, {12, 12, 0}, {12, 12, 4}, {12, 0, 4}}, kEast, true));
    // The door, in the south wall y = 0, out of doors.
    west->portals.push_back(
        portal({{4, 0, 0}, {4, 0, 3}, {8, 0, 3}, {8, 0, 0}}, kOutsideCellId, true));
    // In the east room's frame the shared wall is x = 0, facing west.
    east->portals.push_back(portal({{0, 0, 0}, {0, 0, 4}, {0, 12, 4}, {0, 12, 0}}, kWest, true));
    west->visible_cells = {kEast};
    east->visible_cells = {kWest};
    land.env_cells[kWest] = west;
    land.env_cells[kEast] = east;
    land.cells_of_building[kBuildingCell] = {kWest, kEast};
  }
};

TEST(CellResolver, GetVisibleResolvesLoadedCellsOnly) {
  World w;
  const CellResolver r(w.land);
  EXPECT_FALSE(r.get_visible(CellId{0}).has_value());
  const auto land = r.get_visible(CellId{World::kBlock | 1});
  ASSERT_TRUE(land.has_value());
  EXPECT_EQ(land->kind, Cell::Kind::Land);
  EXPECT_EQ(land->land->block, 0x1010);
  EXPECT_FALSE(r.get_visible(CellId{0x0F100001}).has_value());
  EXPECT_FALSE(r.get_visible(CellId{World::kBlock | 0x41}).has_value());
  const auto inside = r.get_visible(CellId{World::kWest});
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->kind, Cell::Kind::Interior);
  EXPECT_FALSE(r.get_visible(CellId{World::kBlock | 0x0150}).has_value());
}

TEST(CellResolver, SphereNearACornerReachesFourLandcells) {
  World w;
  const CellResolver r(w.land);
  // Landcell (3, 3) of 0x1010; its north-east corner is (96, 96).
  const std::uint32_t gx = 0x10 * 8 + 3;
  const std::uint32_t gy = 0x10 * 8 + 3;
  const Position pos{CellId{World::kBlock | (3 * 8 + 3 + 1)}, Frame{}};
  {
    CellArray cells;
    const Sphere s{{96 - 0.3F, 96 - 0.3F, 0}, 0.5F};
    r.add_all_outside_cells(cells, pos, std::span(&s, 1));
    EXPECT_EQ(ids_of(cells),
              (std::set<std::uint32_t>{landcell(gx, gy), landcell(gx + 1, gy),
                                       landcell(gx + 1, gy + 1), landcell(gx, gy + 1)}));
    // Once per array.
    const Sphere far{{10, 10, 0}, 0.5F};
    r.add_all_outside_cells(cells, pos, std::span(&far, 1));
    EXPECT_EQ(cells.cells.size(), 4u);
  }
  {
    CellArray cells;
    const Sphere s{{84, 84, 0}, 0.5F};
    r.add_all_outside_cells(cells, pos, std::span(&s, 1));
    EXPECT_EQ(ids_of(cells), (std::set<std::uint32_t>{landcell(gx, gy)}));
  }
}

TEST(CellResolver, OutsideCellsMatchTheSquareReachOverSeededSpheres) {
  // Blocks at the world's edges too; only some are resident, the others give absent entries.
  test::FakeLand land;
  land.add_block(test::flat_block(0xFE00));
  land.add_block(test::flat_block(0x1010));
  const CellResolver r(land);
  Ran2 rng = Ran2::from_seed(99);
  for (int i = 0; i < 3000; ++i) {
    const std::uint16_t block = i % 3 == 0 ? 0xFE00 : (i % 3 == 1 ? 0x0000 : 0x1010);
    const Sphere s{{roll_f32(rng, 0.0F, 191.99F), roll_f32(rng, 0.0F, 191.99F), 0},
                   roll_f32(rng, 0.1F, 6.0F)};
    const Position pos{CellId{(static_cast<std::uint32_t>(block) << 16) | 1}, Frame{}};
    CellArray cells;
    r.add_all_outside_cells(cells, pos, std::span(&s, 1));
    // Every landcell whose square lies within the radius of the centre along both axes.
    std::set<std::uint32_t> expected;
    const std::int64_t bx = (block >> 8) * 8;
    const std::int64_t by = (block & 0xFF) * 8;
    for (std::int64_t x = bx - 1; x <= bx + 8; ++x) {
      for (std::int64_t y = by - 1; y <= by + 8; ++y) {
        if (x < 0 || y < 0 || x > 2039 || y > 2039) {
          continue;
        }
        const double x0 = double(x - bx) * 24;
        const double y0 = double(y - by) * 24;
        const double dx = std::max({x0 - s.center.x, double(s.center.x) - (x0 + 24), 0.0});
        const double dy = std::max({y0 - s.center.y, double(s.center.y) - (y0 + 24), 0.0});
        if (dx < s.radius && dy < s.radius) {
          expected.insert(landcell(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
        }
      }
    }
    ASSERT_EQ(ids_of(cells), expected) << i;
    for (const CellInfo& c : cells.cells) {
      ASSERT_EQ(c.cell.has_value(), land.landblock_resident(c.id.landblock())) << i;
      ASSERT_LE(landdefs::gid_to_lcoord(c.id)->first, 2039u);
    }
  }
}

TEST(CellResolver, CellBlockStaysInsideTheWorld) {
  World w;
  const CellResolver r(w.land);
  CellArray cells;
  r.add_cell_block(cells, 2038, -1, 2041, 0);
  EXPECT_EQ(ids_of(cells), (std::set<std::uint32_t>{landcell(2038, 0), landcell(2039, 0)}));
}

TEST(CellResolver, NonOutdoorIdsGiveNoCurrentCell) {
  World w;
  const CellResolver r(w.land);
  const Sphere s{{30, 30, 1}, 0.5F};
  for (const std::uint32_t id : {World::kBlock | 0x41, World::kBlock | 0xFF, 0x10FF0001u, 0u}) {
    CellArray cells;
    bool interior = false;
    EXPECT_FALSE(
        r.find_cell_list(Position{CellId{id}, Frame{}}, std::span(&s, 1), cells, true, interior)
            .has_value())
        << std::hex << id;
  }
}

TEST(CellResolver, LandcellSearchFindsTheBuildingsRoomAndMakesItCurrent) {
  World w;
  const CellResolver r(w.land);
  const Position pos{CellId{World::kBuildingCell}, Frame{{54, 54, 1}, Quat{}}};
  const Sphere s{{54, 54, 1}, 0.5F};
  CellArray cells;
  bool interior = false;
  const auto current = r.find_cell_list(pos, std::span(&s, 1), cells, true, interior);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->id.value, World::kWest);
  EXPECT_TRUE(interior);
  const auto ids = ids_of(cells);
  EXPECT_TRUE(ids.contains(World::kWest));
  EXPECT_TRUE(ids.contains(World::kBuildingCell));
  // The east room is beyond the sphere's reach.
  EXPECT_FALSE(ids.contains(World::kEast));
  // Without the current-cell search the start cell is the answer.
  CellArray again;
  const auto start = r.find_cell_list(pos, std::span(&s, 1), again, false, interior);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->id.value, World::kBuildingCell);
}

TEST(CellResolver, PortalsLeadIntoTheNextRoomAndOutOfDoors) {
  World w;
  const CellResolver r(w.land);
  {
    // In the west room, reaching through the shared wall.
    const Position pos{CellId{World::kWest}, Frame{{59.7F, 54, 1}, Quat{}}};
    const Sphere s{{59.7F, 54, 1}, 0.5F};
    CellArray cells;
    bool interior = false;
    const auto current = r.find_cell_list(pos, std::span(&s, 1), cells, true, interior);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->id.value, World::kWest);
    EXPECT_TRUE(ids_of(cells).contains(World::kEast));
    // Nowhere near the door: no landcells.
    EXPECT_EQ(cells.cells.size(), 2u);
  }
  {
    // At the door: the landcells under it come in.
    const Position pos{CellId{World::kWest}, Frame{{54, 48.2F, 1}, Quat{}}};
    const Sphere s{{54, 48.2F, 1}, 0.5F};
    CellArray cells;
    bool interior = false;
    r.find_cell_list(pos, std::span(&s, 1), cells, true, interior);
    EXPECT_TRUE(ids_of(cells).contains(World::kBuildingCell));
    EXPECT_TRUE(ids_of(cells).contains(landcell(0x10 * 8 + 2, 0x10 * 8 + 1)));
  }
  {
    // A point just over the shared wall is in the east room.
    const Position pos{CellId{World::kWest}, Frame{{60.5F, 54, 1}, Quat{}}};
    const Sphere s{{60.5F, 54, 1}, 0.8F};
    CellArray cells;
    bool interior = false;
    const auto current = r.find_cell_list(pos, std::span(&s, 1), cells, true, interior);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->id.value, World::kEast);
  }
}

TEST(CellResolver, UnloadedInteriorStartIsAbsent) {
  World w;
  const CellResolver r(w.land);
  const CellId missing{World::kBlock | 0x0150};
  const Sphere s{{54, 54, 1}, 0.5F};
  CellArray cells;
  bool interior = false;
  EXPECT_FALSE(r.find_cell_list(Position{missing, Frame{}}, std::span(&s, 1), cells, true, interior)
                   .has_value());
  EXPECT_TRUE(interior);
  ASSERT_EQ(cells.cells.size(), 1u);
  EXPECT_EQ(cells.cells[0].id, missing);
  EXPECT_FALSE(cells.cells[0].cell.has_value());
}

TEST(CellResolver, DungeonPruningKeepsTheVisibleCells) {
  // Three rooms in a row along x, 10 wide: A (0x200) to B (0x201) to C (0x202); A sees only B.
  test::FakeLand land;
  const std::uint32_t a = 0x20200200;
  const std::uint32_t b = 0x20200201;
  const std::uint32_t c = 0x20200202;
  auto ra = room(a, {0, 0, 0}, {10, 10, 4});
  auto rb = room(b, {10, 0, 0}, {20, 10, 4});
  auto rc = room(c, {20, 0, 0}, {30, 10, 4});
  ra->portals.push_back(portal({{10, 0, 0}, {10, 10, 0}, {10, 10, 4}, {10, 0, 4}}, b, true));
  rb->portals.push_back(portal({{10, 0, 0}, {10, 10, 0}, {10, 10, 4}, {10, 0, 4}}, c, true));
  ra->visible_cells = {b};
  land.env_cells[a] = ra;
  land.env_cells[b] = rb;
  land.env_cells[c] = rc;
  const CellResolver r(land);
  // A sphere centred in A reaching through B into C.
  const Sphere s{{8, 5, 2}, 13.0F};
  const Position pos{CellId{a}, Frame{{8, 5, 2}, Quat{}}};
  CellArray open;
  bool interior = false;
  r.find_cell_list(pos, std::span(&s, 1), open, true, interior);
  EXPECT_EQ(ids_of(open), (std::set<std::uint32_t>{a, b, c}));
  CellArray pruned;
  pruned.do_not_load = true;
  const auto current = r.find_cell_list(pos, std::span(&s, 1), pruned, true, interior);
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->id.value, a);
  EXPECT_EQ(ids_of(pruned), (std::set<std::uint32_t>{a, b}));
}

TEST(CellResolver, MoveRestrictionNormals) {
  World w;
  const CellResolver r(w.land);
  const Cell cell = *r.get_visible(CellId{World::kBlock | (3 * 8 + 3 + 1)});
  // The landcell's centre is (84, 84).
  struct Case {
    float x;
    float y;
    Vec3 normal;
  };
  for (const Case& c : {Case{84, 97, {0, 1, 0}}, Case{104, 89, {1, 0, 0}}, Case{84, 70, {0, -1, 0}},
                        Case{64, 84, {-1, 0, 0}}, Case{72, 84, {1, 0, 0}}}) {
    const auto n = cell.handle_move_restriction(Position{cell.id, Frame{{c.x, c.y, 0}, Quat{}}});
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, c.normal) << c.x << "," << c.y;
  }
  const Cell inside = *r.get_visible(CellId{World::kWest});
  EXPECT_FALSE(inside.handle_move_restriction(Position{}).has_value());
}

TEST(CellResolver, VisibleChildCellHoldsThePoint) {
  World w;
  const CellResolver r(w.land);
  const Cell west = *r.get_visible(CellId{World::kWest});
  const auto self = r.find_visible_child_cell(west, Vec3{50, 50, 1});
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->id.value, World::kWest);
  const auto child = r.find_visible_child_cell(west, Vec3{65, 50, 1});
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(child->id.value, World::kEast);
  EXPECT_FALSE(r.find_visible_child_cell(west, Vec3{100, 50, 1}).has_value());
  const Cell land = *r.get_visible(CellId{World::kBlock | 1});
  EXPECT_TRUE(r.find_visible_child_cell(land, Vec3{5, 5, 0}).has_value());
}

TEST(CellResolver, PartBoxesFindLandcellsAndRooms) {
  World w;
  const CellResolver r(w.land);
  // A 10-unit box straddling landcells (0, 0) and (1, 0) of 0x1010.
  PhysicsPart part;
  part.cell = CellId{World::kBlock | 1};
  part.frame = Frame{{20, 5, 0}, Quat{}};
  part.bound_box = BBox{{0, 0, 0}, {10, 2, 2}};
  CellArray cells;
  const auto start =
      r.find_bbox_cell_list(Position{part.cell, part.frame}, std::span(&part, 1), cells);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(ids_of(cells), (std::set<std::uint32_t>{World::kBlock | 1, World::kBlock | 9}));
  // A box inside the west room, found from the building's landcell.
  PhysicsPart indoor;
  indoor.cell = CellId{World::kBuildingCell};
  indoor.frame = Frame{{52, 52, 0}, Quat{}};
  indoor.bound_box = BBox{{0, 0, 0}, {2, 2, 2}};
  CellArray found;
  r.find_bbox_cell_list(Position{indoor.cell, indoor.frame}, std::span(&indoor, 1), found);
  EXPECT_TRUE(ids_of(found).contains(World::kWest));
  EXPECT_FALSE(ids_of(found).contains(World::kEast));
}

TEST(CellResolver, BuildingPartsReachTheirLandcellsAndRooms) {
  World w;
  // The building's one part: a shell over both rooms, placed from a setup at the building's
  // landcell.
  SetupGeometry shell;
  SetupPart part;
  part.bound_box = BBox{{0, 0, 0}, {24, 12, 4}};
  shell.parts.push_back(part);
  const Position at{CellId{World::kBuildingCell}, Frame{{48, 48, 0}, Quat{}}};
  auto building = std::make_shared<BuildingGeometry>();
  building->parts.push_back(*shell.placed_part(0, at, 1.0F));
  w.land.buildings[World::kBuildingCell] = building;
  const CellResolver r(w.land);
  const auto found = w.land.building(CellId{World::kBuildingCell});
  ASSERT_TRUE(found);
  CellArray cells;
  r.find_bbox_cell_list(at, found->parts, cells);
  // From x 48 to 72 and y 48 to 60: landcell (2, 2), and (3, 2) which its east face touches;
  // both rooms through the building's landcell.
  EXPECT_EQ(ids_of(cells),
            (std::set<std::uint32_t>{World::kBuildingCell, World::kBlock | (3 * 8 + 2 + 1),
                                     World::kWest, World::kEast}));
  EXPECT_EQ(w.land.building(CellId{World::kBlock | 1}), nullptr);
}

TEST(CellResolver, StaticObjectsUseTheirCylindersOrTheirParts) {
  World w;
  const CellResolver r(w.land);
  SetupGeometry setup;
  setup.cyl_spheres = {CylSphere{{0, 0, 0}, 0.5F, 2.0F}};
  setup.added_cyl_spheres = {CylSphere{{11, 0, 0}, 0.5F, 2.0F}};
  // In the west room near its east wall; the added cylinder stands in the east room.
  const Position pos{CellId{World::kWest}, Frame{{54, 54, 0.5F}, Quat{}}};
  CellArray cells;
  r.find_static_cell_list(pos, setup, 1.0F, false, std::nullopt, cells);
  EXPECT_TRUE(cells.do_not_load);
  EXPECT_EQ(ids_of(cells), (std::set<std::uint32_t>{World::kWest, World::kEast}));
  const auto spheres = cylinder_spheres(setup.cyl_spheres, setup.sorting_sphere, pos.frame, 2.0F);
  ASSERT_EQ(spheres.size(), 1u);
  EXPECT_EQ(spheres[0].radius, 1.0F);
  EXPECT_EQ(spheres[0].center, (Vec3{54, 54, 0.5F}));
}

TEST(CellArray, AddsOnceAndRemovesBySwapping) {
  CellArray cells;
  cells.add_cell(CellId{1}, std::nullopt);
  cells.add_cell(CellId{2}, std::nullopt);
  cells.add_cell(CellId{1}, std::nullopt);
  cells.add_cell(CellId{3}, std::nullopt);
  ASSERT_EQ(cells.cells.size(), 3u);
  cells.remove_cell(0);
  ASSERT_EQ(cells.cells.size(), 2u);
  EXPECT_EQ(cells.cells[0].id.value, 3u);
  EXPECT_EQ(cells.cells[1].id.value, 2u);
}

}  // namespace
}  // namespace ostrel::physics
