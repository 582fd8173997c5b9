#include <ostrel/input/device_messages.hpp>
#include <ostrel/input/keymap_text.hpp>
#include <ostrel/input/manager.hpp>

#include "records.hpp"

#include <gtest/gtest.h>

namespace ostrel::input {
namespace {

using test::key;

MasterInputMap sample_map() {
  MasterInputMap map;
  map.devices = {{DeviceType::Keyboard, kGuidSysKeyboard}, {DeviceType::Mouse, kGuidSysMouse}};
  map.meta_keys = {{key(dik::kLeftShift), meta_flag(1)}};
  map.meta_mask = meta_flag(1);
  map.input_maps = {
      InputMap{input_map::kMovementCommands,
               {{{key(0x11), 0, activation::kClick}, action::kMovementForward},
                {{key(0x1F), meta_flag(1), activation::kDown}, action::kMovementBackup}}},
      InputMap{input_map::kCameraControls,
               {{{test::wheel(control::kAxisPositive), 0, activation::kClick}, 0x33}}},
  };
  return map;
}

// The layout worked out by hand from the writer's rules: short lists on one line, the wide
// Bindings list and its input maps opened up, an empty line before each top-level node and
// between the input maps.
constexpr std::string_view kSampleText =
    "\n\"User Defined Keymap\" [ GUID_Virtual ]\n"
    "\nDevices [ Keyboard [ GUID_SysKeyboard ] Mouse [ GUID_SysMouse ] ]\n"
    "\nMetaKeys [ 1 [ 0 DIK_LSHIFT ] ]\n"
    "\nBindings\n[\n"
    "  MovementCommands\n  [\n"
    "    MovementForward [ \"\" [ 0 DIK_W ] ]\n"
    "    MovementBackup [ \"\" [ 0 DIK_S ] 0x00000001 Down ]\n"
    "  ]\n"
    "\n  CameraControls\n  [\n"
    "    CameraMoveToward [ \"\" [ 1 DIMOFS_WHEEL AxisPositive ] ]\n"
    "  ]\n"
    "]\n";

TEST(KeymapText, TheWriterLaysAMapOutAsTheFilesDo) {
  ASSERT_EQ(client_contract::enum_name_for_action(0x33), "CameraMoveToward");
  const std::string text = sample_map().to_keymap_text();
  EXPECT_EQ(text, kSampleText);
  const auto read = MasterInputMap::from_keymap_text(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, sample_map());
  EXPECT_EQ(read->to_keymap_text(), text);
}

TEST(KeymapText, TheFileFormOfAMetaModeNumbersMetaKeysFromBitZero) {
  // Meta key k is file bit k - 1, every bit on its own and in any combination.
  std::uint32_t all = 0;
  for (std::uint32_t k = 1; k <= 32; ++k) {
    EXPECT_EQ(meta_mode_file_form(meta_flag(k)), std::uint32_t{1} << (k - 1)) << k;
    all |= meta_flag(k);
  }
  EXPECT_EQ(meta_mode_file_form(all), 0xFFFFFFFFU);
  EXPECT_EQ(meta_mode_file_form(0), 0U);
  std::uint32_t state = 99;
  for (int i = 0; i < 200; ++i) {
    state = state * 1103515245U + 12345U;
    const std::uint32_t a = state;
    const std::uint32_t b = state * 2654435761U;
    EXPECT_EQ(meta_mode_file_form(a | b), meta_mode_file_form(a) | meta_mode_file_form(b));
    EXPECT_EQ(meta_mode_file_form(meta_mode_file_form(a)), a);
  }
}

TEST(KeymapText, BindingsWriteTheirMetaModeReversedAndNamedActivationsOnly) {
  struct Case {
    std::uint32_t meta_mode;
    std::uint32_t activation;
    std::string tail;
  };
  for (const Case& c :
       {Case{0, activation::kClick, ""}, Case{meta_flag(1), activation::kDown, " 0x00000001 Down"},
        Case{meta_flag(1), activation::kClick, " 0x00000001"},
        Case{meta_flag(3) | meta_flag(32), activation::kTap, " 0x80000004 Tap"},
        Case{0, activation::kMouseDblClick, " 0x00000000 MouseDblClick"},
        Case{0, activation::kAnalog, " 0x00000000 Analog"}, Case{0, 0x200, " 0x00000000"}}) {
    MasterInputMap map = sample_map();
    map.input_maps = {InputMap{4, {{{key(0x11), c.meta_mode, c.activation}, 41}}}};
    const std::string text = map.to_keymap_text();
    const std::string line = "MovementForward [ \"\" [ 0 DIK_W ]" + c.tail + " ]";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    const auto read = MasterInputMap::from_keymap_text(text);
    ASSERT_TRUE(read) << read.error().message();
    const ControlChord chord = read->input_maps.at(0).bindings.at(0).chord;
    EXPECT_EQ(chord.meta_mode, c.meta_mode);
    // An activation outside the table reads back as Click.
    EXPECT_EQ(chord.activation, c.activation == 0x200 ? activation::kClick : c.activation);
  }
}

TEST(KeymapText, FirstNamesAreWrittenAndAliasesRead) {
  MasterInputMap map = sample_map();
  map.input_maps = {
      InputMap{4, {{{key(0x0E), 0, 3}, 41}, {{control::make(mouse::kWheel, 0, 1), 0, 3}, 42}}}};
  const std::string text = map.to_keymap_text();
  EXPECT_NE(text.find("DIK_BACK "), std::string::npos);
  EXPECT_EQ(text.find("DIK_BACKSPACE"), std::string::npos);
  EXPECT_NE(text.find("DIMOFS_WHEEL"), std::string::npos);
  EXPECT_EQ(text.find("DIMOFS_Z"), std::string::npos);

  std::string aliased = text;
  aliased.replace(aliased.find("DIK_BACK "), 9, "DIK_BACKSPACE ");
  aliased.replace(aliased.find("DIMOFS_WHEEL"), 12, "DIMOFS_Z");
  const auto read = MasterInputMap::from_keymap_text(aliased);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, map);
}

// Four devices, and on each every code from 0 to 0x3FF and the last one, named by its table
// or not, with each sub-control on a few of them.
MasterInputMap every_code_map() {
  MasterInputMap map;
  map.devices = {{DeviceType::Keyboard, kGuidSysKeyboard},
                 {DeviceType::Mouse, kGuidSysMouse},
                 {DeviceType::Joystick,
                  Guid{0xA1, 0xB2, 0xC3, 0xD4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xF0}},
                 {DeviceType::Virtual, kGuidVirtual}};
  ActionId action = 0;
  for (std::uint8_t device = 0; device < 5; ++device) {  // index 4 lies past the list
    InputMap& input_map = map.create_input_map(0x10000000 + device);
    for (std::uint32_t code = 0; code <= 0x400; ++code) {
      const auto c = static_cast<std::uint16_t>(code == 0x400 ? 0xFFFF : code);
      const auto sub = static_cast<std::uint8_t>(code % 7);
      input_map.bindings.push_back(
          Binding{ControlChord{control::make(c, sub, device), 0, activation::kClick}, action});
      action = (action + 1) % 0x400;
    }
  }
  return map;
}

TEST(KeymapText, EveryControlCodeOfEveryDeviceReadsBack) {
  const MasterInputMap map = every_code_map();
  const std::string text = map.to_keymap_text();
  // Codes no table names are written as four hexadecimal digits and read back as that code.
  EXPECT_NE(text.find("[ 0 0x0069 ]"), std::string::npos);
  EXPECT_NE(text.find("[ 2 0x00FC ]"), std::string::npos);
  EXPECT_NE(text.find("[ 4 DIK_ESCAPE AxisPositive ]"),
            std::string::npos);  // the Keyboard table past the list
  const auto read = MasterInputMap::from_keymap_text(text);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, map);
  EXPECT_EQ(read->to_keymap_text(), text);
}

