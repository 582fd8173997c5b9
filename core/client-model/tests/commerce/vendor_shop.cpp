#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <ostrel/client-model/commerce/vendor_baskets.hpp>
#include <ostrel/client-model/commerce/vendor_shop.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

using protocol::PublicWeenieDesc;

class VendorShop : public AtTheVendor {};

TEST_F(VendorShop, OpeningKeepsDescribedStockInOrderAndAnnouncesIt) {
  const std::size_t kept = w.open({stock_line(-1, 0x8001, goods("Bread", 100, 0x20, 5)),
                                   stock_line(3, 0x8002, std::nullopt),
                                   stock_line(7, 0x8003, goods("Cheese", 101, 0x20, 9))});
  EXPECT_EQ(kept, 2U);
  const Shop& shop = world().shop;
  EXPECT_EQ(shop.vendor_id, oid(kVendor));
  EXPECT_EQ(shop.mode, ShopMode::Buy);
  EXPECT_EQ(shop.total_value, 1000);
  ASSERT_EQ(shop.stock.size(), 2U);
  EXPECT_EQ(shop.stock[0].iid, oid(0x8001));
  EXPECT_EQ(shop.stock[1].amount, 7);
  // Stock objects unknown so far get records of their own.
  ASSERT_NE(world().objects.weenie(oid(0x8003)), nullptr);
  EXPECT_TRUE(world().objects.weenie(oid(0x8003))->valid);
  EXPECT_EQ(world().objects.weenie(oid(0x8003))->pwd.name, "Cheese");
  EXPECT_EQ(world().objects.weenie(oid(0x8002)), nullptr);

  const std::vector<Notice> notices = w.notices.take();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), Notice(notice::VendorInfo{2, pack_pair(kVendor, 2)}));
  ASSERT_FALSE(world().object_range_checks.entries.empty());
  const ObjectRangeInfo& watch = world().object_range_checks.entries.front();
  EXPECT_EQ(watch.handler, RangeHandler::Vendor);
  EXPECT_EQ(watch.object, oid(kVendor));
  EXPECT_DOUBLE_EQ(watch.range, 3.0);
  EXPECT_TRUE(watch.use_radii);
  EXPECT_DOUBLE_EQ(watch.next_update, 11.0);
}

TEST_F(VendorShop, VendorWithoutDescribedStockShowsNone) {
  EXPECT_EQ(w.open({stock_line(1, 0x8001, std::nullopt)}), 0U);
  EXPECT_TRUE(world().shop.stock.empty());
  EXPECT_EQ(w.notices.take().back(), Notice(notice::VendorInfo{0, pack_pair(kVendor, 2)}));
}

TEST_F(VendorShop, WhatTheVendorPays) {
  protocol::VendorProfile profile = open_profile();
  profile.item_types = 0x20 | 0x40000;
  profile.max_value = 500;
  profile.min_value = 5;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    PublicWeenieDesc desc;
    float buy_price;
    bool cash_anywhere;
    std::uint32_t price;
  };
  const Case cases[] = {
      {"stack of 10 at 7 each, half price", goods("Apple", 1, 0x20, 70, 10), 0.5F, false, 35},
      {"a price of 0 is paid as 1", goods("Pebble", 1, 0x20, 5), 0.1F, false, 1},
      {"type the vendor does not trade", goods("Sword", 1, 0x1, 100), 0.5F, false, 0},
      {"no value", goods("Rag", 1, 0x20, 0), 0.5F, false, 0},
      {"too cheap", goods("Twig", 1, 0x20, 4), 0.5F, false, 0},
      {"too valuable", goods("Crown", 1, 0x20, 501), 0.5F, false, 0},
      {"a note above the limit is still bought", goods("Note", 1, 0x40000, 1000), 0.5F, false, 800},
      {"a note pays full value where notes are cash", goods("Note", 1, 0x40000, 1000), 0.5F, true,
       1000},
      {"a factor that is no number", goods("Apple", 1, 0x20, 70), nan, false, 4294967295U},
      {"a price past 2^31", goods("Ingot", 1, 0x20, 400, 1), 1e9F, false, 4294967295U},
  };
  for (const Case& c : cases) {
    profile.buy_price = c.buy_price;
    EXPECT_EQ(vendor_buy_price_on(profile, c.cash_anywhere, c.desc), c.price) << c.what;
  }
}

