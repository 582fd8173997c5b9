#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/primitives/thread.hpp>
#include <thread>

namespace ostrel::client_contract {
namespace {

class OptionsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    store::init();
    initialize_display_preferences({});
  }

  static LoadCounts load_text(std::string_view text) { return load(UserPreferences::parse(text)); }
};

TEST_F(OptionsStore, InitRegistersEveryPreferenceWithItsDefault) {
  EXPECT_EQ(store::init(), 27u);
  EXPECT_EQ(len(), 66u);
  EXPECT_TRUE(set_value("Render.FieldOfView", PrefValue::of_float(100.0f)));
  EXPECT_EQ(store::init(), 27u);
  EXPECT_EQ(inq_value("Render.FieldOfView"), PrefValue::of_float(90.0f));
  EXPECT_EQ(inq_value("Camera.Stiffness"), PrefValue::of_float(std::bit_cast<float>(0x3EE66666u)));
  EXPECT_EQ(inq_value("Display.Resolution"), PrefValue::of_int(67109632));
  EXPECT_EQ(inq_value("Fidelity.DynamicResolution"), PrefValue::of_int(60));
  EXPECT_EQ(inq_value("Sound.ChatAlert"), PrefValue::of_bool(false));
  EXPECT_TRUE(is_registered_as("Display.PortalStyle", PrefKind::Enum));
  EXPECT_TRUE(is_registered_as("Sound.WeatherSoundVolume", PrefKind::Float));
  EXPECT_FALSE(is_registered("render.fieldofview"));
  for (const auto& pref : preferences::kUiPrefs) {
    EXPECT_EQ(inq_value(pref.key), pref.default_value.value()) << pref.key;
    EXPECT_EQ(pref.help_id(), std::string(pref.label_id) + "_Help");
  }
}

TEST_F(OptionsStore, RegistrationKeepsTheFirstDefaultAndRefusesMisfits) {
  EXPECT_FALSE(
      register_preference("Render.FieldOfView", PrefValue::of_float(1.0f), PrefKind::Float));
  EXPECT_EQ(inq_value("Render.FieldOfView"), PrefValue::of_float(90.0f));
  EXPECT_FALSE(register_preference("New.Text", PrefValue::of_text("x"), PrefKind::Bool));
  EXPECT_FALSE(register_preference("New.Int", PrefValue::of_bool(true), PrefKind::Enum));
  EXPECT_TRUE(register_preference("New.Int", PrefValue::of_int(3), PrefKind::Int));
  EXPECT_FALSE(set_value("Render.FieldOfView", PrefValue::of_int(5)));
  EXPECT_FALSE(set_value("Render.FieldOfView", PrefValue::of_text("5")));
  EXPECT_FALSE(set_value("Unknown.Key", PrefValue::of_bool(true)));
  EXPECT_EQ(inq_value("Render.FieldOfView"), PrefValue::of_float(90.0f));
}

// Floats that no control can produce never reach the renderer or the mixer.
TEST_F(OptionsStore, FloatsAreFiniteAndWithinTheirRange) {
  EXPECT_TRUE(set_value("Render.FieldOfView", PrefValue::of_float(500.0f)));
  EXPECT_EQ(inq_value("Render.FieldOfView"), PrefValue::of_float(160.0f));
  EXPECT_FALSE(set_value("Sound.SoundVolume", PrefValue::of_float(std::nanf(""))));
  EXPECT_EQ(inq_value("Sound.SoundVolume"), PrefValue::of_float(1.0f));
  EXPECT_EQ(
      load_text("[Render]\nFieldOfView=500\n[Sound]\nSoundVolume=inf\nWeatherSoundVolume=-3\n"),
      (LoadCounts{2, 1}));
  EXPECT_EQ(inq_value("Render.FieldOfView"), PrefValue::of_float(160.0f));
  EXPECT_EQ(inq_value("Sound.SoundVolume"), PrefValue::of_float(1.0f));
  EXPECT_EQ(inq_value("Sound.WeatherSoundVolume"), PrefValue::of_float(0.0f));
}

