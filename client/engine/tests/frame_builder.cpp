// The frame block's builder: the matrices with their jitter and history, the switch bits for
// the frame's conditions, the second write, the fixed constants and the fields it places.

#include <ostrel/engine/render/frame_builder.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace ostrel::engine {
namespace {

FrameSources sources() {
  FrameSources s;
  s.camera.position = {10.0F, 20.0F, 3.0F};
  s.camera.yaw = 0.4F;
  s.camera.pitch = -0.1F;
  s.camera.fov = 1.1F;
  s.camera.near = 0.2F;
  s.camera.far = 800.0F;
  s.output_width = 1600;
  s.output_height = 900;
  s.render_width = 1200;
  s.render_height = 675;
  s.clock = primitives::ServerTime{90000.5};
  s.lamps = 3;
  return s;
}

std::array<float, 2> ndc(const Mat4& m, const Vec4& p) {
  const Vec4 clip = transform(m, p);
  return {clip[0] / clip[3], clip[1] / clip[3]};
}

TEST(FrameBuilder, TheFirstFrameMovesNothingAndLaterFramesRememberTheirMatrix) {
  FrameSources s = sources();
  s.jitters = true;
  FrameHistory history;
  const Frame first = build_frame(s, history);
  const Mat4 unjittered = s.camera.view_projection(1600.0F / 900.0F);
  EXPECT_EQ(first.prev_view_proj, unjittered);
  EXPECT_NE(first.view_proj, unjittered);

  // Frame 0 jitters by n = 1: (0, 1 / (3 × render height)) in device coordinates.
  const Vec4 point{12.0F, 40.0F, 2.0F, 1.0F};
  const auto still = ndc(unjittered, point);
  const auto moved = ndc(first.view_proj, point);
  EXPECT_NEAR(moved[0] - still[0], 0.0F, 1e-6);
  EXPECT_NEAR(moved[1] - still[1], 1.0F / (3.0F * 675.0F), 1e-6);
  EXPECT_EQ(first.jitter[0], 0.0F);
  EXPECT_FLOAT_EQ(first.jitter[1], 1.0F / (3.0F * 675.0F));

  // The inverse is the jittered matrix's.
  const Mat4 product = multiply(first.view_proj, first.inv_view_proj);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(at(product, r, c), r == c ? 1.0F : 0.0F, 1e-4);
    }
  }

  // The next frame's previous matrix is this one's without the jitter.
  s.camera.yaw = 0.5F;
  s.frame_count = 1;
  s.clock = primitives::ServerTime{90001.0};
  const Frame second = build_frame(s, history);
  EXPECT_EQ(second.prev_view_proj, unjittered);
  EXPECT_EQ(second.wind[3], 90000.5F);
  EXPECT_EQ(second.view, s.camera.view());

  // Without jitter the two matrices of a first frame agree.
  FrameSources plain = sources();
  FrameHistory fresh;
  const Frame unmoved = build_frame(plain, fresh);
  EXPECT_EQ(unmoved.view_proj, unmoved.prev_view_proj);
  EXPECT_EQ(unmoved.jitter[0], 0.0F);
  EXPECT_EQ(unmoved.jitter[1], 0.0F);
}

TEST(FrameBuilder, SwitchBitsFollowTheFramesConditions) {
  constexpr std::uint32_t kAlways =
      F_PHYSICAL | F_ATMOSPHERE | F_HEIGHT_BLEND | F_TRIPLANAR | F_DETAIL | F_MACRO | F_DISTANT;
  struct Case {
    const char* what;
    void (*change)(FrameSources&);
    std::uint32_t set;
    std::uint32_t clear;
  };
  const std::vector<Case> cases = {
      {"the defaults", [](FrameSources&) {}, kAlways | F_SHADOWS | F_LAMPS | F_RELIEF,
       F_AO | F_GI | F_LAMP_RAYS | F_WATER | F_COVER | F_WEBS | F_PARTICLES_ONCE},
      {"no lamps", [](FrameSources& s) { s.lamps = 0; }, kAlways, F_LAMPS | F_LAMP_RAYS},
      {"lamps off", [](FrameSources& s) { s.switches.lamps = false; }, kAlways, F_LAMPS},
      {"a lamp with a ray slot", [](FrameSources& s) { s.lamp_ray_slot = true; },
       F_LAMPS | F_LAMP_RAYS, 0},
      {"a ray slot without lamps",
       [](FrameSources& s) {
         s.lamp_ray_slot = true;
         s.lamps = 0;
       },
       0, F_LAMP_RAYS},
      {"the outside unseen", [](FrameSources& s) { s.outside_seen = false; }, kAlways,
       F_SHADOWS | F_WATER},
      {"shadows off", [](FrameSources& s) { s.switches.shadows = false; }, 0, F_SHADOWS},
      {"water drawn", [](FrameSources& s) { s.water_drawn = true; }, F_WATER, 0},
      {"water drawn with the switch off",
       [](FrameSources& s) {
         s.water_drawn = true;
         s.switches.water = false;
       },
       0, F_WATER},
      {"relief level 1", [](FrameSources& s) { s.switches.relief_level = 1; }, 0, F_RELIEF},
      {"relief level 3", [](FrameSources& s) { s.switches.relief_level = 3; }, F_RELIEF, 0},
      {"webs stepped", [](FrameSources& s) { s.webs_stepped = true; }, F_WEBS, 0},
      {"particles lit once", [](FrameSources& s) { s.switches.particles_lit_once = true; },
       F_PARTICLES_ONCE, 0},
      {"ground cover on", [](FrameSources& s) { s.switches.ground_cover = true; }, 0, F_COVER},
  };
  for (const Case& c : cases) {
    FrameSources s = sources();
    c.change(s);
    FrameHistory history;
    const std::uint32_t bits = build_frame(s, history).switches[3];
    EXPECT_EQ(bits & c.set, c.set) << c.what;
    EXPECT_EQ(bits & c.clear, 0u) << c.what;
    EXPECT_EQ(bits, first_switches(s)) << c.what;
  }
}

