#include <gtest/gtest.h>

#include <ostrel/client-model/commerce/trade.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr ServerTime kNow{30.0};
constexpr std::uint32_t kPartner = 0x50000002;

class SecureTrade : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    w.add(kPartner, "Bram").pwd.bitfield = 0x8;
  }
  void register_trade(std::uint32_t initiator = kPlayer) {
    handle_register_trade(w.world, protocol::TradeRegisterTrade{oid(initiator), oid(kPartner), 7.5},
                          w.notices, kNow);
  }
  std::vector<protocol::TradeAddToTrade> offers() {
    std::vector<protocol::TradeAddToTrade> out;
    for (const Request& r : w.requests_sent()) {
      if (const auto* add = r.get<protocol::TradeAddToTrade>()) {
        out.push_back(*add);
      }
    }
    return out;
  }
  void partner_adds(std::uint32_t item, std::uint32_t position = 0) {
    handle_add_to_trade(w.world, protocol::TradeAddToTradeRecv{oid(item), 2, position}, w.notices);
  }
  TradeSystem& ts() { return w.world.trade; }
  CommerceWorld w;
};

TEST_F(SecureTrade, OfferingAPackOffersEachItemOnceWithOneLine) {
  w.pack(0x1100, "Sack", 10);
  w.put(kPlayer, 0x1100);
  w.add_in(0x1101, "Apple", 0x1100);
  w.add_in(0x1102, "Pear", 0x1100);
  w.add_in(0x1103, "Plum", 0x1100);
  w.notices.take();
  EXPECT_TRUE(trade_add_item(w.world.trade, w.world.objects, oid(0x1100), 4, w.notices, w.out));
  EXPECT_EQ(offers(), (std::vector<protocol::TradeAddToTrade>{
                          {oid(0x1101), 4}, {oid(0x1102), 0}, {oid(0x1103), 0}}));
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({info_line("Trading contents of Sack")}));
  EXPECT_EQ(w.world.objects.weenie(oid(0x1102))->trade_state, 1U);
  EXPECT_FALSE(trade_add_item(w.world.trade, w.world.objects, oid(0x1100), 4, w.notices, w.out));
  EXPECT_TRUE(offers().empty());
}

TEST_F(SecureTrade, OnlyCarriedItemsCanBeOffered) {
  w.add(0x2001, "Rock");
  EXPECT_FALSE(trade_add_item(w.world.trade, w.world.objects, oid(0x2001), 0, w.notices, w.out));
  EXPECT_EQ(w.notices.take(),
            std::vector<Notice>({refusal_line("You can only trade items you are carrying")}));
  EXPECT_FALSE(split_item_for_trade(w.world, oid(0x2001), 1, 0, w.notices, w.out, kNow));
  EXPECT_TRUE(w.requests_sent().empty());
}

TEST_F(SecureTrade, RegisteringOpensTheWindowWatchesThePartnerAndOffersTheAttemptedItem) {
  ts().attempt_to_player = oid(kPartner);
  ts().attempt_object = oid(0x1001);
  register_trade();
  EXPECT_EQ(ts().partner, oid(kPartner));
  EXPECT_TRUE(ts().open);
  EXPECT_TRUE(ts().trade.initiator);
  EXPECT_EQ(ts().trade.status, TradeStatus::Open);
  EXPECT_DOUBLE_EQ(ts().trade.stamp, 7.5);
  EXPECT_EQ(w.notices.take(),
            std::vector<Notice>({notice::TradeRegistered{pack_pair(kPlayer, kPartner)},
                                 notice::TradeItemPending{oid(0x1001)}}));
  const ObjectRangeInfo& watch = w.world.object_range_checks.entries.front();
  EXPECT_EQ(watch.handler, RangeHandler::SecureTrade);
  EXPECT_DOUBLE_EQ(watch.range, 5.0);
  EXPECT_EQ(ts().attempt_object, ObjectId{});
  register_trade(kPartner);
  EXPECT_FALSE(ts().trade.initiator);
  EXPECT_EQ(w.notices.take().size(), 1U);
  EXPECT_FALSE(handle_register_trade(w.world, protocol::TradeRegisterTrade{oid(kPlayer), {}, 1.0},
                                     w.notices, kNow));
}

TEST_F(SecureTrade, AcceptingWhatTheWindowDoesNotShowSendsAnEmptyAcceptance) {
  register_trade();
  ts().trade.add_item(1, oid(0x1001), 0);
  partner_adds(0x2001);
  EXPECT_TRUE(accept_trade(w.world.trade, 0, 1, w.out));
  EXPECT_FALSE(ts().trade.accepted);
  std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].get<protocol::TradeAcceptTradeRequest>()->trade, Trade{}.to_wire());
  EXPECT_DOUBLE_EQ(Trade{}.to_wire().stamp, -1.0);

  EXPECT_FALSE(accept_trade(w.world.trade, 1, 1, w.out));
  EXPECT_TRUE(ts().trade.accepted);
  sent = w.requests_sent();
  const protocol::Trade& wire = sent[0].get<protocol::TradeAcceptTradeRequest>()->trade;
  EXPECT_EQ(wire.self_list, (std::vector<protocol::ContentProfile>{{oid(0x1001), 0}}));
  EXPECT_EQ(wire.partner, oid(kPartner));
  EXPECT_EQ(wire.status, 2U);
  EXPECT_EQ(wire.initiator, 1);
  EXPECT_EQ(wire.accepted, 1);
  EXPECT_EQ(wire.partner_accepted, 0);

  decline_trade(w.world.trade, w.out);
  EXPECT_FALSE(ts().trade.accepted);
  reset_trade_request(w.out);
  sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_NE(sent[0].get<protocol::TradeDeclineTradeRequest>(), nullptr);
  EXPECT_NE(sent[1].get<protocol::TradeResetTradeRequest>(), nullptr);
}

