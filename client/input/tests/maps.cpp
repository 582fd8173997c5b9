#include <ostrel/input/action_map.hpp>
#include <ostrel/input/key_map.hpp>
#include <ostrel/input/keys_page.hpp>
#include <ostrel/input/scheme.hpp>

#include "records.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ostrel::input {
namespace {

using test::ActionRecord;
using test::button;
using test::key;
using test::KeymapRecord;
using test::kShift;

TEST(KeymapRecord, ReadsDevicesMetaKeysAndBindingsInRecordOrder) {
  KeymapRecord record = test::standard_keymap();
  record.id = 0x14000007;
  record.maps = {{input_map::kMovementCommands,
                  {{key(0x11), 0, activation::kClick, 41}, {key(0x1F), kShift, 1, 42}}},
                 {input_map::kCameraControls, {{button(1), 0, activation::kDown, 100}}}};
  const auto map = MasterInputMap::read(record.bytes().span());
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(map->record_id, 0x14000007U);
  EXPECT_EQ(map->name, "Default");
  EXPECT_EQ(map->guid, record.guid);
  ASSERT_EQ(map->devices.size(), 2U);
  EXPECT_EQ(map->devices[1], (DeviceKeyMapEntry{DeviceType::Mouse, kGuidSysMouse}));
  ASSERT_EQ(map->meta_keys.size(), 5U);
  EXPECT_EQ(map->meta_keys[2], (MetaKey{key(dik::kRightControl), test::kControl}));
  EXPECT_EQ(map->meta_mask, kShift | test::kControl | test::kAlt);
  ASSERT_EQ(map->input_maps.size(), 2U);
  EXPECT_EQ(map->input_maps[0].id, input_map::kMovementCommands);
  EXPECT_EQ(map->input_maps[0].bindings[1],
            (Binding{ControlChord{key(0x1F), kShift, activation::kDown}, 42}));
  EXPECT_EQ(map->input_maps[1].bindings[0].chord.control, button(1));
}

TEST(KeymapRecord, RefusesWhatDoesNotEndAtTheRecordsEndOrNamesNoDevice) {
  KeymapRecord good = test::standard_keymap();
  good.maps = {{input_map::kMovementCommands, {{key(0x11), 0, activation::kClick, 41}}}};
  const auto whole = good.bytes();

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  auto trailing = whole.data;
  trailing.insert(trailing.end(), {0xAB, 0xAB, 0xAB});
  auto short_record = whole.data;
  short_record.resize(short_record.size() - 6);
  KeymapRecord type0 = good;
  type0.devices[1].first = 0;
  KeymapRecord type5 = good;
  type5.devices[0].first = 5;
  const std::vector<Case> cases{
      {"three bytes left over", trailing,
       "dat decode: decoder stopped 3 bytes before the end of the payload"},
      {"cut inside the last binding", short_record,
       "dat decode: decoder read 2 bytes past the end of the payload"},
      {"device type 0", type0.bytes().data, "malformed: keymap device table: unknown DeviceType"},
      {"device type 5", type5.bytes().data, "malformed: keymap device table: unknown DeviceType"},
  };
  for (const auto& c : cases) {
    const auto map = MasterInputMap::read(c.bytes);
    ASSERT_FALSE(map) << c.what;
    EXPECT_EQ(map.error().message(), c.message) << c.what;
  }
  // Every shorter prefix is refused, never read in part.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const auto map = MasterInputMap::read(whole.span().first(cut));
    ASSERT_FALSE(map) << cut;
    EXPECT_EQ(map.error().kind, InputError::Kind::Dat) << cut;
  }
}

TEST(KeymapRecord, AHugeCountInAShortRecordIsRefusedWithoutAllocatingForIt) {
  test::Bytes b;
  b.u32(test::kKeymapRecordId).archive_string("K").zeros(16).u32(0).u32(0);
  b.u32(1).u32(4).u32(0xFFFFFFFF);  // one input map claiming four billion bindings
  const auto map = MasterInputMap::read(b.span());
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error().kind, InputError::Kind::Dat);
}

ActionRecord sample_actions() {
  ActionRecord record;
  record.maps = {{input_map::kMovementCommands, {{41, 1}, {42, 4}, {43, 0}, {48, 2}}},
                 {input_map::kCameraControls, {{100, 5}, {101, 7, 0, 9}}}};
  record.conflicts = {{input_map::kMovementCommands, {input_map::kCameraControls}},
                      {input_map::kCameraControls, {input_map::kMovementCommands}}};
  return record;
}

