#include <ostrel/protocol/properties.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<PackObjPropertyCollection> && Record<PropertyCollection> &&
              Record<BaseProperty> && Record<StringInfo>);

// Names of a few kinds, from the property-type table.
constexpr std::uint32_t kEnumName = 0x1;
constexpr std::uint32_t kBoolName = 0x3;
constexpr std::uint32_t kFloatName = 0x10;
constexpr std::uint32_t kStringInfoName = 0x17;
constexpr std::uint32_t kColorName = 0x19;
constexpr std::uint32_t kArrayName = 0x1A;
constexpr std::uint32_t kIntegerName = 0x1E;
constexpr std::uint32_t kStructName = 0x2F;
constexpr std::uint32_t kStringName = 0x98;
constexpr std::uint32_t kVectorName = 0xF4;
constexpr std::uint32_t kInstanceIdName = 0x10000001;
constexpr std::uint32_t kBitfield64Name = 0x1000007F;

TEST(PropertyTypeTable, RowsSortedWithTheGivenCountsPerKind) {
  ASSERT_EQ(kPropertyTypeTable.size(), 383u);
  EXPECT_TRUE(std::is_sorted(
      kPropertyTypeTable.begin(), kPropertyTypeTable.end(),
      [](const PropertyTypeRow& a, const PropertyTypeRow& b) { return a.name < b.name; }));
  std::map<int, int> per_kind;
  int low = 0;
  int high = 0;
  for (std::size_t i = 0; i < kPropertyTypeTable.size(); ++i) {
    const PropertyTypeRow& row = kPropertyTypeTable[i];
    if (i > 0) {
      EXPECT_NE(row.name, kPropertyTypeTable[i - 1].name);
    }
    ++per_kind[row.kind];
    low += row.name >= 0x1 && row.name <= 0x133;
    high += row.name >= 0x10000001 && row.name <= 0x1000008F;
  }
  EXPECT_EQ(low, 274);
  EXPECT_EQ(high, 109);
  const std::map<int, int> expected = {{1, 126}, {2, 60}, {4, 31},  {5, 1},   {6, 14},
                                       {7, 7},   {8, 20}, {9, 65},  {10, 19}, {12, 8},
                                       {15, 3},  {16, 1}, {17, 21}, {18, 7}};
  EXPECT_EQ(per_kind, expected);
}

