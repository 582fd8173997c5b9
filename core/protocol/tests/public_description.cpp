#include <ostrel/protocol/public_description.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ostrel::protocol {
namespace {

using namespace fixtures;
namespace wh = weenie_header;

static_assert(Record<PublicWeenieDesc> && Record<RestrictionDb> && Record<ContentProfile> &&
              Record<InventoryPlacement>);

// header, name "Rat" (2 + 3 bytes, padded to 8 at offset 8), class id, icon, type, bitfield.
Bytes prefix(std::uint32_t header, const char* class_id, std::uint32_t bitfield) {
  Bytes b;
  put_u32(b, header);
  b = cat(b, hex_bytes("03 00 52 61 74 00 00 00"));
  b = cat(b, hex_bytes(class_id));
  b = cat(b, hex_bytes("34 12"));  // icon 0x06001234
  put_u32(b, 0x10);                // obj_type
  put_u32(b, bitfield);
  return b;
}

void pad(Bytes& bytes, std::size_t base = 4) {
  while ((base + bytes.size()) % 4 != 0) {
    bytes.push_back(0);
  }
}

TEST(PublicWeenieDesc, ClassIdTakesTwoOrFourBytes) {
  struct Case {
    std::uint32_t wcid;
    const char* bytes;
  };
  const Case cases[] = {{0x7FFF, "FF 7F"}, {0x8000, "00 80 00 80"}, {0x12345678, "34 92 78 56"}};
  for (const Case& c : cases) {
    Bytes bytes = prefix(0, c.bytes, 0);
    pad(bytes);
    const PublicWeenieDesc desc = expect_round_trip<PublicWeenieDesc>(bytes);
    EXPECT_EQ(desc.wcid, c.wcid);
    EXPECT_EQ(desc.name, "Rat");
    EXPECT_EQ(desc.icon_id.value, 0x06001234u);
    EXPECT_EQ(desc.obj_type, 0x10u);
  }
  PublicWeenieDesc too_big;
  too_big.wcid = 0x80000000;
  auto written = write_at(too_big);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), MessageError::unencodable("public object-description class id",
                                                       "weenie class id exceeds 0x7FFFFFFF"));
}

TEST(PublicWeenieDesc, ByteThenU16LandOnAnOddOffsetWithoutPadding) {
  Bytes bytes = prefix(wh::kItemsCapacity | wh::kAmmoType, "01 00", 0);
  pad(bytes);
  bytes = cat(bytes, hex_bytes("66  02 00"));
  pad(bytes);
  const PublicWeenieDesc desc = expect_round_trip<PublicWeenieDesc>(bytes);
  EXPECT_EQ(desc.items_capacity, 0x66);
  EXPECT_EQ(desc.ammo_type, 2);
  EXPECT_FALSE(desc.containers_capacity);
  expect_every_cut_fails<PublicWeenieDesc>(bytes);
}

TEST(PublicWeenieDesc, Header2IsReadWhenTheBitfieldAnnouncesItEvenIfZero) {
  Bytes bytes = prefix(0, "01 00", kWeenieDescHasHeader2);
  pad(bytes);
  put_u32(bytes, 0);
  const PublicWeenieDesc desc = expect_round_trip<PublicWeenieDesc>(bytes);
  EXPECT_EQ(desc.header2, 0u);
  EXPECT_FALSE(desc.icon_underlay_id);
  EXPECT_FALSE(desc.pet_owner);
}

