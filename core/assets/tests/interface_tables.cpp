#include <ostrel/assets/interface_tables.hpp>

#include "table_bytes.hpp"

#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::Bytes;

constexpr DataId kProperties{0x39000001};
constexpr DataId kActions{0x26000000};
constexpr DataId kKeymap{0x14000000};

void property_head(Bytes& b, std::uint32_t id, std::uint32_t type) {
  b.u32(id).u32(0x100).u32(type).u32(1).u32(2).u32(3).u32(4);
}

void property_tail(Bytes& b) {
  b.f32(0.5F).u8(1).u8(2).u8(3).u8(4);
  b.raw("FLAGS123");
  b.u8(0).compressed(2).u32(7).u32(70).u32(8).u32(80);
}

Bytes master_property(std::uint32_t type, bool with_default) {
  Bytes b;
  b.u32(kProperties.value).u32(11).u32(12);
  b.u8(0).compressed(1).u32(3).archive_string("Three");
  b.u8(0).compressed(1);
  property_head(b, 42, type);
  if (with_default) {
    b.u8(1).i32(-7);
  } else {
    b.u8(0);
  }
  b.u8(0).u8(0);
  property_tail(b);
  return b;
}

TEST(MasterProperty, PropertyWithIntegerDefault) {
  const Bytes b = master_property(2, true);
  auto record = MasterProperty::decode_payload_in(ContainerEra::Classic, kProperties, b.span());
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_EQ(record->unk1, 12U);
  EXPECT_EQ(record->enum_names.at(0).second, "Three");
  const auto& [id, desc] = record->properties.at(0);
  EXPECT_EQ(id, 42U);
  EXPECT_EQ(desc.property_type, 2U);
  ASSERT_TRUE(desc.default_value);
  EXPECT_EQ(desc.default_value->kind(), PropertyValue::Kind::Integer);
  EXPECT_EQ(std::get<1>(desc.default_value->value), -7);
  EXPECT_EQ(desc.min, std::nullopt);
  EXPECT_EQ(desc.caching_type, 4);
  EXPECT_EQ(desc.flags[0], 'F');
  EXPECT_EQ(desc.available_properties, (std::vector<std::uint32_t>{7, 8}));
}

TEST(MasterProperty, AbsentValuesReadOneByteEachWhateverTheType) {
  const Bytes b = master_property(7, false);
  auto record = MasterProperty::decode_payload(kProperties, b.span());
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_EQ(record->properties.at(0).second.default_value, std::nullopt);
}

TEST(MasterProperty, PresentValueOfUnknownTypeIsRefused) {
  for (std::uint32_t type : {0U, 3U, 7U, 8U, 11U}) {
    const Bytes b = master_property(type, true);
    auto record = MasterProperty::decode_payload(kProperties, b.span());
    ASSERT_FALSE(record) << type;
    EXPECT_EQ(record.error().message(),
              "MasterProperty default/min/max type: unsupported value " + std::to_string(type));
  }
}

TEST(MasterProperty, ValueKindsByPropertyType) {
  const struct {
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
    PropertyValue expected;
  } cases[] = {
      {1, {2}, PropertyValue::of<PropertyValue::Kind::Bool>(true)},
      {1, {0}, PropertyValue::of<PropertyValue::Kind::Bool>(false)},
      {4, {0, 0, 0x80, 0x3F}, PropertyValue::of<PropertyValue::Kind::Float>(1.0F)},
      {5,
       {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40},
       PropertyValue::of<PropertyValue::Kind::Vector>(primitives::Vec3{1, 2, 3})},
      {6, {1, 2, 3, 4}, PropertyValue::of<PropertyValue::Kind::Color>(0x04030201U)},
      {9, {5, 0, 0, 0}, PropertyValue::of<PropertyValue::Kind::Enum>(5U)},
      {10, {1, 0, 0, 6}, PropertyValue::of<PropertyValue::Kind::DataFile>(DataId{0x06000001})},
  };
  for (const auto& c : cases) {
    Bytes b;
    b.u32(kProperties.value).u32(0).u32(0).u8(0).compressed(0).u8(0).compressed(1);
    property_head(b, 1, c.type);
    b.u8(0).u8(1);
    for (auto byte : c.bytes) {
      b.u8(byte);
    }
    b.u8(0);
    property_tail(b);
    auto record = MasterProperty::decode_payload(kProperties, b.span());
    ASSERT_TRUE(record) << c.type << ": " << record.error().message();
    const auto& desc = record->properties.at(0).second;
    EXPECT_EQ(desc.default_value, std::nullopt);
    ASSERT_TRUE(desc.min);
    EXPECT_EQ(*desc.min, c.expected) << c.type;
    EXPECT_EQ(desc.max, std::nullopt);
  }
}

