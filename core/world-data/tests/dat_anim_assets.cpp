#include <ostrel/assets/texture_lookup.hpp>
#include <ostrel/world-data/dat_anim_assets.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

#include <limits>

// The motion tables are written as aggregates that leave out the lists they do not need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ostrel::world_data {
namespace {

namespace an = animation;
using primitives::DataId;
using primitives::Vec3;
using test::animation_bytes;
using test::gfxobj_bytes;
using test::motion;
using test::Payload;
using test::StoreFiles;

// A script of (start time, hook type) steps; sound hooks carry their step number as the id.
std::vector<std::uint8_t> script_bytes(std::uint32_t id,
                                       std::vector<std::pair<double, std::uint32_t>> steps) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(steps.size()));
  std::uint32_t number = 0;
  for (const auto& [start, type] : steps) {
    p.f64(start).u32(type).i32(0);
    if (type == 1) {
      p.u32(0x0A000000 + number);
    }
    p.align4();
    ++number;
  }
  return p.bytes;
}

std::vector<std::uint8_t> emitter_bytes(std::uint32_t id, std::int32_t particle_type,
                                        float max_offset, float max_a, double lifespan,
                                        std::int32_t max_particles = 50,
                                        std::int32_t initial_particles = 5) {
  Payload p;
  p.u32(id).u32(0).i32(2).i32(particle_type).u32(0x01000050).u32(0x01000051);
  p.f64(0.25).i32(max_particles).i32(initial_particles).i32(1000);
  p.f64(4.0).f64(lifespan).f64(0.5);
  p.f32s({0, 0, 1}).f32(0.5F).f32(max_offset);
  p.f32s({0, 0, 1}).f32(1).f32(max_a);
  p.f32s({1, 0, 0}).f32(0).f32(0);
  p.f32s({0, 1, 0}).f32(0).f32(0);
  p.f32s({1, 2, 0.5F, 0, 1, 0.25F}).i32(1);
  return p.bytes;
}

std::vector<std::uint8_t> picture_bytes(std::uint32_t id, std::uint32_t format) {
  const std::uint32_t size = format == 41 ? 4 : 16;
  Payload p;
  p.u32(id).u32(0).u32(2).u32(2).u32(format).u32(size).zeros(size);
  if (format == 41) {
    p.u32(0x04000001);
  }
  return p.bytes;
}

std::vector<std::uint8_t> palette_bytes(std::uint32_t id) {
  Payload p;
  p.u32(id).u32(1).u32(0xFF000000);
  return p.bytes;
}

TEST(DatAnimAssets, AMissingRecordIsReadOnceAndAPresentOneSharedOnce) {
  StoreFiles files;
  auto store = files.modern({{0x03000001, animation_bytes(0x03000001, 2)}});
  DatAnimAssets assets(store);
  EXPECT_EQ(assets.debug_text(), "DatAnimAssets");
  EXPECT_EQ(assets.animation(DataId{0x03000009}), nullptr);
  EXPECT_EQ(assets.animation(DataId{0x03000009}), nullptr);
  EXPECT_EQ(assets.store_reads(), 1U);

  const auto first = assets.animation(DataId{0x03000001});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->num_frames, 2U);
  ASSERT_EQ(first->part_frames.size(), 2U);
  EXPECT_EQ(first->part_frames[1].frames[0].origin, (Vec3{1, 0, 0}));
  EXPECT_EQ(first->part_frames[1].hooks,
            (std::vector<an::AnimHook>{{1, an::HookValue{0x0A000001}, 0}}));
  EXPECT_EQ(assets.animation(DataId{0x03000001}), first);
  EXPECT_EQ(assets.store_reads(), 2U);
}

TEST(DatAnimAssets, SetupsAndDegradesAreConverted) {
  StoreFiles files;
  auto store = files.modern({{0x02000001, test::setup_bytes(0x02000001, {0x01000001}, {4})},
                             {0x11000001, test::degrade_bytes(0x11000001, {0x01000002})}});
  DatAnimAssets assets(store);
  const auto setup = assets.setup(DataId{0x02000001});
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->parts, std::vector<DataId>{DataId{0x01000001}});
  EXPECT_TRUE(setup->holding_locations.contains(4));
  EXPECT_EQ(setup->height, 1.5F);
  EXPECT_FALSE(setup->default_anim_id.has_value());
  const auto degrades = assets.degrade_info(DataId{0x11000001});
  ASSERT_NE(degrades, nullptr);
  ASSERT_EQ(degrades->degrades.size(), 1U);
  EXPECT_EQ(degrades->degrades[0].gfxobj_id, DataId{0x01000002});
  EXPECT_EQ(assets.setup(DataId{0x02000002}), nullptr);
}

