#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/item_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every item_messages message, made by the family test.
SalvageResult sample_SalvageResult() {
  SalvageResult v;
  v.material = 257;
  v.workmanship = 2.25;
  v.units = -4;
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(ItemMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {InventoryPutItemInContainer::OPCODE, "Inventory_PutItemInContainer"},
      {InventoryGetAndWieldItem::OPCODE, "Inventory_GetAndWieldItem"},
      {InventoryDropItem::OPCODE, "Inventory_DropItem"},
      {InventoryUseWithTargetEvent::OPCODE, "Inventory_UseWithTargetEvent"},
      {InventoryUseEvent::OPCODE, "Inventory_UseEvent"},
      {InventoryStackableMerge::OPCODE, "Inventory_StackableMerge"},
      {InventoryStackableSplitToContainer::OPCODE, "Inventory_StackableSplitToContainer"},
      {InventoryStackableSplitTo3d::OPCODE, "Inventory_StackableSplitTo3D"},
      {InventoryGiveObjectRequest::OPCODE, "Inventory_GiveObjectRequest"},
      {ItemUpdateStackSize::OPCODE, "Item_UpdateStackSize"},
      {InventoryStackableSplitToWield::OPCODE, "Inventory_StackableSplitToWield"},
      {ItemQueryItemMana::OPCODE, "Item_QueryItemMana"},
      {ItemQueryItemManaResponse::OPCODE, "Item_QueryItemManaResponse"},
      {InventoryCreateTinkeringTool::OPCODE, "Inventory_CreateTinkeringTool"},
      {SalvageResultMessage::OPCODE, "Inventory_SalvageOperationsResultData"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(ItemMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    InventoryPutItemInContainer v;
    v.item = ObjectId{0x50000001};
    v.container = ObjectId{0x50000002};
    v.slot = 259;
    check_sample(v);
  }
  {
    InventoryGetAndWieldItem v;
    v.item = ObjectId{0x50000001};
    v.slot = 258;
    check_sample(v);
  }
  {
    InventoryDropItem v;
    v.item = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    InventoryUseWithTargetEvent v;
    v.object = ObjectId{0x50000001};
    v.target = ObjectId{0x50000002};
    check_sample(v);
  }
  {
    InventoryUseEvent v;
    v.object = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    InventoryStackableMerge v;
    v.merge_from = ObjectId{0x50000001};
    v.merge_to = ObjectId{0x50000002};
    v.amount = -4;
    check_sample(v);
  }
  {
    InventoryStackableSplitToContainer v;
    v.stack = ObjectId{0x50000001};
    v.container = ObjectId{0x50000002};
    v.slot = 259;
    v.amount = -5;
    check_sample(v);
  }
  {
    InventoryStackableSplitTo3d v;
    v.stack = ObjectId{0x50000001};
    v.amount = -3;
    check_sample(v);
  }
  {
    InventoryGiveObjectRequest v;
    v.target = ObjectId{0x50000001};
    v.item = ObjectId{0x50000002};
    v.amount = 259;
    check_sample(v);
  }
  {
    ItemUpdateStackSize v;
    v.sequence = 2;
    v.item = ObjectId{0x50000002};
    v.amount = 259;
    v.new_value = 260;
    check_sample(v);
  }
  {
    InventoryStackableSplitToWield v;
    v.stack = ObjectId{0x50000001};
    v.slot = 258;
    v.amount = -4;
    check_sample(v);
  }
  {
    ItemQueryItemMana v;
    v.object = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    ItemQueryItemManaResponse v;
    v.object = ObjectId{0x50000001};
    v.mana = 2.5f;
    v.success = 259;
    check_sample(v);
  }
  {
    InventoryCreateTinkeringTool v;
    v.tool = ObjectId{0x50000001};
    v.items = {ObjectId{0x50000002}, ObjectId{0x50000003}};
    check_sample(v);
  }
  {
    SalvageResultMessage v;
    v.skill_used = 257;
    v.not_salvagable = {ObjectId{0x50000002}, ObjectId{0x50000003}};
    v.results = {sample_SalvageResult(), sample_SalvageResult()};
    v.aug_bonus = -5;
    check_sample(v);
  }
}

TEST(ItemMessages, BodiesHaveTheirExactBytes) {
  checks::expect_body(InventoryPutItemInContainer{ObjectId{0x80000001}, ObjectId{0x50000001}, 3},
                      hex("01 00 00 80 01 00 00 50 03 00 00 00"));
  checks::expect_body(InventoryStackableMerge{ObjectId{1}, ObjectId{2}, -5},
                      hex("01 00 00 00 02 00 00 00 FB FF FF FF"));
  checks::expect_body(InventoryCreateTinkeringTool{ObjectId{9}, {ObjectId{1}, ObjectId{2}}},
                      hex("09 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00"));
  // The item follows the sequence byte directly, unaligned: 13 bytes in all.
  checks::expect_body(ItemUpdateStackSize{7, ObjectId{0x80000010}, 25, 100},
                      hex("07 10 00 00 80 19 00 00 00 64 00 00 00"));
}

TEST(ItemMessages, StackSizeUpdateAcceptsItsPaddingToAWord) {
  const Bytes padded = hex("07 10 00 00 80 19 00 00 00 64 00 00 00 00 00 00");
  auto read = read_body_padded<ItemUpdateStackSize>(ByteView(padded));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->new_value, 100u);
  EXPECT_FALSE(read_body<ItemUpdateStackSize>(ByteView(padded)).has_value());
}

TEST(ItemMessages, SalvageResultsAreSixteenUnalignedBytes) {
  // workmanship 2.5 at offset 4, units at 12.
  const Bytes body =
      hex("0C 00 00 00 00 00 00 00 01 00 00 00"
          "17 00 00 00 00 00 00 00 00 00 04 40 03 00 00 00 FF FF FF FF");
  checks::expect_body(SalvageResultMessage{12, {}, {SalvageResult{0x17, 2.5, 3}}, -1}, body);
  checks::expect_body(SalvageResultMessage{1, {}, {}, 2},
                      hex("01 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00"));
  EXPECT_EQ(to_form(SalvageResult{0x17, 2.5, 3}),
            "SalvageResult { material: 23, workmanship: 2.5, units: 3 }");
}

TEST(ItemMessages, AnItemCountBeyondTheBytesLeftIsRefused) {
  auto read =
      read_body<InventoryCreateTinkeringTool>(ByteView(hex("09 00 00 00 09 00 00 00 01 00 00 00")));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, MessageError::Kind::LengthOverrun);
}

}  // namespace
}  // namespace ostrel::protocol
