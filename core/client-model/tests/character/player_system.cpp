#include <ostrel/client-model/character/player_system.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

using protocol::BaseProperty;
using protocol::BasePropertyValue;
using protocol::PropertyCollection;
using protocol::PropertyKind;

ServerTime at(double t) {
  return ServerTime{t};
}

// A player system that has received a module from the server.
PlayerSystem with_module(protocol::PlayerModule module = {}) {
  if (module.options == 0) {
    module.options = Options{}.options;
  }
  PlayerSystem p;
  p.apply_player_module(module);
  return p;
}

TEST(PlayerOptions, StartingWordsAndEraFeatures) {
  PlayerSystem p;
  EXPECT_EQ(p.options.options, 0x50C4A54AU);
  EXPECT_EQ(p.options.options2, 0x02948700U);
  EXPECT_EQ(p.spell_filters, 0x3FFFU);
  EXPECT_TRUE(p.era_features.fellowship_auto_accept);
  EXPECT_FALSE(p.era_features.spell_research);
}

TEST(PlayerOptions, FellowshipOptionsExcludeEachOther) {
  PlayerSystem p;
  // Ignoring requests is on at start: auto accept turns it off first.
  OptionChange change = p.set_option(18, true, at(0));
  EXPECT_EQ(change.immediate,
            (std::vector<std::pair<std::uint32_t, bool>>{{2, false}, {18, true}}));
  change = p.set_option(2, true, at(0));
  EXPECT_EQ(change.immediate,
            (std::vector<std::pair<std::uint32_t, bool>>{{18, false}, {2, true}}));
  EXPECT_EQ(p.options.options & 0x20000000U, 0U);

  // Without the feature only the option itself changes.
  PlayerSystem q;
  q.era_features.fellowship_auto_accept = false;
  q.set_option(2, false, at(0));
  q.set_option(18, true, at(0));  // turns 2 off (already off): nothing linked
  change = q.set_option(2, true, at(0));
  EXPECT_EQ(change.immediate, (std::vector<std::pair<std::uint32_t, bool>>{{2, true}}));
  EXPECT_NE(q.options.options & 0x20000000U, 0U);
}

TEST(PlayerOptions, SameStateOrUnknownOptionChangesNothing) {
  PlayerSystem p;
  EXPECT_EQ(p.set_option(8, true, at(5)), OptionChange{});  // ShowTooltips is on at start
  EXPECT_EQ(p.set_option(53, true, at(5)), OptionChange{});
  EXPECT_FALSE(p.dirty_since.has_value());
}

TEST(PlayerOptions, SideEffectsFollowTheOption) {
  PlayerSystem p;
  const OptionChange weather = p.set_option(4, true, at(0));
  EXPECT_EQ(weather.side_effect, (OptionSideEffect{OptionSideEffectKind::EnableWeather, false}));
  EXPECT_TRUE(weather.save_later);
  EXPECT_TRUE(weather.immediate.empty());
  EXPECT_EQ(p.set_option(48, true, at(0)).side_effect,
            (OptionSideEffect{OptionSideEffectKind::FogEnabled, false}));
  EXPECT_EQ(p.set_option(7, true, at(0)).side_effect,
            (OptionSideEffect{OptionSideEffectKind::TrackTarget, true}));
  EXPECT_EQ(p.set_option(5, true, at(0)).side_effect,
            (OptionSideEffect{OptionSideEffectKind::SetDay, true}));
  EXPECT_EQ(p.options.options2 & 1U, 1U);
}

