#include <gtest/gtest.h>

#include <ostrel/client-model/commerce/vendor_baskets.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

using protocol::PublicWeenieDesc;

constexpr ServerTime kNow{20.0};
constexpr std::uint32_t kBread = 0x8001;
constexpr std::uint32_t kArrows = 0x8002;
constexpr std::uint32_t kArrowClass = 300;

class VendorBaskets : public AtTheVendor {
 protected:
  void SetUp() override {
    AtTheVendor::SetUp();
    w.open(stock());
  }
  std::vector<protocol::ItemProfile> stock(std::int32_t arrows = 3) {
    return {stock_line(-1, kBread, goods("Bread", 100, 0x20, 5)),
            stock_line(arrows, kArrows, goods("Arrow", kArrowClass, 0x100, 20, 10))};
  }
  std::vector<std::string> lines() { return w.lines(); }
};

TEST_F(VendorBaskets, BuyBasketTakesOneOfAnUnstackableItemAndNoMoreThanTheStockHolds) {
  EXPECT_TRUE(add_to_buy_list(world().shop, world().objects, oid(kBread), 5));
  EXPECT_EQ(world().shop.buy_list.back(), (BasketLine{oid(kBread), 1}));
  EXPECT_TRUE(add_to_buy_list(world().shop, world().objects, oid(kArrows), 2));
  EXPECT_TRUE(add_to_buy_list(world().shop, world().objects, oid(kArrows), 2));
  EXPECT_EQ(world().shop.buy_list.back(), (BasketLine{oid(kArrows), 1}));
  EXPECT_FALSE(add_to_buy_list(world().shop, world().objects, oid(kArrows), 1));
  EXPECT_FALSE(add_to_buy_list(world().shop, world().objects, oid(0x9999), 1));
  EXPECT_EQ(world().shop.buy_list.size(), 3U);
  EXPECT_EQ(world().shop.basket_descriptions.size(), 2U);
  clear_buy_list(world().shop, oid(kArrows));
  EXPECT_EQ(world().shop.buy_list, (std::vector<BasketLine>{{oid(kBread), 1}}));
  EXPECT_EQ(world().shop.basket_descriptions.size(), 1U);
  clear_buy_list(world().shop, std::nullopt);
  EXPECT_TRUE(world().shop.buy_list.empty());
  EXPECT_TRUE(world().shop.basket_descriptions.empty());
}

TEST_F(VendorBaskets, BuyingOneItemSendsItAndWaitsForTheVendor) {
  EXPECT_EQ(buy_single_item(world(), oid(kArrows), 2, w.out, w.notices, kNow),
            PurchaseOutcome::Sent);
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  ASSERT_NE(sent[0].get<protocol::VendorBuy>(), nullptr);
  EXPECT_EQ(*sent[0].get<protocol::VendorBuy>(),
            (protocol::VendorBuy{
                oid(kVendor), {protocol::ItemProfile{2, oid(kArrows), std::nullopt}}, 0}));
  EXPECT_EQ(world().request_lock.pending, InventoryRequest::ShopEvent);
  EXPECT_EQ(world().request_lock.object, oid(kVendor));
  EXPECT_EQ(world().magic.busy_count, 1U);
  const auto* buy = std::get_if<PendingBuy>(&*world().shop.pending_transaction);
  ASSERT_NE(buy, nullptr);
  ASSERT_EQ(buy->rows.size(), 1U);
  EXPECT_EQ(buy->rows[0].amount, 2);
  EXPECT_FALSE(buy->refreshed);
  // The vendor's answer releases the lock.
  w.open(stock(1));
  EXPECT_FALSE(world().request_lock.held());
}

TEST_F(VendorBaskets, PurchaseRefusals) {
  world().shop.total_value = 5;
  EXPECT_EQ(buy_single_item(world(), oid(kArrows), 2, w.out, w.notices, kNow),
            PurchaseOutcome::RefusedForMoney);
  EXPECT_EQ(lines(), std::vector<std::string>({"You don't have enough money"}));
  world().shop.total_value = 1000;
  world().objects.weenie_mut(oid(kPlayer))->pwd.items_capacity = 1;
  w.carry(0x1001, goods("Apple", 1, 0x20, 5));
  EXPECT_EQ(buy_single_item(world(), oid(kBread), 1, w.out, w.notices, kNow),
            PurchaseOutcome::RefusedForRoom);
  EXPECT_EQ(lines(),
            std::vector<std::string>({"You must empty some slots in your backpack first"}));
  EXPECT_TRUE(w.requests_sent().empty());
  EXPECT_FALSE(world().shop.pending_transaction);
}

