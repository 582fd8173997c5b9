#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-contract/value_families.hpp>

namespace ostrel::client_contract {
namespace {

std::optional<std::int32_t> read(std::string_view key, std::string_view text) {
  const auto* family = find_family(key);
  return family ? family->parse_value(key, text) : std::nullopt;
}

std::optional<std::string> text(std::string_view key, PrefValue value) {
  const auto* family = find_family(key);
  return family ? family->convert_to_string(key, value) : std::nullopt;
}

TEST(ValueFamilies, StoredTextsReadAsTheFamilySays) {
  struct Case {
    const char* key;
    const char* stored;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"Fidelity.LandscapeSmoothing", "true", 1},
      {"Fidelity.DepthMapping", "true", 3},
      {"Fidelity.GodRays", "true", 1},
      {"Fidelity.CloudDetail", "true", {}},
      {"Fidelity.WaterDetail", "true", {}},
      {"Display.PortalStyle", "true", {}},
      {"Fidelity.GodRays", "  hIgH ", 3},
      {"fidelity.godrays", "High", 3},
      {"Fidelity.GodRays ", "High", {}},
      {"Fidelity.DistantLandmarks", "all buildings", 2},
      {"Display.GroundColoring", "corvessa", 1},
      {"Fidelity.DepthMapping", "4", {}},
      {"Fidelity.DepthMapping", "-1", {}},
      {"Fidelity.DepthMapping", "+2", 2},
      {"Fidelity.DepthMapping", " 2 ", 2},
      {"Fidelity.DepthMapping", "-0", 0},
      {"Fidelity.DepthMapping", "", {}},
      {"Fidelity.DepthMapping", "+", {}},
      {"Fidelity.DepthMapping", "2.0", {}},
      {"Fidelity.DepthMapping", "2x", {}},
      {"Fidelity.DepthMapping", "High (best)", {}},
      {"Fidelity.CloudDetail", "Off", 3},
      {"Fidelity.GrassHeight", "Medium (100%)", 100},
      {"Fidelity.GrassHeight", "120%", 120},
      {"Fidelity.GrassHeight", "120", 120},
      {"Fidelity.GrassHeight", "49%", {}},
      {"Fidelity.GrassHeight", "201", {}},
      {"Fidelity.GrassHeight", "1.2x", {}},
      {"Fidelity.ObjectDetail", "1.5x", 150},
      {"Fidelity.ObjectDetail", "1.5 X", 150},
      {"Fidelity.ObjectDetail", "4x", 400},
      {"Fidelity.ObjectDetail", "0.49x", {}},
      {"Fidelity.ObjectDetail", "4.01x", {}},
      {"Fidelity.ObjectDetail", "0x", {}},
      {"Fidelity.ObjectDetail", "nanx", {}},
      {"Fidelity.LightDrawDistance", "2.5x", 250},
      {"Fidelity.LightDrawDistance", "Very Short", 50},
      {"Fidelity.LightDrawDistance", "600%", {}},
      {"Fidelity.GroundCoverDrawDistance", "off", 1},
      {"Fidelity.GroundCoverDrawDistance", "OFF", 1},
      {"Fidelity.GroundCoverDrawDistance", "Off (default)", {}},
      {"Fidelity.GroundCoverDrawDistance", "Short (near)", 50},
      {"Fidelity.ShadowDistance", "250 m", 250},
      {"Fidelity.ShadowDistance", "250m", 250},
      {"Fidelity.ShadowDistance", "250 mm", 250},
      {"Fidelity.ShadowDistance", "250 M", {}},
      {"Fidelity.ShadowDistance", "Long", 320},
      {"Fidelity.ShadowDistance", "90", {}},
      {"Fidelity.FogDensity", "Light", 20},
      {"Fidelity.FogDensity", "Clear", 40},
      {"Fidelity.FogDensity", "Retail", 100},
      {"Fidelity.FogDensity", "Original (default)", 100},
      {"Fidelity.FogDensity", "55%", 55},
      {"Fidelity.FogDensity", "1", 1},
      {"Fidelity.FogDensity", "0", {}},
      {"Fidelity.FogDensity", "301", {}},
      {"Fidelity.RenderScale", "Dynamic", 1},
      {"Fidelity.RenderScale", "dynamic mode", 1},
      {"Display.RenderScale", "Dynamic", {}},
      {"Display.RenderScale", "0.77x", 77},
      {"Fidelity.RenderScale", "77%", 77},
      {"Display.RenderScale", "77", 77},
      {"Display.RenderScale", "45%", {}},
      {"Fidelity.DynamicResolution", "60 FPS", 60},
      {"Fidelity.DynamicResolution", "60fps", 60},
      {"Fidelity.DynamicResolution", "60", 60},
      {"Fidelity.DynamicResolution", "45 FPS", {}},
      {"Fidelity.DynamicResolution", "Off", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.key, c.stored), c.value) << c.key << " " << c.stored;
  }
}

