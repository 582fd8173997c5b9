#include "era_sets.hpp"

#include <ostrel/object-identity/comparison.hpp>
#include <ostrel/object-identity/rooms.hpp>

#include <gtest/gtest.h>

namespace ostrel::object_identity::test {
namespace {

constexpr ContainerEra kEras[] = {ContainerEra::Modern, ContainerEra::Classic};

TEST(EraSets, BothDirectionsOpenWithTheOtherErasCompanions) {
  for (const auto era : kEras) {
    SCOPED_TRACE(modern(era) ? "modern world" : "classic world");
    dattest::TempFolder temp;
    const auto folders = write_pair(temp.path(), era, synthetic_eras(era, 2));
    auto store = open_pair(folders);
    ASSERT_TRUE(store.has_value()) << store.error().message();
    EXPECT_EQ(store->portal()->era(), era);
    const auto objects = store->object_files(other_era(era));
    ASSERT_TRUE(objects.has_value());
    EXPECT_EQ(objects->portal()->era(), other_era(era));
    const auto interiors = store->interior_files(other_era(era));
    ASSERT_TRUE(interiors.has_value());
    EXPECT_EQ(interiors->cell()->era(), other_era(era));

    Pace pace(still_clock());
    const auto base = store->portal()->base();
    const auto result = run_whole(compare(base, *objects->portal(), pace), pace);
    for (const Family f : {Family{0}, Family{1}}) {
      // Alike in both eras, and used by the same setup.
      EXPECT_EQ(result.verdicts.at({dat::DbType::GfxObj, f.mesh(0)}), Verdict::Same);
      EXPECT_EQ(result.verdicts.at({dat::DbType::GfxObj, f.mesh(4)}), Verdict::Different);
      EXPECT_EQ(result.verdicts.at({dat::DbType::GfxObj, f.mesh(7)}), Verdict::Different);
      EXPECT_FALSE(result.verdicts.contains({dat::DbType::GfxObj, f.mesh(5)}));
      EXPECT_EQ(result.verdicts.at({dat::DbType::Setup, f.setup(0)}), Verdict::Same);
      EXPECT_EQ(result.verdicts.at({dat::DbType::Setup, f.setup(1)}), Verdict::UsedTogether);
      EXPECT_EQ(result.verdicts.at({dat::DbType::Setup, f.setup(2)}), Verdict::RoughShape);
      EXPECT_EQ(result.verdicts.at({dat::DbType::Setup, f.setup(3)}), Verdict::Different);
      EXPECT_EQ(result.index.remodel_parts.at(f.setup(2)), std::vector<std::uint32_t>{f.mesh(3)});
    }
    // The character tables translate the world's skin and hair palettes the other era lacks.
    const Family first{0};
    EXPECT_EQ(result.index.palette_translations.at(first.palette(8)), first.palette(16));
    EXPECT_EQ(result.index.palette_translations.at(first.palette(15)), first.palette(19));
    EXPECT_EQ(result.index.palette_translations.at(first.palette(3)), first.palette(24));
    // Bodies and hair styles put the other era's part where the world has its own.
    EXPECT_EQ(result.index.bare_parts.at(PartKey{1, first.mesh(5)}).other_part, first.mesh(6));
    EXPECT_EQ(result.index.hair_styles.at(PartKey{1, first.mesh(5)}).at(0).other_part,
              first.mesh(6));

    Pace room_pace(still_clock());
    const auto kept = run_whole(
        rooms(store->cell()->base(), *interiors->cell(), base, *objects->portal(), room_pace),
        room_pace);
    // Room 1 stands on the shell that differs; room 2 turned.
    EXPECT_EQ(kept, (IdSet{Family{0}.room(0), Family{1}.room(0)}));
  }
}

TEST(EraSets, AnOverlayChangesTheWorldsRecordsAndLeavesTheBase) {
  for (const auto era : kEras) {
    SCOPED_TRACE(modern(era) ? "modern world" : "classic world");
    dattest::TempFolder temp;
    const auto folders = write_pair(temp.path(), era, synthetic_eras(era));
    auto store = open_pair(folders);
    ASSERT_TRUE(store.has_value()) << store.error().message();
    const Family f{0};
    const auto changed_mesh = gfxobj_bytes(era, mesh_at(f.mesh(0), cube(5.0F)));
    assets::EnvCell cell;
    cell.id = DataId{f.room(0)};
    cell.environment = DataId{f.environment()};
    const auto changed_cell = env_cell_bytes(era, cell);
    auto layered = with_overlay(std::move(*store), temp / "overlay", "test world",
                                {{f.mesh(0), changed_mesh}}, {{f.room(0), changed_cell}});
    ASSERT_TRUE(layered.has_value()) << layered.error().message();
    EXPECT_EQ(layered->overlay_world(), "test world");
    EXPECT_EQ(layered->portal()->read(DataId{f.mesh(0)}), changed_mesh);
    EXPECT_EQ(layered->cell()->read(DataId{f.room(0)}), changed_cell);
    const auto base_mesh = layered->portal()->base().read(DataId{f.mesh(0)});
    ASSERT_TRUE(base_mesh.has_value());
    EXPECT_NE(*base_mesh, changed_mesh);
    EXPECT_TRUE(layered->object_files(other_era(era)).has_value());
  }
}

}  // namespace
}  // namespace ostrel::object_identity::test