TEST_F(VendorBaskets, APackCountOverTheCapacityStillBuysOneButNotTheBasket) {
  world().objects.weenie_mut(oid(kPlayer))->pwd.items_capacity.reset();
  w.carry(0x1001, goods("Apple", 1, 0x20, 5));
  EXPECT_EQ(buy_single_item(world(), oid(kBread), 1, w.out, w.notices, kNow),
            PurchaseOutcome::Sent);
  release_request_lock(world());
  add_to_buy_list(world().shop, world().objects, oid(kBread), 1);
  EXPECT_EQ(buy_all(world(), w.out, w.notices, kNow), PurchaseOutcome::RefusedForRoom);
  EXPECT_EQ(w.requests_sent().size(), 1U);
}

TEST_F(VendorBaskets, AlternateCurrencyGoesWithASinglePurchaseOnly) {
  protocol::VendorProfile profile = open_profile();
  profile.trade_id = 555;
  profile.trade_num = 500;
  w.open(stock(), profile);
  ASSERT_EQ(buy_single_item(world(), oid(kArrows), 2, w.out, w.notices, kNow),
            PurchaseOutcome::Sent);
  EXPECT_EQ(world().shop.last_sale, 2);
  release_request_lock(world());
  add_to_buy_list(world().shop, world().objects, oid(kArrows), 2);
  add_to_buy_list(world().shop, world().objects, oid(kBread), 1);
  add_to_buy_list(world().shop, world().objects, oid(kArrows), 1);
  ASSERT_EQ(buy_all(world(), w.out, w.notices, kNow), PurchaseOutcome::Sent);
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 2U);
  EXPECT_EQ(sent[0].get<protocol::VendorBuy>()->alternate_currency_id, 555U);
  const protocol::VendorBuy& merged = *sent[1].get<protocol::VendorBuy>();
  EXPECT_EQ(merged.alternate_currency_id, 0U);
  EXPECT_EQ(merged.items, (std::vector<protocol::ItemProfile>{{3, oid(kArrows), std::nullopt},
                                                              {1, oid(kBread), std::nullopt}}));
  // The charges of the three lines: 6, 8 and 3.
  EXPECT_EQ(world().shop.last_sale, 17);
  EXPECT_EQ(std::get<PendingBuy>(*world().shop.pending_transaction).rows.size(), 3U);
}

TEST_F(VendorBaskets, APackInTheSellBasketOffersItsItemsWithOneLine) {
  w.pack(0x1100, "Sack", 10);
  w.put(kPlayer, 0x1100);
  w.carry(0x1101, goods("Apple", 1, 0x20, 5), 0x1100);
  w.carry(0x1102, goods("Pear", 2, 0x20, 6), 0x1100);
  w.pack(0x1103, "Pouch", 5);
  w.put(0x1100, 0x1103);
  w.carry(0x1104, goods("Plum", 3, 0x20, 7), 0x1103);
  w.notices.take();
  EXPECT_TRUE(add_item_to_sell(world(), oid(0x1100), w.notices));
  EXPECT_EQ(world().shop.sell_list, (std::vector<BasketLine>{{oid(0x1101), 1}, {oid(0x1102), 1}}));
  EXPECT_EQ(lines(), std::vector<std::string>({"Selling contents of Sack"}));
  EXPECT_EQ(world().objects.weenie(oid(0x1102))->sell_state, 1U);
  EXPECT_FALSE(vendor_add_item(world(), oid(0x1101), Announce::On, CheckLimits::Off, w.notices));
}

TEST_F(VendorBaskets, ContentsTheVendorWillNotTakeStayOutOfTheBasket) {
  protocol::VendorProfile profile = open_profile();
  profile.item_types = 0x20;
  w.open(stock(), profile);
  w.pack(0x1100, "Sack", 10);
  w.put(kPlayer, 0x1100);
  w.carry(0x1101, goods("Apple", 1, 0x20, 5), 0x1100);
  w.carry(0x1102, goods("Sword", 2, 0x1, 60), 0x1100);
  EXPECT_TRUE(add_item_to_sell(world(), oid(0x1100), w.notices));
  EXPECT_EQ(world().shop.sell_list, (std::vector<BasketLine>{{oid(0x1101), 1}}));
}

