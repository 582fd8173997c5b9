#include "memory_assets.hpp"

#include <ostrel/animation/part_array.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ostrel::animation {
namespace {

using primitives::Quat;
using testing::MemoryAssets;

constexpr std::uint32_t kPalette = 0x04000123;

// A three-part setup over meshes 0x01000001..3, each with the surface palette kPalette;
// placement frames as given.
struct Body {
  MemoryAssets assets;
  std::shared_ptr<SetupData> setup = std::make_shared<SetupData>();

  explicit Body(std::vector<std::uint32_t> placements = {101}) {
    for (std::uint32_t i = 1; i <= 3; ++i) {
      setup->parts.push_back(DataId{0x01000000 + i});
      assets.gfxobjs[0x01000000 + i] = GfxObjLookup::found(std::nullopt, DataId{kPalette});
    }
    for (const std::uint32_t p : placements) {
      AnimFrame f;
      f.frames.assign(3, Frame{Vec3{static_cast<float>(p), 0.0F, 0.0F}, Quat{}});
      setup->placement_frames[p] = f;
    }
    setup->selection_sphere = primitives::Sphere{Vec3{0.0F, 0.5F, 1.0F}, 0.75F};
    setup->height = 1.8F;
  }

  PartArray make(Sequence& seq) {
    auto array = PartArray::create_setup(setup, true, seq, assets);
    EXPECT_TRUE(array.has_value());
    return array.value_or(PartArray{});
  }
};

TEST(PartArray, AMissingMeshFailsTheWholeBuild) {
  Body body;
  body.assets.gfxobjs.erase(0x01000002);
  Sequence seq;
  EXPECT_FALSE(PartArray::create_setup(body.setup, true, seq, body.assets).has_value());
  const auto bare = PartArray::create_setup(body.setup, false, seq, body.assets);
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(bare->parts.empty());
  // A failed rebuild keeps the parts there were.
  Body good;
  auto array = good.make(seq);
  ASSERT_EQ(array.parts.size(), 3U);
  good.assets.gfxobjs.erase(0x01000003);
  EXPECT_FALSE(array.init_parts(good.assets));
  EXPECT_EQ(array.parts.size(), 3U);
  // A part id of 0 fails too.
  Body zero;
  zero.setup->parts[1] = DataId{0};
  EXPECT_FALSE(PartArray::create_setup(zero.setup, true, seq, zero.assets).has_value());
}

TEST(PartArray, PartsTakeTheirMeshPaletteDegradesAndScales) {
  Body body;
  body.assets.gfxobjs[0x01000002] = GfxObjLookup::found(DataId{0x11000001}, DataId{kPalette});
  auto table = std::make_shared<DegradeInfo>();
  table->degrades.push_back(GfxObjInfo{DataId{0x01000009}, 1, 0.0F, 25.0F, 50.0F});
  body.assets.degrades[0x11000001] = table;
  body.assets.gfxobjs[0x01000009] = GfxObjLookup::found(std::nullopt, DataId{0x04000777});
  body.assets.gfxobjs[0x01000003] = GfxObjLookup::no_answer();
  body.setup->default_scale = std::vector<Vec3>{Vec3{2.0F, 2.0F, 2.0F}};
  Sequence seq;
  auto array = body.make(seq);
  ASSERT_EQ(array.parts.size(), 3U);
  EXPECT_EQ(array.parts[0].palette_key, kPalette);
  EXPECT_EQ(array.parts[0].gfx_scale, (Vec3{2.0F, 2.0F, 2.0F}));
  EXPECT_EQ(array.parts[1].degrade, table);
  EXPECT_EQ(array.parts[1].palette_key, 0x04000777U);  // the first degrade's palette
  EXPECT_EQ(array.parts[2].gfxobj_id, DataId{0x01000003});
  EXPECT_EQ(array.parts[2].palette_key, 0U);
  EXPECT_EQ(array.parts[2].index, 2U);
  EXPECT_EQ(array.parts[1].gfx_scale, (Vec3{1.0F, 1.0F, 1.0F}));

  array.set_scale_internal(Vec3{0.5F, 0.5F, 3.0F});
  EXPECT_EQ(array.parts[0].gfx_scale, (Vec3{0.5F * 2.0F, 0.5F * 2.0F, 3.0F * 2.0F}));
  EXPECT_EQ(array.parts[2].gfx_scale, (Vec3{0.5F, 0.5F, 3.0F}));
  EXPECT_EQ(array.height(), 3.0F * 1.8F);
  const auto sphere = array.selection_sphere();
  EXPECT_EQ(sphere.center, (Vec3{0.0F, 0.5F * 0.5F, 1.0F * 3.0F}));
  EXPECT_EQ(sphere.radius, 0.75F * 3.0F);

  // A degrade table whose first mesh is missing makes the part missing.
  body.assets.gfxobjs.erase(0x01000009);
  EXPECT_EQ(PhysicsPart::load_gfxobj_array(DataId{0x01000002}, body.assets).kind,
            GfxObjOutcome::Kind::Missing);
}

TEST(PartArray, ObjectDescriptionsChangeMeshesTexturesAndPalettes) {
  Body body;
  body.assets.gfxobjs[0x01000050] = GfxObjLookup::found(std::nullopt, DataId{kPalette});
  Sequence seq;
  auto array = body.make(seq);
  ObjDesc desc;
  desc.texture_changes = {
      {2, 0x05000001, 0x05000002}, {2, 0x05000001, 0x05000003}, {1, 0x05000010, 0x05000011}};
  desc.subpalettes = {{0x04000900, 8, 16}};
  desc.palette_id = kPalette;
  EXPECT_TRUE(array.do_obj_desc_changes_with(desc, body.assets));
  ASSERT_TRUE(array.parts[2].overrides.has_value());
  // The later new texture for the same old one wins.
  EXPECT_EQ(array.parts[2].overrides->texture_changes,
            (std::vector<TextureChange>{{0x05000001, 0x05000003}}));
  EXPECT_EQ(array.parts[2].overrides->palette_ranges, desc.subpalettes);

  // A new mesh for part 2 drops its texture changes and keeps its palette.
  ObjDesc swap;
  swap.anim_part_changes = {{2, DataId{0x01000050}}};
  EXPECT_TRUE(array.do_obj_desc_changes_with(swap, body.assets));
  EXPECT_EQ(array.parts[2].gfxobj_id, DataId{0x01000050});
  ASSERT_TRUE(array.parts[2].overrides.has_value());
  EXPECT_TRUE(array.parts[2].overrides->texture_changes.empty());
  EXPECT_TRUE(array.parts[2].overrides->has_palette);
  EXPECT_EQ(array.parts[2].overrides->palette_ranges, desc.subpalettes);

  // Entries that cannot be applied make the answer false and change nothing else.
  ObjDesc bad;
  bad.anim_part_changes = {{7, DataId{0x01000050}}, {0, DataId{0}}, {1, DataId{0x01000077}}};
  bad.texture_changes = {{9, 1, 2}};
  EXPECT_FALSE(array.do_obj_desc_changes_with(bad, body.assets));
  EXPECT_EQ(array.parts[0].gfxobj_id, DataId{0x01000001});
  EXPECT_EQ(array.parts[1].gfxobj_id, DataId{0x01000002});

  // Subpalettes with palette 0 apply nothing.
  ObjDesc no_palette;
  no_palette.subpalettes = {{0x04000901, 0, 8}};
  EXPECT_FALSE(array.do_obj_desc_changes_with(no_palette, body.assets));
  EXPECT_EQ(array.parts[2].overrides->palette_ranges, desc.subpalettes);

  // From the default: palettes dropped, texture changes kept, empty overrides removed.
  EXPECT_TRUE(array.do_obj_desc_changes_from_default_with(ObjDesc{}, body.assets));
  EXPECT_FALSE(array.parts[2].overrides.has_value());
  ASSERT_TRUE(array.parts[1].overrides.has_value());
  EXPECT_FALSE(array.parts[1].overrides->has_palette);
  EXPECT_EQ(array.parts[1].overrides->texture_changes.size(), 1U);
}

TEST(PartArray, PlacementFrameChoice) {
  struct Case {
    std::vector<std::uint32_t> placements;
    bool answer;
    std::optional<std::uint32_t> chosen;
  };
  const std::vector<Case> cases{
      {{0, 101}, true, 101},
      {{0}, true, 0},
      {{5}, false, std::nullopt},
      {{}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    Body body(c.placements);
    Sequence seq;
    seq.placement_id = 77;
    auto array = PartArray::create_setup(body.setup, false, seq, body.assets);
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->set_placement_frame(101, seq), c.answer);
    if (c.chosen) {
      ASSERT_TRUE(seq.placement_frame.has_value());
      EXPECT_EQ(*seq.placement_frame, body.setup->placement_frames.at(*c.chosen));
      EXPECT_EQ(seq.placement_id, *c.chosen);
    } else {
      EXPECT_FALSE(seq.placement_frame.has_value());
      EXPECT_EQ(seq.placement_id, 0U);
    }
  }
}

TEST(PartArray, PosingTakesAsManyFramesAsThereAreParts) {
  Body body;
  for (std::uint32_t i = 4; i <= 12; ++i) {
    body.setup->parts.push_back(DataId{0x01000000 + i});
    body.assets.gfxobjs[0x01000000 + i] = GfxObjLookup::found(std::nullopt, std::nullopt);
  }
  auto anim = std::make_shared<AnimationData>();
  anim->num_frames = 2;
  for (std::uint32_t f = 0; f < 2; ++f) {
    AnimFrame frame;
    for (std::uint32_t p = 0; p < 20; ++p) {
      frame.frames.push_back(
          Frame{Vec3{static_cast<float>(p), static_cast<float>(f), 0.0F}, Quat{}});
    }
    anim->part_frames.push_back(frame);
  }
  body.assets.animations[0x03000001] = anim;
  Sequence seq;
  auto array = body.make(seq);
  ASSERT_EQ(array.parts.size(), 12U);
  array.set_scale_internal(Vec3{2.0F, 2.0F, 2.0F});
  const Frame object{Vec3{10.0F, 20.0F, 0.0F}, Quat{}};
  // Nothing plays: the placement pose.
  array.update_parts(object, seq);
  EXPECT_EQ(array.parts[0].frame.origin, (Vec3{10.0F + 101.0F * 2.0F, 20.0F, 0.0F}));
  seq.append_animation(AnimData{DataId{0x03000001}, 0, -1, 10.0F}, body.assets);
  seq.frame_number = 0.25;
  array.update_parts(object, seq);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(array.parts[i].frame.origin,
              (Vec3{10.0F + static_cast<float>(i) * 2.0F, 20.0F, 0.0F}));
  }
  // Between steps the two frames are blended.
  array.update_parts_between(object, seq, 0.05);
  EXPECT_NEAR(array.parts[3].frame.origin.y, 20.0F + 0.75F * 2.0F, 1e-5F);
  EXPECT_EQ(array.parts[3].frame.origin.x, 10.0F + 3.0F * 2.0F);
}