TEST_F(OptionsStore, LoadReadsStoredTextsByTheRegisteredKind) {
  struct Case {
    const char* line;
    const char* key;
    std::optional<PrefValue> value;  // none: not applied
  };
  const Case cases[] = {
      {"[sound]\nSOUNDVOLUME = 0.5", "Sound.SoundVolume", PrefValue::of_float(0.5f)},
      {"[Sound]\nSoundVolume=abc", "Sound.SoundVolume", std::nullopt},
      {"[Misc]\nTooltipEnable=TRUE", "Misc.TooltipEnable", PrefValue::of_bool(true)},
      {"[Display]\nFullScreen=1", "Display.FullScreen", PrefValue::of_bool(true)},
      {"[Misc]\nTooltipEnable=yes", "Misc.TooltipEnable", std::nullopt},
      {"[Display]\nSlowDownInBackground=30 fps", "Display.SlowDownInBackground",
       PrefValue::of_bool(true)},
      {"[Display]\nSlowDownInBackground=Off", "Display.SlowDownInBackground",
       PrefValue::of_bool(false)},
      {"[Display]\nSlowDownInBackground=fast", "Display.SlowDownInBackground", std::nullopt},
      {"[Render]\nLandscapeDrawDistance=dizozoz", "Render.LandscapeDrawDistance",
       PrefValue::of_int(127)},
      {"[Render]\nLandscapeDrawDistance=4", "Render.LandscapeDrawDistance", PrefValue::of_int(15)},
      {"[Render]\nLandscapeDrawDistance=99", "Render.LandscapeDrawDistance", PrefValue::of_int(3)},
      {"[Render]\nLandscapeDrawDistance=-1", "Render.LandscapeDrawDistance", PrefValue::of_int(3)},
      {"[UI]\nChatFontSize=XL", "UI.ChatFontSize", PrefValue::of_int(4)},
      {"[Display]\nResolution=1920x1080", "Display.Resolution", PrefValue::of_int(125830200)},
      {"[Display]\nResolution=125830200", "Display.Resolution", PrefValue::of_int(125830200)},
      {"[Display]\nResolution=1920*1080", "Display.Resolution", std::nullopt},
      // A side of 0 is refused by the display rule; the number is then read as hexadecimal.
      {"[Display]\nResolution=0x07800438", "Display.Resolution", PrefValue::of_int(125830200)},
      {"[Display]\nResolution=70000x1080", "Display.Resolution", std::nullopt},
      {"[Display]\nRefreshRate=Auto", "Display.RefreshRate", PrefValue::of_int(0)},
      {"[Display]\nRefreshRate=60Hz", "Display.RefreshRate", PrefValue::of_int(60)},
      {"[Display]\nRefreshRate=60", "Display.RefreshRate", PrefValue::of_int(60)},
      {"[Display]\nRefreshRate=60 HZ", "Display.RefreshRate", std::nullopt},
      {"[Fidelity]\nGodRays=true", "Fidelity.GodRays", PrefValue::of_int(1)},
      {"[Fidelity]\nShadowDistance=250 m", "Fidelity.ShadowDistance", PrefValue::of_int(250)},
  };
  for (const auto& c : cases) {
    store::init();
    const auto before = inq_value(c.key);
    const auto counts = load_text(c.line);
    EXPECT_EQ(counts, (LoadCounts{c.value ? 1u : 0u, c.value ? 0u : 1u})) << c.line;
    EXPECT_EQ(inq_value(c.key), c.value ? c.value : before) << c.line;
  }
}

TEST_F(OptionsStore, TextsOfValues) {
  struct Case {
    const char* key;
    PrefValue value;
    const char* text;
  };
  const Case cases[] = {
      {"Render.LandscapeDrawDistance", PrefValue::of_int(15), "VeryHigh"},
      {"Render.LandscapeDrawDistance", PrefValue::of_int(12), "12"},
      {"UI.ChatFontSize", PrefValue::of_int(4), "XL"},
      {"UI.ChatFontSize", PrefValue::of_int(9), "9"},
      {"Display.Resolution", PrefValue::of_int(125830200), "1920x1080"},
      {"Display.RefreshRate", PrefValue::of_int(0), "Auto"},
      {"Camera.Stiffness", PrefValue::of_float(std::bit_cast<float>(0x3EE66666u)), "0.45"},
      {"Camera.AdjustmentSpeed", PrefValue::of_float(40.0f), "40.00"},
      {"Render.ScreenBrightness", PrefValue::of_float(-0.5f), "-0.50"},
      {"Misc.TooltipEnable", PrefValue::of_bool(true), "True"},
      {"Display.FullScreen", PrefValue::of_bool(false), "False"},
      {"Fidelity.ShadowDistance", PrefValue::of_int(250), "250 m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_to_string(c.key, Variable{c.value, PrefKind::Enum}), c.text) << c.key;
  }
}

TEST_F(OptionsStore, DisplayChoicesComeFromTheMonitorModes) {
  const DisplayMode modes[] = {{1920, 1080, 60, 32}, {800, 600, 75, 16}, {1280, 720, 60, 32}};
  EXPECT_EQ(initialize_display_preferences(modes), 67109632);
  EXPECT_EQ(display_choices("display.resolution"),
            (std::vector<Choice>{
                {"1024x768", 67109632}, {"1280x720", 83886800}, {"1920x1080", 125830200}}));
  EXPECT_EQ(display_choices("Display.RefreshRate"),
            (std::vector<Choice>{{"Auto", 0}, {"60hz", 60}}));
  EXPECT_EQ(choice_rows("Display.RefreshRate"), display_choices("Display.RefreshRate"));
  initialize_display_preferences({});
  EXPECT_EQ(display_choices("Display.Resolution"), (std::vector<Choice>{{"1024x768", 67109632}}));
  EXPECT_EQ(display_choices("Display.RefreshRate"), (std::vector<Choice>{{"Auto", 0}}));
}

TEST_F(OptionsStore, ChoiceRowsAndValues) {
  EXPECT_FALSE(choice_rows("Misc.TooltipDelay").has_value());
  EXPECT_FALSE(choice_rows("No.Such").has_value());
  EXPECT_EQ(choice_rows("Sound.SoundFeatures"), (std::vector<Choice>{{"Stereo", 0}, {"Mono", 1}}));
  EXPECT_EQ(choice_rows("Fidelity.CloudDetail")->front(), (Choice{"Off", 3}));
  EXPECT_EQ(inq_choice_values("Render.LandscapeDrawDistance"),
            (std::vector<std::int32_t>{3, 5, 8, 11, 15, 25, 48, 80, 127}));
  EXPECT_EQ(inq_choice_values("UI.ChatFontFace"), std::vector<std::int32_t>{});
  EXPECT_FALSE(inq_choice_values("Render.FieldOfView").has_value());
}

TEST_F(OptionsStore, ParseIntReadsDecimalUnsignedAndHexadecimal) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {{"42", 42},         {"-7", -7},   {"+7", 7},           {"4294967295", -1},
                        {"4294967296", {}}, {"0x10", 16}, {"0XfF", 255},       {"0x+10", 16},
                        {"0x", {}},         {"0x-1", {}}, {"0x123456789", {}}, {"0xFFFFFFFF", -1},
                        {" 5", {}},         {"", {}},     {"1.5", {}}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse_int(c.text), c.value) << c.text;
  }
}

