#include <ostrel/client-config/scripted_preference.hpp>
#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/options_store.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::client_config {
namespace {

namespace cc = client_contract;

class ScriptedPreference : public ::testing::Test {
 protected:
  void SetUp() override {
    cc::store::init();
    cc::fidelity::register_preferences();
  }
};

TEST_F(ScriptedPreference, FidelityKeys) {
  const bool shadows_flag = cc::is_registered_as("Fidelity.Shadows", cc::PrefKind::Bool);
  const auto shadows = scripted_preference("  fidelity.shadows =  2 ");
  ASSERT_TRUE(shadows);
  EXPECT_EQ(shadows->first, "Fidelity.Shadows");
  EXPECT_EQ(shadows->second,
            shadows_flag ? cc::PrefValue::of_bool(true) : cc::PrefValue::of_int(2));
  const bool fog_flag = cc::is_registered_as("Fidelity.FogDensity", cc::PrefKind::Bool);
  const auto fog = scripted_preference("Fidelity.FogDensity=-7");
  ASSERT_TRUE(fog);
  EXPECT_EQ(fog->first, "Fidelity.FogDensity");
  EXPECT_EQ(fog->second, fog_flag ? cc::PrefValue::of_bool(true) : cc::PrefValue::of_int(-7));
  const auto off = scripted_preference("Fidelity.VSync=0");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->second, cc::is_registered_as("Fidelity.VSync", cc::PrefKind::Bool)
                             ? cc::PrefValue::of_bool(false)
                             : cc::PrefValue::of_int(0));
  for (const auto* line : {"Fidelity.Shadows=", "Fidelity.Shadows=+", "Fidelity.Shadows=1x",
                           "Fidelity.Shadows=99999999999", "Fidelity.Shadows=1.5"}) {
    EXPECT_FALSE(scripted_preference(line)) << line;
  }
}

TEST_F(ScriptedPreference, RegisteredUiPreferencesGoThroughTheStore) {
  const auto& pref = cc::preferences::kUiPrefs[0];
  ASSERT_EQ(pref.default_value.kind, cc::PrefValueConst::Kind::Bool);
  const bool flipped = !pref.default_value.b;
  std::string lower(pref.key);
  for (auto& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const auto changed = scripted_preference(lower + " = " + (flipped ? "True" : "False"));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->first, pref.key);
  EXPECT_EQ(changed->second, cc::PrefValue::of_bool(flipped));
  EXPECT_EQ(cc::inq_value(pref.key), cc::PrefValue::of_bool(flipped));

  const auto panel = scripted_preference("debug.performancepanel=true");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->first, "Debug.PerformancePanel");
  EXPECT_EQ(panel->second, cc::PrefValue::of_bool(true));
}

TEST_F(ScriptedPreference, OtherLinesGiveNothing) {
  EXPECT_FALSE(scripted_preference("Fidelity.Shadows 2"));
  EXPECT_FALSE(scripted_preference("Nothing.Here=1"));
  EXPECT_FALSE(scripted_preference("=1"));
  EXPECT_FALSE(scripted_preference(""));
}

}  // namespace
}  // namespace ostrel::client_config
