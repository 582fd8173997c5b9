#include <ostrel/assets/world.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::expect_overrun;
using test::expect_trailing;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

Payload landblock_payload() {
  Payload p;
  p.u32(0xA9B4FFFF).u32(1);
  for (int i = 0; i < 81; ++i) {
    p.u16(static_cast<std::uint16_t>(i * 4));
  }
  for (int i = 0; i < 81; ++i) {
    p.u8(static_cast<std::uint8_t>(i + 100));
  }
  return p;  // 251 bytes
}

TEST(CellLandblock, AcceptsTheMissingAlignmentByteButNoMore) {
  Payload p = landblock_payload();
  ASSERT_EQ(p.size(), 251U);
  for (ContainerEra era : {kClassic, kModern}) {
    auto block = CellLandblock::decode_payload_in(era, id(0xA9B4FFFF), p.bytes);
    ASSERT_TRUE(block.has_value()) << block.error().message();
    EXPECT_EQ(block->lbi_exists, 1U);
    EXPECT_EQ(block->terrain[80], 320);
    EXPECT_EQ(block->height[0], 100);
    EXPECT_EQ(block->height[80], 180);
  }
  EXPECT_TRUE(CellLandblock::decode_payload(id(0xA9B4FFFF), p.with_extra(1)).has_value());
  expect_trailing(CellLandblock::decode_payload(id(0xA9B4FFFF), p.with_extra(2)), 1);
  test::expect_prefixes_overrun<CellLandblock>(kModern, id(0xA9B4FFFF), p, p.size());
  auto wrong = CellLandblock::decode_payload(id(0xA9B5FFFF), p.bytes);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().kind, AssetError::Kind::IdMismatch);
}

TEST(LandblockInfo, EmptyInfoAndRestrictionHeaders) {
  Payload plain;
  plain.u32(0xA9B4FFFE).u32(0).u32(0).u16(0).u16(0);
  ASSERT_EQ(plain.size(), 16U);
  auto info = LandblockInfo::decode_payload(id(0xA9B4FFFE), plain.bytes);
  ASSERT_TRUE(info.has_value());
  EXPECT_FALSE(info->restrictions.has_value());

  Payload empty_table;
  empty_table.u32(0xA9B4FFFE).u32(0).u32(0).u16(0).u16(1).u32(0);
  auto with_table = LandblockInfo::decode_payload(id(0xA9B4FFFE), empty_table.bytes);
  ASSERT_TRUE(with_table.has_value());
  ASSERT_TRUE(with_table->restrictions.has_value());
  EXPECT_EQ(with_table->restrictions->buckets, 0U);
  EXPECT_TRUE(with_table->restrictions->entries.empty());

  Payload no_buckets;
  no_buckets.u32(0xA9B4FFFE).u32(0).u32(0).u16(0).u16(1).u32(0x00000002);
  auto refused = LandblockInfo::decode_payload(id(0xA9B4FFFE), no_buckets.bytes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().dat.kind, dat::DatError::Kind::HashCount);
  EXPECT_EQ(refused.error().message(), "hash table declares 2 entries in 0 buckets");
}

TEST(LandblockInfo, ObjectsBuildingsAndPortalsWithTheirAlignment) {
  Payload p;
  p.u32(0xA9B4FFFE).u32(3);
  p.u32(1).u32(0x02000001).frame(10, 20, 30, 2, 0, 0, 0);  // not a unit rotation
  p.u16(1).u16(0x0003);
  p.u32(0x01000777).identity_frame(1, 2, 3).u32(4).u32(2);
  p.u16(0x0001).u16(0x0105).i16(-1).u16(1).u16(0x0100).align4();  // odd: 2 bytes skipped
  p.u16(0).u16(0x0106).i16(2).u16(2).u16(0x0101).u16(0x0102);     // even: none
  p.u32(0x00080001).u32(0x0100).u32(0x7);
  auto info = LandblockInfo::decode_payload_in(kClassic, id(0xA9B4FFFE), p.bytes);
  ASSERT_TRUE(info.has_value()) << info.error().message();
  EXPECT_EQ(info->num_cells, 3U);
  ASSERT_EQ(info->objects.size(), 1U);
  EXPECT_EQ(info->objects[0].frame, (Frame{{10, 20, 30}, {1, 0, 0, 0}}));
  ASSERT_EQ(info->buildings.size(), 1U);
  const BuildInfo& building = info->buildings[0];
  EXPECT_EQ(building.num_leaves, 4U);
  ASSERT_EQ(building.portals.size(), 2U);
  EXPECT_EQ(building.portals[0].stab_list, std::vector<std::uint16_t>{0x0100});
  EXPECT_EQ(building.portals[0].other_portal_id, -1);
  EXPECT_EQ(building.portals[1].stab_list, (std::vector<std::uint16_t>{0x0101, 0x0102}));
  ASSERT_TRUE(info->restrictions.has_value());
  EXPECT_EQ(info->restrictions->buckets, 8U);
  EXPECT_EQ(info->restrictions->entries,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x0100, 7}}));
  test::expect_prefixes_overrun<LandblockInfo>(kModern, id(0xA9B4FFFE), p, p.size());
}

