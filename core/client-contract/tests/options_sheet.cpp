#include <gtest/gtest.h>

#include <ostrel/client-contract/options_sheet.hpp>
#include <ostrel/primitives/thread.hpp>
#include <thread>

namespace ostrel::client_contract {
namespace {

primitives::EraFeatures first_feature_set() {
  primitives::EraFeatures f;
  f.spell_research = true;
  f.swear_xp_cost = true;
  f.creation_skill_bonus_as_experience = true;
  f.spell_charge = true;
  f.spell_economy = true;
  return f;
}

TEST(OptionsSheet, PagesHaveTheirHeadingsAndEveryCharacterOptionOnce) {
  ASSERT_NE(sheet(0), nullptr);
  EXPECT_EQ(sheet(0)->title, "Character Options");
  EXPECT_EQ(sheet(0)->headings.size(), 7u);
  EXPECT_EQ(sheet(1)->headings.size(), 6u);
  EXPECT_EQ(sheet(2)->headings.size(), 9u);
  EXPECT_EQ(sheet(2)->headings[0].title, "Sound Options");
  EXPECT_EQ(sheet(3), nullptr);
  for (std::uint8_t option = 0; option < 50; ++option) {
    const Row* row = row_of_option(option);
    ASSERT_NE(row, nullptr) << int(option);
    EXPECT_EQ(static_cast<std::uint8_t>(row->option), option);
  }
  EXPECT_EQ(row_of_option(13)->label, "Confirm Use of Rare Gems");
  EXPECT_EQ(row_of_option(13)->needs, 2);
  EXPECT_EQ(row_of_option(50), nullptr);
}

TEST(OptionsSheet, TopicsOfPreferences) {
  EXPECT_EQ(topic_of_preference("Sound.ChatAlertVolume"), 0);
  EXPECT_EQ(topic_of_preference("Display.UIBlur"), 1);
  EXPECT_EQ(topic_of_preference("Input.UseMouseTurning"), 3);
  EXPECT_EQ(topic_of_preference("Fidelity.Shadows"), 2);
  EXPECT_EQ(topic_of_preference("Misc.TooltipDelay"), 255);
  EXPECT_EQ(topic_of_preference("UI.ChatFontFace"), 255);
}

TEST(OptionsSheet, RowsOnlyIfRegisteredFollowTheStore) {
  store::init();
  EXPECT_EQ(headings_for(*sheet(2))[0].rows.size(), 8u);
  // A store without the weather and chat-alert sounds.
  std::thread other = primitives::thread::start("options sheet", [] {
    register_preference("Sound.SoundStyle", PrefValue::of_int(1), PrefKind::Enum);
    const auto headings = headings_for(*sheet(2));
    EXPECT_EQ(headings[0].rows.size(), 6u);
    for (const auto& [key, value] : defaults(2)) {
      EXPECT_NE(key, "Sound.WeatherSound");
      EXPECT_NE(key, "Sound.WeatherSoundVolume");
    }
  });
  other.join();
  register_preference("Sound.WeatherSound", PrefValue::of_bool(true), PrefKind::Bool);
}

TEST(OptionsSheet, DefaultsOfThePages) {
  store::init();
  const auto client = defaults(2);
  bool found_sensitivity = false;
  bool found_volume = false;
  for (const auto& [key, value] : client) {
    if (key == "Input.MouseLookSensitivity") {
      found_sensitivity = true;
      EXPECT_EQ(value.value(), PrefValue::of_float(0.55f));
    }
    if (key == "Sound.AmbientSoundVolume") {
      found_volume = true;
      EXPECT_EQ(value.value(), PrefValue::of_float(1.0f));
    }
  }
  EXPECT_TRUE(found_sensitivity);
  EXPECT_TRUE(found_volume);
  EXPECT_EQ(inq_value("Input.MouseLookSensitivity"), PrefValue::of_float(0.25f));
  EXPECT_TRUE(defaults(0).empty());
  EXPECT_EQ(defaults(1).size(), 2u);
}

TEST(OptionsSheet, NeedsFollowTheEraFeatures) {
  EXPECT_TRUE(Needs::met(18, nullptr));
  auto first = first_feature_set();
  EXPECT_FALSE(Needs::met(18, &first));
  EXPECT_TRUE(Needs::met(0, &first));
  EXPECT_TRUE(Needs::met(14, &first));
  EXPECT_TRUE(Needs::met(16, &first));
  EXPECT_FALSE(Needs::met(1, &first));
  auto with_housing = first;
  with_housing.housing = true;
  EXPECT_TRUE(Needs::met(18, &with_housing));
  EXPECT_TRUE(Needs::met(1, &with_housing));
  auto without_charge = first;
  without_charge.spell_charge = false;
  EXPECT_TRUE(Needs::met(18, &without_charge));
}

TEST(OptionsSheet, ChatWindowsTakeTheirGroups) {
  const auto& chat = *sheet(1);
  EXPECT_EQ(chat.headings[1].name, "Main Chat Window");
  EXPECT_EQ(chat.headings[1].rows.size(), 12u);
  EXPECT_EQ(chat.headings[1].rows.front().label, "Combat");
  EXPECT_EQ(chat.headings[2].rows.size(), 13u);
  EXPECT_EQ(chat.headings[2].rows.front().label, "Gameplay");
  EXPECT_EQ(chat.headings[2].rows.front().window, 2u);
  EXPECT_EQ(chat.headings[5].rows.back().window, 5u);
  EXPECT_EQ(chat.headings[5].rows[11].mask, 0x100000000u);
}

TEST(OptionsSheet, ClientRowsCarryHelpAndImpact) {
  const auto& client = *sheet(2);
  const Row& shadows = client.headings[4].rows[0];
  EXPECT_EQ(shadows.key, "Fidelity.Shadows");
  EXPECT_EQ(impact_line(shadows.impact), "Performance Impact: High");
  EXPECT_EQ(shadows.help,
            "Casts soft shadows from the sun across the land, buildings, trees and scenery.");
  EXPECT_FALSE(impact_line(3).has_value());
  EXPECT_FALSE(client.headings[8].rows[0].help.has_value());
  EXPECT_EQ(client.headings[2].rows[3].low_label_id, "ID_Graphics_Value_Dark");
}

}  // namespace
}  // namespace ostrel::client_contract