TEST(ValueFamilies, ValuesSaveAsTheFamilySays) {
  struct Case {
    const char* key;
    PrefValue value;
    std::optional<std::string> saved;
  };
  const Case cases[] = {
      {"Fidelity.LandscapeSmoothing", PrefValue::of_int(1), "Medium"},
      {"Fidelity.LandscapeSmoothing", PrefValue::of_int(2), "Low"},
      {"Fidelity.DepthMapping", PrefValue::of_int(3), "High"},
      {"Fidelity.CloudDetail", PrefValue::of_int(3), "Off"},
      {"Fidelity.DepthMapping", PrefValue::of_int(4), {}},
      {"Fidelity.DepthMapping", PrefValue::of_int(-1), {}},
      {"Fidelity.DepthMapping", PrefValue::of_bool(true), {}},
      {"Fidelity.DepthMapping", PrefValue::of_float(1.0f), {}},
      {"Fidelity.DepthMapping", PrefValue::of_text("High"), {}},
      {"Fidelity.GrassHeight", PrefValue::of_int(120), "Tall"},
      {"Fidelity.GrassHeight", PrefValue::of_int(82), "Short"},
      {"Fidelity.GrassHeight", PrefValue::of_int(83), "Medium"},
      {"Fidelity.GrassHeight", PrefValue::of_int(-5), {}},
      {"Fidelity.ObjectDetail", PrefValue::of_int(175), "Medium"},
      {"Fidelity.ObjectDetail", PrefValue::of_int(250), "High"},
      {"Fidelity.LightDrawDistance", PrefValue::of_int(250), "2.5x"},
      {"Fidelity.LightDrawDistance", PrefValue::of_int(205), "2.05x"},
      {"Fidelity.LightDrawDistance", PrefValue::of_int(300), "Long"},
      {"Fidelity.GroundCoverDrawDistance", PrefValue::of_int(1), "Off"},
      {"Fidelity.GroundCoverDrawDistance", PrefValue::of_int(120), "1.2x"},
      {"Fidelity.ShadowDistance", PrefValue::of_int(250), "250 m"},
      {"Fidelity.ShadowDistance", PrefValue::of_int(320), "Long"},
      {"Fidelity.FogDensity", PrefValue::of_int(55), "55%"},
      {"Fidelity.FogDensity", PrefValue::of_int(1), "Off"},
      {"Fidelity.RenderScale", PrefValue::of_int(1), "Dynamic"},
      {"Fidelity.RenderScale", PrefValue::of_int(100), "1x"},
      {"Fidelity.RenderScale", PrefValue::of_int(77), "0.77x"},
      {"Fidelity.RenderScale", PrefValue::of_int(50), "0.5x"},
      {"Display.RenderScale", PrefValue::of_int(77), "77%"},
      {"Fidelity.DynamicResolution", PrefValue::of_int(45), "45 FPS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.key, c.value), c.saved) << c.key;
  }
}

TEST(ValueFamilies, SavedMultipliersReadBackToTheSameInteger) {
  for (std::int32_t v = 50; v <= 500; ++v) {
    const auto saved = text("Fidelity.LightDrawDistance", PrefValue::of_int(v));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(read("Fidelity.LightDrawDistance", *saved), v) << *saved;
  }
}

TEST(ValueFamilies, ChoiceRowsKeepTheShownOrder) {
  const auto* scale = find_family("Display.RenderScale");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->choice_rows("Display.RenderScale")->size(), 5u);
  const auto fidelity_rows = scale->choice_rows("Fidelity.RenderScale");
  ASSERT_EQ(fidelity_rows->size(), 6u);
  EXPECT_EQ(fidelity_rows->back(), (Choice{"Dynamic", 1}));
  EXPECT_EQ(fidelity_rows->front(), (Choice{"100%", 100}));
  EXPECT_EQ(find_family("Fidelity.LandscapeSmoothing")->choice_rows("Fidelity.LandscapeSmoothing"),
            (std::vector<Choice>{{"Off", 0}, {"Low", 2}, {"Medium", 1}, {"High", 3}}));
  // A level family handed a foreign key answers nothing.
  const auto* god_rays = find_family("Fidelity.GodRays");
  EXPECT_FALSE(god_rays->is_key("Display.RenderScale"));
  EXPECT_FALSE(god_rays->choice_rows("Display.RenderScale").has_value());
  EXPECT_FALSE(god_rays->parse_value("Display.RenderScale", "High").has_value());
  EXPECT_EQ(find_family("Render.FieldOfView"), nullptr);
}

