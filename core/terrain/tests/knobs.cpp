#include <ostrel/terrain/knobs.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace ostrel::terrain {
namespace {

TEST(Knobs, TheTableHoldsNinetyNineKnobsEachWithinItsRange) {
  const auto table = knob_table();
  ASSERT_EQ(table.size(), 99U);
  std::set<std::string_view> names;
  for (const KnobInfo& info : table) {
    SCOPED_TRACE(std::string(info.name));
    EXPECT_TRUE(names.insert(info.name).second);
    EXPECT_LE(info.low, info.high);
    EXPECT_GE(info.fallback, info.low);
    EXPECT_LE(info.fallback, info.high);
    if (info.is_switch) {
      EXPECT_EQ(info.low, 0.0F);
      EXPECT_EQ(info.high, 1.0F);
      EXPECT_TRUE(info.fallback == 0.0F || info.fallback == 1.0F);
    }
  }
  // The knobs the drawn shape reads carry their description.
  for (const Knob k : {Knob::round, Knob::round_width, Knob::round_cap, Knob::pin_fade,
                       Knob::pin_building_margin, Knob::pin_static_margin, Knob::pin_roads,
                       Knob::pin_road_keep, Knob::pin_water, Knob::pin_water_level}) {
    EXPECT_FALSE(knob_info(k).description.empty()) << knob_info(k).name;
  }
}

TEST(Knobs, KnobsSitInTheirPlacesWithTheirUnitsAndGroups) {
  const struct {
    Knob knob;
    std::size_t place;
    std::string_view name;
    KnobGroup group;
    KnobUnit unit;
    float fallback, low, high;
    bool is_switch;
  } cases[] = {
      {Knob::ground, 0, "ground", KnobGroup::ground, KnobUnit::none, 1, 0, 1, true},
      {Knob::round_width, 4, "round_width", KnobGroup::walkable, KnobUnit::metres, 9, 0, 12, false},
      {Knob::pin_road_keep, 12, "pin_road_keep", KnobGroup::pins, KnobUnit::none, 0.4F, 0, 1,
       false},
      {Knob::terraces, 22, "terraces", KnobGroup::terraces, KnobUnit::none, 0, 0, 1, true},
      {Knob::near_blocks, 26, "near_blocks", KnobGroup::far, KnobUnit::blocks, 3, 1, 6, false},
      {Knob::horizon, 33, "horizon", KnobGroup::far, KnobUnit::metres, 30000, 3000, 60000, false},
      {Knob::scree_ground, 50, "scree_ground", KnobGroup::slope, KnobUnit::terrain_type, 14, 0, 31,
       false},
      {Knob::water_clarity, 54, "water_clarity", KnobGroup::water, KnobUnit::metres, 1.6F, 0.1F, 20,
       false},
      {Knob::view, 73, "view", KnobGroup::views, KnobUnit::none, 0, 0, 4, false},
      {Knob::leaf_exposure, 75, "leaf_exposure", KnobGroup::light, KnobUnit::none, 0.1F, 0, 1,
       false},
      {Knob::sun_size, 94, "sun_size", KnobGroup::sky, KnobUnit::degrees, 1, 0.2F, 6, false},
      {Knob::star_twinkle, 98, "star_twinkle", KnobGroup::sky, KnobUnit::none, 1, 0, 2, false},
  };
  for (const auto& c : cases) {
    const KnobInfo& info = knob_info(c.knob);
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(static_cast<std::size_t>(c.knob), c.place);
    EXPECT_EQ(&knob_table()[c.place], &info);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.group, c.group);
    EXPECT_EQ(info.unit, c.unit);
    EXPECT_EQ(info.fallback, c.fallback);
    EXPECT_EQ(info.low, c.low);
    EXPECT_EQ(info.high, c.high);
    EXPECT_EQ(info.is_switch, c.is_switch);
    EXPECT_EQ(Knobs::defaults()[c.knob], c.fallback);
  }
}

TEST(Knobs, SetClampsIntoTheRangeAndSwitchesReadFromOneHalf) {
  Knobs knobs;
  knobs.set(Knob::round_width, 20.0F);
  EXPECT_EQ(knobs[Knob::round_width], 12.0F);
  knobs.set(Knob::detail, 0.1F);
  EXPECT_EQ(knobs[Knob::detail], 0.25F);
  knobs.set(Knob::round_cap, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(knobs[Knob::round_cap], 1.25F);
  knobs.set(Knob::pin_roads, 0.49F);
  EXPECT_EQ(knobs[Knob::pin_roads], 0.0F);
  EXPECT_FALSE(knobs.on(Knob::pin_roads));
  knobs.set(Knob::pin_roads, 0.5F);
  EXPECT_EQ(knobs[Knob::pin_roads], 1.0F);
  EXPECT_TRUE(knobs.on(Knob::pin_roads));
}

TEST(Knobs, SmoothingPresets) {
  EXPECT_FALSE(Knobs::smoothing(0).has_value());
  EXPECT_EQ(Knobs::smoothing(2), Knobs::defaults());
  const struct {
    std::uint8_t level;
    float round_width, round_cap, pin_fade, pin_road_keep;
  } cases[] = {{1, 6, 0.5F, 10, 0.25F},
               {3, 12, 2.5F, 16, 0.5F},
               {7, 12, 2.5F, 16, 0.5F},
               {255, 12, 2.5F, 16, 0.5F}};
  for (const auto& c : cases) {
    const auto knobs = Knobs::smoothing(c.level);
    ASSERT_TRUE(knobs.has_value()) << int{c.level};
    Knobs expected;
    expected.values[static_cast<std::size_t>(Knob::round_width)] = c.round_width;
    expected.values[static_cast<std::size_t>(Knob::round_cap)] = c.round_cap;
    expected.values[static_cast<std::size_t>(Knob::pin_fade)] = c.pin_fade;
    expected.values[static_cast<std::size_t>(Knob::pin_road_keep)] = c.pin_road_keep;
    EXPECT_EQ(*knobs, expected) << int{c.level};
  }
}

}  // namespace
}  // namespace ostrel::terrain
