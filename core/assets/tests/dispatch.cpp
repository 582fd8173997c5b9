#include <ostrel/assets/dispatch.hpp>

#include <ostrel/primitives/record_form.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using dat::DbType;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

TEST(DecodeAnyIn, PicksTheDecoderAndTheReadingOfTheEra) {
  // A solid surface: the classic reading skips one leading word.
  Payload modern;
  modern.u32(0x1).u32(0xFF0000FF).f32s({0, 1, 1});
  Payload classic;
  classic.u32(0).append(modern);
  auto m = decode_any_in(kModern, DbType::Surface, id(0x08000001), modern.bytes);
  auto c = decode_any_in(kClassic, DbType::Surface, id(0x08000001), classic.bytes);
  ASSERT_TRUE(m.has_value()) << m.error().message();
  ASSERT_TRUE(c.has_value()) << c.error().message();
  EXPECT_EQ(*m, *c);
  EXPECT_EQ(m->value.index(), 5U);
  EXPECT_EQ(m->variant_name(), "Surface");
  EXPECT_EQ(primitives::to_form(*m),
            "Surface(Surface { surface_type: 1, orig_texture_id: None, orig_palette_id: None, "
            "color_value: Some(4278190335), translucency: 0.0, luminosity: 1.0, diffuse: 1.0 })");
  // The era decides: the modern payload is four bytes short of a classic surface.
  auto wrong = decode_any_in(kClassic, DbType::Surface, id(0x08000001), modern.bytes);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().dat.kind, dat::DatError::Kind::Overrun);
}

TEST(DecodeAnyIn, VariantNumbersFollowTheKinds) {
  struct Case {
    DbType kind;
    std::uint32_t record_id;
    Payload payload;
    std::size_t index;
    std::string_view name;
  };
  Payload landblock;
  landblock.u32(0xA9B4FFFF).u32(0).zeros(243).align4();
  Payload info;
  info.u32(0xA9B4FFFE).u32(0).u32(0).u16(0).u16(0);
  Payload degrade;
  degrade.u32(0x11000001).u32(0);
  Payload table;
  table.u32(0x34000001).u32(0);
  Payload sounds;
  sounds.u32(0x20000001).u32(0).u32(0).u32(0);
  Case cases[] = {
      {DbType::LandBlock, 0xA9B4FFFF, landblock, 20, "Landblock"},
      {DbType::Lbi, 0xA9B4FFFE, info, 21, "LandblockInfo"},
      {DbType::DegradeInfo, 0x11000001, degrade, 13, "DegradeInfo"},
      {DbType::PhysicsScriptTable, 0x34000001, table, 19, "PhysicsScriptTable"},
      {DbType::STable, 0x20000001, sounds, 12, "SoundTable"},
  };
  for (const Case& c : cases) {
    auto decoded = decode_any_in(kModern, c.kind, id(c.record_id), c.payload.bytes);
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().message();
    EXPECT_EQ(decoded->value.index(), c.index);
    EXPECT_EQ(decoded->variant_name(), c.name);
  }
}

TEST(DecodeAnyIn, KindsWithoutDecoderAreRefusedWithoutReading) {
  for (DbType kind : {DbType::None, DbType::Lbo, DbType::Instantiation, DbType::AnimationHook,
                      DbType::File2IdTable, DbType::RenderMaterial, DbType::UiLayout,
                      DbType::RenderMesh, DbType::WeenieDef, DbType::MutateFilter}) {
    auto refused = decode_any_in(kModern, kind, id(1), {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AssetError::Kind::NoDecoder);
    EXPECT_EQ(refused.error().db_type, kind);
  }
  EXPECT_EQ(decode_any_in(kModern, DbType::Lbo, id(1), {}).error().message(), "no decoder for Lbo");
}

TEST(AssetError, DisplayTexts) {
  EXPECT_EQ(AssetError::id_mismatch(id(0x0100000A), id(0x0100000B)).message(),
            "payload declares id 0x0100000B, directory says 0x0100000A");
  EXPECT_EQ(AssetError::unknown_tag("animation hook", 0x1B).message(),
            "animation hook: unknown tag 0x1B");
  EXPECT_EQ(AssetError::unknown_tag("node", 0x4C454146).message(), "node: unknown tag 0x4C454146");
  EXPECT_EQ(AssetError::unsupported("vertex-array type", 2).message(),
            "vertex-array type: unsupported value 2");
  EXPECT_EQ(AssetError::unresolved(id(0x7E000001)).message(),
            "0x7E000001 does not resolve to any of the four dats");
  EXPECT_EQ(AssetError(dat::DatError::overrun(4)).message(),
            "decoder read 4 bytes past the end of the payload");
  EXPECT_EQ(primitives::to_form(AssetError::unsupported("image size", 9)),
            "Unsupported { what: \"image size\", value: 9 }");
}

}  // namespace
}  // namespace ostrel::assets