TEST(ActionMapRecord, KeepsEntriesValuesAndConflictsWithTheToggleTypesFolded) {
  const auto map = ActionMap::read(sample_actions().bytes().span());
  ASSERT_TRUE(map) << map.error().message();
  ASSERT_EQ(map->entries.size(), 2U);
  EXPECT_EQ(map->entries[0].input_map, input_map::kMovementCommands);
  ASSERT_EQ(map->entries[0].actions.size(), 4U);
  struct Case {
    InputMapId map;
    ActionId action;
    ToggleType toggle;
  };
  for (const Case& c : {Case{4, 41, ToggleType::Momentary}, Case{4, 42, ToggleType::Repeat},
                        Case{4, 43, ToggleType::Pulse}, Case{4, 48, ToggleType::Toggle},
                        Case{5, 100, ToggleType::Continuous}, Case{5, 101, ToggleType::Pulse}}) {
    const ActionMapValue* value = map->value_of(c.map, c.action);
    ASSERT_NE(value, nullptr) << c.action;
    EXPECT_EQ(value->toggle_type, c.toggle) << c.action;
  }
  EXPECT_EQ(*map->value_of(4, 41), (ActionMapValue{1, 1, 2, ToggleType::Momentary}));
  EXPECT_TRUE(map->is_user_bindable(4, 41));
  EXPECT_FALSE(map->is_user_bindable(5, 101));  // class 0
  EXPECT_FALSE(map->is_user_bindable(5, 999));  // no entry
  EXPECT_EQ(*map->conflicts_of(4), std::vector<InputMapId>{5});
}

TEST(ActionMapRecord, RefusesAWrongIdSignatureFlagOrLength) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  ActionRecord wrong_id = sample_actions();
  wrong_id.id = 0x26000001;
  ActionRecord signature = sample_actions();
  signature.maps[1].second[0].magic = 5;
  ActionRecord flag = sample_actions();
  flag.maps[0].second[2].unused = 2;
  auto trailing = sample_actions().bytes().data;
  trailing.push_back(0);
  const std::vector<Case> cases{
      {"id", wrong_id.bytes().data, "ActionMap DID: got 0x26000001, expected 0x26000000"},
      {"signature", signature.bytes().data,
       "action-map entry signature: got 0x00000005, expected 0x00000000"},
      {"unused flag", flag.bytes().data, "malformed: action-map entry unused flag out of range"},
      {"trailing", trailing, "dat decode: decoder stopped 1 bytes before the end of the payload"},
  };
  for (const auto& c : cases) {
    const auto map = ActionMap::read(c.bytes);
    ASSERT_FALSE(map) << c.what;
    EXPECT_EQ(map.error().message(), c.message) << c.what;
  }
}

TEST(ActionMapRecord, TheProgramsActionsConflictBothWaysWithEveryPageMap) {
  auto map = ActionMap::read(sample_actions().bytes().span());
  ASSERT_TRUE(map);
  map->add_ostrel_actions();
  std::set<InputMapId> page_maps;
  for (const PageRow& row : keys_page_rows()) {
    page_maps.insert(row.input_map);
  }
  page_maps.erase(input_map::kProgram);
  ASSERT_EQ(page_maps.size(), 14U);
  const std::vector<InputMapId> expected(page_maps.begin(), page_maps.end());
  EXPECT_EQ(*map->conflicts_of(input_map::kProgram), expected);
  // The record's own list keeps its order, with the program's map once at the end.
  EXPECT_EQ(*map->conflicts_of(input_map::kMovementCommands),
            (std::vector<InputMapId>{5, input_map::kProgram}));
  map->add_ostrel_actions();
  EXPECT_EQ(*map->conflicts_of(input_map::kProgram), expected);
  EXPECT_EQ(map->entries.back().actions.size(), 71U);

  const ActionMapValue* sidestep = map->value_of(input_map::kProgram, 0x20000002);
  ASSERT_NE(sidestep, nullptr);
  EXPECT_EQ(*sidestep, (ActionMapValue{1, 0x20000002, 0x20000002, ToggleType::Momentary}));
  EXPECT_EQ(map->value_of(input_map::kProgram, 0x20000006)->action_class, 7U);
  EXPECT_EQ(map->value_of(input_map::kProgram, 0x2000000C)->toggle_type, ToggleType::Momentary);
  EXPECT_EQ(map->value_of(input_map::kProgram, 0x2000006F)->toggle_type, ToggleType::Pulse);
  EXPECT_EQ(program::name(0x2000006F), "Spell Slot 60");
  EXPECT_EQ(program::name(0x20000036), "Report a Bug");
  EXPECT_EQ(program::name(0x20000010), std::nullopt);  // a hotbar slot has no program row
}