TEST(PublicWeenieDesc, EveryFieldInWireOrder) {
  Bytes b = prefix(0xFFFFFFFF, "01 00", kWeenieDescHasHeader2);
  pad(b);
  put_u32(b, 0x0000000F);                      // header2
  b = cat(b, hex_bytes("04 00 52 61 74 73"));  // plural "Rats", then pad from offset 34
  pad(b);
  b = cat(b, hex_bytes("01 02 03 00"));               // items, containers capacity, ammo type
  put_u32(b, 100);                                    // value
  put_u32(b, 0x20);                                   // useability
  b = cat(b, hex_bytes("00 00 80 3F"));               // use radius
  put_u32(b, 0x40);                                   // target type
  put_u32(b, 0x80);                                   // effects
  b = cat(b, hex_bytes("05"));                        // combat use
  b = cat(b, hex_bytes("0A 00 14 00 01 00 64 00"));   // structure, max, stack, max stack
  put_u32(b, 0x50000001);                             // container
  put_u32(b, 0x50000002);                             // wielder
  put_u32(b, 0x1);                                    // valid locations
  put_u32(b, 0x2);                                    // location
  put_u32(b, 0x3);                                    // priority
  b = cat(b, hex_bytes("07 08 09 00"));               // blip, radar, pscript
  b = cat(b, hex_bytes("00 00 00 40"));               // workmanship 2.0
  b = cat(b, hex_bytes("0B 00 0C 00"));               // burden, spell
  put_u32(b, 0x50000003);                             // house owner
  b = cat(b, hex_bytes("05 00 00 00  00 00 00 16"));  // restrictions: mask 5, empty table
  put_u32(b, 0x44);                                   // hook item types
  put_u32(b, 0x50000004);                             // monarch
  b = cat(b, hex_bytes("0D 00"));                     // hook type
  b = cat(b, hex_bytes("01 00  02 00"));              // overlay, underlay icons
  put_u32(b, 0x17);                                   // material
  put_u32(b, 0x18);                                   // cooldown id
  b = cat(b, hex_bytes("00 00 00 00 00 00 F0 3F"));   // cooldown 1.0
  put_u32(b, 0x50000005);                             // pet owner
  pad(b);
  const PublicWeenieDesc d = expect_round_trip<PublicWeenieDesc>(b);
  EXPECT_EQ(d.plural_name, "Rats");
  EXPECT_EQ(d.ammo_type, 3);
  EXPECT_EQ(d.combat_use, 5);
  EXPECT_EQ(d.max_stack_size, 100);
  EXPECT_EQ(d.wielder_id, ObjectId{0x50000002});
  EXPECT_EQ(d.pscript, 9);
  EXPECT_EQ(d.workmanship, 2.0F);
  EXPECT_EQ(d.spell_id, 12);
  ASSERT_TRUE(d.restrictions);
  EXPECT_EQ(d.restrictions->bitmask, 5u);
  EXPECT_EQ(d.restrictions->table.bucket_index, 0x16);
  EXPECT_EQ(d.monarch, ObjectId{0x50000004});
  EXPECT_EQ(d.hook_type, 13);
  EXPECT_EQ(d.icon_overlay_id, DataId{0x06000001});
  EXPECT_EQ(d.icon_underlay_id, DataId{0x06000002});
  EXPECT_EQ(d.cooldown_duration, 1.0);
  EXPECT_EQ(d.pet_owner, ObjectId{0x50000005});
  expect_every_cut_fails<PublicWeenieDesc>(b);
}

TEST(RestrictionDb, FirstWordChoosesTheShortOrLongForm) {
  const RestrictionDb short_form =
      expect_round_trip<RestrictionDb>(hex_bytes("FF FF 00 00  00 00 00 00"));
  EXPECT_EQ(short_form.version, 0u);
  EXPECT_EQ(short_form.bitmask, 0xFFFFu);
  EXPECT_EQ(short_form.monarch_iid, ObjectId{});

  const Bytes long_bytes = hex_bytes(
      "00 00 01 00  03 00 00 00  01 00 00 50"
      "01 00 00 03  07 00 00 50  02 00 00 00");  // one entry, bucket index 3
  const RestrictionDb long_form = expect_round_trip<RestrictionDb>(long_bytes);
  EXPECT_EQ(long_form.version, 0x10000u);
  EXPECT_EQ(long_form.bitmask, 3u);
  EXPECT_EQ(long_form.monarch_iid, ObjectId{0x50000001});
  ASSERT_EQ(long_form.table.entries.size(), 1u);
  EXPECT_EQ(long_form.table.entries[0], (std::pair{ObjectId{0x50000007}, 2u}));
  expect_every_cut_fails<RestrictionDb>(long_bytes);
}

TEST(RestrictionDb, UnencodableHoldingsAreRefused) {
  RestrictionDb wide_mask;
  wide_mask.bitmask = 0x10000;
  auto a = write_at(wide_mask);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().field, "restriction mask");

  // The long form of version 0xFFFF would read back as a version-0 list with that bitmask.
  for (std::uint32_t version : {1u, 0xFFFFu}) {
    RestrictionDb short_version;
    short_version.version = version;
    auto b = write_at(short_version);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().kind, MessageError::Kind::Unencodable);
    EXPECT_EQ(b.error().field, "restriction version");
  }
}

TEST(ContentAndPlacement, FixedLayouts) {
  const ContentProfile content =
      expect_round_trip<ContentProfile>(hex_bytes("01 00 00 50 02 00 00 00"));
  EXPECT_EQ(content.iid, ObjectId{0x50000001});
  EXPECT_EQ(content.container_properties, 2u);
  const Bytes placement_bytes = hex_bytes("01 00 00 50 02 00 00 00 03 00 00 00");
  const InventoryPlacement placement = expect_round_trip<InventoryPlacement>(placement_bytes);
  EXPECT_EQ(placement.priority, 3u);
  expect_every_cut_fails<InventoryPlacement>(placement_bytes);
  EXPECT_EQ(form(placement),
            "InventoryPlacement { iid: ObjectId(0x50000001), location: 2, priority: 3 }");
}

TEST(PublicWeenieDesc, TextFormStartsWithTheFixedFields) {
  PublicWeenieDesc desc;
  desc.name = "Rat";
  desc.wcid = 7;
  const std::string text = form(desc);
  EXPECT_TRUE(text.starts_with(
      "PublicWeenieDesc { header: 0, name: \"Rat\", wcid: 7, icon_id: DataId(0x00000000), "
      "obj_type: 0, bitfield: 0, header2: None, plural_name: None,"))
      << text;
  EXPECT_TRUE(text.ends_with("cooldown_duration: None, pet_owner: None }")) << text;
}

}  // namespace
}  // namespace ostrel::protocol
