#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/vendor_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every vendor_messages message, made by the family test.
VendorProfile sample_VendorProfile() {
  VendorProfile v;
  v.item_types = 257;
  v.min_value = -3;
  v.max_value = -4;
  v.magic = -5;
  v.buy_price = 5.5f;
  v.sell_price = 6.5f;
  v.trade_id = 263;
  v.trade_num = -9;
  v.trade_name = "t9";
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(VendorMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {VendorBuy::OPCODE, "Vendor_Buy"},
      {VendorSell::OPCODE, "Vendor_Sell"},
      {VendorInfo::OPCODE, "Vendor_VendorInfo"},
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

// A stock or basket line that carries its public description.
ItemProfile sample_described_line() {
  ItemProfile line{-7, ObjectId{0x80000009}, PublicWeenieDesc{}};
  line.pwd->name = "Shield";
  line.pwd->icon_id = primitives::DataId{0x06001235};
  return line;
}

TEST(VendorMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    VendorBuy v;
    v.vendor_id = ObjectId{0x70000001};
    v.items = {ItemProfile{3, ObjectId{0x80000002}, std::nullopt}, sample_described_line()};
    v.alternate_currency_id = 259;
    check_sample(v);
  }
  {
    VendorSell v;
    v.vendor_id = ObjectId{0x70000002};
    v.items = {sample_described_line(), ItemProfile{-0x800000, ObjectId{0x80000003}, {}}};
    check_sample(v);
  }
  {
    VendorInfo v;
    v.merchant_id = ObjectId{0x70000003};
    v.profile = sample_VendorProfile();
    v.items = {ItemProfile{0x7FFFFF, ObjectId{0x80000004}, {}}, sample_described_line()};
    check_sample(v);
  }
}

TEST(VendorMessages, AmountWordsCarryASignedCountAndTheDescriptionFlag) {
  struct Case {
    const char* body;
    std::int32_t amount;
  };
  // Top byte 0x00 or any byte but 0xFF: no description follows.
  const Case cases[] = {{"01 00 00 00 01 00 00 00 FF FF FF 00 07 00 00 80", -1},
                        {"01 00 00 00 01 00 00 00 05 00 00 12 07 00 00 80", 5},
                        {"01 00 00 00 01 00 00 00 FF FF 7F 00 07 00 00 80", 0x7FFFFF},
                        {"01 00 00 00 01 00 00 00 00 00 80 00 07 00 00 80", -0x800000}};
  for (const Case& c : cases) {
    const Bytes body = hex(c.body);
    auto read = read_body<VendorSell>(ByteView(body));
    ASSERT_TRUE(read.has_value()) << c.body << ": " << read.error().message();
    ASSERT_EQ(read->items.size(), 1u);
    EXPECT_EQ(read->items[0].amount, c.amount) << c.body;
    EXPECT_FALSE(read->items[0].pwd.has_value());
  }
}

TEST(VendorMessages, AFlaggedLineReadsItsDescription) {
  ItemProfile line{5, ObjectId{0x80000007}, PublicWeenieDesc{}};
  line.pwd->name = "Sword";
  // Icons travel relative to their file type, so the id must carry it.
  line.pwd->icon_id = primitives::DataId{0x06001234};
  VendorInfo info{ObjectId{0x70000001}, sample_VendorProfile(), {line}};
  auto body = write_body(info);
  ASSERT_TRUE(body.has_value()) << body.error().message();
  auto back = read_body<VendorInfo>(ByteView(*body));
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, info) << to_form(*back) << "\n" << to_form(info);
  checks::expect_cut_everywhere<VendorInfo>(*body);
}

TEST(VendorMessages, AmountsBeyondTwentyFourBitsAreNotWritten) {
  checks::expect_body(VendorBuy{ObjectId{9}, {}, 3}, hex("09 00 00 00 00 00 00 00 03 00 00 00"));
  checks::expect_body(VendorSell{ObjectId{9}, {ItemProfile{-0x800000, ObjectId{1}, {}}}},
                      hex("09 00 00 00 01 00 00 00 00 00 80 00 01 00 00 00"));
  for (std::int32_t amount : {0x800000, -0x800001}) {
    auto refused = write_body(VendorSell{ObjectId{9}, {ItemProfile{amount, ObjectId{1}, {}}}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), MessageError::unencodable("item-profile amount",
                                                         "the amount is a 24-bit signed value"));
  }
  EXPECT_NE(to_form(ItemProfile{2, ObjectId{1}, {}}).find("pwd: None"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::protocol
