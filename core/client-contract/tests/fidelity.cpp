#include <gtest/gtest.h>

#include <ostrel/client-contract/fidelity.hpp>

namespace ostrel::client_contract {
namespace {

Adapter adapter(std::string name, AdapterKind kind = AdapterKind::DiscreteGpu) {
  return Adapter{std::move(name), 0, kind};
}

TEST(Fidelity, SuggestionsFollowTheAdapterName) {
  struct Case {
    const char* name;
    AdapterKind kind;
    Preset preset;
  };
  const Case cases[] = {
      {"Apple M1", AdapterKind::IntegratedGpu, Preset::Low},
      {"Apple M2 Pro", AdapterKind::IntegratedGpu, Preset::Medium},
      {"Apple M3 Max", AdapterKind::IntegratedGpu, Preset::Ultra},
      {"Apple M2 Ultra", AdapterKind::IntegratedGpu, Preset::High},
      {"Apple M4", AdapterKind::IntegratedGpu, Preset::Medium},
      {"NVIDIA GeForce RTX 4090", AdapterKind::DiscreteGpu, Preset::Ultra},
      {"NVIDIA GeForce RTX 3060 Laptop GPU", AdapterKind::DiscreteGpu, Preset::Medium},
      {"NVIDIA GeForce RTX 2050", AdapterKind::DiscreteGpu, Preset::Low},
      {"NVIDIA GeForce RTX 4070", AdapterKind::DiscreteGpu, Preset::Ultra},
      {"NVIDIA GeForce GTX 1070 with Max-Q Design", AdapterKind::DiscreteGpu, Preset::Low},
      {"NVIDIA GeForce GTX 1650", AdapterKind::DiscreteGpu, Preset::Low},
      {"NVIDIA GeForce MX450", AdapterKind::DiscreteGpu, Preset::Low},
      {"AMD Radeon RX 7900 XTX", AdapterKind::DiscreteGpu, Preset::Ultra},
      {"AMD Radeon RX 6600M", AdapterKind::DiscreteGpu, Preset::Low},
      {"AMD Radeon RX 580", AdapterKind::DiscreteGpu, Preset::Low},
      {"AMD Radeon 780M", AdapterKind::IntegratedGpu, Preset::Medium},
      {"AMD Radeon 8060S", AdapterKind::IntegratedGpu, Preset::High},
      {"Intel(R) Arc(TM) A770 Graphics", AdapterKind::DiscreteGpu, Preset::Medium},
      {"Intel(R) Arc(TM) B580 Graphics", AdapterKind::DiscreteGpu, Preset::High},
      {"Intel(R) Arc(TM) A380 Graphics", AdapterKind::DiscreteGpu, Preset::Low},
      {"Intel(R) UHD Graphics 630", AdapterKind::IntegratedGpu, Preset::Low},
      {"Mystery Graphics 9000", AdapterKind::DiscreteGpu, Preset::Medium},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(auto_quality::suggest(adapter(c.name, c.kind)), c.preset) << c.name;
  }
  EXPECT_EQ(auto_quality::use_label(adapter("Apple M2 Pro")), "Use Medium");
}

TEST(Fidelity, AdapterNamesAndIds) {
  EXPECT_EQ(adapter("NVIDIA GeForce RTX 4090").short_name(), "GeForce RTX 4090");
  EXPECT_EQ(adapter("Intel(R) Arc(TM) A770 Graphics").short_name(), "Intel Arc A770 Graphics");
  EXPECT_EQ(adapter("Apple M2").id(), adapter("  apple m2 ").id());
  EXPECT_EQ(adapter("").id(), 1083068130);
  EXPECT_GE(adapter("NVIDIA GeForce RTX 4090").id(), 0);
  const auto after = auto_quality::number_after("rtx   3060 laptop", "rtx");
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->number, 3060u);
  EXPECT_EQ(after->rest, " laptop");
  EXPECT_FALSE(auto_quality::number_after("rtx super", "rtx").has_value());
  EXPECT_FALSE(auto_quality::number_after("rtx 99999999999", "rtx").has_value());
}

class FidelityStore : public ::testing::Test {
 protected:
  void SetUp() override { store::init(); }
  static void choose(Preset preset, const Adapter& a) {
    for (const auto& [key, value] : auto_quality::values_choosing(preset, a)) {
      ASSERT_TRUE(set_value(key, value)) << key;
    }
  }
};

TEST_F(FidelityStore, PresetsInUseAndTheChoiceAtStart) {
  const Adapter m1 = adapter("Apple M1", AdapterKind::IntegratedGpu);
  const Adapter rtx = adapter("NVIDIA GeForce RTX 4090");
  EXPECT_EQ(auto_quality::choose_at_start(m1, false), Preset::Low);
  EXPECT_FALSE(auto_quality::choose_at_start(m1, true).has_value());
  choose(Preset::VeryLow, m1);
  EXPECT_EQ(inq_value("Quality.ChosenPreset"), PrefValue::of_int(5));
  EXPECT_EQ(inq_value("Quality.ChosenFor"), PrefValue::of_int(m1.id()));
  EXPECT_EQ(fidelity::preset_in_use(), Preset::VeryLow);
  // Same adapter next time: the choice stands.
  EXPECT_FALSE(auto_quality::choose_at_start(m1, false).has_value());
  // Another adapter with the settings unchanged: its own suggestion.
  EXPECT_EQ(auto_quality::choose_at_start(rtx, false), Preset::Ultra);
  // Another adapter after the player adjusted a value: kept.
  set_value("Fidelity.ShadowDistance", PrefValue::of_int(500));
  EXPECT_FALSE(auto_quality::choose_at_start(rtx, false).has_value());
  EXPECT_FALSE(fidelity::preset_in_use().has_value());

  choose(Preset::Medium, rtx);
  EXPECT_EQ(fidelity::preset_in_use(), Preset::Medium);
  set_value("Fidelity.DynamicResolution", PrefValue::of_int(30));
  EXPECT_FALSE(fidelity::preset_in_use().has_value());
}

TEST_F(FidelityStore, AFileWithPresetKeysKeepsTheSettings) {
  EXPECT_TRUE(
      auto_quality::file_keeps_settings(UserPreferences::parse("[Fidelity]\nShadows = 0\n")));
  EXPECT_FALSE(
      auto_quality::file_keeps_settings(UserPreferences::parse("[Sound]\nSoundVolume=1\n")));
}

TEST_F(FidelityStore, DefaultsStayOutOfTheSaveUnlessTheFileHasThem) {
  const auto empty = UserPreferences::parse("");
  const auto holding = UserPreferences::parse("[Fidelity]\nShadowDistance=200\n");
  EXPECT_TRUE(fidelity::left_out_of_save("Fidelity.ShadowDistance", PrefValue::of_int(200), empty));
  EXPECT_FALSE(
      fidelity::left_out_of_save("Fidelity.ShadowDistance", PrefValue::of_int(200), holding));
  EXPECT_FALSE(
      fidelity::left_out_of_save("Fidelity.ShadowDistance", PrefValue::of_int(320), empty));
  EXPECT_TRUE(fidelity::left_out_of_save("Fidelity.NoWind", PrefValue::of_bool(false), empty));
  EXPECT_TRUE(fidelity::left_out_of_save("Fidelity.DepthMapping", PrefValue::of_int(2), empty));
  EXPECT_FALSE(fidelity::left_out_of_save("Display.RenderScale", PrefValue::of_int(100), empty));
  EXPECT_FALSE(fidelity::left_out_of_save("Render.FieldOfView", PrefValue::of_float(90.0f), empty));
}

TEST(Fidelity, EffectsMenusAndTheirStatus) {
  const auto row = fidelity::find("fidelity.nowind");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->label, "Foliage Wind");
  EXPECT_TRUE(row->inverted);
  EXPECT_TRUE(fidelity::is_a_menu("FIDELITY.FOGDENSITY"));
  EXPECT_FALSE(fidelity::is_a_menu("Fidelity.Shadows"));
  EXPECT_EQ(fidelity::needs("Fidelity.Shadows"), 0);
  EXPECT_EQ(fidelity::needs("Render.FieldOfView"), 255);

  Availability a;
  a.shown = true;
  a.error = std::string(60, 'e');
  EXPECT_EQ(a.status(true), "Stopped after an error (" + std::string(48, 'e') +
                                "...): untick and tick a box to retry");
  EXPECT_FALSE(a.status(false).has_value());
  a.error.reset();
  a.active = true;
  EXPECT_EQ(a.status(true), "Active");
  a.active = false;
  a.unsupported = true;
  EXPECT_EQ(a.status(true), "This graphics backend can't run these effects");
  a.unsupported_silent = true;
  EXPECT_FALSE(a.status(true).has_value());
  a.unsupported = false;
  EXPECT_EQ(a.status(true), "Restart to apply");
  a.shown = false;
  EXPECT_FALSE(a.status(true).has_value());
}

}  // namespace
}  // namespace ostrel::client_contract
