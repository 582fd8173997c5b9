// The values the renderer works out for the frame block, against numbers worked by hand.

#include <ostrel/engine/render/frame_values.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace ostrel::engine {
namespace {

using namespace renderer;
using primitives::ServerTime;

TEST(FrameValues, JitterWalksTheRadicalInversesOfBasesTwoAndThree) {
  struct Case {
    std::uint64_t frame;
    std::array<float, 2> expected;
  };
  const float w = 1280.0F;
  const float h = 720.0F;
  const std::vector<Case> cases = {
      // n = 1: (1/2, 1/3).
      {0, {0.0F, 1.0F / (3.0F * h)}},
      // n = 2: (1/4, 2/3).
      {1, {-0.5F / w, -1.0F / (3.0F * h)}},
      // n = 3: (3/4, 1/9).
      {2, {0.5F / w, (1.0F / 9.0F - 0.5F) * -2.0F / h}},
      // Only the low three bits count: frame 8 is frame 0 again.
      {8, {0.0F, 1.0F / (3.0F * h)}},
      // n = 8: 1000 in base 2 mirrors to 1/16; 22 in base 3 to 2/3 + 2/9 = 8/9.
      {7, {(1.0F / 16.0F - 0.5F) * 2.0F / w, (8.0F / 9.0F - 0.5F) * -2.0F / h}},
  };
  for (const Case& c : cases) {
    const auto j = jitter(c.frame, 1280, 720);
    EXPECT_NEAR(j[0], c.expected[0], 1e-9) << c.frame;
    EXPECT_NEAR(j[1], c.expected[1], 1e-9) << c.frame;
  }
}

TEST(FrameValues, TheRoomsLightWithAndWithoutTheSky) {
  SkyLight sky;
  sky.ambient_colour = {0.5F, 0.4F, 0.3F};
  sky.ambient_boost = 0.5F;
  sky.day_share = 1.0F;
  struct Case {
    const char* what;
    bool sees_sky;
    bool lamps;
    Rgb expected;
  };
  const double room_lamps = std::pow(0.2, 2.2) * 400.0 / 10000.0;  // ≈ 0.00116
  const double room_dark = std::pow(0.6, 2.2) * 400.0 / 10000.0;
  // With the sky at full day: (ambient + 0.2 × boost)^2.2 at 100,000 lux.
  auto daylit = [](double c) { return static_cast<float>(std::pow(c, 2.2) * 10.0); };
  const std::vector<Case> cases = {
      {"no sky, lamps",
       false,
       true,
       {static_cast<float>(room_lamps), static_cast<float>(room_lamps),
        static_cast<float>(room_lamps)}},
      {"no sky, no lamps",
       false,
       false,
       {static_cast<float>(room_dark), static_cast<float>(room_dark),
        static_cast<float>(room_dark)}},
      {"the sky at noon", true, true, {daylit(0.6), daylit(0.5), daylit(0.4)}},
  };
  EXPECT_NEAR(room_lamps, 0.00116, 0.000005);
  for (const Case& c : cases) {
    const Rgb got = indoor_physical(sky, c.sees_sky, c.lamps);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(got[i], c.expected[i], c.expected[i] * 1e-5) << c.what << " " << i;
    }
  }
  // A channel above 1 is clamped before the power.
  sky.ambient_colour = {2.0F, 0.0F, -1.0F};
  sky.ambient_boost = 0.0F;
  const Rgb clamped = indoor_physical(sky, true, false);
  EXPECT_NEAR(clamped[0], 10.0F, 1e-4);
  EXPECT_EQ(clamped[1], 0.0F);
  EXPECT_EQ(clamped[2], 0.0F);
}

TEST(FrameValues, TheRoomsLampScaleIsTheDaysCapWhenTheGameIsBlack) {
  SkyLight sky;
  sky.day_share = 0.5F;
  sky.sun_colour = {0.0F, 0.0F, 0.0F};
  sky.ambient_colour = {0.0F, 0.0F, 0.0F};
  const double cap = 18.0 * std::pow(100000.0 / 18.0, 0.5) / 10000.0;
  EXPECT_NEAR(room_lamp_scale(sky, true), cap, cap * 1e-5);

  // Otherwise the physical light's luma over the game's, held under the cap.
  sky.sun_colour = {0.5F, 0.5F, 0.5F};
  sky.ambient_colour = {0.25F, 0.25F, 0.25F};
  sky.sun_light = {0.02F, 0.02F, 0.02F};
  sky.sky_light = {0.01F, 0.01F, 0.01F};
  const double retail = std::pow(0.75, 2.2);
  EXPECT_NEAR(room_lamp_scale(sky, true), 0.03 / retail, 1e-6);
  sky.sun_light = {10.0F, 10.0F, 10.0F};
  EXPECT_NEAR(room_lamp_scale(sky, true), cap, cap * 1e-5);
  // Without physical lighting the lamps are not scaled.
  EXPECT_EQ(room_lamp_scale(sky, false), 1.0F);
}

TEST(FrameValues, FogRange) {
  SkyLight sky;
  sky.fog_start = 800.0F;
  sky.fog_end = 1000.0F;
  struct Case {
    const char* what;
    float fog_distance;
    float far;
    float density;
    FogRange expected;
  };
  const std::vector<Case> cases = {
      {"no distance fog", 0.0F, 500.0F, 1.0F, {1e9F, 2e9F}},
      {"a negative distance", -3.0F, 500.0F, 1.0F, {1e9F, 2e9F}},
      // The start is held at 0.6 of the whole distance.
      {"as the sky gives it", 1.0F, 500.0F, 1.0F, {600.0F, 1000.0F}},
      // Twice 4,896 m: the whole distance doubles, and the start stays under 0.6 of it.
      {"a far view", 1.0F, 9792.0F, 1.0F, {800.0F, 2000.0F}},
      {"density 2", 1.0F, 9792.0F, 2.0F, {800.0F, 1400.0F}},
      {"density under 1 counts as 1", 1.0F, 9792.0F, 0.5F, {800.0F, 2000.0F}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fog_range(sky, c.fog_distance, c.far, c.density), c.expected) << c.what;
  }
  // A start under 0.6 of the whole distance stays where the sky puts it.
  sky.fog_start = 300.0F;
  EXPECT_EQ(fog_range(sky, 1.0F, 100.0F, 4.0F), (FogRange{300.0F, 475.0F}));
}