TEST(PropertyValue, FormNamesTheKind) {
  EXPECT_EQ(primitives::to_form(PropertyValue::of<PropertyValue::Kind::Enum>(5U)), "Enum(5)");
  EXPECT_EQ(primitives::to_form(PropertyValue::of<PropertyValue::Kind::Bool>(true)), "Bool(true)");
}

Bytes action_map(std::uint32_t buckets, std::uint32_t elements) {
  Bytes b;
  b.u32(kActions.value).compressed(buckets).compressed(elements);
  for (std::uint32_t i = 0; i < elements; ++i) {
    b.u32(i).compressed(1).compressed(1);
    b.u32(0x10000001).u32(0xCAFE).u8(1).u32(2).u32(1).u32(9).u32(3).u32(4).u32(5);
  }
  b.u32(0x23000005);
  b.u8(1).compressed(1).u32(1).u32(2).u32(2).u32(3).u32(4);
  return b;
}

TEST(ActionMap, InputMapsActionsAndConflicts) {
  const Bytes b = action_map(3, 6);
  auto map = ActionMap::decode_payload_in(ContainerEra::Classic, kActions, b.span());
  ASSERT_TRUE(map) << map.error().message();
  ASSERT_EQ(map->input_maps.size(), 6U);
  const auto& [action_id, action] = map->input_maps[5].second.at(0);
  EXPECT_EQ(action_id, 0x10000001U);
  EXPECT_EQ(action.magic, 0xCAFEU);
  EXPECT_EQ(action.toggle_type, 2U);
  EXPECT_EQ(action.scratch_list, std::vector<std::uint32_t>{9});
  EXPECT_EQ(action.binding, (UserBindingValue{3, 4, 5}));
  EXPECT_EQ(map->string_table, DataId{0x23000005});
  EXPECT_EQ(map->conflict_bucket_index, 1);
  EXPECT_EQ(map->conflicting_maps.at(0),
            std::pair(1U, std::pair(2U, std::vector<std::uint32_t>{3, 4})));
}

TEST(ActionMap, ElementsPastTwiceTheBucketsAreRefused) {
  const Bytes b = action_map(3, 7);
  auto map = ActionMap::decode_payload(kActions, b.span());
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error().message(),
            "intrusive hash list: elements past twice its bucket count: unsupported value 7");
}

TEST(MasterInputMap, EmptyLists) {
  Bytes b;
  b.u32(kKeymap.value).archive_string("Default").zeros(16).u32(0).u32(0).u32(0);
  auto map = MasterInputMap::decode_payload(kKeymap, b.span());
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->name, "Default");
  EXPECT_TRUE(map->devices.empty() && map->meta_keys.empty() && map->input_maps.empty());
}

TEST(MasterInputMap, DevicesKeysAndBindings) {
  Bytes b;
  b.u32(kKeymap.value).archive_string("K");
  for (std::uint8_t i = 0; i < 16; ++i) {
    b.u8(i);
  }
  b.u32(1).u8(2).zeros(16);
  b.u32(1).u32(0x2A).u32(0x36);
  b.u32(1).u32(0x10).u32(2).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u32(8);
  auto map = MasterInputMap::decode_payload(kKeymap, b.span());
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->map_guid[15], 15);
  EXPECT_EQ(map->devices.at(0).first, 2);
  EXPECT_EQ(map->meta_keys.at(0), std::pair(0x2AU, 0x36U));
  EXPECT_EQ(map->input_maps.at(0).second.at(1), (ControlBinding{5, 6, 7, 8}));
  for (std::size_t cut = 0; cut < b.size(); ++cut) {
    ASSERT_FALSE(MasterInputMap::decode_payload(kKeymap, b.span().first(cut))) << cut;
  }
}

}  // namespace
}  // namespace ostrel::assets