TEST_F(SecureTrade, AnAdditionForAnObjectOnTheOtherSideChangesNoList) {
  register_trade();
  ts().trade.add_item(1, oid(0x1001), 0);
  ts().acceptance_darkened = false;
  w.notices.take();
  partner_adds(0x1001, 3);
  EXPECT_TRUE(ts().trade.partner_list.empty());
  EXPECT_TRUE(ts().acceptance_darkened);
  EXPECT_EQ(w.notices.take(),
            std::vector<Notice>({notice::TradeItemAdded{3, pack_pair(0x1001, 2)}}));
}

TEST_F(SecureTrade, ASideHoldsAtMost6666Entries) {
  Trade trade;
  for (std::uint32_t i = 1; i <= 6666; ++i) {
    ASSERT_TRUE(trade.add_item(1, ObjectId{i}, 0xFFFFFFFF));
  }
  EXPECT_FALSE(trade.add_item(1, ObjectId{7000}, 0));
  EXPECT_TRUE(trade.add_item(2, ObjectId{7000}, 0));
  EXPECT_FALSE(trade.add_item(0, ObjectId{7001}, 0));
  EXPECT_FALSE(trade.add_item(2, ObjectId{}, 0));
  EXPECT_EQ(trade.self_list.back().iid, ObjectId{6666});
}

TEST_F(SecureTrade, PartnerObjectsLiveWhileShownAndAreQueuedWhenTheTradeCloses) {
  register_trade();
  w.pack(0x2001, "Chest", 5);
  w.add_in(0x2002, "Gem", 0x2001);
  w.world.schedule_destroy(oid(0x2001), kNow);
  w.world.schedule_destroy(oid(0x2002), kNow);
  partner_adds(0x2001);
  EXPECT_EQ(w.world.objects.tables.doomed.get(oid(0x2001)), nullptr);
  EXPECT_EQ(w.world.objects.tables.doomed.get(oid(0x2002)), nullptr);
  w.notices.take();
  handle_close_trade(w.world, 5, w.notices, kNow);
  EXPECT_NE(w.world.objects.tables.doomed.get(oid(0x2002)), nullptr);
  EXPECT_EQ(ts().partner, ObjectId{});
  EXPECT_TRUE(ts().trade.partner_list.empty());
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({refusal_line("The trade has been cancelled."),
                                                   notice::TradeClosed{5}}));
}

TEST_F(SecureTrade, RemovalsFailuresAndClearedAcceptanceTakeItemsBack) {
  register_trade();
  w.add_in(0x1001, "Apple");
  w.add_in(0x1002, "Pear");
  trade_add_item(w.world.trade, w.world.objects, oid(0x1001), 0, w.notices, w.out);
  trade_add_item(w.world.trade, w.world.objects, oid(0x1002), 0, w.notices, w.out);
  handle_add_to_trade(w.world, protocol::TradeAddToTradeRecv{oid(0x1001), 1, 0}, w.notices);
  handle_add_to_trade(w.world, protocol::TradeAddToTradeRecv{oid(0x1002), 1, 1}, w.notices);
  handle_remove_from_trade(w.world, protocol::TradeRemoveFromTrade{oid(0x1001), 1}, w.notices,
                           kNow);
  EXPECT_EQ(ts().trade.self_list, (std::vector<protocol::ContentProfile>{{oid(0x1002), 0}}));
  EXPECT_EQ(w.world.objects.weenie(oid(0x1001))->trade_state, 0U);
  EXPECT_EQ(ts().self_removed, std::vector<ObjectId>({oid(0x1001)}));
  handle_trade_failure(w.world.trade, w.world.objects, protocol::TradeTradeFailure{oid(0x1002), 9},
                       w.notices);
  EXPECT_TRUE(ts().trade.self_list.empty());
  EXPECT_EQ(ts().self_removed, std::vector<ObjectId>({oid(0x1001), oid(0x1002)}));
  EXPECT_EQ(w.notices.take().back(), Notice(notice::TradeFailed{pack_pair(0x1002, 9)}));

  trade_add_item(w.world.trade, w.world.objects, oid(0x1001), 0, w.notices, w.out);
  EXPECT_EQ(ts().self_removed, std::vector<ObjectId>({oid(0x1002)}));
  handle_accept_trade(w.world.trade, w.world.objects, oid(kPartner), w.notices);
  EXPECT_TRUE(ts().trade.partner_accepted);
  handle_clear_trade_acceptance(w.world, w.notices, kNow);
  EXPECT_FALSE(ts().trade.partner_accepted);
  EXPECT_EQ(ts().self_removed, std::vector<ObjectId>({oid(0x1002), oid(0x1001)}));
  EXPECT_EQ(w.world.objects.weenie(oid(0x1001))->trade_state, 0U);
  ASSERT_TRUE(ts().display_lists);
  EXPECT_TRUE(ts().display_lists->first.empty());
  EXPECT_EQ(trade_an_item_for_dummies(w.world, oid(0x1001), 1, 1), 0U);
  // Once the shown lists replace the trade's own, additions go to them too.
  handle_add_to_trade(w.world, protocol::TradeAddToTradeRecv{oid(0x1001), 1, 0}, w.notices);
  EXPECT_EQ(ts().display_lists->first, std::vector<ObjectId>({oid(0x1001)}));
  EXPECT_EQ(trade_an_item_for_dummies(w.world, oid(0x1001), 1, 1), 1U);
}

