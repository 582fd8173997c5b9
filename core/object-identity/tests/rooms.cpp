#include <ostrel/object-identity/rooms.hpp>

#include "era_records.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::object_identity::test {
namespace {

constexpr std::uint32_t kShell = 0x0D000001, kBroken = 0x0D000002, kMoved = 0x0D000003;
constexpr std::uint32_t kHeldSurface = 0x08000001, kMissingSurface = 0x08000002;

assets::EnvCell room(std::uint32_t id, std::uint32_t environment = kShell) {
  assets::EnvCell cell;
  cell.id = DataId{id};
  cell.environment = DataId{environment};
  cell.cell_struct = 0;
  cell.surfaces = {DataId{kHeldSurface}};
  cell.frame = frame_at({10, 20, 30}, {0.6F, 0.0F, 0.0F, 0.8F});
  cell.portals = {assets::CellPortal{0, 1, id + 1, 0}};
  return cell;
}

struct Eras {
  std::shared_ptr<const dat::DatFile> world_cells;
  std::shared_ptr<const dat::DatFile> other_cells;
  std::shared_ptr<const dat::DatFile> world_portal;
  std::shared_ptr<const dat::DatFile> other_portal;
};

// A modern world and a classic other era, or the other way round.
Eras fixture(Containers& files, ContainerEra world_era) {
  const ContainerEra other_era =
      world_era == ContainerEra::Modern ? ContainerEra::Classic : ContainerEra::Modern;
  Records world_cells;
  Records other_cells;
  auto both = [&](const assets::EnvCell& world, const assets::EnvCell& other) {
    world_cells[world.id.value] = env_cell_bytes(world_era, world);
    other_cells[other.id.value] = env_cell_bytes(other_era, other);
  };
  for (const std::uint32_t id : {0xA9B40100U, 0xA9B4FFFDU, 0xA9B400FFU, 0xA9B4FFFEU, 0xA9B4FFFFU}) {
    both(room(id), room(id));
  }
  auto turned = room(0xA9B40101);
  turned.frame.rotation.w = std::nextafter(turned.frame.rotation.w, 1.0F);
  both(room(0xA9B40101), turned);
  both(room(0xA9B40102, kBroken), room(0xA9B40102, kBroken));
  both(room(0xA9B40103, kBroken), room(0xA9B40103, kBroken));
  both(room(0xA9B40104, kMoved), room(0xA9B40104, kMoved));
  both(room(0xA9B40105, kMoved), room(0xA9B40105, kMoved));
  auto undrawable = room(0xA9B40106);
  undrawable.surfaces.push_back(DataId{kMissingSurface});
  both(room(0xA9B40106), undrawable);
  auto unseen = room(0xA9B40107);
  unseen.visible_cells = {0x0100, 0x0101};
  unseen.flags = assets::kEnvCellHasRestriction;
  unseen.restriction_obj = 0x7000000A;
  both(room(0xA9B40107), unseen);
  world_cells[0xA9B40108] = env_cell_bytes(world_era, room(0xA9B40108));
  auto rewired = room(0xA9B40109);
  rewired.portals[0].other_portal_id = 1;
  both(room(0xA9B40109), rewired);

  auto moved = cube();
  moved[5].y = 1.25F;
  Records world_portal{{kShell, environment_bytes(world_era, kShell, {cube()})},
                       {kBroken, environment_bytes(world_era, kBroken, {cube()})},
                       {kMoved, environment_bytes(world_era, kMoved, {cube()})}};
  Records other_portal{{kShell, environment_bytes(other_era, kShell, {cube()})},
                       {kBroken, {1, 2, 3}},
                       {kMoved, environment_bytes(other_era, kMoved, {moved})},
                       {kHeldSurface, surface_bytes(other_era, 0x05000001, 0x04000001)}};
  return {files.open(world_era, world_cells, 256), files.open(other_era, other_cells, 256),
          files.open(world_era, world_portal), files.open(other_era, other_portal)};
}

TEST(Rooms, KeepsTheOtherErasRoomsOfTheSamePlaceShellPortalsAndDrawableSurfaces) {
  for (const auto era : {ContainerEra::Modern, ContainerEra::Classic}) {
    SCOPED_TRACE(modern(era) ? "modern world" : "classic world");
    Containers files;
    const auto eras = fixture(files, era);
    Pace pace(still_clock());
    const auto kept = run_whole(
        rooms(*eras.world_cells, *eras.other_cells, *eras.world_portal, *eras.other_portal, pace),
        pace);
    // Not kept: cell numbers 0x00FF, 0xFFFE and 0xFFFF; a rotation one step apart; an
    // environment the other era cannot decode; a shell with a vertex moved; a surface the
    // other era lacks; a room the other era lacks; another portal.
    EXPECT_EQ(kept, (IdSet{0xA9B40100, 0xA9B4FFFD, 0xA9B40107}));
    // One unit per cell id of the world, and one for releasing the six environments.
    EXPECT_EQ(pace.units(), eras.world_cells->ids().size() + 1);
  }
}

TEST(Rooms, TheSameRoomsInAnySlicing) {
  Containers files;
  const auto eras = fixture(files, ContainerEra::Modern);
  Pace whole_pace(still_clock());
  const auto whole = run_whole(rooms(*eras.world_cells, *eras.other_cells, *eras.world_portal,
                                     *eras.other_portal, whole_pace),
                               whole_pace);
  Pace sliced_pace(still_clock());
  std::uint64_t slices = 0;
  const auto sliced = run_tick_by_tick(rooms(*eras.world_cells, *eras.other_cells,
                                             *eras.world_portal, *eras.other_portal, sliced_pace),
                                       sliced_pace, slices);
  EXPECT_EQ(sliced, whole);
  EXPECT_EQ(slices, whole_pace.units());
}

TEST(RoomVertices, DecodesAnEnvironmentOnceAndRemembersItsAbsence) {
  Containers files;
  const auto eras = fixture(files, ContainerEra::Classic);
  EnvironmentCache cache;
  const auto vertices = room_vertices(*eras.other_portal, cache, DataId{kShell}, 0);
  EXPECT_EQ(vertices, cube());
  EXPECT_EQ(room_vertices(*eras.other_portal, cache, DataId{kShell}, 1), std::nullopt);
  EXPECT_EQ(room_vertices(*eras.other_portal, cache, DataId{kBroken}, 0), std::nullopt);
  EXPECT_EQ(room_vertices(*eras.other_portal, cache, DataId{0x0D000009}, 0), std::nullopt);
  ASSERT_EQ(cache.size(), 3U);
  EXPECT_TRUE(cache.at(DataId{kShell}).has_value());
  EXPECT_FALSE(cache.at(DataId{kBroken}).has_value());
  // A cached environment answers without reading the container again.
  EnvironmentCache planted{{DataId{kBroken}, assets::Environment{}}};
  planted.at(DataId{kBroken})->cells.resize(1);
  planted.at(DataId{kBroken})->cells[0].vertex_array.vertices.resize(2);
  EXPECT_EQ(room_vertices(*eras.other_portal, planted, DataId{kBroken}, 0),
            (std::vector<Vec3>{Vec3{}, Vec3{}}));
}

}  // namespace
}  // namespace ostrel::object_identity::test
