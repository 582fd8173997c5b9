#include <ostrel/assets/material.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::expect_overrun;
using test::expect_trailing;
using test::expect_unsupported;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

TEST(Surface, TypeBitsChooseTexturedOrSolid) {
  for (std::uint32_t type : {0x2U, 0x4U, 0x6U, 0x1U, 0x0U}) {
    const bool textured = (type & 0x6) != 0;
    Payload p;
    p.u32(type);
    if (textured) {
      p.u32(0x05000001).u32(0);
    } else {
      p.u32(0xFF00FF00);
    }
    p.f32s({0.5F, 0.25F, 1});
    EXPECT_EQ(p.size(), textured ? 24U : 20U);
    Payload classic;
    classic.u32(0x77777777).append(p);
    // Surfaces carry no id: any directory id is accepted.
    auto m = Surface::decode_payload_in(kModern, id(0x08001234), p.bytes);
    auto c = Surface::decode_payload_in(kClassic, id(0x08000001), classic.bytes);
    ASSERT_TRUE(m.has_value()) << type;
    ASSERT_TRUE(c.has_value()) << type;
    EXPECT_EQ(*m, *c);
    EXPECT_EQ(m->orig_texture_id.has_value(), textured);
    EXPECT_EQ(m->orig_palette_id, textured ? std::optional<DataId>{id(0)} : std::nullopt);
    EXPECT_EQ(m->color_value.has_value(), !textured);
    EXPECT_EQ(m->luminosity, 0.25F);
    test::expect_prefixes_overrun<Surface>(kClassic, id(1), classic, classic.size());
  }
}

TEST(SurfaceTexture, ModernCountSitsAtOffsetNine) {
  Payload p;
  p.u32(0x05000010).u32(3).u8(0x7F).u32(2).u32(0x06000100).u32(0x06000101);
  ASSERT_EQ(p.size(), 21U);
  auto texture = SurfaceTexture::decode_payload(id(0x05000010), p.bytes);
  ASSERT_TRUE(texture.has_value());
  EXPECT_EQ(texture->data_category, 3U);
  EXPECT_EQ(texture->unknown_byte, 0x7F);
  EXPECT_EQ(texture->source_levels, (std::vector<DataId>{id(0x06000100), id(0x06000101)}));
  auto render = RenderTexture::decode_payload_in(kClassic, id(0x05000010), p.bytes);
  ASSERT_TRUE(render.has_value());
  EXPECT_EQ(render->texture_type, 0x7F);
  Payload none;
  none.u32(0x05000011).u32(0).u8(0).u32(0);
  auto empty = SurfaceTexture::decode_payload(id(0x05000011), none.bytes);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->source_levels.empty());
  Payload huge;
  huge.u32(0x05000011).u32(0).u8(0).u32(0xFFFFFFFF).u32(1);
  expect_overrun(SurfaceTexture::decode_payload(id(0x05000011), huge.bytes), 4);
}

// A classic picture of texture type 2 (paletted), 3 by 1 pixels: 16 + 3 + 4 + 1 padding.
Payload classic_picture(std::uint32_t type, std::uint32_t width, std::uint32_t height,
                        std::size_t pixel_bytes) {
  Payload p;
  p.u32(0x05000020).u32(type).u32(width).u32(height).zeros(pixel_bytes);
  if (type == 2) {
    p.u32(0x04000007);
  }
  return p;
}

TEST(SurfaceTexture, ClassicTextureIsItsOwnOnlyPicture) {
  Payload p = classic_picture(2, 3, 1, 3);
  p.align4();
  auto texture = SurfaceTexture::decode_payload_in(kClassic, id(0x05000020), p.bytes);
  ASSERT_TRUE(texture.has_value()) << texture.error().message();
  EXPECT_EQ(texture->source_levels, std::vector<DataId>{id(0x05000020)});
  EXPECT_EQ(texture->data_category, 0U);
  auto picture = RenderSurface::from_classic_texture(id(0x05000020), p.bytes);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->format, 41U);
  EXPECT_EQ(picture->data_offset, 16U);
  EXPECT_EQ(picture->image_size, 3U);
  EXPECT_EQ(picture->default_palette_id, id(0x04000007));
  // The padding may be missing; a wrong id is refused.
  EXPECT_TRUE(RenderSurface::from_classic_texture(id(0x05000020), p.cut(23)).has_value());
  auto wrong = RenderSurface::from_classic_texture(id(0x05000021), p.bytes);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind, AssetError::Kind::IdMismatch);
  expect_trailing(RenderSurface::from_classic_texture(id(0x05000020), p.with_extra(1)), 1);
}

