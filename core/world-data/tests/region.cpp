#include <ostrel/world-data/region.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

namespace ostrel::world_data {
namespace {

using test::Payload;
using test::StoreFiles;

// A region with no optional parts, carrying its own id and name.
std::vector<std::uint8_t> region_bytes(std::uint32_t id, std::string_view name) {
  Payload p;
  p.u32(id).u32(1).u32(3).packobj_string(name);
  p.u32(255).u32(255).f32(24).u32(8).u32(1).f32(200).f32(1000).f32(5);
  for (int i = 0; i < 256; ++i) {
    p.f32(static_cast<float>(i) * 2);
  }
  p.f64(3600.5).u32(10).f32(7620).u32(360).packobj_string("P.Y.");
  p.u32(1).f32(0).u32(1).packobj_string("Darktide");
  p.u32(1).packobj_string("Morningthaw");
  p.u32(1).u32(0).packobj_string("Snowreap");
  p.u32(0);  // parts mask
  p.u32(1).packobj_string("Grassland").u32(0xFF00FF00).u32(1).i32(1);
  p.u32(0);  // surface type: a texture merge follows
  p.u32(512).u32(1).u32(1).u32(0x05000001).u32(0).u32(1).u32(2).u32(0x05000002);
  p.u32(1).u32(0).u32(0x05000003).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8);
  p.u32(0x05000004);
  return p.bytes;
}

TEST(LoadRegion, PrefersTheLaterRegionIdAndFallsBackToTheFirst) {
  StoreFiles files;
  auto both = files.modern({{0x130F0000, region_bytes(0x130F0000, "Later")},
                            {0x13000000, region_bytes(0x13000000, "First")}});
  auto region = landblock::load_region(*both);
  ASSERT_TRUE(region.has_value()) << region.error().display();
  EXPECT_EQ(region->id.value, 0x130F0000U);
  EXPECT_EQ(region->region_name, "Later");

  auto only_first = files.modern({{0x13000000, region_bytes(0x13000000, "First")}});
  region = landblock::load_region(*only_first);
  ASSERT_TRUE(region.has_value()) << region.error().display();
  EXPECT_EQ(region->id.value, 0x13000000U);
  EXPECT_EQ(region->region_name, "First");
  EXPECT_EQ(region->land_defs.land_height_table.size(), 256U);
  EXPECT_EQ(region->land_defs.land_height_table[10], 20.0F);
}

TEST(LoadRegion, NeitherRecordFailsForTheFallbackIdWithTheStoreText) {
  StoreFiles files;
  auto store = files.modern({{0x06000001, {1, 2, 3, 4}}});
  const DataId fallback{0x13000000};
  const std::string store_text = store->read_typed(dat::DbType::Region, fallback).error().message();
  auto region = landblock::load_region(*store);
  ASSERT_FALSE(region.has_value());
  EXPECT_EQ(region.error(), WorldError::region(fallback, store_text));
  EXPECT_EQ(region.error().display(), "region 0x13000000: " + store_text);
}

TEST(LoadRegion, AnUndecodableLaterRegionFailsWithoutTryingTheFirst) {
  StoreFiles files;
  auto bad = region_bytes(0x130F0000, "Later");
  bad.resize(bad.size() - 6);
  auto store = files.modern({{0x130F0000, bad}, {0x13000000, region_bytes(0x13000000, "First")}});
  const auto decoder_text =
      assets::Region::decode_payload(DataId{0x130F0000}, bad).error().message();
  auto region = landblock::load_region(*store);
  ASSERT_FALSE(region.has_value());
  EXPECT_EQ(region.error().kind, WorldError::Kind::Region);
  EXPECT_EQ(region.error().id.value, 0x130F0000U);
  EXPECT_EQ(region.error().message, decoder_text);
  EXPECT_EQ(region.error().display(), "region 0x130F0000: " + decoder_text);
}

TEST(WorldError, Texts) {
  EXPECT_EQ(WorldError::landblock_missing(0xA9B4).display(),
            "landblock 0xA9B4 is not in the cell dat");
  EXPECT_EQ(WorldError::landblock_missing(0x0012).display(),
            "landblock 0x0012 is not in the cell dat");
  EXPECT_EQ(WorldError::no_tex_merge().display(),
            "the shipped region has no terrain texture merge, so there is no terrain texture to "
            "build");
  EXPECT_EQ(WorldError::graphics("no device").display(), "graphics: no device");
  EXPECT_EQ(WorldError::region(DataId{0x13000000}, "short").display(), "region 0x13000000: short");
}

}  // namespace
}  // namespace ostrel::world_data
