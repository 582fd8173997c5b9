#include <gtest/gtest.h>

#include <ostrel/client-model/commerce/component_fill.hpp>
#include <ostrel/client-model/commerce/vendor_baskets.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

// Three components: two herbs (category 1) and a gem (category 2), sold at 2 a piece
// (value 4 at a sell factor of 0.5) unless a test says otherwise.
constexpr std::uint32_t kHyssop = 100;
constexpr std::uint32_t kMandrake = 101;
constexpr std::uint32_t kTopaz = 102;

class VendorComponentFill : public AtTheVendor {
 protected:
  void SetUp() override {
    AtTheVendor::SetUp();
    w.world.magic.catalogue = ComponentCatalogue::make({{1, kHyssop}, {2, kMandrake}, {3, kTopaz}},
                                                       {{1, ComponentBase{"Hyssop", 1, 0}},
                                                        {2, ComponentBase{"Mandrake Root", 1, 0}},
                                                        {3, ComponentBase{"Topaz", 2, 0}}});
    profile.sell_price = 0.5F;
  }
  void open(std::vector<protocol::ItemProfile> stock) { w.open(std::move(stock), profile); }
  protocol::ItemProfile sells(std::uint32_t id, std::uint32_t wcid, std::int32_t amount,
                              std::uint32_t value = 4) {
    return stock_line(amount, id, goods("Component", wcid, 0x800, value));
  }
  void carrying(std::uint32_t object, std::uint32_t wcid, const char* name, std::uint32_t count) {
    w.world.magic.components.add_component(w.world.magic.catalogue, oid(object), wcid, name, 0,
                                           count);
  }
  ComponentFillReport fill(CategoryFilter filter = CategoryFilter::Off, std::uint32_t category = 0,
                           std::int32_t budget = 0) {
    return fill_component_list(w.world, desired, filter, category, budget, w.notices);
  }
  protocol::VendorProfile profile = open_profile();
  std::map<std::uint32_t, std::int32_t> desired;
};

TEST_F(VendorComponentFill, NeedsAnOpenVendor) {
  desired = {{kHyssop, 5}};
  w.world.shop.last_sale = 7;
  EXPECT_EQ(fill(), ComponentFillReport{});
  EXPECT_EQ(w.notices.take(), std::vector<Notice>({refusal_line("You need an open vendor.")}));
  EXPECT_EQ(w.world.shop.last_sale, 7);
}

TEST_F(VendorComponentFill, NothingDesiredChangesNothingButTheCommittedCurrency) {
  open({sells(0x8001, kHyssop, -1)});
  w.world.shop.last_sale = 7;
  EXPECT_EQ(fill(), ComponentFillReport{});
  EXPECT_TRUE(w.world.shop.buy_list.empty());
  EXPECT_EQ(w.world.shop.last_sale, 0);
}

TEST_F(VendorComponentFill, BuysWhatIsMissingAndNamesWhatTheVendorCannotSupply) {
  open({sells(0x8001, kHyssop, -1), sells(0x8003, kTopaz, 2)});
  carrying(0x1001, kHyssop, "Hyssop", 3);
  desired = {{kHyssop, 10}, {kMandrake, 4}, {kTopaz, 5}};
  w.notices.take();
  const ComponentFillReport report = fill();
  EXPECT_EQ(w.world.shop.buy_list, (std::vector<BasketLine>{{oid(0x8001), 7}, {oid(0x8003), 2}}));
  EXPECT_EQ(report.missing_text, "There was not enough: Mandrake Root, Topaz");
  EXPECT_EQ(report.desired, 3U);
  EXPECT_EQ(report.needed, 3U);
  EXPECT_EQ(report.added, 2U);
  EXPECT_EQ(report.absent, 1U);
  EXPECT_EQ(report.short_supplied, 1U);
  EXPECT_EQ(report.amount, 9);
  EXPECT_EQ(report.price, 18);
  EXPECT_FALSE(report.aborted);
  EXPECT_EQ(w.lines(), std::vector<std::string>({"There was not enough: Mandrake Root, Topaz"}));
  EXPECT_EQ(w.world.shop.basket_descriptions.size(), 2U);
}