TEST(KeymapText, EveryKeyTheKeyboardPathMakesReadsBack) {
  // The controls of all 145 keys as the window messages make them, captured.
  test::ActionRecord actions;
  const auto keymap = test::standard_keymap().bytes();
  auto manager = InputManager::on_startup(actions.bytes().span(), keymap.span());
  ASSERT_TRUE(manager) << manager.error().message();
  manager->flags.capture_mode = true;
  DeviceMessages messages;
  for (std::size_t k = 0; k < kInputKeyCount; ++k) {
    const auto input_key = static_cast<InputKey>(k);
    const std::uint16_t scan = *pump::scan_code_from_key_code(input_key);
    const std::uint64_t vk = pump::vk_from_key_code(input_key).value_or(0);
    for (bool pressed : {true, false}) {
      for (const auto& message : messages.map_device_event(
               HostEvent{HostEvent::Keyboard{std::nullopt, vk, scan, pressed}}, 10)) {
        manager->on_window_event(message, nullptr);
      }
    }
  }
  MasterInputMap map = manager->maps.master;
  InputMap& keys = map.create_input_map(input_map::kMovementCommands);
  for (const CapturedHit& hit : manager->out.captured) {
    keys.add_mapping(ControlChord{hit.control, 0, activation::kUp}, 41);
  }
  // Both Shift keys are one control; every other key has its own.
  EXPECT_EQ(keys.bindings.size(), kInputKeyCount - 1);
  const auto read = MasterInputMap::from_keymap_text(map.to_keymap_text());
  ASSERT_TRUE(read) << read.error().message();
  map.record_id = 0;
  EXPECT_EQ(*read, map);
}