TEST(PropertyTypeTable, LookupByName) {
  struct Case {
    std::uint32_t name;
    std::uint8_t kind;
  };
  const Case cases[] = {{0x1, 9},         {0x7, 10},         {0x4F, 255},      {0xF4, 5},
                        {0x133, 1},       {0x134, 255},      {0x10000001, 12}, {0x1000007F, 16},
                        {0x1000008F, 12}, {0x10000090, 255}, {0, 255},         {0x126, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(property_type(c.name), c.kind) << std::hex << c.name;
  }
}

Bytes named(std::uint32_t name, const Bytes& value) {
  Bytes out;
  put_u32(out, name);
  return cat(out, value);
}

TEST(BaseProperty, ValuesTravelInTheirNamesKind) {
  struct Case {
    std::uint32_t name;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {kBoolName, "01", "BaseProperty { name: 3, value: Some(Bool(true)) }"},
      {kIntegerName, "FB FF FF FF", "BaseProperty { name: 30, value: Some(Integer(-5)) }"},
      {kFloatName, "00 00 C0 3F", "BaseProperty { name: 16, value: Some(Float(1.5)) }"},
      {kVectorName, "00 00 80 3F 00 00 00 40 00 00 40 40",
       "BaseProperty { name: 244, value: Some(Vector(Vec3 { x: 1.0, y: 2.0, z: 3.0 })) }"},
      {kColorName, "FF 00 00 FF", "BaseProperty { name: 25, value: Some(Color(4278190335)) }"},
      {kStringName, "02 68 69", "BaseProperty { name: 152, value: Some(String(\"hi\")) }"},
      {kEnumName, "03 00 00 00", "BaseProperty { name: 1, value: Some(Enum(3)) }"},
      {kInstanceIdName, "01 00 00 50",
       "BaseProperty { name: 268435457, value: Some(InstanceId(1342177281)) }"},
      {kBitfield64Name, "01 00 00 00 00 00 00 80",
       "BaseProperty { name: 268435583, value: Some(Bitfield64(9223372036854775809)) }"},
      {kArrayName, "01 00 00 00  03 00 00 00 00",
       "BaseProperty { name: 26, value: Some(Array([BaseProperty { name: 3, value: "
       "Some(Bool(false)) }])) }"},
      {kStructName, "00 01  07 00 00 00  00 00 00 00",
       "BaseProperty { name: 47, value: Some(Struct(PropertyCollection { bucket_index: 0, "
       "entries: [(7, BaseProperty { name: 0, value: None })] })) }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Bytes bytes = named(c.name, hex_bytes(c.value));
    const BaseProperty property = expect_round_trip<BaseProperty>(bytes);
    EXPECT_EQ(form(property), c.text);
    expect_every_cut_fails<BaseProperty>(bytes);
  }
}

TEST(BaseProperty, ReadRefusals) {
  struct Case {
    Bytes bytes;
    MessageError error;
  };
  const Case cases[] = {
      {named(kBoolName, hex_bytes("02")), MessageError::invalid_value("Boolean property value", 2)},
      {named(0x134, hex_bytes("00 00 00 00")), MessageError::invalid_value("property name", 0x134)},
      {named(kArrayName, hex_bytes("FF FF FF FF 00 00")),
       MessageError::length_overrun("property array element count", 0xFFFFFFFF, 2)},
      {named(kStructName, hex_bytes("17 00")),
       MessageError::invalid_value("SerializeIntrusiveHashTable::bucket_index", 23)},
      {named(kStructName, hex_bytes("00 C0 FF FF FF 00")),
       MessageError::length_overrun("SerializeIntrusiveHashTable::count", 0x00FFFFFF, 1)},
  };
  for (const Case& c : cases) {
    auto result = read_at<BaseProperty>(c.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error) << result.error().message();
  }
}

TEST(PropertyCollection, EmptySlotAndGet) {
  const Bytes bytes = hex_bytes(
      "05 03"
      "0A 00 00 00  00 00 00 00"                 // key 10: empty slot
      "0B 00 00 00  1E 00 00 00  07 00 00 00"    // key 11: Integer 7
      "0C 00 00 00  1E 00 00 00  08 00 00 00");  // key 12: the same name again
  const PropertyCollection collection = expect_round_trip<PropertyCollection>(bytes);
  EXPECT_EQ(collection.bucket_index, 5);
  ASSERT_EQ(collection.entries.size(), 3u);
  EXPECT_FALSE(collection.entries[0].second.value);
  EXPECT_EQ(collection.get(0), nullptr);
  const BasePropertyValue* found = collection.get(kIntegerName);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::get<std::int32_t>(found->payload), 7);  // the first match
  EXPECT_EQ(collection.get(11), nullptr);                // keys are not names
  expect_every_cut_fails<PropertyCollection>(bytes);
}

// `levels` Struct properties nested inside one another, ending in an empty collection.
Bytes nested(int levels) {
  if (levels == 0) {
    return hex_bytes("00 00");
  }
  Bytes out = hex_bytes("00 01");
  put_u32(out, 1);
  put_u32(out, kStructName);
  return cat(out, nested(levels - 1));
}

TEST(PackObjPropertyCollection, SixteenNestedLevelsReadAndSeventeenFail) {
  const Bytes deep = cat(hex_bytes("01 00 00 00"), nested(16));
  const PackObjPropertyCollection archive = expect_round_trip<PackObjPropertyCollection>(deep);
  EXPECT_EQ(archive.version, 1u);

  auto too_deep = read_at<PackObjPropertyCollection>(cat(hex_bytes("01 00 00 00"), nested(17)));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), MessageError::invalid_value("property-collection nesting depth", 17));

  // Arrays count as levels too: an array element one level below the deepest collection.
  Bytes array_level = hex_bytes("00 01");
  put_u32(array_level, 1);
  put_u32(array_level, kArrayName);
  put_u32(array_level, 1);
  put_u32(array_level, kBoolName);
  array_level.push_back(1);
  Bytes outer = hex_bytes("01 00 00 00");
  for (int i = 0; i < 16; ++i) {
    outer = cat(outer, hex_bytes("00 01"));
    put_u32(outer, 1);
    put_u32(outer, kStructName);
  }
  auto array_too_deep = read_at<PackObjPropertyCollection>(cat(outer, array_level));
  ASSERT_FALSE(array_too_deep);
  EXPECT_EQ(array_too_deep.error(), MessageError::invalid_value("property nesting depth", 17));
}

TEST(PackObjPropertyCollection, HeaderVersionBits) {
  auto archive = read_at<PackObjPropertyCollection>(hex_bytes("05 00 00 40  00 00"));
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->version, 5u);

  auto multi = read_at<PackObjPropertyCollection>(hex_bytes("05 00 00 80  00 00"));
  ASSERT_FALSE(multi);
  EXPECT_EQ(multi.error().kind, MessageError::Kind::Unsupported);
  EXPECT_EQ(multi.error().field, "property archive header");

  PackObjPropertyCollection too_new;
  too_new.version = 0x40000000;
  auto written = write_at(too_new);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(),
            MessageError::unencodable(
                "property archive header",
                "version does not fit the 30 bits the archive footer leaves for it"));
}