TEST(FrameValues, DegradeScale) {
  EXPECT_EQ(degrade_scale(0.0F, 1.0F), 0.0F);
  EXPECT_EQ(degrade_scale(-1.0F, 1.0F), 0.0F);
  // The reference field of view gives a quarter; a wider one more.
  EXPECT_NEAR(degrade_scale(1.0F, 2.0F * 0.5122541F), 0.25F, 1e-7);
  EXPECT_NEAR(degrade_scale(2.0F, 1.5F), std::tan(0.75) / std::tan(0.5122541) * 0.25, 1e-6);
}

TEST(FrameValues, GustRepeatsEveryHundredThousandSeconds) {
  const double g0 = (0.5 * std::sin(0.0) + 0.3 * std::sin(1.3) + 0.2 * std::sin(0.4)) * 0.5 + 0.5;
  EXPECT_NEAR(gust(ServerTime{0.0}, 0.0F), g0, 1e-6);
  EXPECT_EQ(gust(ServerTime{100000.0}, 0.0F), gust(ServerTime{0.0}, 0.0F));
  // A storm pushes the gust toward 1.
  EXPECT_NEAR(gust(ServerTime{0.0}, 1.0F), g0 + (1.0 - g0) * 0.6, 1e-6);
  const double t = 10.0;
  const double g10 =
      (0.5 * std::sin(0.23 * t) + 0.3 * std::sin(0.57 * t + 1.3) + 0.2 * std::sin(1.31 * t + 0.4)) *
          0.5 +
      0.5;
  EXPECT_NEAR(gust(ServerTime{t}, 0.0F), g10, 1e-5);
}

TEST(FrameValues, BreezeTurnsWithTheDay) {
  const auto noon = breeze(0.25F, 1.0F, 0.0F, 0.0F);
  EXPECT_NEAR(noon[0], 0.0F, 1e-6);
  EXPECT_NEAR(noon[1], 0.55F, 1e-6);
  const auto stormy = breeze(0.0F, 2.0F, 1.0F, 1.0F);
  EXPECT_NEAR(stormy[0], 2.0F * 2.3F * 0.8F, 1e-5);
  EXPECT_EQ(stormy[1], 0.0F);
}

TEST(FrameValues, WeatherDimming) {
  const WeatherDimming clear = weather_dimming(0.0F, 0.0F, 0.0F, 0.0F, 0.0F, 0.0F);
  EXPECT_EQ(clear.sun, 1.0F);
  EXPECT_EQ(clear.sky, 1.0F);
  // The heavier of the cover and the darkening counts.
  const WeatherDimming dim = weather_dimming(0.2F, 1.0F, 1.0F, 1.0F, 0.5F, 0.5F);
  EXPECT_NEAR(dim.sun, 0.45 * 0.65 * 0.65 * 0.6, 1e-6);
  EXPECT_NEAR(dim.sky, 0.8 * 0.75 * 7.0, 1e-5);
}

TEST(FrameValues, SkyRadiancePerUnitOfFog) {
  EXPECT_NEAR(sky_per_fog(0.0F), 0.00015F, 1e-9);
  EXPECT_NEAR(sky_per_fog(1.0F), 5.0F, 1e-5);
  EXPECT_NEAR(sky_per_fog(0.5F), 3.0 * std::sqrt(100000.0 / 3.0) / 20000.0, 1e-7);
}

TEST(FrameValues, ClustersOfSixtyFourPixels) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t lamps;
    UVec4 expected;
  };
  const std::vector<Case> cases = {
      {1, 1, 7, {1, 1, 24, 7}},
      {0, 0, 0, {1, 1, 24, 0}},
      {64, 65, 1024, {1, 2, 24, 1024}},
      {1920, 1080, 1025, {30, 17, 24, 1024}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clusters(c.width, c.height, c.lamps), c.expected) << c.width << "x" << c.height;
  }
}

TEST(FrameValues, ReliefTableAndToneCurves) {
  struct Row {
    std::uint32_t level;
    float reach, steps, pack_normal, distance;
  };
  const std::vector<Row> rows = {
      {0, 0, 0, 0, 0},
      {1, 0, 0, 0.7F, 0},
      {2, 0.06F, 0.5F, 0.85F, 20},
      {3, 0.12F, 1.0F, 1.0F, 35},
      {9, 0.12F, 1.0F, 1.0F, 35},
  };
  for (const Row& r : rows) {
    const ReliefRow got = relief_row(r.level);
    EXPECT_EQ(got.reach, r.reach) << r.level;
    EXPECT_EQ(got.steps, r.steps) << r.level;
    EXPECT_EQ(got.pack_normal, r.pack_normal) << r.level;
    EXPECT_EQ(got.distance, r.distance) << r.level;
  }
  EXPECT_EQ(tone_curve_code(ToneCurve::Neutral), 0u);
  EXPECT_EQ(tone_curve_code(ToneCurve::Aces), 1u);
  EXPECT_EQ(tone_curve_code(ToneCurve::Agx), 2u);
}

}  // namespace
}  // namespace ostrel::engine