TEST(PartArray, TranslucencyAndLighting) {
  Body body;
  Sequence seq;
  auto array = body.make(seq);
  EXPECT_FALSE(array.set_part_translucency_internal(3, false, 0.5F));
  ASSERT_TRUE(array.set_part_translucency_internal(0, false, 0.5F));
  EXPECT_EQ(array.parts[0].material, (Material{0.5F, 1.0F, 0.0F}));
  ASSERT_TRUE(array.set_part_translucency_internal(0, false, 1.0F));
  EXPECT_EQ(array.parts[0].draw_flags & kPartNoDraw, kPartNoDraw);
  EXPECT_EQ(array.parts[0].material, (Material{0.5F, 1.0F, 0.0F}));
  ASSERT_TRUE(array.set_part_translucency_internal(0, false, 0.0F));
  EXPECT_EQ(array.parts[0].draw_flags & kPartNoDraw, 0U);
  EXPECT_FALSE(array.parts[0].material.has_value());
  ASSERT_TRUE(array.set_part_translucency_internal(1, true, 0.7F));
  EXPECT_FALSE(array.parts[1].material.has_value());

  ASSERT_TRUE(array.set_part_translucency_internal(2, false, 0.25F));
  array.apply_lighting(1);
  EXPECT_EQ(array.parts[0].material, (Material{0.0F, 0.35F, 0.0F}));
  EXPECT_EQ(array.parts[2].material, (Material{0.25F, 0.35F, 0.0F}));
  array.apply_lighting(7);
  EXPECT_EQ(array.parts[1].material, (Material{0.0F, 1.0F, 0.99F}));
  array.apply_lighting(0);
  EXPECT_FALSE(array.parts[0].material.has_value());
  EXPECT_FALSE(array.parts[1].material.has_value());
  EXPECT_EQ(array.parts[2].material, (Material{0.25F, 1.0F, 0.0F}));
}