TEST(DatAnimAssets, MotionTablesAreRenumberedWithTheNumberingOfTheContainerThatHoldsThem) {
  // The classic set's human table uses the earlier numbering (NextMonster at own 271); the
  // modern companion's uses the final one.
  const auto classic_human =
      test::motion_table_bytes({0x09000001, 0x8000003D, {{0x8000003D, 0x0900010F}}});
  const auto modern_human =
      test::motion_table_bytes({0x09000001, 0x8000003D, {{0x8000003D, 0x41000003}}});
  // The same table under two ids: a cycle of own motion index 300.
  auto table = [](std::uint32_t id) {
    return test::motion_table_bytes({id, 0x8000003D, {}, {motion((61U << 16) | 300U)}});
  };
  StoreFiles files;
  auto store =
      files.classic_with_modern({{0x09000001, classic_human}, {0x09000010, table(0x09000010)}},
                                {{0x09000001, modern_human}, {0x09000011, table(0x09000011)}});
  DatAnimAssets assets(store);
  const auto own = assets.motion_table(DataId{0x09000010});
  const auto companion = assets.motion_table(DataId{0x09000011});
  EXPECT_EQ(assets.numbering(), (StoreNumbering{CommandNumbering::Early, CommandNumbering::Final}));
  ASSERT_NE(own, nullptr);
  ASSERT_NE(companion, nullptr);
  // Own index 300 is final 303 in the earlier numbering.
  EXPECT_TRUE(own->cycles.contains((61U << 16) | 303U));
  EXPECT_EQ(own->cycles.size(), 1U);
  EXPECT_TRUE(companion->cycles.contains((61U << 16) | 300U));
  EXPECT_EQ(companion->cycles.size(), 1U);
  EXPECT_EQ(companion->default_style, an::MotionCommand{0x8000003D});

  // The human table itself, read from the classic portal, comes out in final commands.
  const auto human = assets.motion_table(DataId{0x09000001});
  ASSERT_NE(human, nullptr);
  EXPECT_EQ(human->style_defaults.at(0x8000003D), an::MotionCommand{0x09000112});
}

TEST(DatAnimAssets, AModernStoreRenumbersWithItsOwnNumbering) {
  StoreFiles files;
  auto store = files.modern(
      {{0x09000001, test::motion_table_bytes({0x09000001, 0, {{0x8000003D, 0x0900010F}}})},
       {0x09000002,
        test::motion_table_bytes(
            {0x09000002, 0, {}, {motion((61U << 16) | 350U), motion((61U << 16) | 5U)}})}});
  DatAnimAssets assets(store);
  const auto table = assets.motion_table(DataId{0x09000002});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(assets.numbering(), (StoreNumbering{CommandNumbering::Early, std::nullopt}));
  ASSERT_EQ(table->cycles.size(), 1U);
  EXPECT_TRUE(table->cycles.contains((61U << 16) | 5U));
}

TEST(DatAnimAssets, EmitterInfosGetTheirTypeCheckedTheirReachAndBoundedCounts) {
  struct Case {
    std::int32_t particle_type;
    float max_offset;
    float max_a;
    double lifespan;
    std::int32_t max_particles;
    std::int32_t initial_particles;
    std::int32_t expected_type;
  };
  const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
  const std::vector<Case> cases{
      {13, 2, 3, 0.5, 50, 5, 0},  {0, 2, 3, 1.0, 50, 5, 0},      {3, 2, 3, 0.5, 50, 5, 3},
      {12, 2, 3, 1.0, 50, 5, 12}, {1, 2, 3, 0.5, huge, huge, 1}, {1, 2, 3, 0.5, 20, 30, 1},
  };
  test::Records records;
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    records[0x32000001 + i] = emitter_bytes(0x32000001 + i, c.particle_type, c.max_offset, c.max_a,
                                            c.lifespan, c.max_particles, c.initial_particles);
  }
  StoreFiles files;
  DatAnimAssets assets(files.modern(records));
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto info = assets.emitter_info(DataId{0x32000001 + i});
    ASSERT_NE(info, nullptr) << i;
    EXPECT_EQ(info->particle_type, c.expected_type) << i;
    const float travelled = static_cast<float>(static_cast<double>(c.max_a) * c.lifespan);
    EXPECT_EQ(info->reach, std::max(c.max_offset, travelled)) << i;
    const std::int32_t expected_max = std::min(c.max_particles, 10'000);
    EXPECT_EQ(info->max_particles, expected_max) << i;
    EXPECT_EQ(info->initial_particles, std::min(c.initial_particles, expected_max)) << i;
    EXPECT_EQ(info->total_particles, 1000) << i;
    EXPECT_EQ(info->birthrate, 0.25) << i;
    EXPECT_EQ(info->gfxobj_id, DataId{0x01000050}) << i;
    EXPECT_EQ(info->is_parent_local, 1) << i;
  }
  EXPECT_EQ(assets.emitter_info(DataId{0x32000001})->reach, 2.0F);
  EXPECT_EQ(assets.emitter_info(DataId{0x32000002})->reach, 3.0F);
}

