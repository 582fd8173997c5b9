#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/trade_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

ContentProfile sample_ContentProfile() {
  return ContentProfile{ObjectId{0x80000001}, 4};
}

// Sample records of every trade_messages message, made by the family test.
Trade sample_Trade() {
  Trade v;
  v.self_list = {sample_ContentProfile(), sample_ContentProfile()};
  v.partner_list = {sample_ContentProfile(), sample_ContentProfile()};
  v.partner = ObjectId{0x50000003};
  v.stamp = 4.25;
  v.status = 261;
  v.initiator = -7;
  v.accepted = -8;
  v.partner_accepted = -9;
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(TradeMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {TradeOpenTradeNegotiations::OPCODE, "Trade_OpenTradeNegotiations"},
      {TradeCloseTradeNegotiations::OPCODE, "Trade_CloseTradeNegotiations"},
      {TradeAddToTrade::OPCODE, "Trade_AddToTrade"},
      {TradeAcceptTradeRequest::OPCODE, "Trade_AcceptTrade"},
      {TradeDeclineTradeRequest::OPCODE, "Trade_DeclineTrade"},
      {TradeRegisterTrade::OPCODE, "Trade_RegisterTrade"},
      {TradeOpenTrade::OPCODE, "Trade_OpenTrade"},
      {TradeCloseTrade::OPCODE, "Trade_CloseTrade"},
      {TradeAddToTradeRecv::OPCODE, "Trade_AddToTrade_Recv"},
      {TradeRemoveFromTrade::OPCODE, "Trade_RemoveFromTrade"},
      {TradeAcceptTradeRecv::OPCODE, "Trade_AcceptTrade_Recv"},
      {TradeDeclineTradeRecv::OPCODE, "Trade_DeclineTrade_Recv"},
      {TradeResetTradeRequest::OPCODE, "Trade_ResetTrade"},
      {TradeResetTradeRecv::OPCODE, "Trade_ResetTrade_Recv"},
      {TradeTradeFailure::OPCODE, "Trade_TradeFailure"},
      {TradeClearTradeAcceptance::OPCODE, "Trade_ClearTradeAcceptance"},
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

TEST(TradeMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    TradeOpenTradeNegotiations v;
    v.partner = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    TradeAddToTrade v;
    v.item = ObjectId{0x50000001};
    v.slot = 258;
    check_sample(v);
  }
  {
    TradeAcceptTradeRequest v;
    v.trade = sample_Trade();
    check_sample(v);
  }
  {
    TradeRegisterTrade v;
    v.initiator = ObjectId{0x50000001};
    v.partner = ObjectId{0x50000002};
    v.stamp = 3.25;
    check_sample(v);
  }
  {
    TradeOpenTrade v;
    v.source = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    TradeCloseTrade v;
    v.reason = 257;
    check_sample(v);
  }
  {
    TradeAddToTradeRecv v;
    v.item = ObjectId{0x50000001};
    v.side = 258;
    v.container_properties = 259;
    check_sample(v);
  }
  {
    TradeRemoveFromTrade v;
    v.item = ObjectId{0x50000001};
    v.side = 258;
    check_sample(v);
  }
  {
    TradeAcceptTradeRecv v;
    v.source = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    TradeDeclineTradeRecv v;
    v.source = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    TradeResetTradeRecv v;
    v.source = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    TradeTradeFailure v;
    v.item = ObjectId{0x50000001};
    v.reason = 258;
    check_sample(v);
  }
}

TEST(TradeMessages, BodiesHaveTheirExactBytes) {
  // The stamp follows the two identifiers at body offset 8, unaligned by nothing.
  checks::expect_body(TradeRegisterTrade{ObjectId{1}, ObjectId{2}, 2.0},
                      hex("01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 40"));
  checks::expect_body(TradeAddToTrade{ObjectId{0x80000005}, 3}, hex("05 00 00 80 03 00 00 00"));
  Trade empty;
  empty.partner = ObjectId{0x50000002};
  empty.stamp = 1.0;
  empty.status = 3;
  empty.accepted = 1;
  const Bytes fixed =
      hex("02 00 00 50 00 00 00 00 00 00 F0 3F 03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
          "00 00 00 00 00 00 00 00");
  EXPECT_EQ(fixed.size(), 36u);
  checks::expect_body(TradeAcceptTradeRequest{empty}, fixed);
  Trade full = empty;
  full.self_list = {ContentProfile{ObjectId{7}, 1}};
  Bytes with_item =
      hex("02 00 00 50 00 00 00 00 00 00 F0 3F 03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
          "01 00 00 00 07 00 00 00 01 00 00 00 00 00 00 00");
  checks::expect_body(TradeAcceptTradeRequest{full}, with_item);
}

TEST(TradeMessages, AnEmptyMessageTakesUpToThreeZeroBytes) {
  for (std::size_t len = 0; len <= 3; ++len) {
    const Bytes body(len, 0);
    EXPECT_TRUE(codecs::dec<TradeClearTradeAcceptance>(ByteView(body), kEventHeaderLen)) << len;
  }
  const Bytes four(4, 0);
  auto refused = codecs::dec<TradeClearTradeAcceptance>(ByteView(four), kEventHeaderLen);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), MessageError::trailing_bytes(4));
}

TEST(TradeMessages, TheTradeTextListsTheItemsFirst) {
  Trade trade;
  trade.partner = ObjectId{2};
  const std::string text = to_form(TradeAcceptTradeRequest{trade});
  EXPECT_EQ(
      text.rfind("TradeAcceptTradeRequest(Trade { self_list: [], partner_list: [], partner: ", 0),
      0u)
      << text;
}

}  // namespace
}  // namespace ostrel::protocol
