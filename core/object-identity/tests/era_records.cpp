#include "era_records.hpp"

#include <ostrel/object-identity/get.hpp>

#include <gtest/gtest.h>

// The records the tests write are read back by the decoders as they were meant, in both
// eras: a fault in the writer would otherwise pass for a fault of the comparison.

namespace ostrel::object_identity::test {
namespace {

constexpr ContainerEra kEras[] = {ContainerEra::Modern, ContainerEra::Classic};

TEST(EraRecords, MeshesSetupsAndCellsReadBackInBothEras) {
  for (const auto era : kEras) {
    SCOPED_TRACE(modern(era) ? "modern" : "classic");
    auto mesh = mesh_at(0x01000001, cube(2.0F), {DataId{0x08000001}, DataId{0x08000002}});
    mesh.polygons[0].stippling = assets::kNoPosUvs;
    mesh.polygons[0].pos_uv_indices.reset();
    const auto setup = setup_of(0x02000001, {0x01000001, 0x01000002},
                                {{101, {frame_at({1, 2, 3}, {0, 1, 0, 0})}}});
    assets::EnvCell cell;
    cell.id = DataId{0xA9B40105};
    cell.surfaces = {DataId{0x08000001}};
    cell.environment = DataId{0x0D000007};
    cell.cell_struct = 1;
    cell.frame = frame_at({10, 20, 30});
    cell.portals = {assets::CellPortal{0, 3, 0x0106, 2}};
    cell.visible_cells = {0x0106, 0x0107, 0x0108};
    Containers files;
    const auto file =
        files.open(era, {{0x01000001, gfxobj_bytes(era, mesh)},
                         {0x02000001, setup_bytes(setup)},
                         {0xA9B40105, env_cell_bytes(era, cell)},
                         {0x0D000007, environment_bytes(era, 0x0D000007, {cube(), cube(3.0F)})},
                         {0x08000001, surface_bytes(era, 0x05000001, 0x04000001)}});

    const auto read_mesh = get<assets::GfxObj>(*file, 0x01000001);
    ASSERT_TRUE(read_mesh);
    EXPECT_EQ(read_mesh->surfaces, mesh.surfaces);
    EXPECT_EQ(read_mesh->vertex_array, mesh.vertex_array);
    EXPECT_EQ(read_mesh->polygons, mesh.polygons);

    const auto read_setup = get<assets::Setup>(*file, 0x02000001);
    ASSERT_TRUE(read_setup);
    EXPECT_EQ(read_setup->parts, setup.parts);
    ASSERT_TRUE(read_setup->placement_frames.contains(101));
    const auto& frames = read_setup->placement_frames.at(101).frames;
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[0], frame_at({1, 2, 3}, {0, 1, 0, 0}));
    EXPECT_EQ(frames[1], primitives::Frame::identity());

    const auto read_cell = get<assets::EnvCell>(*file, 0xA9B40105);
    ASSERT_TRUE(read_cell);
    EXPECT_EQ(read_cell->surfaces, cell.surfaces);
    EXPECT_EQ(read_cell->environment, cell.environment);
    EXPECT_EQ(read_cell->cell_struct, 1);
    EXPECT_EQ(read_cell->frame, cell.frame);
    EXPECT_EQ(read_cell->portals, cell.portals);
    EXPECT_EQ(read_cell->visible_cells, cell.visible_cells);

    auto env_bytes = file->read(DataId{0x0D000007});
    ASSERT_TRUE(env_bytes);
    auto env = assets::Environment::decode_payload_in(era, DataId{0x0D000007}, *env_bytes);
    ASSERT_TRUE(env) << env.error().message();
    ASSERT_EQ(env->cells.size(), 2U);
    EXPECT_EQ(env->cells[1].vertex_array.vertices[7].position, (Vec3{3, 3, 3}));

    const auto surface = get<assets::Surface>(*file, 0x08000001);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->orig_texture_id, DataId{0x05000001});
    EXPECT_EQ(surface->orig_palette_id, DataId{0x04000001});
  }
}

