#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/house_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

PositionWire sample_PositionWire() {
  PositionWire position;
  position.objcell_id = 0xA9B40021;
  position.frame.origin.x = 12.5f;
  return position;
}

// Sample records of every house_messages message, made by the family test.
HousePayment sample_HousePayment() {
  HousePayment v;
  v.num = -2;
  v.paid = -3;
  v.wcid = 259;
  v.name = "t4";
  v.plural_name = "t5";
  return v;
}

HouseProfile sample_HouseProfile() {
  HouseProfile v;
  v.id = ObjectId{0x50000001};
  v.owner = ObjectId{0x50000002};
  v.bitmask = 259;
  v.min_level = -5;
  v.max_level = -6;
  v.min_alleg_rank = -7;
  v.max_alleg_rank = -8;
  v.maintenance_free = -9;
  v.house_type = 265;
  v.name = "t10";
  v.buy = {sample_HousePayment(), sample_HousePayment()};
  v.rent = {sample_HousePayment(), sample_HousePayment()};
  return v;
}

GuestInfo sample_GuestInfo() {
  GuestInfo v;
  v.item_storage_permission = -2;
  v.char_name = "t2";
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(HouseMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {HouseBuyHouse::OPCODE, "House_BuyHouse"},
      {HouseProfileMessage::OPCODE, "House_HouseProfile"},
      {HouseQueryHouse::OPCODE, "House_QueryHouse"},
      {HouseAbandonHouse::OPCODE, "House_AbandonHouse"},
      {HouseRentHouse::OPCODE, "House_RentHouse"},
      {HouseDataMessage::OPCODE, "House_HouseData"},
      {HouseHouseStatus::OPCODE, "House_HouseStatus"},
      {HouseUpdateRentTime::OPCODE, "House_UpdateRentTime"},
      {HouseUpdateRentPayment::OPCODE, "House_UpdateRentPayment"},
      {HouseAddPermanentGuest::OPCODE, "House_AddPermanentGuest"},
      {HouseRemovePermanentGuest::OPCODE, "House_RemovePermanentGuest"},
      {HouseSetOpenHouseStatus::OPCODE, "House_SetOpenHouseStatus"},
      {HouseUpdateRestrictions::OPCODE, "House_UpdateRestrictions"},
      {HouseChangeStoragePermission::OPCODE, "House_ChangeStoragePermission"},
      {HouseBootSpecificHouseGuest::OPCODE, "House_BootSpecificHouseGuest"},
      {HouseRemoveAllStoragePermission::OPCODE, "House_RemoveAllStoragePermission"},
      {HouseRequestFullGuestList::OPCODE, "House_RequestFullGuestList"},
      {HouseUpdateHar::OPCODE, "House_UpdateHAR"},
      {HouseQueryLord::OPCODE, "House_QueryLord"},
      {HouseHouseTransaction::OPCODE, "House_HouseTransaction"},
      {HouseAddAllStoragePermission::OPCODE, "House_AddAllStoragePermission"},
      {HouseRemoveAllPermanentGuests::OPCODE, "House_RemoveAllPermanentGuests"},
      {HouseBootEveryone::OPCODE, "House_BootEveryone"},
      {HouseTeleToHouse::OPCODE, "House_TeleToHouse"},
      {HouseSetHooksVisibility::OPCODE, "House_SetHooksVisibility"},
      {HouseModifyAllegianceGuestPermission::OPCODE, "House_ModifyAllegianceGuestPermission"},
      {HouseModifyAllegianceStoragePermission::OPCODE, "House_ModifyAllegianceStoragePermission"},
      {HouseListAvailableHouses::OPCODE, "House_ListAvailableHouses"},
      {HouseAvailableHouses::OPCODE, "House_AvailableHouses"},
      {HouseTeleToMansion::OPCODE, "House_TeleToMansion"},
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

TEST(HouseMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    HouseBuyHouse v;
    v.slumlord = ObjectId{0x50000001};
    v.items = {ObjectId{0x50000002}, ObjectId{0x50000003}};
    check_sample(v);
  }
  {
    HouseProfileMessage v;
    v.covenant_crystal = ObjectId{0x50000001};
    v.profile = sample_HouseProfile();
    check_sample(v);
  }
  {
    HouseRentHouse v;
    v.slumlord = ObjectId{0x50000001};
    v.items = {ObjectId{0x50000002}, ObjectId{0x50000003}};
    check_sample(v);
  }
  {
    HouseDataMessage v;
    v.buy_time = -2;
    v.rent_time = -3;
    v.house_type = 259;
    v.maintenance_free = -5;
    v.buy = {sample_HousePayment(), sample_HousePayment()};
    v.rent = {sample_HousePayment(), sample_HousePayment()};
    v.position = sample_PositionWire();
    check_sample(v);
  }
  {
    HouseHouseStatus v;
    v.notice_type = 257;
    check_sample(v);
  }
  {
    HouseUpdateRentTime v;
    v.rent_time = -2;
    check_sample(v);
  }
  {
    HouseUpdateRentPayment v;
    v.payments = {sample_HousePayment(), sample_HousePayment()};
    check_sample(v);
  }
  {
    HouseAddPermanentGuest v;
    v.name = "t1";
    check_sample(v);
  }
  {
    HouseRemovePermanentGuest v;
    v.name = "t1";
    check_sample(v);
  }
  {
    HouseSetOpenHouseStatus v;
    v.open = -2;
    check_sample(v);
  }
  {
    HouseChangeStoragePermission v;
    v.name = "t1";
    v.has_permission = -3;
    check_sample(v);
  }
  {
    HouseBootSpecificHouseGuest v;
    v.name = "t1";
    check_sample(v);
  }
  {
    HouseQueryLord v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    HouseHouseTransaction v;
    v.notice_type = 257;
    check_sample(v);
  }
  {
    HouseSetHooksVisibility v;
    v.visible = -2;
    check_sample(v);
  }
  {
    HouseModifyAllegianceGuestPermission v;
    v.allow = -2;
    check_sample(v);
  }
  {
    HouseModifyAllegianceStoragePermission v;
    v.allow = -2;
    check_sample(v);
  }
  {
    HouseListAvailableHouses v;
    v.house_type = 257;
    check_sample(v);
  }
  {
    HouseAvailableHouses v;
    v.house_type = 257;
    v.landcells = {258, 259};
    v.num_houses = -4;
    check_sample(v);
  }
}

TEST(HouseMessages, HouseDataWithNoPaymentsIsFiftySixBytes) {
  HouseDataMessage data{1, 2, 3, 0, {}, {}, PositionWire{}};
  auto body = write_body(data);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->size(), 56u);
  checks::expect_body(HouseBuyHouse{ObjectId{0x70000001}, {ObjectId{5}}},
                      hex("01 00 00 70 01 00 00 00 05 00 00 00"));
  checks::expect_body(
      HouseUpdateRentPayment{{HousePayment{2, 1, 0x111, "P", "Ps"}}},
      hex("01 00 00 00 02 00 00 00 01 00 00 00 11 01 00 00 01 00 50 00 02 00 50 73"));
}