TEST_F(VendorShop, SingleItemOfValueOneAtLowFactorPaysOne) {
  protocol::VendorProfile profile = open_profile();
  profile.buy_price = 0.3F;
  EXPECT_EQ(vendor_buy_price_on(profile, false, goods("Pebble", 1, 0x20, 1)), 1U);
}

TEST_F(VendorShop, WhatTheVendorCharges) {
  w.open({});
  world().era_features.trade_notes_cash_anywhere = false;
  const PublicWeenieDesc apple = goods("Apple", 1, 0x20, 30, 3);
  const PublicWeenieDesc note = goods("Note", 2, 0x40000, 100);
  EXPECT_EQ(shop_sell_price(world(), apple, 3), 45U);
  EXPECT_EQ(shop_sell_price(world(), note, 2), 220U);
  EXPECT_EQ(shop_sell_price(world(), apple, 0), 1U);
  EXPECT_EQ(shop_sell_price(world(), apple, -1), 4294967295U);
  world().era_features.trade_notes_cash_anywhere = true;
  EXPECT_EQ(shop_sell_price(world(), note, 2), 230U);
}

TEST_F(VendorShop, SellAcceptability) {
  protocol::VendorProfile profile = open_profile();
  profile.item_types = 0x20 | 0x40000 | 0x200;
  profile.min_value = 5;
  profile.max_value = 500;
  w.open({}, profile);
  w.carry(0x1001, goods("Sword", 1, 0x1, 100));
  w.carry(0x1002, goods("Rag", 1, 0x20, 0));
  w.carry(0x1003, goods("Twig", 1, 0x20, 4));
  w.carry(0x1004, goods("Crown", 1, 0x20, 501));
  w.carry(0x1005, goods("Note", 1, 0x40000, 1000));
  w.carry(0x1006, goods("Apple", 1, 0x20, 50));
  Weenie& sack = w.pack(0x1007, "Sack", 10);
  sack.pwd.obj_type = 0x200;
  w.put(kPlayer, 0x1007);
  w.carry(0x1008, goods("Bean", 1, 0x20, 50), 0x1007);
  Weenie& empty = w.pack(0x1009, "Bag", 10);
  empty.pwd.obj_type = 0x200;
  w.put(kPlayer, 0x1009);
  w.add(0x2001, "Anvil").pwd.obj_type = 0x20;
  struct Case {
    std::uint32_t id;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {0x1001, "That item cannot be sold here"},
      {0x1002, "That item has no value and cannot be sold"},
      {0x1003, "That item is too cheap to sell here"},
      {0x1004, "That item is too valuable to sell here"},
      {0x1005, std::nullopt},
      {0x1006, std::nullopt},
      // A pack holding items passes whatever its own value; an empty one is judged as it is.
      {0x1007, std::nullopt},
      {0x1009, "That item has no value and cannot be sold"},
      {0x2001, "You can only sell items you are carrying"},
      {0x9999, "You can only sell items you are carrying"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_text(drag_item_acceptable(world().shop, world().objects, oid(c.id))), c.text)
        << std::hex << c.id;
  }
}

TEST_F(VendorShop, ObjectNestedDeeperThan32ContainersIsNotThePlayers) {
  w.open({});
  std::uint32_t holder = kPlayer;
  for (std::uint32_t i = 0; i < 33; ++i) {
    Weenie& box = w.pack(0x3000 + i, "Box", 1);
    box.pwd.container_id = oid(holder);
    holder = 0x3000 + i;
  }
  Weenie& deep = w.add(0x4000, "Gem");
  deep.pwd = goods("Gem", 1, 0x20, 50);
  deep.pwd.container_id = oid(holder);
  EXPECT_EQ(refusal_text(drag_item_acceptable(world().shop, world().objects, oid(0x4000))),
            std::optional<std::string>("You can only sell items you are carrying"));
  deep.pwd.container_id = oid(0x3000 + 30);
  EXPECT_EQ(refusal_text(drag_item_acceptable(world().shop, world().objects, oid(0x4000))),
            std::nullopt);
}