TEST(EraRecords, CharacterTablesReadBackInBothEras) {
  assets::CharGen table;
  for (std::uint32_t heritage : {1U, 2U}) {
    for (std::uint32_t sex : {1U, 2U}) {
      assets::SexCg body;
      body.setup = DataId{0x02000100 + heritage * 16 + sex};
      body.base_palette = DataId{0x04000100 + sex};
      body.skin_palset = DataId{0x0F000100 + heritage};
      body.base_objdesc =
          objdesc({{1, 0x01000100 + sex}}, {texture_change(2, 0x05000010, 0x05012345)});
      body.hair_colors = {0x0F000200, 0x0F000201};
      body.eye_colors = {0x04000300 + sex};
      assets::HairStyle hair;
      hair.bald = static_cast<std::uint8_t>(sex - 1);
      hair.objdesc = objdesc({{16, 0x01000400 + heritage}});
      body.hair_styles = {hair, hair};
      assets::EyeStrip eyes;
      eyes.objdesc = objdesc({}, {texture_change(16, 0x05000500, 0x05000501)});
      body.eye_strips = {eyes};
      body.nose_strips = {{7, objdesc({}, {texture_change(16, 0x05000600, 0x05000601)})}};
      body.mouth_strips = {{8, objdesc({}, {texture_change(16, 0x05000700, 0x05000701)})}};
      table.heritage_groups[heritage].sexes[sex] = body;
    }
  }
  for (const auto era : kEras) {
    SCOPED_TRACE(modern(era) ? "modern" : "classic");
    Containers files;
    const auto file = files.open(era, {{kCharGen, char_gen_bytes(era, table)}});
    const auto read = get<assets::CharGen>(*file, kCharGenId);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->heritage_groups.size(), 2U);
    for (const auto& [heritage, group] : table.heritage_groups) {
      for (const auto& [sex, body] : group.sexes) {
        const auto& got = read->heritage_groups.at(heritage).sexes.at(sex);
        EXPECT_EQ(got.setup, body.setup);
        EXPECT_EQ(got.base_palette, body.base_palette);
        EXPECT_EQ(got.skin_palset, body.skin_palset);
        EXPECT_EQ(got.base_objdesc.texture_changes, body.base_objdesc.texture_changes);
        EXPECT_EQ(got.base_objdesc.anim_part_changes, body.base_objdesc.anim_part_changes);
        EXPECT_EQ(got.hair_colors, body.hair_colors);
        EXPECT_EQ(got.eye_colors, body.eye_colors);
        ASSERT_EQ(got.hair_styles.size(), 2U);
        EXPECT_EQ(got.hair_styles[1].bald, body.hair_styles[1].bald);
        EXPECT_EQ(got.hair_styles[1].objdesc.anim_part_changes,
                  body.hair_styles[1].objdesc.anim_part_changes);
        ASSERT_EQ(got.eye_strips.size(), 1U);
        EXPECT_EQ(got.eye_strips[0].objdesc.texture_changes,
                  body.eye_strips[0].objdesc.texture_changes);
        ASSERT_EQ(got.mouth_strips.size(), 1U);
        EXPECT_EQ(got.mouth_strips[0].second.texture_changes,
                  body.mouth_strips[0].second.texture_changes);
      }
    }
  }
}

TEST(EraRecords, TexturesPalettesAndClothingReadBack) {
  assets::ClothingTable clothing;
  clothing.id = DataId{0x10000001};
  assets::ObjectEffect effect;
  effect.part_num = 3;
  effect.object_id = DataId{0x01000009};
  effect.texture_effects = {{DataId{0x05000001}, DataId{0x05000002}}};
  clothing.clothing_bases[DataId{0x02000001}] = {effect};
  assets::PaletteTemplate palette_template;
  palette_template.subpalette_effects.resize(2);
  palette_template.subpalette_effects[1].palette_set = DataId{0x0F000004};
  clothing.palette_templates[7] = palette_template;

  Containers files;
  const auto file =
      files.open(ContainerEra::Modern, {{0x05000001, texture_bytes(0x05000001, {0x06000001})},
                                        {0x06000001, picture_bytes(0x06000001, 0x04000001)},
                                        {0x0F000004, palette_set_bytes(0x0F000004, {0x04000001})},
                                        {0x10000001, clothing_bytes(clothing)}});
  auto texture = file->read(DataId{0x05000001});
  ASSERT_TRUE(texture);
  auto decoded = assets::RenderTexture::decode_payload(DataId{0x05000001}, *texture);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->source_levels, std::vector<DataId>{DataId{0x06000001}});
  auto picture = file->read(DataId{0x06000001});
  ASSERT_TRUE(picture);
  auto surface = assets::RenderSurface::decode_payload(DataId{0x06000001}, *picture);
  ASSERT_TRUE(surface) << surface.error().message();
  EXPECT_EQ(surface->default_palette_id, DataId{0x04000001});
  const auto set = get<assets::PaletteSet>(*file, 0x0F000004);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->palette_ids, std::vector<DataId>{DataId{0x04000001}});
  auto table_bytes = file->read(DataId{0x10000001});
  ASSERT_TRUE(table_bytes);
  auto table = assets::ClothingTable::decode_payload(DataId{0x10000001}, *table_bytes);
  ASSERT_TRUE(table) << table.error().message();
  EXPECT_EQ(table->clothing_bases, clothing.clothing_bases);
  ASSERT_TRUE(table->palette_templates.contains(7));
  EXPECT_EQ(table->palette_templates.at(7).subpalette_effects[1].palette_set, DataId{0x0F000004});

  for (const std::optional<std::uint32_t> palette :
       {std::optional<std::uint32_t>{0x04000009}, std::optional<std::uint32_t>{}}) {
    const auto bytes = classic_texture_bytes(0x05000003, palette);
    auto classic = assets::RenderSurface::from_classic_texture(DataId{0x05000003}, bytes);
    ASSERT_TRUE(classic) << classic.error().message();
    EXPECT_EQ(classic->default_palette_id.has_value(), palette.has_value());
    if (palette) {
      EXPECT_EQ(classic->default_palette_id, DataId{*palette});
    }
  }
}

}  // namespace
}  // namespace ostrel::object_identity::test