TEST(KeymapText, NamesWithAnyWhiteSpaceRoundTrip) {
  for (std::string name : {"No\xC2\xA0"
                           "Break Map",
                           "ideographic\xE3\x80\x80space", "thin\xE2\x80\x89space",
                           "line\xE2\x80\xA8separator", "next\xC2\x85line", "\"quoted\"", ""}) {
    MasterInputMap map = sample_map();
    map.name = name;
    const auto read = MasterInputMap::from_keymap_text(map.to_keymap_text());
    ASSERT_TRUE(read) << name << ": " << read.error().message();
    EXPECT_EQ(read->name, name);
    EXPECT_EQ(*read, map);
  }
}

TEST(KeymapText, WhatDoesNotSurviveIsTheRecordIdANumericNameAndARepeatedChord) {
  MasterInputMap map = sample_map();
  map.record_id = 0x14000000;
  map.name = "0x1F";
  map.input_maps[0].bindings.push_back({{key(0x11), 0, activation::kClick}, 43});
  const auto read = MasterInputMap::from_keymap_text(map.to_keymap_text());
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->record_id, 0U);
  EXPECT_EQ(read->name, "0x0000001F");
  ASSERT_EQ(read->input_maps[0].bindings.size(), 2U);
  EXPECT_EQ(read->input_maps[0].bindings[0].action, 43U);  // the later action, in the first place
  map.name = "007";
  EXPECT_EQ(MasterInputMap::from_keymap_text(map.to_keymap_text())->name, "7");
}

TEST(KeymapText, TheByteOrderMarkIsSkippedAndAnEmptyTextIsRefused) {
  const std::string four_parts =
      "\nERROR - must have exactly 4 parts (Name, Devices, MetaKeys, "
      "Bindings)\n";
  for (std::string_view text : {"", "  # nothing\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF  "}) {
    const auto read = MasterInputMap::from_keymap_text(text);
    ASSERT_FALSE(read);
    EXPECT_EQ("\n" + read.error().message(), four_parts);
  }
  const auto marked = MasterInputMap::from_keymap_text("\xEF\xBB\xBF" + std::string(kSampleText));
  ASSERT_TRUE(marked) << marked.error().message();
  EXPECT_EQ(*marked, sample_map());
}