TEST(PlayerModule, ReceivedModuleFillsSlotsAndTabs) {
  protocol::PlayerModule m;
  m.options = 0x00010080;  // weather disabled, view combat target
  m.options2 = 0x00200001;
  m.shortcuts = std::vector<protocol::ShortCutData>{
      {0, ObjectId{1}, 0}, {18, ObjectId{2}, 0}, {0xFFFFFFFF, ObjectId{3}, 0}, {0, ObjectId{4}, 0}};
  m.spell_bars = std::vector<std::vector<std::uint32_t>>(10, std::vector<std::uint32_t>{7});
  m.spell_bars[9] = {99};
  m.desired_comps = protocol::PackedHash<std::uint32_t, std::int32_t>{8, {{0x0A00001, 50}}};
  m.timestamp_format = "%H";
  PlayerSystem p;
  p.dirty_since = at(3);
  const auto effects = p.apply_player_module(m);
  EXPECT_EQ(effects[0], (OptionSideEffect{OptionSideEffectKind::SetDay, true}));
  EXPECT_EQ(effects[1], (OptionSideEffect{OptionSideEffectKind::FogEnabled, false}));
  EXPECT_EQ(effects[2], (OptionSideEffect{OptionSideEffectKind::EnableWeather, false}));
  EXPECT_EQ(effects[3], (OptionSideEffect{OptionSideEffectKind::TrackTarget, true}));
  EXPECT_EQ(p.shortcuts[0]->object_id, ObjectId{4});  // a later one of the same index wins
  EXPECT_EQ(p.shortcut_slot_of(ObjectId{2}), std::nullopt);
  EXPECT_EQ(p.spell_tabs[7], std::vector<std::uint32_t>{7});
  EXPECT_EQ(p.desired_comp_level(0x0A00001), 50);
  EXPECT_EQ(p.desired_comp_level(0x0A00002), 0);
  EXPECT_FALSE(p.dirty_since.has_value());

  // The next mirror drops the shortcuts that did not fit a slot.
  ASSERT_TRUE(p.add_shortcut({5, ObjectId{6}, 0}));
  ASSERT_EQ(p.module->shortcuts->size(), 2U);
  EXPECT_EQ((*p.module->shortcuts)[1].object_id, ObjectId{6});

  const auto packed = p.client_packed_module();
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(packed->spell_bars.size(), 8U);
  EXPECT_EQ(packed->timestamp_format, std::nullopt);
  EXPECT_EQ(packed->option_flags, 0x460U | 0x1U | 0x8U);
}

TEST(PlayerShortcuts, SlotsAndTheSearchToTheRight) {
  PlayerSystem p;
  EXPECT_FALSE(p.add_shortcut({18, ObjectId{1}, 0}));
  EXPECT_FALSE(p.remove_shortcut(3));
  for (std::uint32_t slot = 0; slot < 17; ++slot) {
    p.add_shortcut({slot, ObjectId{100 + slot}, 0});
  }
  EXPECT_EQ(p.first_empty_shortcut_to_the_right_of(17), 17U);
  EXPECT_EQ(p.first_empty_shortcut_to_the_right_of(3), 17U);
  ASSERT_TRUE(p.remove_shortcut(0));
  EXPECT_EQ(p.first_empty_shortcut_to_the_right_of(17), 0U);
  EXPECT_EQ(p.first_empty_shortcut_to_the_right_of(40), 0U);
  EXPECT_EQ(p.first_empty_shortcut(), 0U);
  EXPECT_EQ(p.shortcut_slot_of(ObjectId{105}), 5U);
  p.add_shortcut({0, ObjectId{1}, 0});
  p.add_shortcut({17, ObjectId{2}, 0});
  EXPECT_EQ(p.first_empty_shortcut(), std::nullopt);
  EXPECT_EQ(p.first_empty_shortcut_to_the_right_of(4), std::nullopt);
  EXPECT_FALSE(p.dirty_since.has_value());
}

TEST(PlayerSpellFavorites, InsertAppendRemoveAndMirror) {
  PlayerSystem p = with_module();
  EXPECT_FALSE(p.add_spell_favorite(1, 0, 8));
  p.add_spell_favorite(10, 0, 2);
  p.add_spell_favorite(20, -1, 2);
  p.add_spell_favorite(30, 1, 2);
  p.add_spell_favorite(40, 9, 2);
  p.add_spell_favorite(10, 0, 2);
  EXPECT_EQ(p.spell_tabs[2], (std::vector<std::uint32_t>{10, 10, 30, 20, 40}));
  ASSERT_EQ(p.module->spell_bars.size(), 8U);
  EXPECT_EQ(p.module->spell_bars[2], p.spell_tabs[2]);
  EXPECT_TRUE(p.remove_spell_favorite(10, 2));
  EXPECT_EQ(p.module->spell_bars[2], (std::vector<std::uint32_t>{10, 30, 20, 40}));
  EXPECT_FALSE(p.remove_spell_favorite(77, 2));
  EXPECT_FALSE(p.remove_spell_favorite(10, 3));
}

TEST(PlayerPlacement, EntriesRunInBucketOrderNewestFirst) {
  PropertyCollection c;
  const auto prop = [](std::uint32_t key) {
    return BaseProperty{key, BasePropertyValue{PropertyKind::Integer, std::int32_t{1}}};
  };
  placement::set(c, prop(5));
  placement::set(c, prop(16));  // 16 % 11 = 5: same bucket, newest first
  placement::set(c, prop(3));
  placement::set(c, prop(12));  // bucket 1
  std::vector<std::uint32_t> keys;
  for (const auto& e : c.entries) {
    keys.push_back(e.first);
  }
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{12, 3, 16, 5}));

  // Replacing keeps the place.
  placement::set(c, BaseProperty{3, BasePropertyValue{PropertyKind::Integer, std::int32_t{9}}});
  EXPECT_EQ(c.entries[1].first, 3U);
  EXPECT_EQ(std::get<std::int32_t>(c.entries[1].second.value->payload), 9);
}