TEST(ValueFamilies, ScalesLabelsAndStoredFog) {
  EXPECT_EQ(grass_height::scale(0), 1.0f);
  EXPECT_EQ(grass_height::scale(30), 0.5f);
  EXPECT_EQ(grass_height::scale(150), 1.5f);
  EXPECT_EQ(grass_height::scale(250), 2.0f);
  EXPECT_EQ(object_detail::scale(0), 1.5f);
  EXPECT_EQ(object_detail::scale(30), 0.5f);
  EXPECT_EQ(object_detail::scale(1000), 4.0f);
  EXPECT_EQ(shadow_distance::label(500), "Very Long");
  EXPECT_EQ(shadow_distance::label(90), "90 m");
  EXPECT_EQ(fog_density::label(7), "7%");
  const float inf = std::numeric_limits<float>::infinity();
  for (float off : {-1.0f, 0.004f, 0.005f, std::nanf(""), inf}) {
    EXPECT_EQ(fog_density::stored(off), 1) << off;
  }
  EXPECT_EQ(fog_density::stored(0.01f), 2);
  EXPECT_EQ(fog_density::stored(0.5f), 50);
  EXPECT_EQ(fog_density::stored(1.0f), 100);
  EXPECT_EQ(fog_density::stored(5.0f), 300);
}

TEST(ValueFamilies, StyleQueriesFollowTheStore) {
  store::init();
  EXPECT_TRUE(portal_style::enhanced());
  set_value("Display.PortalStyle", PrefValue::of_int(0));
  EXPECT_FALSE(portal_style::enhanced());
  EXPECT_TRUE(ground_coloring::classic());
  set_value("Display.GroundColoring", PrefValue::of_int(1));
  EXPECT_FALSE(ground_coloring::classic());
}

TEST(ValueFamilies, RenderScaleRegistersAClampedDefault) {
  store::init();
  EXPECT_TRUE(render_scale::register_preference(30));
  EXPECT_EQ(inq_value("Display.RenderScale"), PrefValue::of_int(50));
  store::init();
  EXPECT_TRUE(render_scale::register_preference(120));
  EXPECT_EQ(inq_value("Display.RenderScale"), PrefValue::of_int(100));
  EXPECT_FALSE(render_scale::register_preference(70));
}

}  // namespace
}  // namespace ostrel::client_contract