TEST(Names, InputMapsControlsAndActivations) {
  EXPECT_EQ(names::input_map_for_enum_name("536870912"), input_map::kProgram);
  EXPECT_EQ(names::enum_name_for_input_map(input_map::kProgram), "536870912");
  EXPECT_EQ(names::input_map_for_enum_name("MovementCommands"), 4U);
  EXPECT_EQ(names::input_map_for_enum_name("movementcommands"), std::nullopt);
  EXPECT_EQ(names::input_map_for_enum_name("+16"), 16U);
  EXPECT_EQ(names::enum_name_for_input_map(0x1000000D), "ToggleChatEntry");

  EXPECT_EQ(ControlNames::name_by_semantic(DeviceType::Keyboard, 0x0E), "DIK_BACK");
  EXPECT_EQ(ControlNames::name_by_semantic(DeviceType::Mouse, 8), "DIMOFS_WHEEL");
  EXPECT_EQ(ControlNames::name_by_semantic(DeviceType::Joystick, 24), "DIJOFS_SLIDER0");
  EXPECT_EQ(ControlNames::name_by_semantic(DeviceType::Keyboard, 0x90), "DIK_PREVTRACK");
  EXPECT_EQ(ControlNames::semantic_by_name("DIK_BACKSPACE"),
            std::pair(DeviceType::Keyboard, std::uint16_t{0x0E}));
  EXPECT_EQ(ControlNames::semantic_by_name("DIK_CIRCUMFLEX"),
            std::pair(DeviceType::Keyboard, std::uint16_t{0x90}));
  EXPECT_EQ(ControlNames::semantic_by_name("DIMOFS_Z"),
            std::pair(DeviceType::Mouse, std::uint16_t{8}));
  EXPECT_EQ(ControlNames::semantic_by_name("DIV_MOUSELOOK"),
            std::pair(DeviceType::Virtual, std::uint16_t{1}));
  EXPECT_EQ(ControlNames::semantic_by_name("dik_back"), std::nullopt);

  for (std::uint32_t bit = 0; bit < 8; ++bit) {
    const std::uint32_t value = std::uint32_t{1} << bit;
    const auto name = activation::name_of(value);
    ASSERT_TRUE(name) << value;
    EXPECT_EQ(activation::from_name(*name), value);
  }
  EXPECT_EQ(activation::from_name("MouseDblClick"), 96U);
  EXPECT_EQ(activation::from_name("click"), std::nullopt);
}

TEST(Names, EveryKeysPageRowNamesAKnownAction) {
  ASSERT_EQ(keys_page_rows().size(), 368U);
  for (const PageRow& row : keys_page_rows()) {
    EXPECT_TRUE(client_contract::action_for_enum_name(row.action)) << row.action;
  }
  EXPECT_EQ(keys_page_extra_rows().back().action, "UseQuickSlot_12");
}

MasterInputMap plain_map(std::vector<Binding> bindings, InputMapId id = 4) {
  MasterInputMap map;
  map.devices = {{DeviceType::Keyboard, kGuidSysKeyboard}, {DeviceType::Mouse, kGuidSysMouse}};
  map.meta_keys = {{key(dik::kLeftControl), kShift}};
  map.meta_mask = kShift;
  map.input_maps = {InputMap{id, std::move(bindings)}};
  return map;
}

TEST(Merge, AMapMergedIntoItselfOrACopyGainsNothing) {
  MasterInputMap map = plain_map({{{key(0x11), 0, 3}, 41}, {{key(0x11), kShift, 3}, 42}});
  const MasterInputMap before = map;
  map.merge(before);
  EXPECT_EQ(map, before);
  map.merge(map);
  EXPECT_EQ(map, before);
}

TEST(Merge, TheOthersMetaKeyTakesTheNextFreeFlagAndItsBindingsFollow) {
  // Ours: meta key 1 is Left Control. Theirs: meta key 1 is Left Shift, on a keyboard that
  // stands second in their device list.
  MasterInputMap ours = plain_map({{{key(0x11), kShift, 3}, 41}});
  MasterInputMap theirs;
  theirs.devices = {{DeviceType::Mouse, kGuidSysMouse}, {DeviceType::Keyboard, kGuidSysKeyboard}};
  const ControlCode their_shift = control::make(dik::kLeftShift, 0, 1);
  theirs.meta_keys = {{their_shift, kShift}};
  theirs.meta_mask = kShift;
  theirs.input_maps = {InputMap{4, {{{control::make(0x1F, 0, 1), kShift, 3}, 42}}},
                       InputMap{5, {{{control::make(0x20, 0, 1), 0, 3}, 43}}}};
  ours.merge(theirs);

  EXPECT_EQ(ours.devices.size(), 2U);
  ASSERT_EQ(ours.meta_keys.size(), 2U);
  EXPECT_EQ(ours.meta_keys[1], (MetaKey{key(dik::kLeftShift), meta_flag(2)}));
  EXPECT_EQ(ours.meta_mask, kShift | meta_flag(2));
  ASSERT_EQ(ours.input_maps.size(), 2U);
  EXPECT_EQ(ours.input_maps[0].bindings[1],
            (Binding{ControlChord{key(0x1F), meta_flag(2), 3}, 42}));
  EXPECT_EQ(ours.input_maps[1], (InputMap{5, {{{key(0x20), 0, 3}, 43}}}));
}