TEST(PlayerPlacement, TwentyThirdKeyGrowsTheTable) {
  PropertyCollection c;
  for (std::uint32_t key = 1; key <= 22; ++key) {
    placement::set(c, BaseProperty{key, std::nullopt});
  }
  EXPECT_EQ(c.bucket_index, 0);
  placement::set(c, BaseProperty{23, std::nullopt});
  EXPECT_EQ(c.bucket_index, 1);
  // Now ordered by key % 23: 23 lands in bucket 0 ahead of everything.
  EXPECT_EQ(c.entries.front().first, 23U);
  EXPECT_EQ(c.entries[1].first, 1U);
  // A forged size class past the table does not read out of it.
  PropertyCollection forged;
  forged.bucket_index = 200;
  placement::set(forged, BaseProperty{4, std::nullopt});
  EXPECT_EQ(forged.entries.size(), 1U);
}

TEST(PlayerGameplayOptions, TypedByThePropertyTable) {
  PlayerSystem none;
  EXPECT_FALSE(none.set_gameplay_option_string(0x1000008B, "x", at(0)));
  PlayerSystem p = with_module();
  // Find a float and a string key in the table itself.
  std::uint32_t float_key = 0;
  std::uint32_t string_key = 0;
  for (const auto& row : protocol::kPropertyTypeTable) {
    if (row.kind == 4 && float_key == 0)
      float_key = row.name;
    if (row.kind == 7 && string_key == 0)
      string_key = row.name;
  }
  ASSERT_NE(float_key, 0U);
  ASSERT_NE(string_key, 0U);
  EXPECT_FALSE(p.set_gameplay_option_float(string_key, 1.5F, at(9)));
  EXPECT_FALSE(p.module->gameplay_options.has_value());
  EXPECT_FALSE(p.dirty_since.has_value());
  EXPECT_TRUE(p.set_gameplay_option_string(string_key, "hello", at(9)));
  EXPECT_TRUE(p.set_gameplay_option_float(float_key, 1.5F, at(12)));
  EXPECT_EQ(p.dirty_since, at(9));
  EXPECT_EQ(p.module->gameplay_options->version, 2U);
  const auto strings = p.gameplay_option_strings();
  ASSERT_TRUE(strings.has_value());
  EXPECT_EQ(*strings, (std::vector<std::pair<std::uint32_t, std::string>>{{string_key, "hello"}}));
  EXPECT_EQ(p.client_packed_module()->option_flags & 0x200U, 0x200U);
}

TEST(PlayerChatWindows, RowsGrowToTheWindowAndHoldItsSettings) {
  PlayerSystem p = with_module();
  EXPECT_TRUE(p.set_chat_window_option(3, chat_window_key::kOnOff, 5, at(1)));
  EXPECT_TRUE(p.set_chat_window_filter(3, 0x1234567890ULL, at(2)));
  EXPECT_TRUE(p.set_chat_window_option(1, 0x10000087, -4, at(2)));
  EXPECT_FALSE(p.set_chat_window_option(1, 0x10000090, 1, at(2)));
  const PropertyCollection& options = p.module->gameplay_options->properties;
  const auto& rows =
      std::get<std::vector<BaseProperty>>(options.entries.at(0).second.value->payload);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1].name, chat_window_key::kRowName);
  const auto& third = std::get<PropertyCollection>(rows[2].value->payload);
  ASSERT_EQ(third.entries.size(), 2U);
  const BasePropertyValue* on = third.get(chat_window_key::kOnOff);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->kind, PropertyKind::Bool);
  EXPECT_EQ(std::get<bool>(on->payload), true);
  const BasePropertyValue* filter = third.get(chat_window_key::kFilter);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(std::get<std::uint64_t>(filter->payload), 0x1234567890ULL);
  EXPECT_EQ(p.dirty_since, at(1));
}

TEST(PlayerChatWindows, WindowNumbersPastTheClientsWindowsAreRefused) {
  PlayerSystem p = with_module();
  EXPECT_FALSE(p.set_chat_window_filter(0, 1, at(1)));
  EXPECT_FALSE(p.set_chat_window_filter(9, 1, at(1)));
  EXPECT_FALSE(p.set_chat_window_filter(65535, 1, at(1)));
  EXPECT_FALSE(p.module->gameplay_options.has_value());
  EXPECT_FALSE(p.dirty_since.has_value());
  EXPECT_TRUE(p.set_chat_window_filter(kLastChatWindow, 1, at(1)));
}

}  // namespace
}  // namespace ostrel::client_model
