#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-config/render_prefs.hpp>
#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/options_store.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::client_config {
namespace {

namespace cc = client_contract;
using F = FidelityFeature;

std::uint32_t registered_default(F feature) {
  const auto row = cc::fidelity::find(key_of(feature));
  return row && row->default_value ? 1 : 0;
}

TEST(RenderPreferences, DefaultsDifferFromAnEmptyFile) {
  const RenderPreferences defaults;
  EXPECT_EQ(defaults.scenery_draw_distance, 1U);
  EXPECT_EQ(defaults.landscape_draw_distance, 15U);
  EXPECT_EQ(defaults.aspect_ratio, 1U);
  EXPECT_EQ(defaults.field_of_view, 90.0F);
  EXPECT_EQ(defaults.degrade_distance, 50.0F);
  for (const auto value : defaults.fidelity.values) {
    EXPECT_EQ(value, 0U);
  }

  const auto read = RenderPreferences::from_preferences(Preferences{});
  EXPECT_EQ(read.scenery_draw_distance, defaults.scenery_draw_distance);
  EXPECT_EQ(read.field_of_view, defaults.field_of_view);
  struct Expected {
    F feature;
    std::uint32_t value;
  };
  const std::vector<Expected> numeric{
      {F::DepthMapping, 2},       {F::GodRays, 1},
      {F::CloudDetail, 1},        {F::LightDrawDistance, 150},
      {F::ShadowDistance, 200},   {F::FogDensity, 40},
      {F::ObjectDetail, 150},     {F::GrassHeight, 100},
      {F::WaterDetail, 1},        {F::LandscapeSmoothing, 1},
      {F::DynamicResolution, 60}, {F::RenderScale, 1},
      {F::DistantLandmarks, 1},
  };
  for (const auto& e : numeric) {
    EXPECT_EQ(read.fidelity.effective(e.feature), e.value) << key_of(e.feature);
  }
  // The switches and the ground cover fall back to the options store's registered default.
  for (const auto feature :
       {F::Shadows, F::GlobalIllumination, F::AmbientOcclusion, F::Weather, F::NoAntiAliasing,
        F::NoWind, F::VSync, F::Hdr, F::NoFlameFlicker, F::NoSilkCobwebs, F::NoHighResTextures}) {
    EXPECT_EQ(read.fidelity.effective(feature), registered_default(feature)) << key_of(feature);
  }
  EXPECT_EQ(read.fidelity.effective(F::GroundCoverDrawDistance),
            clamp(F::GroundCoverDrawDistance, registered_default(F::GroundCoverDrawDistance)));
}

TEST(RenderPreferences, ClampTable) {
  struct Case {
    F feature;
    std::uint32_t value;
    std::uint32_t kept;
  };
  const std::vector<Case> cases{
      {F::Shadows, 4, 4},
      {F::Shadows, 5, 4},
      {F::NoWind, 1, 1},
      {F::NoWind, 2, 1},
      {F::DepthMapping, 3, 3},
      {F::DepthMapping, 7, 3},
      {F::ShadowDistance, 50, 0},
      {F::ShadowDistance, 600, 0},
      {F::ShadowDistance, 300, 300},
      {F::ShadowDistance, 100, 100},
      {F::FogDensity, 1000, 300},
      {F::FogDensity, 0, 0},
      {F::DynamicResolution, 200, 120},
      {F::RenderScale, 1, 1},
      {F::RenderScale, 75, 75},
      {F::RenderScale, 100, 0},
      {F::RenderScale, 20, 0},
      {F::GroundCoverDrawDistance, 1, 1},
      {F::GroundCoverDrawDistance, 10, 0},
      {F::GroundCoverDrawDistance, 500, 500},
      {F::GroundCoverDrawDistance, 0, 0},
      {F::LightDrawDistance, 49, 0},
      {F::ObjectDetail, 401, 0},
      {F::GrassHeight, 200, 200},
      {F::WaterDetail, 3, 2},
      {F::LandscapeSmoothing, 4, 3},
      {F::DistantLandmarks, 9, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clamp(c.feature, c.value), c.kept) << key_of(c.feature) << " " << c.value;
  }
}

TEST(RenderPreferences, ReadsTheFile) {
  const auto read = RenderPreferences::from_preferences(Preferences::parse(
      "[Render]\nAspectRatio= WIDE \nFieldOfView=70.5deg\nScreenBrightness=-0.25\n"
      "DegradeDistance=x\n"
      "[Fidelity]\nShadowDistance=50\nFogDensity=1000\nVSync=0\nHdr=true\nNoWind=maybe\n"
      "DynamicResolution=200\n"));
  EXPECT_EQ(read.aspect_ratio, 2U);
  EXPECT_EQ(read.field_of_view, 70.5F);
  EXPECT_EQ(read.screen_brightness, -0.25F);
  EXPECT_EQ(read.degrade_distance, 50.0F);
  EXPECT_EQ(read.fidelity.effective(F::ShadowDistance), 0U);
  EXPECT_EQ(read.fidelity.effective(F::FogDensity), 300U);
  EXPECT_EQ(read.fidelity.effective(F::VSync), 0U);
  EXPECT_EQ(read.fidelity.effective(F::Hdr), 1U);
  EXPECT_EQ(read.fidelity.effective(F::NoWind), registered_default(F::NoWind));
  EXPECT_EQ(read.fidelity.effective(F::DynamicResolution), 120U);

  struct Aspect {
    std::string text;
    std::uint32_t value;
  };
  for (const auto& a : std::vector<Aspect>{{"", 0},
                                           {"auto", 0},
                                           {"Normal", 1},
                                           {"wide", 2},
                                           {"2", 2},
                                           {"1", 1},
                                           {"3", 0},
                                           {"x", 0}}) {
    const auto render =
        RenderPreferences::from_preferences(Preferences::parse("[Render]\nAspectRatio=" + a.text));
    EXPECT_EQ(render.aspect_ratio, a.value) << a.text;
  }
}

TEST(RenderPreferences, NumericFeaturesThroughTheirOptionReaders) {
  struct Case {
    std::string text;
    F feature;
    std::uint32_t value;
  };
  const std::vector<Case> cases{
      {"RenderScale=1", F::RenderScale, 1},
      {"RenderScale=75", F::RenderScale, 75},
      {"RenderScale=20", F::RenderScale, 0},
      {"GroundCoverDrawDistance=1", F::GroundCoverDrawDistance, 1},
      {"GroundCoverDrawDistance=10", F::GroundCoverDrawDistance, 0},
      {"ShadowDistance=300", F::ShadowDistance, 300},
      {"ShadowDistance=600", F::ShadowDistance, 0},
      {"ObjectDetail=junk", F::ObjectDetail, 150},
  };
  for (const auto& c : cases) {
    const auto read =
        FidelityPreferences::from_preferences(Preferences::parse("[Fidelity]\n" + c.text));
    EXPECT_EQ(read.effective(c.feature), c.value) << c.text;
  }
}

TEST(RenderPreferences, SetNamed) {
  RenderPreferences render;
  EXPECT_TRUE(render.set_named("fidelity.vsync", cc::PrefValue::of_bool(true)));
  EXPECT_EQ(render.fidelity.effective(F::VSync), 1U);
  EXPECT_FALSE(render.set_named("Fidelity.VSync", cc::PrefValue::of_float(1.0F)));
  EXPECT_EQ(render.fidelity.effective(F::VSync), 1U);
  EXPECT_FALSE(render.set_named("Fidelity.VSync", cc::PrefValue::of_text("1")));

  EXPECT_FALSE(render.set_named("Render.FieldOfView", cc::PrefValue::of_int(60)));
  EXPECT_EQ(render.field_of_view, 90.0F);
  EXPECT_TRUE(render.set_named("render.fieldofview", cc::PrefValue::of_float(60.0F)));
  EXPECT_EQ(render.field_of_view, 60.0F);
  EXPECT_TRUE(render.set_named("Render.DegradeDistance", cc::PrefValue::of_float(10.0F)));
  EXPECT_EQ(render.degrade_distance, 10.0F);
  EXPECT_TRUE(render.set_named("Render.ScreenBrightness", cc::PrefValue::of_float(0.5F)));
  EXPECT_EQ(render.screen_brightness, 0.5F);

  EXPECT_TRUE(render.set_named("Render.LandscapeDrawDistance", cc::PrefValue::of_int(40)));
  EXPECT_EQ(render.landscape_draw_distance, 40U);
  EXPECT_TRUE(render.set_named("RENDER.ASPECTRATIO", cc::PrefValue::of_int(2)));
  EXPECT_EQ(render.aspect_ratio, 2U);
  EXPECT_FALSE(render.set_named("Render.SceneryDrawDistance", cc::PrefValue::of_bool(true)));

  EXPECT_TRUE(render.set_named("Fidelity.FogDensity", cc::PrefValue::of_int(1000)));
  EXPECT_EQ(render.fidelity.effective(F::FogDensity), 300U);
  EXPECT_TRUE(render.set_named("Fidelity.FogDensity", cc::PrefValue::of_int(-5)));
  EXPECT_EQ(render.fidelity.effective(F::FogDensity), 0U);
  EXPECT_TRUE(render.set_named("Fidelity.RenderScale", cc::PrefValue::of_bool(true)));
  EXPECT_EQ(render.fidelity.effective(F::RenderScale), 1U);
  EXPECT_FALSE(render.set_named("Fidelity.Nothing", cc::PrefValue::of_int(1)));
  EXPECT_FALSE(render.set_named("Display.FullScreen", cc::PrefValue::of_bool(true)));
}

TEST(RenderPreferences, KeysAndFeatures) {
  ASSERT_EQ(kFidelityKeys.size(), 25U);
  for (std::size_t i = 0; i < kFidelityKeys.size(); ++i) {
    const auto feature = static_cast<F>(i);
    EXPECT_EQ(fidelity_feature(kFidelityKeys[i]), feature);
    std::string upper(kFidelityKeys[i]);
    for (auto& c : upper) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(fidelity_feature(upper), feature);
  }
  EXPECT_EQ(fidelity_feature("Shadows"), std::nullopt);
}

}  // namespace
}  // namespace ostrel::client_config