TEST(DatAnimAssets, ScriptsKeepConvertibleStepsSortedAndAScriptWithNoneIsPresentAndEmpty) {
  StoreFiles files;
  auto store = files.modern({
      {0x33000001, script_bytes(0x33000001, {{1.5, 1}, {0.5, 4}, {0.25, 1}})},
      {0x33000002, script_bytes(0x33000002, {{0.5, 4}})},
  });
  DatAnimAssets assets(store);
  const auto script = assets.script(DataId{0x33000001});
  ASSERT_NE(script, nullptr);
  ASSERT_EQ(script->steps.size(), 2U);
  EXPECT_EQ(script->steps[0].start_time, 0.25);
  EXPECT_EQ(script->steps[0].hook, (an::AnimHook{1, an::HookValue{0x0A000002}, 0}));
  EXPECT_EQ(script->steps[1].start_time, 1.5);
  EXPECT_EQ(script->length, 1.5);
  const auto empty = assets.script(DataId{0x33000002});
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->steps.empty());
  EXPECT_EQ(empty->length, 0.0);
  EXPECT_EQ(assets.script(DataId{0x33000003}), nullptr);
}

TEST(DatAnimAssets, AScriptReadFromTheStorePlaysItsHooksOnTime) {
  StoreFiles files;
  std::shared_ptr<const an::AnimAssets> assets = std::make_shared<const DatAnimAssets>(
      files.modern({{0x33000001, script_bytes(0x33000001, {{1.0, 1}, {0.0, 1}, {0.5, 4}})}}));
  an::ScriptManager manager;
  ASSERT_TRUE(manager.add_script(DataId{0x33000001}, *assets, primitives::LocalTime{20.0}));
  ASSERT_FALSE(manager.add_script(DataId{0x33000002}, *assets, primitives::LocalTime{20.0}));
  std::vector<an::AnimHook> hooks;
  manager.update_scripts(hooks, primitives::LocalTime{20.5});
  // The step at 0.0 (written second) is due; the animation-done step was never converted.
  EXPECT_EQ(hooks, (std::vector<an::AnimHook>{{1, an::HookValue{0x0A000001}, 0}}));
  manager.update_scripts(hooks, primitives::LocalTime{21.0});
  EXPECT_EQ(hooks, (std::vector<an::AnimHook>{{1, an::HookValue{0x0A000001}, 0},
                                              {1, an::HookValue{0x0A000000}, 0}}));
  EXPECT_TRUE(manager.queue().empty());
}

TEST(DatAnimAssets, ScriptTablesAreCopied) {
  Payload p;
  p.u32(0x34000001).u32(1).u32(0x75).u32(2).f32(0.5F).u32(0x33000001).f32(1.0F).u32(0x33000002);
  StoreFiles files;
  DatAnimAssets assets(files.modern({{0x34000001, p.bytes}}));
  const auto table = assets.script_table(DataId{0x34000001});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(
      table->script_table.at(0x75),
      (std::vector<an::ScriptAndMod>{{0.5F, DataId{0x33000001}}, {1.0F, DataId{0x33000002}}}));
}