// One cell in either layout: 2 surfaces, 1 portal, 3 visible cells, statics and a
// restriction object.
Payload env_cell_payload(bool modern) {
  Payload p;
  const std::uint32_t flags = kEnvCellHasStatics | kEnvCellHasRestriction;
  if (modern) {
    p.u32(0xA9B40105).u32(flags).u32(0xA9B40105);
  } else {
    p.u32(flags).u32(0xA9B40105);
  }
  p.u8(2).u8(1).u16(3);
  p.u16(0x0032).u16(0x0033);
  if (!modern) {
    p.align4();
  }
  p.u16(0x0271).u16(2);
  p.identity_frame(5, 6, 7);
  p.u16(kPortalExactMatch).u16(4).u16(0x0105).i16(1);
  p.u16(0x0100).u16(0x0101).u16(0x0102);
  if (!modern) {
    p.align4();
  }
  p.u32(1).u32(0x01000009).identity_frame();
  p.u32(0x12345678);
  return p;
}

TEST(EnvCell, ClassicAndModernLayoutsDecodeToTheSameCell) {
  const Payload modern = env_cell_payload(true);
  const Payload classic = env_cell_payload(false);
  auto m = EnvCell::decode_payload_in(kModern, id(0xA9B40105), modern.bytes);
  auto c = EnvCell::decode_payload_in(kClassic, id(0xA9B40105), classic.bytes);
  ASSERT_TRUE(m.has_value()) << m.error().message();
  ASSERT_TRUE(c.has_value()) << c.error().message();
  EXPECT_EQ(*m, *c);
  EXPECT_EQ(m->surfaces, (std::vector<DataId>{id(0x08000032), id(0x08000033)}));
  EXPECT_EQ(m->environment, id(0x0D000271));
  EXPECT_EQ(m->cell_struct, 2);
  ASSERT_EQ(m->portals.size(), 1U);
  EXPECT_EQ(m->portals[0].other_cell_id, kNoOtherCell);
  EXPECT_EQ(m->visible_cells.size(), 3U);
  EXPECT_EQ(m->static_objects.size(), 1U);
  EXPECT_EQ(m->restriction_obj, 0x12345678U);
  // The wrong reading of each fails rather than inventing a cell.
  EXPECT_FALSE(EnvCell::decode_payload_in(kClassic, id(0xA9B40105), modern.bytes).has_value());
  EXPECT_FALSE(EnvCell::decode_payload_in(kModern, id(0xA9B40105), classic.bytes).has_value());
  test::expect_prefixes_overrun<EnvCell>(kModern, id(0xA9B40105), modern, modern.size());
  test::expect_prefixes_overrun<EnvCell>(kClassic, id(0xA9B40105), classic, classic.size());
}

TEST(EnvCell, ModernTakesItsThirdWordAndNeverAligns) {
  Payload p;
  p.u32(0xA9B40100).u32(0).u32(0xDEADBEEF).u8(0).u8(0).u16(1);
  p.u16(1).u16(0).identity_frame().u16(0x0101);  // ends at 48 + 2 = 50
  auto cell = EnvCell::decode_payload(id(0xA9B40100), p.bytes);
  ASSERT_TRUE(cell.has_value()) << cell.error().message();
  EXPECT_EQ(cell->cell_id_repeat, 0xDEADBEEFU);
  expect_trailing(EnvCell::decode_payload(id(0xA9B40100), p.with_extra(2)), 2);

  Payload classic;
  classic.u32(0).u32(0xA9B40100).u8(0).u8(0).u16(1);
  classic.u16(1).u16(0).identity_frame().u16(0x0101);
  auto classic_cell = EnvCell::decode_payload_in(kClassic, id(0xA9B40100), classic.with_extra(2));
  ASSERT_TRUE(classic_cell.has_value()) << classic_cell.error().message();
  EXPECT_EQ(classic_cell->cell_id_repeat, 0xA9B40100U);
  // The classic id is the second word.
  auto wrong = EnvCell::decode_payload_in(kClassic, id(0xA9B40101), classic.bytes);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().payload, id(0xA9B40100));
}