TEST(BaseProperty, WriteRefusals) {
  struct Case {
    BaseProperty property;
    MessageError error;
  };
  const MessageError disagrees = MessageError::unencodable(
      "property value", "value type disagrees with the MasterProperty descriptor");
  const MessageError no_value =
      MessageError::unencodable("property value", "a named property must carry a value");
  const MessageError unknown_name = MessageError::unencodable(
      "property name", "no retail MasterProperty descriptor declares this name");
  const Case cases[] = {
      {{kEnumName, BasePropertyValue{PropertyKind::Integer, std::int32_t{1}}}, disagrees},
      {{kEnumName, BasePropertyValue{PropertyKind::Enum, std::int32_t{1}}}, disagrees},
      {{kEnumName, std::nullopt}, no_value},
      {{0x134, BasePropertyValue{PropertyKind::Integer, std::int32_t{1}}}, unknown_name},
  };
  for (const Case& c : cases) {
    auto written = write_at(c.property);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.error);
  }
  // An empty slot writes its name alone, whatever it holds.
  auto slot = write_at(BaseProperty{0, BasePropertyValue{}});
  ASSERT_TRUE(slot);
  EXPECT_EQ(*slot, hex_bytes("00 00 00 00"));
}

TEST(StringInfo, LiteralAndReferenceForms) {
  const StringInfo empty_literal = expect_round_trip<StringInfo>(hex_bytes("01 00  00  00 00"));
  EXPECT_EQ(empty_literal.literal, "");
  EXPECT_EQ(empty_literal.string_id, 0u);
  EXPECT_EQ(empty_literal.table_id, 0u);

  const Bytes reference = hex_bytes("00  05 00 00 00  01 00 00 23  01  01 61 01 62 00  16 00");
  const StringInfo by_id = expect_round_trip<StringInfo>(reference);
  EXPECT_EQ(by_id.string_id, 5u);
  EXPECT_EQ(by_id.table_id, 0x23000001u);
  EXPECT_EQ(by_id.adder, (std::array<std::string, 3>{"a", "b", ""}));
  EXPECT_EQ(by_id.variables_bucket_index, 0x16);
  expect_every_cut_fails<StringInfo>(reference);

  // "é" and a pair for U+1F600 round trip; a lone surrogate reads as U+FFFD.
  const Bytes literal = hex_bytes("01 03  E9 00 3D D8 00 DE  00 00 00");
  const StringInfo text = expect_round_trip<StringInfo>(literal);
  EXPECT_EQ(text.literal, "\xC3\xA9\xF0\x9F\x98\x80");
  auto lone = read_at<StringInfo>(hex_bytes("01 01  00 DC  00 00 00"));
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->literal, "\xEF\xBF\xBD");
}

TEST(StringInfo, ReadRefusals) {
  struct Case {
    const char* bytes;
    MessageError error;
  };
  const Case cases[] = {
      {"01 05 00 00", MessageError::length_overrun("UTF-16 string length", 10, 2)},
      {"00 00 00 00 00 00 00 00 00 02", MessageError::invalid_value("string-info add flag", 2)},
      {"00 00 00 00 00 00 00 00 00 00 00 01 00",
       MessageError::unsupported(
           "string-info variables",
           "non-empty string-info variable table; polymorphic element layout not known")},
  };
  for (const Case& c : cases) {
    auto result = read_at<StringInfo>(hex_bytes(c.bytes));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error) << result.error().message();
  }
}

TEST(PackObjPropertyCollection, MixedArchiveRoundTripAndCuts) {
  Bytes body = hex_bytes("01 03");
  put_u32(body, 0x100);
  body = cat(body, named(kStringInfoName, hex_bytes("00 05 00 00 00 01 00 00 23 00 00 00")));
  put_u32(body, 0x101);
  body = cat(body, named(kArrayName, cat(hex_bytes("02 00 00 00"),
                                         cat(named(kFloatName, hex_bytes("00 00 80 3F")),
                                             named(kColorName, hex_bytes("01 02 03 04"))))));
  put_u32(body, 0x102);
  body = cat(body, named(kStructName, nested(2)));
  const Bytes archive_bytes = cat(hex_bytes("02 00 00 00"), body);
  const PackObjPropertyCollection archive =
      expect_round_trip<PackObjPropertyCollection>(archive_bytes, 3);
  EXPECT_EQ(archive.properties.entries.size(), 3u);
  expect_every_cut_fails<PackObjPropertyCollection>(archive_bytes, 3);
}

}  // namespace
}  // namespace ostrel::protocol