TEST(Degrade, LevelsByDistanceForcedAndFirst) {
  DegradeInfo table;
  const std::vector<float> ideals{25.0F, 75.0F, 200.0F};
  for (std::size_t i = 0; i < ideals.size(); ++i) {
    table.degrades.push_back(GfxObjInfo{DataId{static_cast<std::uint32_t>(i + 1)},
                                        static_cast<std::int32_t>(i + 2), ideals[i] - 10.0F,
                                        ideals[i], ideals[i] + 40.0F});
  }
  struct Case {
    DegradeParams params;
    float distance;
    std::uint32_t level;
  };
  const std::vector<Case> cases{
      {{-1, 0.0F, 0.0F, false}, 120.0F, 2},
      {{-1, 0.0F, 0.0F, false}, 10.0F, 0},
      {{-1, 0.0F, 0.0F, false}, -60.0F, 1},
      {{-1, 50.0F, 0.0F, false}, 120.0F, 1},
      {{-1, 0.0F, 0.0F, false}, 500.0F, 2},
      // A positive blend moves the threshold toward max_dist: 75 + 0.5 x 40 = 95.
      {{-1, 0.0F, 0.5F, false}, 90.0F, 1},
      // A negative blend toward min_dist: 75 - 0.5 x 10 = 70.
      {{-1, 0.0F, -0.5F, false}, 72.0F, 2},
      {{1, 0.0F, 0.0F, false}, 500.0F, 1},
      {{9, 0.0F, 0.0F, false}, 0.0F, 2},
      {{-5, 0.0F, 0.0F, false}, 500.0F, 0},
      {{-1, 0.0F, 0.0F, true}, 500.0F, 0},
  };
  for (const auto& c : cases) {
    const auto got = degrade::get_degrade(table, c.params, c.distance);
    EXPECT_EQ(got.level, c.level) << c.distance << " forced " << c.params.forced_level;
    EXPECT_EQ(got.degrade_mode, table.degrades[c.level].degrade_mode);
  }
  EXPECT_EQ(degrade::get_degrade(DegradeInfo{}, DegradeParams{}, 3.0F), (degrade::Level{0, 1}));
}

}  // namespace
}  // namespace ostrel::animation