TEST_F(OptionsStore, SaveWritesEveryPreferenceAndKeepsOtherLines) {
  auto doc = UserPreferences::parse("; mine\n[Sound]\nSoundVolume = 0.5\nOther=x\n");
  EXPECT_EQ(load(doc), (LoadCounts{1, 1}));
  EXPECT_TRUE(set_value("Sound.SoundVolume", PrefValue::of_float(0.25f)));
  const std::size_t written = save_into(doc);
  // Fidelity values at their default stay out.
  EXPECT_EQ(written, len() - 25);
  // The hand-edited line that loading applied is the one that changes.
  EXPECT_EQ(doc.entries[0].first, "Sound.SoundVolume ");
  EXPECT_EQ(doc.entries[0].second, "0.25");
  EXPECT_EQ(doc.get("Sound.Other"), "x");
  EXPECT_EQ(doc.get("Render.FieldOfView"), "90.00");
  EXPECT_EQ(doc.get("Display.Resolution"), "1024x768");
  EXPECT_FALSE(doc.get("Fidelity.ShadowDistance").has_value());
  EXPECT_TRUE(doc.to_text().starts_with("; mine\n[Sound]\nSoundVolume =0.25\nOther=x\n"));
  // Loading the saved text gives the same values back.
  store::init();
  load(doc);
  EXPECT_EQ(inq_value("Sound.SoundVolume"), PrefValue::of_float(0.25f));
}

TEST_F(OptionsStore, FidelityValuesOnceInTheFileKeepBeingWritten) {
  UserPreferences doc;
  save_into(doc);
  EXPECT_FALSE(doc.get("Fidelity.ShadowDistance").has_value());
  set_value("Fidelity.ShadowDistance", PrefValue::of_int(320));
  save_into(doc);
  EXPECT_EQ(doc.get("Fidelity.ShadowDistance"), "Long");
  set_value("Fidelity.ShadowDistance", PrefValue::of_int(200));
  save_into(doc);
  EXPECT_EQ(doc.get("Fidelity.ShadowDistance"), "Medium");
}

TEST_F(OptionsStore, PerFrameQueries) {
  EXPECT_TRUE(ui_effects::blur_on());
  EXPECT_TRUE(face_detail::on());
  EXPECT_FALSE(background::frame_ms().has_value());
  set_value("Display.SlowDownInBackground", PrefValue::of_bool(true));
  EXPECT_EQ(background::frame_ms(), 500u);
  set_value("Display.UIBlur", PrefValue::of_bool(false));
  EXPECT_FALSE(ui_effects::blur_on());
  EXPECT_FALSE(performance::shown());
  EXPECT_EQ(performance::toggle(), PrefValue::of_bool(true));
  EXPECT_TRUE(performance::shown());
  EXPECT_EQ(preferences::range("Camera.AdjustmentSpeed"), (std::pair{5.0f, 80.0f}));
  EXPECT_EQ(preferences::range("camera.adjustmentspeed"), (std::pair{0.0f, 1.0f}));
  EXPECT_EQ(landscape_of("Render.Ground"), Landscape::Ground);
  EXPECT_EQ(landscape_of("render.OBJECTS"), Landscape::Objects);
  EXPECT_FALSE(landscape_of("render.water").has_value());
}

TEST_F(OptionsStore, ToggleOnAnEmptyStoreAnswersTrueAndChangesNothing) {
  std::thread other = primitives::thread::start("options store", [] {
    EXPECT_EQ(performance::toggle(), PrefValue::of_bool(true));
    EXPECT_EQ(len(), 0u);
    EXPECT_TRUE(ui_effects::blur_on());
    EXPECT_FALSE(background::frame_ms().has_value());
    EXPECT_FALSE(inq_value("Render.FieldOfView").has_value());
  });
  other.join();
  EXPECT_EQ(len(), 66u);
}

}  // namespace
}  // namespace ostrel::client_contract
