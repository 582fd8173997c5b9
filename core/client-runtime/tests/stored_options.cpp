#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/stored_options.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace ostrel::client_runtime {
namespace {

namespace cc = client_contract;
using cc::PrefValue;

class StoredOptions : public ::testing::Test {
 protected:
  void SetUp() override { cc::store::init(); }

  // A scene whose values all differ from what the store holds at its defaults.
  static client_config::SceneConfig scene() {
    client_config::SceneConfig scene;
    scene.camera = {.align_to_slope = false, .stiffness = 0.9F, .adjustment_speed = 70.0F};
    scene.mouse_look = {
        .sensitivity = 0.8F, .smoothing = 0.7F, .invert_y = true, .use_mouse_turning = true};
    scene.render.field_of_view = 120.0F;
    scene.render.landscape_draw_distance = 3;
    scene.render.fidelity.values[0] = 2;
    return scene;
  }
};

TEST_F(StoredOptions, TheStoredOptionsAreTheOptionsWindowsPreferencesInOrder) {
  constexpr std::array<std::string_view, 27> kStored{
      "Sound.SoundDisabled",
      "Sound.SoundVolume",
      "Sound.AmbientSoundDisabled",
      "Sound.AmbientSoundVolume",
      "Sound.InterfaceSoundDisabled",
      "Sound.InterfaceSoundVolume",
      "Sound.SoundFeatures",
      "Sound.PlaySoundOnlyWhenActive",
      "Misc.TooltipDelay",
      "Misc.TooltipEnable",
      "UI.ChatFontFace",
      "UI.ChatFontSize",
      "Render.SceneryDrawDistance",
      "Render.LandscapeDrawDistance",
      "Render.FieldOfView",
      "Render.ScreenBrightness",
      "Render.DegradeDistance",
      "Display.FullScreen",
      "Display.SyncToRefresh",
      "Display.Resolution",
      "Display.RefreshRate",
      "Input.MouseLookSensitivity",
      "Input.InvertMouseLookYAxis",
      "Input.UseMouseTurning",
      "Camera.AlignToSlope",
      "Camera.Stiffness",
      "Camera.AdjustmentSpeed",
  };
  ASSERT_EQ(cc::preferences::kUiPrefs.size(), kStored.size());
  for (std::size_t i = 0; i < kStored.size(); ++i) {
    EXPECT_EQ(cc::preferences::kUiPrefs[i].key, kStored[i]) << i;
  }
}

TEST_F(StoredOptions, StoredValuesReachTheRenderPreferencesTheCameraAndTheMouse) {
  ASSERT_TRUE(cc::set_value("Camera.Stiffness", PrefValue::of_float(0.6F)));
  ASSERT_TRUE(cc::set_value("Camera.AdjustmentSpeed", PrefValue::of_float(20.0F)));
  ASSERT_TRUE(cc::set_value("Input.MouseLookSensitivity", PrefValue::of_float(0.5F)));
  ASSERT_TRUE(cc::set_value("Camera.AlignToSlope", PrefValue::of_bool(true)));
  ASSERT_TRUE(cc::set_value("Input.InvertMouseLookYAxis", PrefValue::of_bool(false)));
  ASSERT_TRUE(cc::set_value("Input.UseMouseTurning", PrefValue::of_bool(false)));
  ASSERT_TRUE(cc::set_value("Render.FieldOfView", PrefValue::of_float(100.0F)));
  ASSERT_TRUE(cc::set_value("Render.LandscapeDrawDistance", PrefValue::of_int(7)));

  const auto applied = with_stored_options(scene());
  EXPECT_EQ(applied.camera.stiffness, 0.6F);
  EXPECT_EQ(applied.camera.adjustment_speed, 20.0F);
  EXPECT_EQ(applied.mouse_look.sensitivity, 0.5F);
  EXPECT_TRUE(applied.camera.align_to_slope);
  EXPECT_FALSE(applied.mouse_look.invert_y);
  EXPECT_FALSE(applied.mouse_look.use_mouse_turning);
  EXPECT_EQ(applied.render.field_of_view, 100.0F);
  EXPECT_EQ(applied.render.landscape_draw_distance, 7u);
  // Not among the stored options.
  EXPECT_EQ(applied.mouse_look.smoothing, 0.7F);
  // A fidelity value in the store is not one of them either.
  ASSERT_TRUE(cc::set_value("Fidelity.Shadows", PrefValue::of_bool(false)));
  EXPECT_EQ(with_stored_options(scene()).render.fidelity.values[0], 2u);
  // What the scene holds besides is left alone.
  auto expected = scene();
  expected.camera = applied.camera;
  expected.mouse_look = applied.mouse_look;
  expected.render = applied.render;
  EXPECT_EQ(applied, expected);
}

TEST(KeptForTheNextWorld, LandscapeSwitchesAndTheFidelityKeysComparedExactly) {
  constexpr std::array<std::string_view, 25> kFidelity{
      "Fidelity.Shadows",
      "Fidelity.GlobalIllumination",
      "Fidelity.AmbientOcclusion",
      "Fidelity.Weather",
      "Fidelity.NoAntiAliasing",
      "Fidelity.NoWind",
      "Fidelity.VSync",
      "Fidelity.Hdr",
      "Fidelity.DepthMapping",
      "Fidelity.GodRays",
      "Fidelity.CloudDetail",
      "Fidelity.GroundCoverDrawDistance",
      "Fidelity.NoFlameFlicker",
      "Fidelity.NoSilkCobwebs",
      "Fidelity.NoHighResTextures",
      "Fidelity.LightDrawDistance",
      "Fidelity.ShadowDistance",
      "Fidelity.FogDensity",
      "Fidelity.ObjectDetail",
      "Fidelity.GrassHeight",
      "Fidelity.WaterDetail",
      "Fidelity.LandscapeSmoothing",
      "Fidelity.DynamicResolution",
      "Fidelity.RenderScale",
      "Fidelity.DistantLandmarks",
  };
  for (const auto key : kFidelity) {
    EXPECT_TRUE(kept_for_the_next_world(key)) << key;
  }
  const std::vector<std::pair<std::string_view, bool>> others{
      {"render.ground", true},
      {"render.sky", true},
      {"render.objects", true},
      {"fidelity.shadows", false},
      {"FIDELITY.SHADOWS", false},
      {"Fidelity.Shadows ", false},
      {"Fidelity.ShadowsX", false},
      {"Fidelity.", false},
      {"Render.FieldOfView", false},
      {"Camera.Stiffness", false},
      {"", false},
  };
  for (const auto& [name, kept] : others) {
    EXPECT_EQ(kept_for_the_next_world(name), kept) << name;
  }
}

}  // namespace
}  // namespace ostrel::client_runtime