TEST(RenderSurface, ClassicPictureTypesMapToFormats) {
  struct Case {
    std::uint32_t type;
    std::uint32_t format;
    std::uint32_t bytes_per_pixel;
  };
  for (const Case& c : {Case{2, 41, 1}, Case{3, 25, 2}, Case{4, 26, 2}, Case{7, 23, 2},
                        Case{10, 243, 3}, Case{11, 244, 1}}) {
    Payload p = classic_picture(c.type, 2, 2, 4 * c.bytes_per_pixel);
    p.align4();
    dat::Cursor cursor(p.bytes);
    auto picture = pre_qorin_image(cursor);
    ASSERT_TRUE(picture.has_value()) << c.type;
    EXPECT_EQ(picture->second.format, c.format);
    EXPECT_EQ(picture->second.image_size, 4 * c.bytes_per_pixel);
    EXPECT_EQ(picture->second.default_palette_id.has_value(), c.type == 2);
    EXPECT_EQ(cursor.pos, p.size());
  }
  Payload five = classic_picture(5, 1, 1, 0);
  dat::Cursor cursor(five.bytes);
  expect_unsupported(pre_qorin_image(cursor), "image texture type", 5);
  Payload wide = classic_picture(10, 0x10000, 0x10000, 0);
  dat::Cursor wide_cursor(wide.bytes);
  expect_unsupported(pre_qorin_image(wide_cursor), "image texture size", 0x10000);
  // 0x60000000 pixels fit in 32 bits, their 3 bytes each do not.
  Payload bytes = classic_picture(10, 0x6000, 0x10000, 0);
  dat::Cursor bytes_cursor(bytes.bytes);
  expect_unsupported(pre_qorin_image(bytes_cursor), "image texture size", 0x6000);
}

Payload modern_picture(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                       std::uint32_t image_size, bool palette) {
  Payload p;
  p.u32(0x06000010).u32(9).u32(width).u32(height).u32(format).u32(image_size).zeros(image_size);
  if (palette) {
    p.u32(0x04000003);
  }
  return p;
}

TEST(RenderSurface, ModernHeaderChecksTheImpliedByteCount) {
  auto paletted =
      RenderSurface::decode_payload(id(0x06000010), modern_picture(101, 2, 2, 8, true).bytes);
  ASSERT_TRUE(paletted.has_value()) << paletted.error().message();
  EXPECT_EQ(paletted->data_offset, 24U);
  EXPECT_EQ(paletted->default_palette_id, id(0x04000003));
  expect_overrun(
      RenderSurface::decode_payload(id(0x06000010), modern_picture(41, 2, 2, 4, false).bytes), 4);
  expect_trailing(
      RenderSurface::decode_payload(id(0x06000010), modern_picture(21, 2, 2, 16, true).bytes), 4);
  auto wrong =
      RenderSurface::decode_payload(id(0x06000010), modern_picture(21, 2, 2, 15, false).bytes);
  expect_unsupported(wrong, "image byte count", 15);
  EXPECT_EQ(wrong.error().message(), "image byte count: unsupported value 15");
  // A JPEG has no implied size: the declared one is taken.
  auto jpeg =
      RenderSurface::decode_payload(id(0x06000010), modern_picture(500, 64, 64, 7, false).bytes);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(jpeg->image_size, 7U);
  // DXT1 4x4 blocks: a 5x5 picture is 2x2 blocks of 8 bytes.
  EXPECT_TRUE(RenderSurface::decode_payload(id(0x06000010),
                                            modern_picture(0x31545844, 5, 5, 32, false).bytes));
  // A huge declared size in a short payload fails at the end.
  expect_overrun(
      RenderSurface::decode_payload(id(0x06000010), modern_picture(500, 1, 1, 0, false).cut(20)),
      4);
}

TEST(RenderSurface, ClassicPicturesAreTwentyFourBit) {
  Payload p;
  p.u32(0x06000011).u32(2).u32(3).zeros(18);
  auto picture = RenderSurface::decode_payload_in(kClassic, id(0x06000011), p.bytes);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->format, 242U);
  EXPECT_EQ(picture->image_size, 18U);
  EXPECT_EQ(picture->data_offset, 12U);
  EXPECT_FALSE(picture->default_palette_id.has_value());
  Payload huge;
  huge.u32(0x06000011).u32(0x10000).u32(0x10000);
  expect_unsupported(RenderSurface::decode_payload_in(kClassic, id(0x06000011), huge.bytes),
                     "image size", 0x10000);
  expect_overrun(RenderSurface::decode_payload_in(kClassic, id(0x06000011), p.cut(29)), 1);
}