TEST(FrameBuilder, TheLampCountInTheClusters) {
  struct Case {
    std::size_t lamps;
    bool switch_on;
    std::uint32_t count;
    bool flag;
  };
  const std::vector<Case> cases = {
      {0, true, 0, false}, {5, true, 5, true}, {1025, true, 1024, true}, {12, false, 0, false}};
  for (const Case& c : cases) {
    FrameSources s = sources();
    s.lamps = c.lamps;
    s.switches.lamps = c.switch_on;
    FrameHistory history;
    const Frame f = build_frame(s, history);
    EXPECT_EQ(f.cluster[3], c.count) << c.lamps;
    EXPECT_EQ((f.switches[3] & F_LAMPS) != 0, c.flag) << c.lamps;
  }
  // A 1 × 1 render: one tile each way.
  FrameSources tiny = sources();
  tiny.render_width = 1;
  tiny.render_height = 1;
  FrameHistory history;
  EXPECT_EQ(build_frame(tiny, history).cluster, (UVec4{1, 1, 24, 3}));
}

TEST(FrameBuilder, TheSecondWriteDiffersOnlyInTheSwitchWord) {
  FrameSources s = sources();
  s.lamp_ray_slot = true;
  FrameHistory history;
  Frame f = build_frame(s, history);
  const auto first = frame_bytes(f);
  f.switches[3] = second_switches(f.switches[3], true, true, false);
  const auto second = frame_bytes(f);
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    if (i / 4 != kSwitchWord) {
      EXPECT_EQ(first[i], second[i]) << "byte " << i;
    }
  }
  EXPECT_NE(std::memcmp(first.data() + 316, second.data() + 316, 4), 0);

  struct Case {
    bool ao;
    bool gi;
    bool ready;
    std::uint32_t expected;
  };
  const std::uint32_t base = F_PHYSICAL | F_LAMPS | F_LAMP_RAYS;
  const std::vector<Case> cases = {
      {false, false, true, base},
      {true, false, true, base | F_AO},
      {false, true, true, base | F_GI},
      {true, true, false, (base | F_AO | F_GI) & ~F_LAMP_RAYS},
      {false, false, false, base & ~F_LAMP_RAYS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(second_switches(base, c.ao, c.gi, c.ready), c.expected);
  }
}