TEST(KeymapText, GuidsReadInTheirNamedAndRegistryForms) {
  const Guid guid{0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                  0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(guid_name(guid), "12345678-9ABC-DEF0-0123-456789ABCDEF");
  EXPECT_EQ(guid_from_name("12345678-9ABC-DEF0-0123-456789ABCDEF"), guid);
  EXPECT_EQ(guid_from_name("12345678-9abc-def0-0123-456789abcdef"), guid);
  // The characters at 8 and 13 are not looked at.
  EXPECT_EQ(guid_from_name("12345678x9ABCxDEF0-0123-456789ABCDEF"), guid);
  EXPECT_EQ(guid_name(kGuidSysKeyboard), "GUID_SysKeyboard");
  EXPECT_EQ(guid_name(kGuidSysMouse), "GUID_SysMouse");
  EXPECT_EQ(guid_from_name("GUID_Virtual"), kGuidVirtual);
  EXPECT_EQ(guid_from_name("6F1D2B61-D5A0-11CF-BFC7-444553540000"), kGuidSysKeyboard);
  for (std::string_view bad :
       {"guid_sysmouse", "12345678-9ABC-DEF0-0123-456789ABCDEF00",
        "12345678-9ABC-DEF0-0123-456789ABCD", "1234567G-9ABC-DEF0-0123-456789ABCDEF", "short"}) {
    EXPECT_EQ(guid_from_name(bad), std::nullopt) << bad;
  }
}

std::string with(std::string_view from, std::string_view to) {
  std::string text(kSampleText);
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(KeymapText, EveryReaderRefusalHasItsText) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases{
      {"a b c", "ERROR - must have exactly 4 parts (Name, Devices, MetaKeys, Bindings)\n"},
      {with("Mouse [", "Trackball ["), "ERROR - not a valid device \"Trackball\"\n"},
      {with("Mouse [ GUID_SysMouse ]", "Mouse"), "ERROR - not a valid device\n"},
      {with("Mouse [ GUID_SysMouse ]", "Mouse [ nonsense ]"), "ERROR - not a valid device\n"},
      {with("MetaKeys [ 1", "MetaKeys [ 33"),
       "ERROR - Invalid index 33 , index must be between 1 and 32\n"},
      {with("MetaKeys [ 1", "MetaKeys [ one"),
       "ERROR - Invalid index one , index must be between 1 and 32\n"},
      {with("[ 0 DIK_LSHIFT ]", "[ 0 DIK_NOPE ]"), "ERROR - Invalid device.\n"},
      {with("  MovementCommands\n", "  Nowhere\n"),
       "ERROR - invalid input map name \"Nowhere\" found.\n"},
      {with("  CameraControls\n", "  MovementCommands\n"),
       "ERROR - duplicate input map name \"MovementCommands\" found.\n"},
      {with("MovementForward", "WalkSideways"),
       "Control 'WalkSideways' is not allowed in this InputMap ('MovementCommands')\n"},
      {with("MovementForward [ \"\" [ 0 DIK_W ] ]", "MovementForward"),
       "ERROR - invalid Control Specification\n"},
      {with("[ 0 DIK_W ]", "[ 0 ]"), "ERROR - Must have 2 or 3 sub nodes, has 1 instead.\n"},
      {with("[ 0 DIK_W ]", "[ 0 DIK_W AxisPositive extra ]"),
       "ERROR - Must have 2 or 3 sub nodes, has 4 instead.\n"},
      {with("[ 0 DIK_W ]", "[ 256 DIK_W ]"), "ERROR - invalid device index \"256\"\n"},
      {with("[ 0 DIK_W ]", "[ zero DIK_W ]"), "ERROR - invalid device index \"zero\"\n"},
      {with("[ 0 DIK_W ]", "[ 0 DIK_WW ]"), "ERROR - invalid device constant name \"DIK_WW\"\n"},
      {with("[ 0 DIK_W ]", "[ 0 0x10000 ]"),
       "ERROR - invalid device constant name \"0x00010000\"\n"},
      {with("[ 0 DIK_W ]", "[ 0 \"0x0011\" ]"),
       "ERROR - invalid device constant name \"0x0011\"\n"},
      {with("[ 0 DIK_W ]", "[ 0 DIK_W Sideways ]"),
       "ERROR - invalid sub control index \"Sideways\"\n"},
      {with("0x00000001 Down", "shift Down"), "ERROR - invalid MetaKey flags\n"},
      {with("0x00000001 Down", "0x00000001 Sometimes"),
       "ERROR - invalid control range \"Sometimes\"\n"},
      {with("0x00000001 Down", "0x00000001 down"), "ERROR - invalid control range \"down\"\n"},
      {with("Bindings", "Bindings \"unclosed"), "unterminated string"},
      {with("]\n\nMetaKeys", "\nMetaKeys"), "a list is never closed with ']'"},
  };
  for (const auto& c : cases) {
    const auto read = MasterInputMap::from_keymap_text(c.text);
    ASSERT_FALSE(read) << c.message;
    EXPECT_EQ(read.error(), InputError::message_of(c.message));
  }
}

TEST(KeymapText, WhatTheReaderLetsPass) {
  // The names of the last three parts are not looked at; a device list entry's further
  // children, a binding's children past the third and a repeated meta-key index are kept
  // quiet; a missing map GUID is the zero GUID; a numeric meta-key index may be hex.
  const auto read = MasterInputMap::from_keymap_text(
      "Map\nA [ Keyboard [ GUID_SysKeyboard extra ] ]\nB [ 0x1 [ 0 DIK_LSHIFT ] 1 [ 0 DIK_RSHIFT ] "
      "]\n"
      "C [ 536870912 [ 7 [ \"\" [ 0 DIK_A ] 0 Up more ] ] Emotes ]");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->guid, Guid{});
  EXPECT_EQ(read->meta_keys, (std::vector<MetaKey>{{key(dik::kLeftShift), meta_flag(1)},
                                                   {key(dik::kRightShift), meta_flag(1)}}));
  ASSERT_EQ(read->input_maps.size(), 2U);
  EXPECT_EQ(read->input_maps[0].id, input_map::kProgram);
  EXPECT_EQ(read->input_maps[0].bindings,
            (std::vector<Binding>{{{key(0x1E), 0, activation::kUp}, 7}}));
  EXPECT_EQ(read->input_maps[1], (InputMap{input_map::kEmotes, {}}));
}

}  // namespace
}  // namespace ostrel::input