TEST(Merge, ABindingWithAChordAlreadyThereStaysOurs) {
  MasterInputMap ours = plain_map({{{key(0x11), 0, 3}, 41}});
  MasterInputMap theirs = plain_map({{{key(0x11), 0, 3}, 99}, {{key(0x11), 0, 1}, 98}});
  ours.merge(theirs);
  EXPECT_EQ(ours.input_maps[0].bindings,
            (std::vector<Binding>{{{key(0x11), 0, 3}, 41}, {{key(0x11), 0, 1}, 98}}));
}

TEST(DefaultKeys, TheProgramsThreeKeysFollowTheFirstPlainKeyboardBinding) {
  MasterInputMap map = plain_map({{{button(0), 0, 3}, 7},
                                  {{key(0x11), kShift, 3}, 41},
                                  {{control::make(0x1E, 0, 0), 0, activation::kDown}, 42}});
  program::add_default_keys(map);
  const InputMap* own = map.section(input_map::kProgram);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->bindings,
            (std::vector<Binding>{
                {{key(dik::kP), meta_flag(1) | meta_flag(2), activation::kDown},
                 action::kTogglePerformancePanel},
                {{key(dik::kZ), meta_flag(3), activation::kDown}, action::kHideInterface},
                {{key(dik::kF12), meta_flag(1), activation::kDown}, action::kToggleBugReport}}));
  EXPECT_EQ(scheme::keyboard_key(map, 0x30, kShift),
            (ControlChord{key(0x30), kShift, activation::kDown}));

  MasterInputMap without = plain_map({{{key(0x11), kShift, 3}, 41}, {{button(0), 0, 3}, 7}});
  const MasterInputMap before = without;
  program::add_default_keys(without);
  EXPECT_EQ(without, before);
  EXPECT_EQ(scheme::keyboard_key(without, 0x30, 0), std::nullopt);
}

TEST(OverDefaults, SavedKeysWinAndDefaultsTakenInAConflictingMapStayOut) {
  auto actions = ActionMap::read(sample_actions().bytes().span());
  ASSERT_TRUE(actions);
  MasterInputMap defaults = plain_map({{{key(0x11), 0, 3}, 41}, {{key(0x1F), 0, 3}, 42}});
  defaults.input_maps.push_back(InputMap{5, {{{key(0x20), 0, 3}, 100}, {{key(0x21), 0, 3}, 101}}});
  MasterInputMap saved = plain_map({{{key(0x20), 0, 1}, 43}, {{key(0x11), 0, 3}, 1}});

  const MasterInputMap alone = scheme::over_defaults(nullptr, std::span(&defaults, 1), &*actions);
  EXPECT_EQ(alone.name, "User Defined Keymap");
  EXPECT_EQ(alone.input_maps, defaults.input_maps);

  const MasterInputMap layered = scheme::over_defaults(&saved, std::span(&defaults, 1), &*actions);
  ASSERT_EQ(layered.input_maps.size(), 2U);
  // Movement: the saved keys first, the free marker keeps W unbound, S comes from the defaults.
  EXPECT_EQ(layered.input_maps[0].bindings,
            (std::vector<Binding>{
                {{key(0x20), 0, 1}, 43}, {{key(0x11), 0, 3}, 1}, {{key(0x1F), 0, 3}, 42}}));
  // Camera: D is taken by movement, a conflicting map, so its default is left out.
  EXPECT_EQ(layered.input_maps[1].bindings, (std::vector<Binding>{{{key(0x21), 0, 3}, 101}}));
}

TEST(HomeMap, TheKeysPageRowThenTheKeyMapsThenTheActionMap) {
  auto actions = ActionMap::read(sample_actions().bytes().span());
  ASSERT_TRUE(actions);
  const MasterInputMap map = plain_map({{{key(0x11), 0, 3}, 0x10000777}}, 0x1000000B);
  EXPECT_EQ(scheme::home_map(*actions, std::span(&map, 1), 41), input_map::kMovementCommands);
  EXPECT_EQ(scheme::home_map(*actions, std::span(&map, 1), 0x20000040), input_map::kProgram);
  EXPECT_EQ(scheme::home_map(*actions, std::span(&map, 1), 0x10000777), 0x1000000BU);
  EXPECT_EQ(scheme::home_map(*actions, {}, 100), input_map::kCameraControls);
  EXPECT_EQ(scheme::home_map(*actions, {}, action::kDoNothing), input_map::kMovementCommands);
  EXPECT_EQ(scheme::home_map(*actions, {}, 0x7777), input_map::kProgram);
}

}  // namespace
}  // namespace ostrel::input
