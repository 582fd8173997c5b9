#include <ostrel/protocol/object_description.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<ObjDesc>);

TEST(ObjDesc, EmptyDescriptionIsFourBytesOnABoundary) {
  const ObjDesc desc = expect_round_trip<ObjDesc>(hex_bytes("11 00 00 00"));
  EXPECT_EQ(desc, ObjDesc{});
  EXPECT_EQ(desc.palette_id.value, 0u);
}

TEST(ObjDesc, ExactBytesOfEachListWithPadding) {
  struct Case {
    const char* name;
    std::size_t base;
    ObjDesc desc;
    const char* bytes;
  };
  const Case cases[] = {
      {"palette and one range",
       4,
       {DataId{0x04001234}, {{DataId{0x04000010}, 8, 2}}, {}, {}},
       "11 01 00 00  34 12  10 00 08 02"
       "00 00"},  // padding to 16
      {"texture swaps right after the counts",
       4,
       {DataId{},
        {},
        {{3, DataId{0x05000100}, DataId{0x05000200}}, {4, DataId{0x05123456}, DataId{0x05000001}}},
        {}},
       "11 00 02 00  03 00 01 00 02  04 12 80 56 34 01 00"},  // 4 + 16: no padding
      {"part swap, long id form, odd start",
       5,
       {DataId{}, {}, {}, {{9, DataId{0x01004000}}}},
       "11 00 00 01  09 00 80 00 40"
       "00 00"},  // 5 + 9 = 14 -> 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = write_at(c.desc, c.base);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(*written, hex_bytes(c.bytes));
    EXPECT_EQ(expect_round_trip<ObjDesc>(hex_bytes(c.bytes), c.base), c.desc);
    expect_every_cut_fails<ObjDesc>(hex_bytes(c.bytes), c.base);
  }
}

TEST(ObjDesc, PaletteIdWithoutRangesIsNotWritten) {
  ObjDesc desc;
  desc.palette_id = DataId{0x04000777};
  auto written = write_at(desc);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, hex_bytes("11 00 00 00"));
  auto back = read_at<ObjDesc>(*written);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->palette_id.value, 0u);
}

TEST(ObjDesc, VersionOtherThan0x11IsRefused) {
  for (std::uint8_t version : {0x10, 0x12, 0x00}) {
    auto result = read_at<ObjDesc>(Bytes{version, 0, 0, 0});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MessageError::invalid_value("object-description version", version));
  }
}

TEST(ObjDesc, ListsOfMoreThan255EntriesAreRefusedBeforeWriting) {
  ObjDesc full;
  full.subpalettes.resize(255, Subpalette{DataId{0x04000001}, 0, 1});
  auto written = write_at(full, 4);
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)[1], 255);

  struct Case {
    ObjDesc desc;
    std::string_view field;
  };
  Case cases[3];
  cases[0].desc.subpalettes.resize(256);
  cases[0].field = "object-description palette count";
  cases[1].desc.texture_changes.resize(256);
  cases[1].field = "object-description texture-map-change count";
  cases[2].desc.anim_part_changes.resize(256);
  cases[2].field = "object-description animation-part-change count";
  for (const Case& c : cases) {
    Writer writer(4);
    auto done = c.desc.write(writer);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), MessageError::unencodable(c.field, "the count is a single byte"));
    EXPECT_EQ(writer.size(), 0u);
  }
}

TEST(ObjDesc, TextForm) {
  ObjDesc desc{DataId{0x04000001}, {{DataId{0x04000002}, 1, 2}}, {}, {{3, DataId{0x01000004}}}};
  EXPECT_EQ(form(desc),
            "ObjDesc { palette_id: DataId(0x04000001), subpalettes: [Subpalette { sub_id: "
            "DataId(0x04000002), offset: 1, num_colors: 2 }], texture_changes: [], "
            "anim_part_changes: [AnimPartChange { part_index: 3, part_id: DataId(0x01000004) }] }");
}

}  // namespace
}  // namespace ostrel::protocol