TEST(FrameBuilder, FixedConstantsAndPlacedFields) {
  FrameSources s = sources();
  s.settings.cluster_reach = 0.25F;
  s.settings.headroom = 0.5F;
  s.settings.visible_capacity = 0x1'0000'0005ull;
  s.settings.ground_material = 77;
  s.settings.tone_curve = ToneCurve::Agx;
  s.origin_block = {-3, 41};
  s.sealed = true;
  FrameHistory history;
  const Frame f = build_frame(s, history);
  EXPECT_EQ(f.shadow, (Vec4{0.000244140625F, 0.25F, 0.1F, 0.012F}));
  EXPECT_EQ(f.cluster_z[0], 0.5F);
  EXPECT_EQ(f.cluster_z[1], 1.0F);
  EXPECT_NEAR(f.cluster_z[3], std::tan(0.55), 1e-6);
  EXPECT_NEAR(f.cluster_z[2], std::tan(0.55) * 1600.0 / 900.0, 1e-5);
  EXPECT_EQ(f.lists, (UVec4{0xFFFFFFFFu, 64, 77, std::bit_cast<std::uint32_t>(1.0F)}));
  EXPECT_EQ(f.surfaces[1], 18.0F);
  EXPECT_EQ(std::bit_cast<std::int32_t>(f.surfaces[2]), -3);
  EXPECT_EQ(std::bit_cast<std::int32_t>(f.surfaces[3]), 41);
  EXPECT_EQ(f.camera, (Vec4{10.0F, 20.0F, 3.0F, 2.0F}));
  EXPECT_EQ(f.indoor[3], 1.0F);
  EXPECT_EQ(f.params[2], 1200.0F);
  EXPECT_EQ(f.params[3], 675.0F);
  // The clock: wrapped at a day in the sun's slot, at ten minutes in the shore's.
  EXPECT_FLOAT_EQ(f.sun_light[3], 3600.5F);
  EXPECT_FLOAT_EQ(f.shore[2], 0.5F);
  EXPECT_FLOAT_EQ(f.shore[1], 0.5F / 600.0F);
  // The fog range lands in fog.w and params.x.
  const renderer::FogRange fog =
      renderer::fog_range(s.sky, s.settings.fog_distance, s.camera.far, s.settings.fog_density);
  EXPECT_EQ(f.fog[3], fog.start);
  EXPECT_EQ(f.params[0], fog.whole);
  // Relief level 2 by default.
  EXPECT_EQ(f.surfaces[0], 0.06F);
  EXPECT_EQ(f.relief[2], 20.0F);
}

TEST(FrameBuilder, TheFirstEightFeetMakePoolsOfDarkness) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{11}}) {
    std::vector<primitives::Vec3> feet;
    for (std::size_t i = 0; i < count; ++i) {
      feet.push_back({static_cast<float>(i), 2.0F * static_cast<float>(i), 1.0F});
    }
    FrameSources s = sources();
    s.feet = feet;
    FrameHistory history;
    const Frame f = build_frame(s, history);
    for (std::size_t i = 0; i < 8; ++i) {
      if (i < count) {
        EXPECT_EQ(f.umbrae[i], (Vec4{feet[i].x, feet[i].y, 1.0F, 0.9F})) << count << " " << i;
      } else {
        EXPECT_EQ(f.umbrae[i], Vec4{}) << count << " " << i;
      }
    }
  }
}

TEST(FrameBuilder, AmbienceWordsAndFog) {
  FrameSources s = sources();
  FrameHistory history;
  const Frame neutral = build_frame(s, history);
  EXPECT_EQ(neutral.ambience_zenith, (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(neutral.ambience_horizon, (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(neutral.ambience_grade, (Vec4{1, 1, 1, 1}));
  EXPECT_EQ(neutral.ambience_clouds, (Vec4{1, 1, 1, 0}));
  EXPECT_EQ(neutral.ambience_fog, Vec4{});

  AmbienceState ambience;
  ambience.fog_colour = {0.5F, 0.25F, 1.0F};
  ambience.fog_weight = 0.5F;
  ambience.fog_reach = 200.0F;
  ambience.dimming = 0.5F;
  s.ambience = ambience;
  s.sky.day_share = 1.0F;
  s.sky.sun_light = {2.0F, 2.0F, 2.0F};
  const Frame weighed = build_frame(s, history);
  // The stand-in's frame words are zero.
  EXPECT_EQ(weighed.ambience_grade, Vec4{});
  EXPECT_NEAR(weighed.ambience_fog[0], 0.5F * 5.0F, 1e-4);
  EXPECT_NEAR(weighed.ambience_fog[2], 1.0F * 5.0F, 1e-4);
  EXPECT_FLOAT_EQ(weighed.ambience_fog[3], 2.0F * 0.5F / 200.0F);
  // The ambience's dimming takes 0.8 of itself off the sun.
  EXPECT_FLOAT_EQ(weighed.sun_light[0], 2.0F * 0.6F);
}

TEST(FrameBuilder, CascadesAreKeptUntilNewOnesArrive) {
  FrameSources s = sources();
  CascadeRecords records;
  records.to_atlas[2] = kIdentity;
  records.far = {10, 20, 40, 80};
  s.cascades = records;
  FrameHistory history;
  EXPECT_EQ(build_frame(s, history).cascade_far, records.far);
  s.cascades.reset();
  const Frame kept = build_frame(s, history);
  EXPECT_EQ(kept.cascade_far, records.far);
  EXPECT_EQ(kept.cascades[2], kIdentity);
}

}  // namespace
}  // namespace ostrel::engine