TEST_F(VendorBaskets, SellingOneItem) {
  w.carry(0x1001, goods("Arrow", kArrowClass, 0x100, 50, 5));
  Weenie& sack = w.pack(0x1100, "Sack", 10);
  sack.pwd.value = 10;
  w.put(kPlayer, 0x1100);
  w.carry(0x1101, goods("Apple", 1, 0x20, 5), 0x1100);
  using Result = std::expected<bool, std::string>;
  EXPECT_EQ(sell_single_item(world(), oid(0x1001), 3, 5, w.out, w.notices, kNow),
            Result(std::unexpected(std::string("Cannot sell part of a stack"))));
  EXPECT_EQ(sell_single_item(world(), oid(0x1100), 1, 1, w.out, w.notices, kNow),
            Result(std::unexpected(std::string("Cannot sell container that isn't empty"))));
  EXPECT_EQ(sell_single_item(world(), oid(0x9999), 1, 1, w.out, w.notices, kNow), Result(false));
  EXPECT_TRUE(w.requests_sent().empty());

  add_item_to_sell(world(), oid(0x1001), w.notices);
  EXPECT_EQ(sell_single_item(world(), oid(0x1001), 5, 5, w.out, w.notices, kNow), Result(true));
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(
      *sent[0].get<protocol::VendorSell>(),
      (protocol::VendorSell{oid(kVendor), {protocol::ItemProfile{1, oid(0x1001), std::nullopt}}}));
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->sell_state, 0U);
  EXPECT_EQ(std::get<PendingSell>(*world().shop.pending_transaction).owned,
            std::vector<ObjectId>({oid(0x1001)}));
  EXPECT_EQ(world().magic.busy_count, 1U);
}

TEST_F(VendorBaskets, SellingTheBasketWaitsUntilTheGoodsHaveLeft) {
  w.carry(0x1001, goods("Apple", 1, 0x20, 5));
  w.carry(0x1002, goods("Pear", 2, 0x20, 6));
  add_item_to_sell(world(), oid(0x1001), w.notices);
  add_item_to_sell(world(), oid(0x1002), w.notices);
  World closed;
  EXPECT_FALSE(sell_all(closed, w.out, kNow));
  ASSERT_TRUE(sell_all(world(), w.out, kNow));
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].get<protocol::VendorSell>()->items.size(), 2U);
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->sell_state, 0U);
  EXPECT_EQ(world().shop.sell_list.size(), 2U);

  // The apple has gone to the vendor; the refresh settles it and keeps waiting for the pear.
  world().objects.weenie_mut(oid(0x1001))->pwd.container_id = oid(kVendor);
  w.open(stock());
  EXPECT_EQ(world().shop.sell_list, (std::vector<BasketLine>{{oid(0x1002), 1}}));
  ASSERT_TRUE(world().shop.pending_transaction);
  world().objects.weenie_mut(oid(0x1002))->pwd.container_id = oid(kVendor);
  reconcile_vendor_transaction(world().shop, world().objects);
  EXPECT_TRUE(world().shop.sell_list.empty());
  EXPECT_FALSE(world().shop.pending_transaction);
  EXPECT_TRUE(world().shop.basket_descriptions.empty());
}

TEST_F(VendorBaskets, APurchaseIsCappedByWhatTheStockShowsSoldAndEndsWhenTheGoodsArrive) {
  w.open(stock(10));
  add_to_buy_list(world().shop, world().objects, oid(kArrows), 4);
  ASSERT_EQ(buy_all(world(), w.out, w.notices, kNow), PurchaseOutcome::Sent);
  // The refreshed stock shows only 2 sold.
  w.open(stock(8));
  const auto& buy = std::get<PendingBuy>(*world().shop.pending_transaction);
  EXPECT_TRUE(buy.refreshed);
  EXPECT_EQ(buy.rows[0].amount, 2);
  EXPECT_EQ(world().shop.buy_list, (std::vector<BasketLine>{{oid(kArrows), 4}}));
  // Two arrows arrive in the pack.
  w.carry(0x1001, goods("Arrow", kArrowClass, 0x100, 4, 2));
  reconcile_vendor_transaction(world().shop, world().objects);
  EXPECT_FALSE(world().shop.pending_transaction);
  EXPECT_EQ(world().shop.buy_list, (std::vector<BasketLine>{{oid(kArrows), 2}}));
}