TEST_F(VendorShop, RefreshFromTheSameVendorKeepsBasketsAndMode) {
  w.carry(0x1001, goods("Apple", 1, 0x20, 50));
  const auto bread = stock_line(-1, 0x8001, goods("Bread", 100, 0x20, 5));
  w.open({bread});
  ASSERT_TRUE(add_to_buy_list(world().shop, world().objects, oid(0x8001), 1));
  ASSERT_TRUE(add_item_to_sell(world(), oid(0x1001), w.notices));
  world().shop.mode = ShopMode::Sell;
  w.open({bread});
  EXPECT_EQ(world().shop.buy_list.size(), 1U);
  EXPECT_EQ(world().shop.sell_list.size(), 1U);
  EXPECT_EQ(world().shop.mode, ShopMode::Sell);
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->sell_state, 1U);
  EXPECT_EQ(world().shop.basket_descriptions.size(), 2U);

  Weenie& other = w.add(0x7002, "Smith");
  other.pwd.bitfield = 0x200;
  w.open({bread}, open_profile(), 0x7002);
  EXPECT_TRUE(world().shop.buy_list.empty());
  EXPECT_TRUE(world().shop.sell_list.empty());
  EXPECT_TRUE(world().shop.basket_descriptions.empty());
  EXPECT_EQ(world().shop.mode, ShopMode::Buy);
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->sell_state, 0U);
}

TEST_F(VendorShop, UsingAnItemOnTheVendorOpensInSellModeWithTheItemInTheBasket) {
  w.carry(0x1001, goods("Apple", 1, 0x20, 50));
  record_vendor_attempt(world(), oid(kVendor), oid(0x1001));
  w.open({});
  EXPECT_EQ(world().shop.mode, ShopMode::Sell);
  ASSERT_EQ(world().shop.sell_list.size(), 1U);
  EXPECT_EQ(world().shop.sell_list[0], (BasketLine{oid(0x1001), 1}));
  EXPECT_EQ(world().selected, oid(0x1001));
  EXPECT_FALSE(world().shop.attempt_open_vendor);
  EXPECT_FALSE(world().shop.attempt_sale_object);
  EXPECT_EQ(w.notices.take().back(), Notice(notice::VendorItemAdded{oid(0x1001)}));
}

TEST_F(VendorShop, ClosingClearsTheBasketsAndKeepsTheMoney) {
  using Closing = std::expected<bool, std::string>;
  w.carry(0x1001, goods("Apple", 1, 0x20, 50));
  w.open({});
  add_item_to_sell(world(), oid(0x1001), w.notices);
  EXPECT_EQ(close_vendor_button(world(), w.notices),
            Closing(std::unexpected(std::string(
                "You have not completed all transactions. Are you sure you want to leave this "
                "vendor?"))));
  EXPECT_TRUE(world().shop.open());
  w.notices.take();
  EXPECT_TRUE(close_vendor(world(), w.notices));
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->sell_state, 0U);
  EXPECT_FALSE(world().shop.open());
  EXPECT_EQ(world().shop.mode, ShopMode::Undef);
  EXPECT_EQ(world().shop.total_value, 1000);
  EXPECT_TRUE(world().object_range_checks.entries.front().queued_for_deletion);
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({notice::VendorClosed{}}));
  EXPECT_FALSE(close_vendor(world(), w.notices));
  w.open({});
  EXPECT_EQ(close_vendor_button(world(), w.notices), Closing(true));
}

TEST_F(VendorShop, VendorInfoReleasesTheLockOfASaleToThatVendorOnly) {
  take_request_lock(world(), InventoryRequest::ShopEvent, oid(0x7002), ServerTime{9.0});
  w.open({});
  EXPECT_TRUE(world().request_lock.held());
  take_request_lock(world(), InventoryRequest::ShopEvent, oid(kVendor), ServerTime{9.0});
  w.open({});
  EXPECT_FALSE(world().request_lock.held());
}