TEST_F(SecureTrade, AcceptAndDeclineEventsBySource) {
  register_trade();
  handle_accept_trade(w.world.trade, w.world.objects, oid(kPlayer), w.notices);
  EXPECT_TRUE(ts().trade.accepted);
  handle_accept_trade(w.world.trade, w.world.objects, ObjectId{}, w.notices);
  EXPECT_FALSE(ts().trade.accepted);
  handle_accept_trade(w.world.trade, w.world.objects, oid(kPartner), w.notices);
  handle_decline_trade(w.world.trade, w.world.objects, oid(kPartner), w.notices);
  EXPECT_FALSE(ts().trade.partner_accepted);
  ts().acceptance_darkened = true;
  handle_decline_trade(w.world.trade, w.world.objects, oid(kPlayer), w.notices);
  EXPECT_FALSE(ts().acceptance_darkened);
  EXPECT_EQ(w.notices.take().back(), Notice(notice::TradeDeclined{oid(kPlayer)}));
}

TEST_F(SecureTrade, ClosingTheWindowEndsNegotiations) {
  register_trade();
  w.add_in(0x1001, "Apple");
  trade_add_item(w.world.trade, w.world.objects, oid(0x1001), 0, w.notices, w.out);
  w.requests_sent();
  w.notices.take();
  close_trade_window(w.world, w.notices, w.out, kNow);
  EXPECT_FALSE(ts().open);
  EXPECT_TRUE(w.world.object_range_checks.entries.front().queued_for_deletion);
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_NE(sent[0].get<protocol::TradeCloseTradeNegotiations>(), nullptr);
  EXPECT_EQ(w.world.objects.weenie(oid(0x1001))->trade_state, 0U);
  EXPECT_TRUE(ts().acceptance_darkened);
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({notice::TradeClosed{0}}));
}

TEST_F(SecureTrade, SplittingAStackToOfferPartOfIt) {
  w.stack(0x1001, "Arrow", 300, 10, 100);
  w.put(kPlayer, 0x1001);
  w.world.selected = oid(0x1001);
  EXPECT_EQ(trade_an_item_for_dummies(w.world, oid(0x1001), 4, 10), 2U);
  w.notices.take();
  ASSERT_TRUE(split_item_for_trade(w.world, oid(0x1001), 4, 0, w.notices, w.out, kNow));
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].get<protocol::InventoryStackableSplitToContainer>()->amount, 4);
  EXPECT_EQ(ts().pending_split, (PendingTradeSplit{oid(0x1001), 300, 4}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Splitting the Arrows before trading them"}));

  w.world.objects.weenie_mut(oid(0x1001))->pwd.stack_size = 4;
  EXPECT_FALSE(
      trade_split_item_attributes_changed(w.world.trade, w.world.objects, oid(0x1001), true));
  w.stack(0x1002, "Arrow", 300, 4, 100);
  EXPECT_FALSE(
      trade_split_item_attributes_changed(w.world.trade, w.world.objects, oid(0x1002), false));
  EXPECT_TRUE(
      trade_split_item_attributes_changed(w.world.trade, w.world.objects, oid(0x1002), true));
  EXPECT_FALSE(ts().pending_split);
}

TEST_F(SecureTrade, APartnersObjectMovedToThemIsShownAtItsPlace) {
  register_trade();
  partner_adds(0x2001);
  partner_adds(0x2002, 1);
  handle_clear_trade_acceptance(w.world, w.notices, kNow);
  ASSERT_TRUE(ts().display_lists);
  w.add(0x2002, "Gem");
  EXPECT_TRUE(trade_item_moved_to_partner(w.world, oid(0x2002), oid(kPartner)));
  EXPECT_EQ(ts().display_lists->second, std::vector<ObjectId>({oid(0x2002)}));
  EXPECT_FALSE(trade_item_moved_to_partner(w.world, oid(0x2002), oid(kPartner)));
  EXPECT_FALSE(trade_item_moved_to_partner(w.world, oid(0x2001), oid(0x50000009)));
}

}  // namespace
}  // namespace ostrel::client_model
