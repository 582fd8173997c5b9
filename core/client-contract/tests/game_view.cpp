#include <gtest/gtest.h>

#include <ostrel/client-contract/game_view.hpp>

namespace ostrel::client_contract {
namespace {

// A view that answers only what the barber preview answers.
class PreviewView final : public GameView {
 public:
  std::optional<BarberView> barber() const override { return BarberView{}; }
};

class EraWorld final : public GameView {
 public:
  EraView view;
  std::optional<ObjectId> me;
  std::optional<std::int32_t> aetheria_quality;
  std::optional<ObjectId> selection;
  bool selection_is_player = true;
  std::optional<std::uint64_t> oath_cost;
  std::uint64_t experience = 0;

  const EraView* era() const override { return &view; }
  std::optional<BarberView> barber() const override { return std::nullopt; }
  std::optional<ObjectId> player() const override { return me; }
  std::optional<std::int32_t> int_stat(ObjectId, std::uint32_t property) const override {
    return property == 322 ? aetheria_quality : std::nullopt;
  }
  std::optional<ObjectId> selected_object_alias() const override { return selection; }
  std::optional<SelectionQueryFacts> selection_query_facts(ObjectId) const override {
    return SelectionQueryFacts{selection_is_player, false, false, false};
  }
  std::optional<std::uint64_t> oath_xp_cost() const override { return oath_cost; }
  std::uint64_t available_experience() const override { return experience; }
};

TEST(GameView, ProvidedAnswers) {
  const PreviewView view;
  EXPECT_EQ(view.era_features(), primitives::EraFeatures::preset(primitives::EraId::Eor));
  EXPECT_EQ(view.era_ui(), (EraUi{8, true, true, true}));
  const auto components = view.spell_components();
  ASSERT_EQ(components.size(), 7u);
  for (std::uint32_t c = 0; c < 7; ++c) {
    EXPECT_EQ(components[c].category, c);
    EXPECT_TRUE(components[c].rows.empty());
  }
  EXPECT_EQ(view.spell_filters(), 0x3FFFu);
  EXPECT_TRUE(view.player_outside());
  EXPECT_EQ(view.packet_loss_percent(), 1.0F);
  EXPECT_EQ(view.combat_mode(), 1u);
  EXPECT_EQ(view.book_session().current_page, -1);
  EXPECT_EQ(view.combat_bar().state[0], 2);
  EXPECT_EQ(view.combat_bar().desired, 0.5F);
  EXPECT_TRUE(view.container_contents(ObjectId{1}).empty());
  EXPECT_EQ(view.aetheria_slots(), 0);
}

TEST(GameView, EraUiFollowsTheEraAndItsOverrides) {
  EraWorld world;
  world.view.era = primitives::EraId::Launch;
  EXPECT_EQ(world.era_ui().spell_tabs, 1u);  // Launch has no spell tabs
  world.view.announced_features.values[*primitives::era_feature_index("spell_tabs")] = true;
  EXPECT_EQ(world.era_ui(), (EraUi{7, false, false, false}));
  world.view.era = primitives::EraId::Infiltration;
  EXPECT_EQ(world.era_ui(), (EraUi{7, false, false, true}));
  world.view.announced_features.values[*primitives::era_feature_index("spell_tabs")] = false;
  EXPECT_EQ(world.era_ui().spell_tabs, 1u);
}

TEST(GameView, EraFeaturesApplyHousingTogetherWithApartments) {
  EraWorld world;
  world.view.era = primitives::EraId::Eor;
  world.view.announced_features.values[*primitives::era_feature_index("housing")] = false;
  const auto features = world.era_features();
  EXPECT_FALSE(features.housing);
  EXPECT_FALSE(features.apartments);
}

TEST(GameView, AetheriaSlotsNeedTheFeatureAndThePlayer) {
  EraWorld world;
  world.view.era = primitives::EraId::Eor;
  world.aetheria_quality = 0x0D;
  EXPECT_EQ(world.aetheria_slots(), 0);  // no player
  world.me = ObjectId{0x50000001};
  EXPECT_EQ(world.aetheria_slots(), 5);
  world.view.era = primitives::EraId::Infiltration;
  EXPECT_EQ(world.aetheria_slots(), 0);
}

TEST(GameView, SwearTargetNeedsAPlayerSelectionAndTheOathCost) {
  EraWorld world;
  world.me = ObjectId{1};
  AllegianceRoster roster;
  EXPECT_FALSE(swear_target(world, roster).has_value());
  world.selection = ObjectId{2};
  EXPECT_EQ(swear_target(world, roster), ObjectId{2});
  world.oath_cost = 100;
  world.experience = 99;
  EXPECT_FALSE(swear_target(world, roster).has_value());
  world.experience = 100;
  EXPECT_EQ(swear_target(world, roster), ObjectId{2});
  world.selection_is_player = false;
  EXPECT_FALSE(swear_target(world, roster).has_value());
  world.selection_is_player = true;
  roster.patron = AllegianceEntry{};
  EXPECT_FALSE(swear_target(world, roster).has_value());
  roster.patron.reset();
  world.selection = ObjectId{1};
  EXPECT_FALSE(swear_target(world, roster).has_value());
}

}  // namespace
}  // namespace ostrel::client_contract