TEST(HouseMessages, TheShortAccessRecordKeepsOnlyAnOnOffMask) {
  const std::pair<const char*, std::uint32_t> cases[] = {{"00 00 00 00 00 00 00 00", 0},
                                                         {"FF FF 00 00 00 00 00 00", 1}};
  for (const auto& [text, mask] : cases) {
    auto har = read_body<HouseUpdateHar>(ByteView(hex(text)));
    ASSERT_TRUE(har.has_value()) << har.error().message();
    EXPECT_EQ(har->har.version, 0u);
    EXPECT_EQ(har->har.bitmask, mask);
    EXPECT_EQ(har->har.monarch_iid, ObjectId{});
    EXPECT_FALSE(har->har.roommate_list.has_value());
  }
}

TEST(HouseMessages, FullAccessRecordsCarryRoommatesFromTheirVersionOn) {
  // Version 0x10000001: mask, monarch, a table of size 8 with one guest, no roommates.
  const Bytes older =
      hex("01 00 00 10 03 00 00 00 01 00 00 50 01 00 08 00 07 00 00 50 01 00 00 00 02 00 41 6E");
  auto read = read_body<HouseUpdateHar>(ByteView(older));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_FALSE(read->har.roommate_list.has_value());
  ASSERT_EQ(read->har.guest_table.entries.size(), 1u);
  EXPECT_EQ(read->har.guest_table.entries[0].second.char_name, "An");
  checks::expect_body(*read, older);
  checks::expect_cut_everywhere<HouseUpdateHar>(older);

  const Bytes newer =
      hex("02 00 00 10 03 00 00 00 01 00 00 50 00 00 08 00 01 00 00 00 09 00 00 50");
  auto with_mates = read_body<HouseUpdateHar>(ByteView(newer));
  ASSERT_TRUE(with_mates.has_value()) << with_mates.error().message();
  ASSERT_TRUE(with_mates->har.roommate_list.has_value());
  EXPECT_EQ(*with_mates->har.roommate_list, std::vector<std::uint32_t>{0x50000009});
  checks::expect_body(*with_mates, newer);
  EXPECT_EQ(to_form(*with_mates).rfind("HouseUpdateHar(Har { version: 268435458", 0), 0u);
}

TEST(HouseMessages, AccessRecordsRoundTripInBothForms) {
  Har full;
  full.version = 0x10000002;
  full.bitmask = 2;
  full.monarch_iid = ObjectId{0x50000001};
  full.guest_table = {16, {{0x50000002, sample_GuestInfo()}, {0x50000003, GuestInfo{0, "B"}}}};
  full.roommate_list = std::vector<std::uint32_t>{1, 2};
  checks::expect_round_trip(HouseUpdateHar{full});
  Har short_form;
  short_form.bitmask = 1;
  short_form.guest_table = {4, {{7, sample_GuestInfo()}}};
  checks::expect_round_trip(HouseUpdateHar{short_form});
}

TEST(HouseMessages, RestrictionUpdatesNeedTheirSenderAtOffsetOne) {
  for (std::size_t len = 1; len <= 4; ++len) {
    const Bytes body(len, 0);
    auto read = read_body<HouseUpdateRestrictions>(ByteView(body));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, MessageError::Kind::UnexpectedEof);
    EXPECT_EQ(read.error().at, kBareHeaderLen + 1) << len;
  }
}

}  // namespace
}  // namespace ostrel::protocol