TEST(Palette, ColoursAndPaletteSets) {
  Payload p;
  p.u32(0x04000001).u32(2).u32(0xFF112233).u32(0x00000000);
  auto palette = Palette::decode_payload_in(kClassic, id(0x04000001), p.bytes);
  ASSERT_TRUE(palette.has_value());
  EXPECT_EQ(palette->colors_argb, (std::vector<std::uint32_t>{0xFF112233, 0}));
  Payload set;
  set.u32(0x0F000001).u32(1).u32(0x04000001);
  auto palettes = PaletteSet::decode_payload(id(0x0F000001), set.bytes);
  ASSERT_TRUE(palettes.has_value());
  EXPECT_EQ(palettes->palette_ids, std::vector<DataId>{id(0x04000001)});
  Payload hostile;
  hostile.u32(0x04000001).u32(0x40000000);
  expect_overrun(Palette::decode_payload(id(0x04000001), hostile.bytes), 4);
}

Payload clothing_payload(std::uint32_t range_offset, std::uint32_t range_length) {
  Payload p;
  p.u32(0x10000001);
  p.u32(0x00080002);  // 8 buckets, 2 clothing bases: the same setup twice
  p.u32(0x02000001).u32(1).u32(3).u32(0x01000001).u32(1).u32(0x05000001).u32(0x05000002);
  p.u32(0x02000001).u32(1).u32(4).u32(0x01000002).u32(0);
  p.u32(0x00040001);  // 4 buckets, one template
  p.u32(7).u32(0x06001000).u32(1).u32(1).u32(range_offset).u32(range_length).u32(0x0F000001);
  return p;
}

TEST(ClothingTable, ClassicRangesCountGroupsOfEight) {
  const Payload p = clothing_payload(12, 2);
  auto modern = ClothingTable::decode_payload_in(kModern, id(0x10000001), p.bytes);
  auto classic = ClothingTable::decode_payload_in(kClassic, id(0x10000001), p.bytes);
  ASSERT_TRUE(modern.has_value()) << modern.error().message();
  ASSERT_TRUE(classic.has_value());
  EXPECT_EQ(modern->clothing_base_buckets, 8U);
  ASSERT_EQ(modern->clothing_bases.size(), 1U);
  // The later entry of a setup wins.
  EXPECT_EQ(modern->clothing_bases.at(id(0x02000001))[0].part_num, 4U);
  const auto& range = modern->palette_templates.at(7).subpalette_effects[0].ranges[0];
  EXPECT_EQ(range, (PaletteRange{12, 2}));
  const auto& scaled = classic->palette_templates.at(7).subpalette_effects[0].ranges[0];
  EXPECT_EQ(scaled, (PaletteRange{96, 16}));
  EXPECT_EQ(classic->palette_templates.at(7).icon, id(0x06001000));
  expect_unsupported(ClothingTable::decode_payload_in(kClassic, id(0x10000001),
                                                      clothing_payload(0x20000000, 1).bytes),
                     "sub-palette range", 0x20000000);
  EXPECT_TRUE(ClothingTable::decode_payload_in(kModern, id(0x10000001),
                                               clothing_payload(0x20000000, 1).bytes));
  test::expect_prefixes_overrun<ClothingTable>(kClassic, id(0x10000001), p, p.size());
}

TEST(ClothingTable, HeaderOfOneBucketAndNoEntriesIsEmpty) {
  Payload p;
  p.u32(0x10000002).u32(0x00010000).u32(0x00010000);
  auto table = ClothingTable::decode_payload(id(0x10000002), p.bytes);
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(table->clothing_bases.empty());
  EXPECT_EQ(table->palette_template_buckets, 1U);
  Payload refused;
  refused.u32(0x10000002).u32(0x00000001);
  auto error = ClothingTable::decode_payload(id(0x10000002), refused.bytes);
  ASSERT_FALSE(error.has_value());
  EXPECT_EQ(error.error().dat.kind, dat::DatError::Kind::HashCount);
}

}  // namespace
}  // namespace ostrel::assets
