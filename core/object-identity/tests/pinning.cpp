#include <ostrel/object-identity/pinning.hpp>

#include <gtest/gtest.h>

#include "era_records.hpp"
#include "identity_support.hpp"

namespace ostrel::object_identity {
namespace {

using primitives::DataId;
using test::Containers;
using test::Records;

constexpr auto kModern = primitives::ContainerEra::Modern;

// The world's records: two surfaces, each with its texture (one picture level) and palette,
// a model on each surface, a setup of each model; three rooms in the cell container.
Records world_portal_records() {
  Records records;
  records[0x08000001] = test::surface_bytes(kModern, 0x05000001, 0x04000001);
  records[0x08000002] = test::surface_bytes(kModern, 0x05000002, 0x04000002);
  records[0x05000001] = test::texture_bytes(0x05000001, {0x06000001});
  records[0x05000002] = test::texture_bytes(0x05000002, {0x06000002});
  records[0x01000001] =
      test::gfxobj_bytes(kModern, test::mesh_at(0x01000001, test::cube(), {DataId{0x08000001}}));
  records[0x01000002] =
      test::gfxobj_bytes(kModern, test::mesh_at(0x01000002, test::cube(), {DataId{0x08000002}}));
  records[0x02000001] = test::setup_bytes(test::setup_of(0x02000001, {0x01000001}));
  records[0x02000002] = test::setup_bytes(test::setup_of(0x02000002, {0x01000002}));
  return records;
}

assets::EnvCell room(std::uint32_t id, std::uint32_t environment, std::uint32_t surface) {
  assets::EnvCell cell;
  cell.id = DataId{id};
  cell.environment = DataId{environment};
  cell.surfaces = {DataId{surface}};
  return cell;
}

Records world_cell_records() {
  Records records;
  records[0x01010100] = test::env_cell_bytes(kModern, room(0x01010100, 0x0D000001, 0x08000001));
  records[0x01010101] = test::env_cell_bytes(kModern, room(0x01010101, 0x0D000002, 0x08000002));
  records[0x01010102] = test::env_cell_bytes(kModern, room(0x01010102, 0x0D000003, 0x08000002));
  return records;
}

ObjectIdentity index_of_the_world() {
  ObjectIdentity index;
  index.kept_ids = {0x01000001, 0x01000002, 0x02000001, 0x02000002, 0x06000001, 0x04000002};
  index.same_shape = {0x01000001, 0x01000002};
  index.remodel_parts = {{0x02000001, {0x01000011}}, {0x02000002, {0x01000012}}};
  index.palette_translations = {{0x04000001, 0x04000011}, {0x04000002, 0x04000012}};
  // The other era's part is untouched: the world's part decides.
  index.bare_parts[{1, 0x01000001}] = {{}, {}, 0x01000009};
  index.bare_parts[{1, 0x01000002}] = {{}, {}, 0x0100000A};
  index.hair_styles[{2, 0x01000001}] = {BarePart{{}, {}, 0x01000009}};
  index.rooms = {0x01010100, 0x01010101, 0x01010102};
  return index;
}

// The container seen through an overlay layer of `records` that hides `hidden`.
dat::SharedDat overlaid(Containers& containers, const dat::SharedDat& base, const Records& records,
                        std::vector<DataId> hidden = {}) {
  auto layer_file = containers.open(kModern, records);
  auto layer = std::make_shared<dat::Layer>(*layer_file);
  layer->tombstones = std::move(hidden);
  layer->base = *base;
  return std::make_shared<const dat::DatFile>(base->layered(std::move(layer)));
}

struct Pinned {
  ObjectIdentity index;
  std::uint64_t verdicts = 0;
  std::uint64_t units = 0;
};

Pinned pin(ObjectIdentity index, const dat::SharedDat& portal, const dat::SharedDat& cell) {
  Pace pace;
  const auto verdicts =
      run_to_end(index.pin_to_world_paced(portal, cell, pace), pace, identitytest::kWholeSlice);
  return {std::move(index), verdicts, pace.units()};
}

struct World {
  Containers containers;
  dat::SharedDat portal = containers.open(kModern, world_portal_records());
  dat::SharedDat cell = containers.open(kModern, world_cell_records());
};

TEST(Pinning, AWorldWithoutOverlayKeepsTheIndex) {
  World world;
  const auto pinned = pin(index_of_the_world(), world.portal, world.cell);
  EXPECT_EQ(pinned.index, index_of_the_world());
  EXPECT_EQ(pinned.verdicts, 0U);
}

TEST(Pinning, AReplacedPictureDropsWhatIsDrawnWithIt) {
  World world;
  const auto portal = overlaid(world.containers, world.portal,
                               {{0x06000001, dattest::pattern(40, 1)}, {0xFFFF0001, {1, 2, 3, 4}}});
  const auto pinned = pin(index_of_the_world(), portal, world.cell);

  ObjectIdentity expected = index_of_the_world();
  // The picture, the model whose surface's texture has it as a level, the setup of that model.
  expected.kept_ids = {0x01000002, 0x02000002, 0x04000002};
  expected.same_shape = {0x01000002};
  expected.remodel_parts.erase(0x02000001);
  expected.bare_parts.erase({1, 0x01000001});
  expected.hair_styles.erase({2, 0x01000001});
  // The room drawn with that surface.
  expected.rooms = {0x01010101, 0x01010102};
  EXPECT_EQ(pinned.index, expected);
  EXPECT_EQ(pinned.verdicts, 3U + 1U);
}

TEST(Pinning, AReplacedPaletteOrTextureTouchesItsSurfaces) {
  for (const std::uint32_t replaced : {0x04000002U, 0x05000002U, 0x08000002U}) {
    World world;
    const auto portal =
        overlaid(world.containers, world.portal, {{replaced, dattest::pattern(30, 2)}});
    const auto pinned = pin(index_of_the_world(), portal, world.cell);
    EXPECT_FALSE(pinned.index.kept_ids.contains(0x01000002)) << replaced;
    EXPECT_FALSE(pinned.index.kept_ids.contains(0x02000002)) << replaced;
    EXPECT_TRUE(pinned.index.kept_ids.contains(0x01000001)) << replaced;
    EXPECT_EQ(pinned.index.rooms, (IdSet{0x01010100})) << replaced;
    // A palette in the index is dropped with its translation.
    EXPECT_EQ(pinned.index.palette_translations.contains(0x04000002), replaced != 0x04000002)
        << replaced;
  }
}

TEST(Pinning, AReplacedEnvironmentDropsItsRoomsOnly) {
  World world;
  const auto portal =
      overlaid(world.containers, world.portal, {{0x0D000003, dattest::pattern(30, 3)}});
  const auto pinned = pin(index_of_the_world(), portal, world.cell);
  ObjectIdentity expected = index_of_the_world();
  expected.rooms.erase(0x01010102);
  EXPECT_EQ(pinned.index, expected);
  EXPECT_EQ(pinned.verdicts, 1U);
}

TEST(Pinning, AReplacedModelNeverReadsTheRooms) {
  World world;
  const auto portal = overlaid(
      world.containers, world.portal,
      {{0x01000002, test::gfxobj_bytes(kModern, test::mesh_at(0x01000002, test::cube(2.0F)))}});
  const auto pinned = pin(index_of_the_world(), portal, world.cell);
  EXPECT_EQ(pinned.index.kept_ids, (IdSet{0x01000001, 0x02000001, 0x06000001, 0x04000002}));
  EXPECT_EQ(pinned.index.rooms, index_of_the_world().rooms);
  EXPECT_EQ(pinned.verdicts, 2U);
  // Units: one for each of the two passes of the overlay, one for the models, one for the
  // setups, and none for rooms.
  EXPECT_EQ(pinned.units, 4U);
}

TEST(Pinning, ADeletedRoomIsTheOnlyThingDropped) {
  World world;
  const auto cell = overlaid(world.containers, world.cell, {}, {DataId{0x01010101}});
  const auto pinned = pin(index_of_the_world(), world.portal, cell);
  ObjectIdentity expected = index_of_the_world();
  expected.rooms.erase(0x01010101);
  EXPECT_EQ(pinned.index, expected);
  EXPECT_EQ(pinned.verdicts, 1U);
}

TEST(Pinning, ReservedOverlayRecordsTouchNothing) {
  World world;
  const auto portal = overlaid(world.containers, world.portal,
                               {{0xFFFF0001, {1, 2, 3, 4}}, {0xFFFF0002, {5}}, {0xFFFF0003, {6}}});
  const auto ids = identitytest::run([&](Pace& pace) { return touched(portal, pace); });
  EXPECT_TRUE(ids.empty());
  const auto pinned = pin(index_of_the_world(), portal, world.cell);
  EXPECT_EQ(pinned.index, index_of_the_world());
  EXPECT_EQ(pinned.verdicts, 0U);
}

TEST(Pinning, TouchedHoldsTheLayersRecordsAndWhatItHides) {
  World world;
  const auto portal =
      overlaid(world.containers, world.portal, {{0x06000009, {1}}, {0xFFFF0001, {2}}},
               {DataId{0x05000001}, DataId{0x07000001}});
  const auto ids = identitytest::run([&](Pace& pace) { return touched(portal, pace); });
  // A hidden id counts only where the container itself has that record.
  EXPECT_EQ(ids, (IdSet{0x06000009, 0x05000001}));
  const auto none = identitytest::run([&](Pace& pace) { return touched(world.portal, pace); });
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace ostrel::object_identity