TEST_F(VendorComponentFill, TheCategoryFilterLeavesOtherCategoriesAlone) {
  open({sells(0x8001, kHyssop, -1), sells(0x8003, kTopaz, -1)});
  desired = {{kHyssop, 2}, {kTopaz, 2}};
  const ComponentFillReport report = fill(CategoryFilter::On, 2);
  EXPECT_EQ(w.world.shop.buy_list, (std::vector<BasketLine>{{oid(0x8003), 2}}));
  EXPECT_EQ(report.needed, 1U);
}

TEST_F(VendorComponentFill, TheBudgetStopsTheFillOnlyWhileComponentsRemain) {
  open({sells(0x8001, kHyssop, -1, 120), sells(0x8002, kMandrake, -1, 120),
        sells(0x8003, kTopaz, -1, 120)});
  desired = {{kHyssop, 1}, {kMandrake, 1}, {kTopaz, 1}};
  w.notices.take();
  const ComponentFillReport report = fill(CategoryFilter::Off, 0, 100);
  EXPECT_TRUE(report.aborted);
  EXPECT_EQ(report.added, 2U);
  EXPECT_EQ(report.price, 120);
  EXPECT_EQ(w.world.shop.buy_list, (std::vector<BasketLine>{{oid(0x8001), 1}}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Buying aborted; max price reached.\n"}));

  clear_buy_list(w.world.shop, std::nullopt);
  desired = {{kHyssop, 1}, {kMandrake, 1}};
  const ComponentFillReport both = fill(CategoryFilter::Off, 0, 100);
  EXPECT_FALSE(both.aborted);
  EXPECT_EQ(w.world.shop.buy_list.size(), 2U);
  EXPECT_TRUE(w.lines().empty());
}

TEST_F(VendorComponentFill, ASecondFillAddsOnlyWhatIsStillMissing) {
  open({sells(0x8001, kHyssop, -1), sells(0x8002, kMandrake, -1)});
  desired = {{kHyssop, 5}, {kMandrake, 3}};
  fill();
  // The basket now holds Hyssop in two lines; what it holds over all of them counts.
  add_to_buy_list(w.world.shop, w.world.objects, oid(0x8001), 1);
  const ComponentFillReport again = fill();
  EXPECT_EQ(again.needed, 2U);
  EXPECT_EQ(again.added, 0U);
  EXPECT_EQ(again.price, 0);
  EXPECT_EQ(w.world.shop.buy_list,
            (std::vector<BasketLine>{{oid(0x8001), 5}, {oid(0x8002), 3}, {oid(0x8001), 1}}));
  for (const BasketLine& line : w.world.shop.buy_list) {
    EXPECT_GT(line.amount, 0);
  }
}

TEST_F(VendorComponentFill, AnEmptyStockLineIsReportedShortAndNotAdded) {
  open({sells(0x8001, kHyssop, 0)});
  desired = {{kHyssop, 5}};
  const ComponentFillReport report = fill();
  EXPECT_TRUE(w.world.shop.buy_list.empty());
  EXPECT_EQ(report.short_supplied, 1U);
  EXPECT_EQ(report.added, 0U);
  EXPECT_EQ(report.missing_text, "There was not enough: Hyssop");
}

TEST_F(VendorComponentFill, ChargesTooLargeToFitStopAtTheBudgetInsteadOfWrapping) {
  // Each line is charged 4294967295; two of them added in 32 bits would come to -2.
  profile.sell_price = 3.0F;
  open({sells(0x8001, kHyssop, -1, 2000000000), sells(0x8002, kMandrake, -1, 2000000000),
        sells(0x8003, kTopaz, -1, 2000000000)});
  desired = {{kHyssop, 1}, {kMandrake, 1}, {kTopaz, 1}};
  const ComponentFillReport report = fill(CategoryFilter::Off, 0, 1000);
  EXPECT_TRUE(report.aborted);
  EXPECT_EQ(report.added, 1U);
  EXPECT_EQ(report.price, 2147483647);
  EXPECT_TRUE(w.world.shop.buy_list.empty());
}

}  // namespace
}  // namespace ostrel::client_model
