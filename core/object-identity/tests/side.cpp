#include <ostrel/object-identity/side.hpp>

#include "era_records.hpp"

#include <gtest/gtest.h>

namespace ostrel::object_identity::test {
namespace {

constexpr ContainerEra kEras[] = {ContainerEra::Modern, ContainerEra::Classic};

TEST(TexturePalette, ModernTexturesTakeTheLastLevelsPalette) {
  Payload trailing;
  trailing.bytes = texture_bytes(0x05000002, {0x06000001});
  trailing.u8(0);
  Containers files;
  const auto file =
      files.open(ContainerEra::Modern,
                 {{0x05000001, texture_bytes(0x05000001, {0x06000001, 0x06000002, 0x06000003})},
                  {0x05000002, trailing.bytes},
                  {0x05000003, texture_bytes(0x05000099, {0x06000001})},
                  {0x05000004, texture_bytes(0x05000004, {0x06000004})},
                  {0x05000005, texture_bytes(0x05000005, {})},
                  {0x05000006, texture_bytes(0x05000006, {0x06000009})},
                  {0x06000001, picture_bytes(0x06000001, 0x04000001)},
                  {0x06000002, picture_bytes(0x06000002, 0x04000002)},
                  {0x06000003, picture_bytes(0x06000003, 0x04000003)},
                  {0x06000004, picture_bytes(0x06000004, std::nullopt)}});
  EXPECT_EQ(texture_palette(*file, DataId{0x05000001}), DataId{0x04000003});
  EXPECT_EQ(texture_palette(*file, DataId{0x05000002}), std::nullopt) << "bytes left over";
  EXPECT_EQ(texture_palette(*file, DataId{0x05000003}), std::nullopt) << "stored under another id";
  EXPECT_EQ(texture_palette(*file, DataId{0x05000004}), std::nullopt) << "picture without palette";
  EXPECT_EQ(texture_palette(*file, DataId{0x05000005}), std::nullopt) << "no levels";
  EXPECT_EQ(texture_palette(*file, DataId{0x05000006}), std::nullopt) << "level missing";
  EXPECT_EQ(texture_palette(*file, DataId{0x05000007}), std::nullopt) << "texture missing";
}

TEST(TexturePalette, ClassicTexturesAreTheirOwnPicture) {
  Containers files;
  const auto file = files.open(ContainerEra::Classic,
                               {{0x05000001, classic_texture_bytes(0x05000001, 0x04000007)},
                                {0x05000002, classic_texture_bytes(0x05000002, std::nullopt)},
                                {0x05000003, classic_texture_bytes(0x05000009, 0x04000007)}});
  EXPECT_EQ(texture_palette(*file, DataId{0x05000001}), DataId{0x04000007});
  EXPECT_EQ(texture_palette(*file, DataId{0x05000002}), std::nullopt);
  EXPECT_EQ(texture_palette(*file, DataId{0x05000003}), std::nullopt);
}

TEST(Ids, ListsOneKindInDirectoryOrderWithOneUnitPer1024Ids) {
  Records records;
  for (std::uint32_t i = 0; i < 1030; ++i) {
    records[0x01000000 + i] = {};
    if (i % 100 == 0) {
      records[0x02000000 + i] = {};
    }
  }
  Containers files;
  const auto file = files.open(ContainerEra::Modern, records, 256);
  Pace pace(still_clock());
  const auto setups = run_whole(ids(*file, dat::DbType::Setup, pace), pace);
  std::vector<DataId> expected;
  for (std::uint32_t i = 0; i < 1030; i += 100) {
    expected.push_back(DataId{0x02000000 + i});
  }
  EXPECT_EQ(setups, expected);
  // 1041 ids examined: units before the 1st and the 1025th.
  EXPECT_EQ(pace.units(), 2U);
}

// One era's records: two setups, two surfaces (one missing), meshes using them, a clothing
// table, a palette set, a paletted texture and a character table.
Records graph_records(ContainerEra era, bool with_char_gen) {
  Records records;
  records[0x02000001] = setup_bytes(setup_of(0x02000001, {0x01000001, 0x01000002}));
  records[0x02000002] = setup_bytes(setup_of(0x02000002, {0x01000002}));
  records[0x08000001] = surface_bytes(era, 0x05000001, 0x04000001);
  // 0x08000002 is named by a mesh but not held.
  records[0x01000001] = gfxobj_bytes(
      era,
      mesh_at(0x01000001, cube(), {DataId{0x08000001}, DataId{0x08000002}, DataId{0x08000001}}));
  records[0x01000002] = gfxobj_bytes(era, mesh_at(0x01000002, cube()));
  assets::ClothingTable clothing;
  clothing.id = DataId{0x10000001};
  assets::ObjectEffect effect;
  effect.part_num = 4;
  effect.object_id = DataId{0x01000003};
  effect.texture_effects = {{DataId{0x05000002}, DataId{0x05000003}}};
  clothing.clothing_bases[DataId{0x02000001}] = {effect};
  assets::PaletteTemplate palettes;
  palettes.subpalette_effects.resize(2);
  palettes.subpalette_effects[0].palette_set = DataId{0x0F000001};
  palettes.subpalette_effects[1].palette_set = DataId{0x0F000002};
  clothing.palette_templates[9] = palettes;
  records[0x10000001] = clothing_bytes(clothing);
  records[0x0F000001] = palette_set_bytes(0x0F000001, {0x04000002, 0x04000003});
  if (modern(era)) {
    records[0x05000001] = texture_bytes(0x05000001, {0x06000001});
    records[0x06000001] = picture_bytes(0x06000001, 0x04000004);
  } else {
    records[0x05000001] = classic_texture_bytes(0x05000001, 0x04000004);
  }
  if (with_char_gen) {
    assets::CharGen table;
    assets::SexCg body;
    body.setup = DataId{0x02000001};
    body.base_palette = DataId{0x04000005};
    const auto change = texture_change(2, 0x05000010, 0x05000011);
    body.base_objdesc = objdesc({{1, 0x01000004}}, {change});
    assets::HairStyle plain;
    assets::HairStyle styled;
    styled.objdesc = objdesc({{3, 0x01000005}}, {change});
    body.hair_styles = {plain, plain, styled};
    table.heritage_groups[1].sexes[2] = body;
    records[kCharGen] = char_gen_bytes(era, table);
  }
  return records;
}

TEST(Side, GathersTheRecordGraphOfOneEra) {
  for (const auto era : kEras) {
    SCOPED_TRACE(modern(era) ? "modern" : "classic");
    Containers files;
    const auto file = files.open(era, graph_records(era, true));
    Pace pace(still_clock());
    const Side graph = run_whole(side(*file, pace), pace);

    using Users = std::set<DataId>;
    const DataId kChargen{kCharGenId};
    EXPECT_EQ(graph.model_users, (std::map<DataId, Users>{
                                     {DataId{0x01000001}, {DataId{0x02000001}}},
                                     {DataId{0x01000002}, {DataId{0x02000001}, DataId{0x02000002}}},
                                     {DataId{0x01000003}, {DataId{0x10000001}}},
                                     {DataId{0x01000004}, {kChargen}},
                                     {DataId{0x01000005}, {kChargen}}}));
    EXPECT_EQ(graph.setup_parts, (std::map<DataId, std::vector<DataId>>{
                                     {DataId{0x02000001}, {DataId{0x01000001}, DataId{0x01000002}}},
                                     {DataId{0x02000002}, {DataId{0x01000002}}}}));
    // The missing surface still knows its mesh.
    EXPECT_EQ(graph.surface_users,
              (std::map<DataId, Users>{{DataId{0x08000001}, {DataId{0x01000001}}},
                                       {DataId{0x08000002}, {DataId{0x01000001}}}}));
    const std::uint32_t body = (1U << 8) | 2U;
    using Uses = std::set<Use>;
    EXPECT_EQ(
        graph.texture_uses,
        (std::map<DataId, Uses>{
            // The surface at places 0 and 2 of the mesh, none for the missing one.
            {DataId{0x05000001},
             {{UseKind::SurfaceOfMesh, 0x01000001, 0, 0},
              {UseKind::SurfaceOfMesh, 0x01000001, 2, 0}}},
            {DataId{0x05000002}, {{UseKind::ClothingOldTexture, 0x10000001, 0x02000001, 4}}},
            {DataId{0x05000003}, {{UseKind::ClothingNewTexture, 0x10000001, 0x02000001, 4}}},
            // The same change in the base description and in hair style 2.
            {DataId{0x05000010},
             {{UseKind::BodyOldTexture, body, 0, 2}, {UseKind::BodyOldTexture, body, 0x10002, 2}}},
            {DataId{0x05000011},
             {{UseKind::BodyNewTexture, body, 0, 2},
              {UseKind::BodyNewTexture, body, 0x10002, 2}}}}));
    EXPECT_EQ(graph.palette_uses,
              (std::map<DataId, Uses>{
                  {DataId{0x04000001},
                   {{UseKind::SurfaceOfMesh, 0x01000001, 0, 0},
                    {UseKind::SurfaceOfMesh, 0x01000001, 2, 0}}},
                  {DataId{0x04000002}, {{UseKind::PaletteOfSet, 0x0F000001, 0, 0}}},
                  {DataId{0x04000003}, {{UseKind::PaletteOfSet, 0x0F000001, 1, 0}}},
                  {DataId{0x04000004}, {{UseKind::PaletteOfTexture, 0x05000001, 0, 0}}},
                  {DataId{0x04000005}, {{UseKind::BodyBasePalette, body, 0, 0}}},
                  {DataId{0x0F000001}, {{UseKind::ClothingPaletteSet, 0x10000001, 9, 0}}},
                  {DataId{0x0F000002}, {{UseKind::ClothingPaletteSet, 0x10000001, 9, 1}}}}));
  }
}

TEST(Side, WithoutACharacterTableNoBodyUsesAndEveryStepStillRuns) {
  auto records = graph_records(ContainerEra::Modern, false);
  records.erase(0x02000001);
  records.erase(0x02000002);
  Containers files;
  const auto file = files.open(ContainerEra::Modern, records);
  Pace pace(still_clock());
  const Side graph = run_whole(side(*file, pace), pace);
  EXPECT_TRUE(graph.setup_parts.empty());
  for (const auto& [id, users] : graph.model_users) {
    EXPECT_FALSE(users.contains(DataId{kCharGenId})) << id.value;
  }
  for (const auto* uses : {&graph.texture_uses, &graph.palette_uses}) {
    for (const auto& [id, set] : *uses) {
      for (const auto& use : set) {
        EXPECT_NE(use.kind, UseKind::BodyNewTexture);
        EXPECT_NE(use.kind, UseKind::BodyOldTexture);
        EXPECT_NE(use.kind, UseKind::BodyBasePalette);
      }
    }
  }
  // The steps after the setups found their records.
  EXPECT_EQ(graph.surface_users.size(), 2U);
  EXPECT_TRUE(graph.texture_uses.contains(DataId{0x05000002}));
  EXPECT_TRUE(graph.palette_uses.contains(DataId{0x04000004}));
}

TEST(Side, OneUnitOfWorkPerRecordAndTheSameGraphInAnySlicing) {
  Containers files;
  const auto records = graph_records(ContainerEra::Modern, true);
  const auto file = files.open(ContainerEra::Modern, records);
  Pace whole_pace(still_clock());
  const Side whole = run_whole(side(*file, whole_pace), whole_pace);
  // Six listings of ids, one unit each; then one per record of the kinds listed (2
  // setups, 1 surface, 2 meshes, 1 clothing table, 1 palette set, 1 texture) and one for
  // the character table.
  EXPECT_EQ(whole_pace.units(), 6U + 8U + 1U);
  Pace sliced_pace(still_clock());
  std::uint64_t slices = 0;
  const Side sliced = run_tick_by_tick(side(*file, sliced_pace), sliced_pace, slices);
  EXPECT_EQ(sliced, whole);
  EXPECT_EQ(sliced_pace.units(), whole_pace.units());
  EXPECT_EQ(slices, whole_pace.units());
}

}  // namespace
}  // namespace ostrel::object_identity::test