TEST(DatAnimAssets, GfxObjLookupsTakeTheFirstSurfacePaletteAndSurfaceFactsEveryOne) {
  StoreFiles files;
  auto store = files.modern({
      {0x01000001, gfxobj_bytes(0x01000001, {0x08000001, 0x08000002, 0x08000003}, 0x11000001)},
      {0x01000002, gfxobj_bytes(0x01000002, {0x08000001}, 0x11000002)},
      {0x01000003, gfxobj_bytes(0x01000003, {0x08000009, 0x08000002})},
      {0x08000001, test::solid_surface_bytes()},
      // Textured with a palette of their own, through a paletted picture.
      {0x08000002, test::surface_bytes(0x2, 0x06000001, 0x04000002)},
      {0x08000003, test::surface_bytes(0x102, 0x06000002, 0x04000003)},
      {0x06000001, picture_bytes(0x06000001, 41)},
      {0x06000002, picture_bytes(0x06000002, 21)},
      {0x04000001, palette_bytes(0x04000001)},
      {0x04000002, palette_bytes(0x04000002)},
  });
  DatAnimAssets assets(store);
  const assets::StoreTextureSource source(*store);
  const assets::TextureLookup lookup(source, assets::HighRes::Forbidden);

  const auto with = assets.gfxobj(DataId{0x01000001});
  EXPECT_EQ(with, an::GfxObjLookup::found(DataId{0x11000001},
                                          lookup.surface_palette(DataId{0x08000002})));
  EXPECT_TRUE(with.palette.has_value());
  // No surface with a palette: found, with its degrade table and no palette.
  const auto without = assets.gfxobj(DataId{0x01000002});
  EXPECT_EQ(without, an::GfxObjLookup::found(DataId{0x11000002}, std::nullopt));
  EXPECT_EQ(assets.gfxobj(DataId{0x01000009}), an::GfxObjLookup::missing());

  const auto facts = assets.gfxobj_surfaces(DataId{0x01000003});
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(*facts, (std::vector<an::SurfaceFacts>{{std::nullopt, DataId{0x08000009}, 0},
                                                   {DataId{0x06000001}, DataId{0x08000002}, 0x2}}));
  const auto all = assets.gfxobj_surfaces(DataId{0x01000001});
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->size(), 3U);
  EXPECT_EQ((*all)[0], (an::SurfaceFacts{std::nullopt, DataId{0x08000001}, 0x1}));
  EXPECT_EQ((*all)[2], (an::SurfaceFacts{DataId{0x06000002}, DataId{0x08000003}, 0x102}));
  EXPECT_EQ(assets.gfxobj_surfaces(DataId{0x01000009}), nullptr);

  EXPECT_EQ(assets.picture_indexed(DataId{0x06000001}), true);
  EXPECT_EQ(assets.picture_indexed(DataId{0x06000002}), false);
  EXPECT_EQ(assets.picture_indexed(DataId{0x06000003}), std::nullopt);
}

TEST(DatAnimAssets, SurfacePalettesAreSharedBetweenMeshes) {
  StoreFiles files;
  auto store = files.modern({
      {0x01000001, gfxobj_bytes(0x01000001, {0x08000002})},
      {0x01000002, gfxobj_bytes(0x01000002, {0x08000002})},
      {0x08000002, test::surface_bytes(0x2, 0x06000001, 0x04000002)},
      {0x06000001, picture_bytes(0x06000001, 41)},
      {0x04000001, palette_bytes(0x04000001)},
  });
  DatAnimAssets assets(store);
  const auto first = assets.gfxobj(DataId{0x01000001});
  const auto reads_after_first = assets.store_reads();
  const auto second = assets.gfxobj(DataId{0x01000002});
  // The second mesh costs its own record and nothing for the surface.
  EXPECT_EQ(assets.store_reads(), reads_after_first + 1);
  EXPECT_EQ(first.palette, second.palette);
  EXPECT_TRUE(first.palette.has_value());
}

// A value whose copies fail to allocate while `armed` is set.
struct Fragile {
  static inline bool armed = false;
  int value = 0;
  explicit Fragile(int v) : value(v) {}
  Fragile(const Fragile& other) : value(other.value) {
    if (armed) {
      throw std::bad_alloc();
    }
  }
  Fragile& operator=(const Fragile& other) {
    if (armed) {
      throw std::bad_alloc();
    }
    value = other.value;
    return *this;
  }
};

TEST(GuardedCache, AFailedInsertLeavesACacheThatAnswersButRemembersNothing) {
  GuardedCache<Fragile> cache;
  int builds = 0;
  auto build = [&](int v) {
    return [&, v] {
      ++builds;
      return Fragile(v);
    };
  };
  EXPECT_EQ(lookup_or_build(cache, 1, build(10)).value, 10);
  EXPECT_EQ(lookup_or_build(cache, 1, build(11)).value, 10);
  EXPECT_EQ(builds, 1);

  Fragile::armed = true;
  cache.insert(2, Fragile(20));
  Fragile::armed = false;
  EXPECT_TRUE(cache.bypassed());
  EXPECT_EQ(cache.size(), 0U);

  // Every ask builds anew, and nothing is kept.
  EXPECT_EQ(lookup_or_build(cache, 1, build(12)).value, 12);
  EXPECT_EQ(lookup_or_build(cache, 1, build(13)).value, 13);
  EXPECT_EQ(builds, 3);
  EXPECT_FALSE(cache.find(1).has_value());
  EXPECT_EQ(cache.size(), 0U);
}

TEST(GuardedCache, TheLastInsertOfAnIdWins) {
  GuardedCache<int> cache;
  cache.insert(5, 1);
  cache.insert(5, 2);
  EXPECT_EQ(cache.find(5), 2);
  EXPECT_FALSE(cache.find(6).has_value());
  EXPECT_FALSE(cache.bypassed());
}

}  // namespace
}  // namespace ostrel::world_data