TEST_F(VendorBaskets, ARefusedShopRequestDropsThePendingTransaction) {
  ASSERT_EQ(buy_single_item(world(), oid(kBread), 1, w.out, w.notices, kNow),
            PurchaseOutcome::Sent);
  world().server_says_attempt_failed(oid(kVendor), 0x2A, w.notices);
  EXPECT_FALSE(world().shop.pending_transaction);
  EXPECT_FALSE(world().request_lock.held());
}

TEST_F(VendorBaskets, SplittingAStackToSellPartOfIt) {
  w.carry(0x1001, goods("Arrow", kArrowClass, 0x100, 100, 10));
  w.world.selected = oid(0x1001);
  w.notices.take();
  ASSERT_TRUE(split_item_to_sell(world(), oid(0x1001), 4, 0, w.out, w.notices, kNow));
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  const auto* split = sent[0].get<protocol::InventoryStackableSplitToContainer>();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->amount, 4);
  EXPECT_EQ(split->container, oid(kPlayer));
  EXPECT_EQ(lines(), std::vector<std::string>({"Splitting the Arrows before selling them"}));
  EXPECT_EQ(world().shop.sell_list, (std::vector<BasketLine>{{oid(0x1001), 1}}));
  EXPECT_EQ(world().shop.pending_sell_split, (PendingSellSplit{oid(0x1001), kArrowClass, 4}));

  // The stack being split shrinks to the split size too; it is not what arrived.
  world().objects.weenie_mut(oid(0x1001))->pwd.stack_size = 4;
  EXPECT_TRUE(vendor_split_item_attributes_changed(world(), oid(0x1001), true, w.notices));
  EXPECT_TRUE(world().shop.pending_sell_split);
  EXPECT_EQ(world().shop.sell_list, (std::vector<BasketLine>{{oid(0x1001), 1}}));

  EXPECT_FALSE(vendor_split_item_attributes_changed(world(), oid(0x1002), true, w.notices));
  w.carry(0x1002, goods("Arrow", kArrowClass, 0x100, 40, 4));
  EXPECT_TRUE(vendor_split_item_attributes_changed(world(), oid(0x1002), true, w.notices));
  EXPECT_FALSE(world().shop.pending_sell_split);
  EXPECT_EQ(world().shop.sell_list, (std::vector<BasketLine>{{oid(0x1002), 1}}));
  EXPECT_EQ(world().selected, oid(0x1002));
  EXPECT_EQ(world().objects.weenie(oid(0x1002))->sell_state, 1U);
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->sell_state, 0U);
}

TEST_F(VendorBaskets, SplittingRefusalsSayWhy) {
  w.carry(0x1001, goods("Arrow", kArrowClass, 0x100, 100, 10));
  w.add(0x2001, "Rock");
  w.notices.take();
  EXPECT_FALSE(split_item_to_sell(world(), oid(0x2001), 1, 0, w.out, w.notices, kNow));
  EXPECT_EQ(lines(), std::vector<std::string>({"You can only sell items you are carrying"}));
  take_request_lock(world(), InventoryRequest::Move, oid(0x5555), kNow);
  EXPECT_FALSE(split_item_to_sell(world(), oid(0x1001), 4, 0, w.out, w.notices, kNow));
  const std::vector<std::string> refused = lines();
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused.back(), "Cannot split the stack to sell it");
  EXPECT_FALSE(world().shop.pending_sell_split);
}

TEST_F(VendorBaskets, SettingTheStackSizeOfAStockObjectRescalesItsValue) {
  EXPECT_TRUE(set_object_stack_size(world(), oid(kArrows), 5));
  EXPECT_EQ(world().shop.stock_item(oid(kArrows))->pwd.stack_size, 5);
  EXPECT_EQ(world().shop.stock_item(oid(kArrows))->pwd.value, 10U);
  EXPECT_EQ(world().objects.weenie(oid(kArrows))->pwd.value, 10U);
  EXPECT_FALSE(set_object_stack_size(world(), oid(kArrows), 65536));
  EXPECT_FALSE(set_object_stack_size(world(), oid(0x9999), 5));
}

}  // namespace
}  // namespace ostrel::client_model
