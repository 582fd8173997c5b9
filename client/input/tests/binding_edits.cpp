#include <ostrel/input/manager.hpp>
#include <ostrel/input/scheme.hpp>

#include "records.hpp"

#include <gtest/gtest.h>

namespace ostrel::input {
namespace {

using test::button;
using test::key;
using test::RecordAction;

constexpr InputMapId kMovement = input_map::kMovementCommands;
constexpr InputMapId kCamera = input_map::kCameraControls;
constexpr InputMapId kSystem = input_map::kSystemKeys;
constexpr ActionId kWalk = action::kMovementForward;
constexpr ActionId kBack = action::kMovementBackup;
constexpr ActionId kZoom = 0x33;
constexpr ActionId kScreenshot = 0x55;
constexpr std::uint32_t kUp = activation::kFromDevice | activation::kUp;
constexpr std::uint32_t kDown = activation::kFromDevice | activation::kDown;

ControlChord click(ControlCode c, std::uint32_t meta = 0) {
  return ControlChord{c, meta, activation::kClick};
}

// Movement conflicts with the camera and the system keys; the system keys' screenshot
// action is the game's own (class 0), the camera's zoom the player's.
InputManager editing() {
  test::ActionRecord actions;
  actions.maps = {{kMovement, {RecordAction{kWalk}, RecordAction{kBack}}},
                  {kCamera, {RecordAction{kZoom}}},
                  {kSystem, {RecordAction{kScreenshot, 3, 0}}}};
  actions.conflicts = {{kMovement, {kCamera, kSystem, 1}}};
  test::KeymapRecord keymap = test::standard_keymap();
  keymap.maps = {{kMovement, {{key(0x11), 0, 3, kWalk}, {key(0xC8), 0, 3, kWalk}}},
                 {kCamera, {{key(0x1E), 0, 3, kZoom}, {key(0x20), test::kShift, 1, kZoom}}},
                 {kSystem, {{key(0x58), 0, 3, kScreenshot}}}};
  auto made = InputManager::on_startup(actions.bytes().span(), keymap.bytes().span());
  EXPECT_TRUE(made) << made.error().message();
  return std::move(*made);
}

TEST(CaptureKeyHit, WaitsForTheReleaseAndRefusesPlainLeftClicksAndAxes) {
  const InputManager m = editing();
  struct Case {
    const char* what;
    CapturedHit hit;
    Capture::Kind kind;
  };
  for (const Case& c : {
           Case{"a key going down", {key(0x30), 0, kDown}, Capture::Kind::Pending},
           Case{"an analog movement", {button(0), 0, activation::kAnalog}, Capture::Kind::Pending},
           Case{"the key's release", {key(0x30), 0, kUp}, Capture::Kind::Free},
           Case{"a plain left click", {button(0), 0, kUp}, Capture::Kind::MouseNotAllowed},
           Case{"the x axis",
                {control::make(mouse::kX, 0, 1), 0, kUp},
                Capture::Kind::MouseNotAllowed},
           Case{"the y axis",
                {control::make(mouse::kY, 0, 1), 0, kUp},
                Capture::Kind::MouseNotAllowed},
           Case{
               "a left click with meta key 1", {button(0), test::kShift, kUp}, Capture::Kind::Free},
           Case{"the right button", {button(1), 0, kUp}, Capture::Kind::Free},
           Case{"the wheel", {test::wheel(control::kAxisPositive), 0, kUp}, Capture::Kind::Free},
           Case{"Escape", {key(dik::kEscape), 0, kUp}, Capture::Kind::Escape},
           Case{"Shift and Escape", {key(dik::kEscape), test::kShift, kUp}, Capture::Kind::Escape},
           Case{"a key the action has", {key(0x11), 0, kUp}, Capture::Kind::AlreadyBound},
       }) {
    EXPECT_EQ(m.capture_key_hit(kMovement, kWalk, c.hit, false).kind, c.kind) << c.what;
  }
  const Capture free = m.capture_key_hit(kMovement, kWalk, {key(0x30), test::kAlt, kUp}, false);
  EXPECT_EQ(free.chord, click(key(0x30), test::kAlt));
  EXPECT_TRUE(free.conflicts.empty());
}

TEST(CaptureKeyHit, KeysTakenInConflictingMapsAreListed) {
  const InputManager m = editing();
  const Capture rebindable = m.capture_key_hit(kMovement, kBack, {key(0x1E), 0, kUp}, false);
  EXPECT_EQ(rebindable.kind, Capture::Kind::Conflicts);
  EXPECT_EQ(rebindable.chord, click(key(0x1E)));
  EXPECT_EQ(rebindable.conflicts,
            (std::vector<Conflict>{{kCamera, key(0x1E), 0, activation::kClick, kZoom}}));
  const Capture allowed = m.capture_key_hit(kMovement, kBack, {key(0x1E), 0, kUp}, true);
  EXPECT_EQ(allowed.kind, Capture::Kind::Free);
  EXPECT_EQ(allowed.conflicts, rebindable.conflicts);

  const Capture blocked = m.capture_key_hit(kMovement, kBack, {key(0x58), 0, kUp}, false);
  EXPECT_EQ(blocked.kind, Capture::Kind::Blocked);
  EXPECT_EQ(blocked.conflicts,
            (std::vector<Conflict>{{kSystem, key(0x58), 0, activation::kClick, kScreenshot}}));
  // Another meta mode is another key; a map with no conflict list is free.
  EXPECT_EQ(m.capture_key_hit(kMovement, kBack, {key(0x20), 0, kUp}, false).kind,
            Capture::Kind::Free);
  EXPECT_EQ(m.capture_key_hit(kCamera, kZoom, {key(0x11), 0, kUp}, false).kind,
            Capture::Kind::Free);
}

TEST(SetBinding, ReplacingASlotKeepsTheOrderAndFreesTheOldKey) {
  InputManager m = editing();
  ASSERT_TRUE(m.set_binding(kMovement, kWalk, 0, click(key(0x2E))));
  EXPECT_EQ(m.find_keys_for_action(kWalk, kMovement),
            (std::vector{click(key(0x2E)), click(key(0xC8))}));
  const InputMap* movement = m.maps.master.section(kMovement);
  EXPECT_TRUE(movement->has_chord(click(key(0x11))));
  EXPECT_EQ(movement->keys_for_action(action::kDoNothing), std::vector{click(key(0x11))});

  // The same key again (one control and meta mode, overlapping activation) frees nothing.
  InputManager same = editing();
  ASSERT_TRUE(same.set_binding(kMovement, kWalk, 0, ControlChord{key(0x11), 0, activation::kDown}));
  EXPECT_TRUE(same.maps.master.section(kMovement)->keys_for_action(action::kDoNothing).empty());
  EXPECT_EQ(same.find_keys_for_action(kWalk, kMovement),
            (std::vector{ControlChord{key(0x11), 0, activation::kDown}, click(key(0xC8))}));
}

TEST(SetBinding, AKeyTakenHereLeavesEveryConflictingMap) {
  InputManager m = editing();
  ASSERT_TRUE(m.set_binding(kMovement, kBack, std::nullopt, click(key(0x1E))));
  EXPECT_EQ(m.find_keys_for_action(kBack, kMovement), std::vector{click(key(0x1E))});
  EXPECT_EQ(m.find_keys_for_action(kZoom, kCamera),
            (std::vector{ControlChord{key(0x20), test::kShift, 1}}));
  // A slot past the keys adds the key; the map is made when missing.
  ASSERT_TRUE(m.set_binding(input_map::kEmotes, 0x1000001, 5, click(key(0x21))));
  EXPECT_EQ(m.find_keys_for_action(0x1000001, input_map::kEmotes), std::vector{click(key(0x21))});
}

TEST(SetBinding, NothingIsWrittenForAnUnsetControlOrNoActivation) {
  InputManager m = editing();
  const MasterInputMap before = m.maps.master;
  EXPECT_FALSE(m.set_binding(kMovement, kWalk, 0, ControlChord{control::kUnset, 0, 3}));
  EXPECT_FALSE(m.set_binding(kMovement, kWalk, 0, ControlChord{key(0x1E), 0, 0}));
  EXPECT_EQ(m.maps.master, before);
}

TEST(BindingEdits, AFourthKeyThroughTheFreeMarkerAndTheDefaultsStayingOut) {
  InputManager m = editing();
  // The key settings keep at most three keys an action: the first makes room, freed.
  m.bind_action(click(key(0x12)), kWalk, kMovement);
  ASSERT_EQ(m.find_keys_for_action(kWalk, kMovement).size(), 3U);
  const ControlChord first = m.find_keys_for_action(kWalk, kMovement).front();
  ASSERT_TRUE(m.unbind_by_key(first, kMovement));
  m.bind_action(first, action::kDoNothing, kMovement);
  ASSERT_TRUE(m.set_binding(kMovement, kWalk, std::nullopt, click(key(0x13))));
  EXPECT_EQ(m.find_keys_for_action(kWalk, kMovement),
            (std::vector{click(key(0xC8)), click(key(0x12)), click(key(0x13))}));

  // Laid over the defaults again, the freed key stays free.
  test::KeymapRecord defaults = test::standard_keymap();
  defaults.maps = {{kMovement, {{key(0x11), 0, 3, kWalk}}}};
  const auto saved = m.maps.master.to_keymap_text();
  const auto record = defaults.bytes();
  ASSERT_TRUE(m.init_keymap(saved, record.span(), record.span()));
  EXPECT_EQ(m.find_keys_for_action(kWalk, kMovement),
            (std::vector{click(key(0xC8)), click(key(0x12)), click(key(0x13))}));
  EXPECT_EQ(m.default_keys_for_action(kWalk, kMovement), std::vector{click(key(0x11))});
  EXPECT_TRUE(m.default_keys_for_action(kWalk, 0).empty());

  EXPECT_TRUE(m.unbind_all_by_action(kWalk, kMovement));
  EXPECT_TRUE(m.find_keys_for_action(kWalk, kMovement).empty());
  EXPECT_FALSE(m.unbind_all_by_action(kWalk, input_map::kTargetedUsage));
  EXPECT_FALSE(m.unbind_by_key(first, input_map::kTargetedUsage));
  EXPECT_TRUE(m.find_keys_for_action(kWalk, 0).empty());
}

TEST(BindingEdits, ACaptureStartedByTheSettingsJudgesTheRelease) {
  InputManager m = editing();
  m.flags.capture_mode = true;
  m.fire_input_event(key(dik::kLeftShift), 0, 0x80, 0);
  m.fire_input_event(key(0x2F), 0, 0x80, 10);
  m.fire_input_event(key(0x2F), 0, 0, 500);
  const auto& hits = m.out.captured;
  ASSERT_EQ(hits.size(), 3U);
  EXPECT_EQ(m.capture_key_hit(kMovement, kWalk, hits[1], false).kind, Capture::Kind::Pending);
  const Capture judged = m.capture_key_hit(kMovement, kWalk, hits[2], false);
  ASSERT_EQ(judged.kind, Capture::Kind::Free);
  EXPECT_EQ(judged.chord, click(key(0x2F), test::kShift));
  ASSERT_TRUE(m.set_binding(kMovement, kWalk, std::nullopt, judged.chord));
  m.flags.capture_mode = false;
  m.register_input_map(kMovement, 1000, 1);
  m.out.events.clear();
  m.fire_input_event(key(dik::kLeftShift), 0, 0x80, 1000);
  m.fire_input_event(key(0x2F), 0, 0x80, 1010);
  ASSERT_EQ(m.out.events.size(), 1U);
  EXPECT_EQ(m.out.events[0].action, kWalk);
}

}  // namespace
}  // namespace ostrel::input