TEST_F(VendorShop, StockDescriptionsReplaceOnlyWhatThePlayerDoesNotOwn) {
  w.carry(0x1001, goods("Apple", 1, 0x20, 50));
  w.add(0x8001, "Old Bread");
  world().schedule_destroy(oid(0x1001), ServerTime{5.0});
  world().schedule_destroy(oid(0x8001), ServerTime{5.0});
  w.open({stock_line(-1, 0x1001, goods("Vendor Apple", 1, 0x20, 50)),
          stock_line(-1, 0x8001, goods("Bread", 100, 0x20, 5))});
  EXPECT_EQ(world().objects.weenie(oid(0x1001))->pwd.name, "Apple");
  EXPECT_EQ(world().objects.weenie(oid(0x8001))->pwd.name, "Bread");
  EXPECT_EQ(world().objects.tables.doomed.get(oid(0x1001)), nullptr);
  EXPECT_EQ(world().objects.tables.doomed.get(oid(0x8001)), nullptr);
}

TEST_F(VendorShop, OpeningAShopClosesTheGroundContainer) {
  w.pack(0x9001, "Chest", 10);
  world().ground_object = oid(0x9001);
  w.open({});
  EXPECT_FALSE(world().ground_object);
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  ASSERT_NE(sent[0].get<protocol::InventoryNoLongerViewingContents>(), nullptr);
  EXPECT_EQ(sent[0].get<protocol::InventoryNoLongerViewingContents>()->container, oid(0x9001));
  EXPECT_EQ(w.notices.take().front(), Notice(notice::GroundContainer{ObjectId{}}));
}

TEST_F(VendorShop, AlternateCurrencyCarriedOrAsTheServerCountsIt) {
  protocol::VendorProfile profile = open_profile();
  w.open({}, profile);
  EXPECT_EQ(trade_currency_held(world().shop, world().objects), std::nullopt);
  EXPECT_EQ(trade_currency_item(world().shop, world().objects), std::nullopt);
  profile.trade_id = 555;
  profile.trade_num = 40;
  w.open({}, profile);
  w.carry(0x1001, goods("Token", 555, 0x20, 0, 3));
  w.pack(0x1100, "Sack", 10);
  w.put(kPlayer, 0x1100);
  w.carry(0x1101, goods("Token", 555, 0x20, 0, 2), 0x1100);
  EXPECT_EQ(trade_currency_held(world().shop, world().objects), 5);
  EXPECT_EQ(trade_currency_item(world().shop, world().objects), oid(0x1001));

  Shop shop;
  const Objects no_player{};
  shop.profile = profile;
  shop.last_sale = 15;
  EXPECT_EQ(trade_currency_held(shop, no_player), 25);
  shop.last_sale = 50;
  EXPECT_EQ(trade_currency_held(shop, no_player), 0);
  EXPECT_EQ(trade_currency_item(shop, no_player), std::nullopt);
}

TEST_F(VendorShop, BasketValuesStopAtTheLargestPriceInsteadOfWrapping) {
  const PublicWeenieDesc ingot = goods("Ingot", 100, 0x20, 2000000000, 1);
  const PublicWeenieDesc bread = goods("Bread", 101, 0x20, 10, 1);
  w.open({stock_line(-1, 0x8001, ingot), stock_line(-1, 0x8002, bread)});
  world().shop.buy_list = {{oid(0x8002), 2}};
  EXPECT_EQ(transaction_value(world()), 30U);
  world().shop.buy_list = {{oid(0x8001), 2}, {oid(0x8001), 2}, {oid(0x8002), 2}};
  EXPECT_EQ(transaction_value(world()), 4294967295U);

  w.carry(0x1001, goods("Apple", 1, 0x20, 50));
  w.carry(0x1002, goods("Pear", 2, 0x20, 40));
  world().shop.sell_list = {{oid(0x1001), 1}, {oid(0x1002), 1}, {oid(0x7777), 1}};
  EXPECT_EQ(sell_value(world()), 45U);
}

TEST_F(VendorShop, OwnedQuantitiesCountWholeStacksByClass) {
  w.carry(0x1001, goods("Token", 555, 0x20, 0, 3));
  w.carry(0x1002, goods("Token", 555, 0x20, 0, 1));
  w.carry(0x1003, goods("Apple", 7, 0x20, 0));
  w.add(0x2001, "Token").pwd = goods("Token", 555, 0x20, 0, 9);
  const auto owned = owned_vendor_quantities(world().objects);
  EXPECT_EQ(owned.at(555), 4);
  EXPECT_EQ(owned.at(7), 1);
}

}  // namespace
}  // namespace ostrel::client_model