TEST(CellPortal, ExactMatchHidesTheStoredCell) {
  for (auto [flags, expected] :
       {std::pair<std::uint16_t, std::uint32_t>{0x0004, 0xFFFFFFFF}, {0x0000, 0x00000105}}) {
    Payload p;
    p.u16(flags).u16(3).u16(0x0105).i16(-2);
    dat::Cursor cursor(p.bytes);
    auto portal = read_cell_portal(cursor);
    ASSERT_TRUE(portal.has_value());
    EXPECT_EQ(portal->other_cell_id, expected);
    EXPECT_EQ(portal->other_portal_id, -2);
  }
}

TEST(Scene, ObjectsAreSeventySixBytesWithPlacedFrames) {
  Payload p;
  p.u32(0x12000001).u32(1);
  p.u32(0x02000010).frame(1, 2, 3, 0.5F, 0.5F, 0, 0);  // norm 0.5: replaced
  p.f32s({0.25F, 1, 2, 0.8F, 1.2F, 360, 0, 1}).i32(1).i32(0).i32(-1);
  ASSERT_EQ(p.size(), 84U);  // the id and count, then 76 bytes of fields
  auto scene = Scene::decode_payload(id(0x12000001), p.bytes);
  ASSERT_TRUE(scene.has_value());
  ASSERT_EQ(scene->objects.size(), 1U);
  const ObjectDesc& object = scene->objects[0];
  EXPECT_EQ(object.base_loc, (Frame{{1, 2, 3}, {1, 0, 0, 0}}));
  EXPECT_EQ(object.max_rot, 360);
  EXPECT_EQ(object.weenie_obj, -1);
  Payload empty;
  empty.u32(0x12000002).u32(0);
  EXPECT_TRUE(Scene::decode_payload(id(0x12000002), empty.bytes).has_value());
  expect_overrun(Scene::decode_payload(id(0x12000001), p.cut(83)), 1);
}

Payload emitter_payload() {
  Payload p;
  p.u32(0x32000001).u32(0xCAFEF00D).i32(1).i32(2).u32(0x01000001).u32(0x01000002);
  p.f64(0.125).i32(50).i32(5).i32(0);
  p.f64(2.5).f64(1.5).f64(0.5);
  p.f32s({0, 0, 1, 0.1F, 0.2F});
  p.f32s({1, 0, 0, 1, 2});
  p.f32s({0, 1, 0, 3, 4});
  p.f32s({0, 0, -1, 5, 6});
  p.f32s({1, 2, 0.5F, 0, 1, 0.25F}).i32(1);
  return p;
}

TEST(ParticleEmitterInfo, FixedRecordOf176BytesWithUnalignedDoubles) {
  const Payload p = emitter_payload();
  ASSERT_EQ(p.size(), 176U);
  auto info = ParticleEmitterInfo::decode_payload_in(kClassic, id(0x32000001), p.bytes);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->unknown_skipped, 0xCAFEF00DU);
  EXPECT_EQ(info->birthrate, 0.125);
  EXPECT_EQ(info->total_seconds, 2.5);
  EXPECT_EQ(info->lifespan_rand, 0.5);
  EXPECT_EQ(info->c, (Vec3{0, 0, -1}));
  EXPECT_EQ(info->max_c, 6);
  EXPECT_EQ(info->trans_rand, 0.25F);
  EXPECT_EQ(info->is_parent_local, 1);
  expect_overrun(ParticleEmitterInfo::decode_payload(id(0x32000001), p.cut(175)), 1);
  expect_trailing(ParticleEmitterInfo::decode_payload(id(0x32000001), p.with_extra(4)), 4);
}

}  // namespace
}  // namespace ostrel::assets
