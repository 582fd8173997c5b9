#include <gtest/gtest.h>

#include <ostrel/client-contract/contract_helpers.hpp>

namespace ostrel::client_contract {
namespace {

TEST(ContractHelpers, CameraViewDistance) {
  EXPECT_EQ(set_vdst(0.4F).near_plane, 0.1F);
  EXPECT_EQ(set_vdst(0.39F).near_plane, 0.39F * 0.25F);
  EXPECT_NEAR(view_distance_from_fov(1.5707964F), 1.0F, 1e-6F);
  EXPECT_NEAR(set_vdst(1.0F).fov, 1.5707964F, 1e-6F);
}

TEST(ContractHelpers, EaseCurveRisesFromZeroTo1024) {
  const auto curve = level_array();
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[1], 0);
  EXPECT_EQ(curve[2], 1);
  EXPECT_EQ(curve[3], 3);
  EXPECT_EQ(curve[4], 5);
  EXPECT_EQ(curve[49], 512);
  EXPECT_EQ(curve[98], 1024);
  EXPECT_EQ(curve[99], 1024);
  EXPECT_EQ(anim_level(curve, 0.5F), curve[49]);
  EXPECT_EQ(anim_level(curve, 7.0F), 1024);
  EXPECT_EQ(anim_level(curve, -1.0F), 0);
}

TEST(ContractHelpers, FavoritePlans) {
  const std::vector<std::uint32_t> tab{10, 11, 12, 13, 14, 15};
  const std::vector<std::uint32_t> refused{99};
  EXPECT_EQ(FavoritePlan::make(refused, tab, 12, 5, false), (FavoritePlan{4, true}));
  EXPECT_EQ(FavoritePlan::make(refused, tab, 12, 1, false), (FavoritePlan{1, true}));
  EXPECT_EQ(FavoritePlan::make(refused, tab, 12, -1, false), (FavoritePlan{6, true}));
  EXPECT_EQ(FavoritePlan::make(refused, tab, 20, -1, false), (FavoritePlan{7, false}));
  EXPECT_EQ(FavoritePlan::make(refused, tab, 20, 2, false), (FavoritePlan{2, false}));
  EXPECT_FALSE(FavoritePlan::make(refused, tab, 99, 2, false).has_value());
  EXPECT_TRUE(FavoritePlan::make(refused, tab, 99, 2, true).has_value());
  EXPECT_FALSE(FavoritePlan::make(refused, tab, 0, 2, true).has_value());
}

TEST(ContractHelpers, FormulaHoldsAtMostEight) {
  Formula formula;
  EXPECT_FALSE(formula.add(0));
  for (std::uint32_t c = 1; c <= 8; ++c) {
    EXPECT_TRUE(formula.add(c));
  }
  EXPECT_FALSE(formula.add(9));
  EXPECT_EQ(formula.components.size(), 8u);
  EXPECT_TRUE(formula.remove(0));
  EXPECT_EQ(formula.components.front(), 2u);
  EXPECT_FALSE(formula.remove(7));
}

TEST(ContractHelpers, TextsOfBooksSpellsAndInscriptions) {
  EXPECT_EQ(author_label("", "acct", true), "");
  EXPECT_EQ(author_label("Ana", "acct", false), "- Ana");
  EXPECT_EQ(author_label("Ana", "acct", true), "- Ana <acct>");
  EXPECT_TRUE(text_is_blank(""));
  EXPECT_TRUE(text_is_blank(std::string_view(" \n\0", 3)));
  EXPECT_FALSE(text_is_blank("\t"));
  EXPECT_FALSE(text_is_blank("\r"));
  EXPECT_EQ(SpellUnready{spell_unready::MissingComponent{"Lead Scarab"}}.sentence(),
            "You have no Lead Scarab.");
  EXPECT_EQ(SpellUnready{spell_unready::OutOfRange{}}.sentence(), "Your target is out of range.");
  EXPECT_FALSE(inscription_editable(false, 0, true, true, "", ""));
  EXPECT_TRUE(inscription_editable(true, 0, false, true, "x", "y"));
  EXPECT_FALSE(inscription_editable(true, 0, false, false, "", ""));
  EXPECT_TRUE(inscription_editable(true, 0, true, false, "", "Ana"));
  EXPECT_TRUE(inscription_editable(true, 0, true, false, "ANA", "ana"));
  EXPECT_FALSE(inscription_editable(true, 0, true, false, "Anna", "ana"));
}

TEST(ContractHelpers, EraSurfaces) {
  primitives::EraFeatures f;
  EXPECT_FALSE(EraSurface::refused(4, nullptr));
  EXPECT_TRUE(EraSurface::refused(4, &f));
  EXPECT_TRUE(EraSurface::refused(229, &f));
  EXPECT_FALSE(EraSurface::refused(11, &f));
  f.housing = true;
  EXPECT_FALSE(EraSurface::refused(4, &f));
}

TEST(ContractHelpers, ResolutionChoices) {
  const auto choices = resolution_choices(std::pair{1600u, 900u}, {1366u, 700u}, false);
  ASSERT_EQ(choices.sizes.size(), 7u);
  EXPECT_EQ(choices.current, 6u);
  EXPECT_EQ(choices.labels[6], "Custom (1366 \u00D7 700)");
  EXPECT_EQ(choices.labels[5], "1600 \u00D7 900");
  const auto standard = resolution_choices(std::nullopt, {1920u, 1080u}, false);
  EXPECT_EQ(standard.sizes.size(), 12u);
  EXPECT_EQ(standard.current, 7u);
  const auto fixed = resolution_choices(std::nullopt, {800u, 600u}, true);
  EXPECT_EQ(fixed.labels, std::vector<std::string>{"800 \u00D7 600"});
}

TEST(ContractHelpers, WindowProcedure) {
  WindowProcState s;
  auto r = window_procedure(s, 6, 1, 0);
  EXPECT_TRUE(s.active);
  EXPECT_EQ(r.effects, std::vector<std::uint8_t>{2});
  r = window_procedure(s, 513, 0, 0);
  EXPECT_EQ(r.effects, (std::vector<std::uint8_t>{4, 5, 1, 0}));
  r = window_procedure(s, 512, 0, 0);
  EXPECT_EQ(r.effects, (std::vector<std::uint8_t>{1, 0}));
  r = window_procedure(s, 260, 13, 0);
  EXPECT_TRUE(s.alt_enter_asked);
  EXPECT_FALSE(r.handled);
  r = window_procedure(s, 274, 0xF060, 0);
  EXPECT_TRUE(s.quit_asked);
  EXPECT_TRUE(r.handled);
  r = window_procedure(s, 536, 0, 0);
  EXPECT_EQ(r.result, 0x424D5144);
  r = window_procedure(s, 5, 1, 0);
  EXPECT_TRUE(s.minimized);
  EXPECT_FALSE(s.active);
  EXPECT_EQ(r.effects, std::vector<std::uint8_t>{3});
  r = window_procedure(s, 28, 1, 0);
  EXPECT_FALSE(s.active);  // still minimized
  r = window_procedure(s, 9999, 0, 0);
  EXPECT_FALSE(r.handled);
}

TEST(ContractHelpers, WindowPlacementStaysInsideTheArea) {
  MonitorMetrics m;
  m.monitor_w = 1920;
  m.monitor_h = 1080;
  m.side_border = 8;
  m.bottom_border = 8;
  m.caption = 31;
  const auto centred = change_presentation_placement(false, true, 1280, 720, std::nullopt, m);
  EXPECT_EQ(centred, (Placement{0x12CA0000u, 312, 157, 1296, 767}));
  const auto pushed =
      change_presentation_placement(false, false, 1280, 720, std::pair{1000, -5}, m);
  EXPECT_EQ(pushed, (Placement{0x02CA0000u, 624, 0, 1296, 767}));
  const auto full = change_presentation_placement(true, true, 1280, 720, std::nullopt, m);
  EXPECT_EQ(full, (Placement{0x92000000u, 0, 0, 1920, 1080}));
}

}  // namespace
}  // namespace ostrel::client_contract
