#include <gtest/gtest.h>

#include <cmath>
#include <ostrel/client-contract/ui_request.hpp>

namespace ostrel::client_contract {
namespace {

TEST(UiRequest, KindsAreNumberedInDeclarationOrder) {
  EXPECT_EQ(std::variant_size_v<UiRequest>, 122u);
  EXPECT_EQ(kUiRequestKinds, 122u);
  EXPECT_EQ(UiRequest(ui_request::Select{}).index(), 0u);
  EXPECT_EQ(UiRequest(ui_request::SetPreference{}).index(), 49u);
  EXPECT_EQ(UiRequest(ui_request::ChatLinkClicked{}).index(), 56u);
  EXPECT_EQ(UiRequest(ui_request::Inventory{}).index(), 121u);
  EXPECT_EQ(kind_name(UiRequest(ui_request::TradeAccept{})), "TradeAccept");
  EXPECT_EQ(kind_name(98), "TradeAccept");
  EXPECT_EQ(kind_name(122), "");
}

TEST(UiRequest, PlacementUpdatesLeaveTheOtherRequestsInOrder) {
  Outbox outbox;
  EXPECT_TRUE(outbox.take_placement_updates().empty());
  outbox.emit(ui_request::ChatLine{"hello", 1});
  outbox.emit(ui_request::SetChatWindowOption{2, 0x10000087, 5});
  outbox.emit(ui_request::SetChatWindowOption{2, 0x1000008B, 5});
  outbox.emit(ui_request::SetChatOpacity{0x10000080, 0.5F});
  const auto placements = outbox.take_placement_updates();
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(std::get<ui_request::SetChatWindowOption>(placements[0]).property, 0x10000087u);
  EXPECT_TRUE(std::holds_alternative<ui_request::SetChatOpacity>(placements[1]));
  const auto rest = outbox.drain();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(std::get<ui_request::ChatLine>(rest[0]).text, "hello");
  EXPECT_EQ(std::get<ui_request::SetChatWindowOption>(rest[1]).property, 0x1000008Bu);
  EXPECT_TRUE(outbox.empty());
}

TEST(UiRequest, PreferenceValuesCompareByKindAndNumber) {
  const auto nan = PrefValue::of_float(std::nanf(""));
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(PrefValue::of_int(1) == PrefValue::of_float(1.0F));
  EXPECT_TRUE(PrefValue::of_float(0.0F) == PrefValue::of_float(-0.0F));
}

TEST(UiRequest, FavoritePlanRequests) {
  const auto move = favorite_requests(FavoritePlan{4, true}, 12, 1);
  ASSERT_EQ(move.size(), 2u);
  EXPECT_EQ(std::get<ui_request::RemoveSpellFavorite>(move[0]).spell_id, 12u);
  EXPECT_EQ(std::get<ui_request::AddSpellFavorite>(move[1]).index, 4);
  EXPECT_EQ(favorite_requests(FavoritePlan{2, false}, 12, 1).size(), 1u);
}

}  // namespace
}  // namespace ostrel::client_contract
