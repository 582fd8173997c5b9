#include <ostrel/input/manager.hpp>

#include "records.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <tuple>

namespace ostrel::input {
namespace {

using test::button;
using test::key;
using test::RecordAction;
using test::RecordBinding;

constexpr std::uint8_t kPress = 0x80;
constexpr std::uint8_t kRelease = 0;
constexpr InputMapId kMap = input_map::kMovementCommands;
constexpr std::uint32_t kHandler = 9;

// Actions of the test map by toggle type.
constexpr ActionId kPulse = 100;
constexpr ActionId kMomentary = 101;
constexpr ActionId kToggle = 102;
constexpr ActionId kRepeat = 103;
constexpr ActionId kContinuous = 104;

struct Fixture {
  InputManager manager;

  explicit Fixture(std::vector<RecordBinding> bindings, bool exact = false) {
    test::KeymapRecord keymap = test::standard_keymap();
    keymap.maps = {{kMap, std::move(bindings)}};
    test::ActionRecord actions;
    actions.maps = {
        {kMap,
         {RecordAction{kPulse, 3}, RecordAction{kMomentary, 1}, RecordAction{kToggle, 2},
          RecordAction{kRepeat, 4}, RecordAction{kContinuous, 5},
          RecordAction{action::kMovementForward, 4}, RecordAction{action::kMovementRunLock, 2}}}};
    auto made = InputManager::on_startup(actions.bytes().span(), keymap.bytes().span());
    EXPECT_TRUE(made) << made.error().message();
    manager = std::move(*made);
    manager.register_input_map(kMap, 1000, kHandler);
    manager.flags.exact_modifiers = exact;
  }

  std::vector<InputEvent> fire(ControlCode control, std::uint8_t value, std::uint32_t time) {
    manager.fire_input_event(control, 0, value, time);
    return manager.take_events();
  }
};

InputEvent event(ActionId action, float value, std::uint8_t type, std::uint8_t active,
                 InputMapId map = kMap) {
  return InputEvent{action, map, value, 0, 0, type, active, 0};
}

TEST(FireInputEvent, DoubleClicksNeedTwoQuickNearbyPresses) {
  Fixture f({{button(0), 0, activation::kDown, kPulse},
             {button(0), 0, activation::kDblClickDown, kToggle}});
  const std::uint32_t down = activation::kFromDevice | activation::kDown;
  for (const auto& [first, second, moved, expected] :
       std::vector<std::tuple<std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t>>{
           {0, 400, 2, down | activation::kDblClickDown | activation::kNearbyDown},
           {0, 400, 3, down | activation::kDblClickDown},
           {0, 500, 0, down | activation::kDblClickDown | activation::kNearbyDown},
           {0, 600, 0, down},
       }) {
    Fixture g({});
    g.manager.flags.capture_mode = true;
    g.manager.pointer.x = 10;
    g.fire(button(0), kPress, first);
    g.fire(button(0), kRelease, first + 100);
    g.manager.pointer.x = 10 + moved;
    g.fire(button(0), kPress, second);
    EXPECT_EQ(g.manager.out.captured.back().flags, expected) << second << " " << moved;
  }

  // A double click fires the DblClickDown binding (the greater activation); the third quick
  // press is plain again, as the double click's release forgot the earlier press.
  EXPECT_EQ(f.fire(button(0), kPress, 0), (std::vector{event(kPulse, 1, 3, 1)}));
  f.fire(button(0), kRelease, 50);
  EXPECT_EQ(f.fire(button(0), kPress, 100), (std::vector{event(kToggle, 1, 2, 1)}));
  f.fire(button(0), kRelease, 150);
  EXPECT_EQ(f.fire(button(0), kPress, 200), (std::vector{event(kPulse, 1, 3, 1)}));
}

TEST(FireInputEvent, AQuickReleaseIsATap) {
  for (const auto& [held, tapped] :
       std::vector<std::pair<std::uint32_t, bool>>{{200, true}, {250, true}, {300, false}}) {
    Fixture f({});
    f.manager.flags.capture_mode = true;
    f.fire(key(0x1E), kPress, 1000);
    f.fire(key(0x1E), kRelease, 1000 + held);
    const std::uint32_t flags = f.manager.out.captured.back().flags;
    EXPECT_EQ((flags & activation::kTap) != 0, tapped) << held;
    EXPECT_NE(flags & activation::kUp, 0U);
  }
}

TEST(FireInputEvent, MetaKeysStayHeldWhileEitherOfTheirKeysIsDown) {
  Fixture f({{key(0x1E), test::kControl, activation::kDown, kPulse},
             {key(0x1E), 0, activation::kDown, kToggle}});
  f.fire(key(dik::kLeftControl), kPress, 0);
  f.fire(key(dik::kRightControl), kPress, 10);
  f.fire(key(dik::kLeftControl), kRelease, 20);
  EXPECT_EQ(f.manager.presses.meta_mode, test::kControl);
  // The binding with more meta keys wins.
  EXPECT_EQ(f.fire(key(0x1E), kPress, 30), (std::vector{event(kPulse, 1, 3, 1)}));
  f.fire(key(0x1E), kRelease, 40);
  f.fire(key(dik::kRightControl), kRelease, 50);
  EXPECT_EQ(f.manager.presses.meta_mode, 0U);
  EXPECT_EQ(f.fire(key(0x1E), kPress, 60), (std::vector{event(kToggle, 1, 2, 1)}));
}

TEST(FireInputEvent, ExactModifiersKeepPlainKeysFromFiringUnderControlOrAlt) {
  for (bool exact : {false, true}) {
    Fixture f({{key(0x1E), 0, activation::kDown, kPulse}}, exact);
    f.fire(key(dik::kLeftShift), kPress, 0);
    EXPECT_EQ(f.fire(key(0x1E), kPress, 10).size(), 1U) << exact;  // Shift may be held anyway
    f.fire(key(0x1E), kRelease, 20);
    f.fire(key(dik::kLeftControl), kPress, 30);
    EXPECT_EQ(f.fire(key(0x1E), kPress, 40).size(), exact ? 0U : 1U) << exact;
  }
}

TEST(FireInputEvent, ToggleTypesFireAsTheActionMapSays) {
  Fixture f({{key(0x10), 0, activation::kClick, kPulse},
             {key(0x11), 0, activation::kClick, kMomentary},
             {key(0x12), 0, activation::kTap, kMomentary},
             {key(0x13), 0, activation::kClick, kToggle},
             {key(0x14), 0, activation::kUp, kPulse},
             {key(0x15), 0, activation::kClick, 999}});
  // Pulse fires on the press only.
  EXPECT_EQ(f.fire(key(0x10), kPress, 0), (std::vector{event(kPulse, 1, 3, 1)}));
  EXPECT_TRUE(f.fire(key(0x10), kRelease, 10).empty());
  // Momentary is on while held.
  EXPECT_EQ(f.fire(key(0x11), kPress, 100), (std::vector{event(kMomentary, 1, 1, 1)}));
  EXPECT_EQ(f.fire(key(0x11), kRelease, 900), (std::vector{event(kMomentary, 0, 1, 0)}));
  // Bound to a tap it goes on and off within the one event.
  EXPECT_TRUE(f.fire(key(0x12), kPress, 1000).empty());
  EXPECT_EQ(f.fire(key(0x12), kRelease, 1100),
            (std::vector{event(kMomentary, 1, 1, 1), event(kMomentary, 0, 1, 0)}));
  // Toggle flips with each press.
  EXPECT_EQ(f.fire(key(0x13), kPress, 2000), (std::vector{event(kToggle, 1, 2, 1)}));
  EXPECT_TRUE(f.fire(key(0x13), kRelease, 2100).empty());
  EXPECT_EQ(f.fire(key(0x13), kPress, 3000), (std::vector{event(kToggle, 0, 2, 0)}));
  // An Up binding fires on the release with value 1.
  EXPECT_TRUE(f.fire(key(0x14), kPress, 4000).empty());
  EXPECT_EQ(f.fire(key(0x14), kRelease, 4400), (std::vector{event(kPulse, 1, 3, 1)}));
  // An action the action map does not know fires as a pulse.
  EXPECT_EQ(f.fire(key(0x15), kPress, 5000), (std::vector{event(999, 1, 3, 1)}));
  // An unbound control is not taken.
  EXPECT_FALSE(f.manager.fire_input_event(key(0x30), 0, kPress, 6000));
}

TEST(FireInputEvent, AHeldActionEndsWithTheReleaseOfTheControlThatStartedIt) {
  // The release of K is bound elsewhere (a Tap pulse), but the held action still ends.
  Fixture f(
      {{key(0x25), 0, activation::kDown, kMomentary}, {key(0x25), 0, activation::kTap, kPulse}});
  EXPECT_EQ(f.fire(key(0x25), kPress, 0), (std::vector{event(kMomentary, 1, 1, 1)}));
  EXPECT_EQ(f.fire(key(0x25), kRelease, 100),
            (std::vector{event(kMomentary, 0, 1, 0), event(kPulse, 1, 3, 1)}));
}

TEST(FireInputEvent, TwoControlsHoldOneActionUntilTheLastLetsGo) {
  Fixture f({{key(0x11), 0, activation::kClick, kMomentary},
             {key(0x48 | 0x80), 0, activation::kClick, kMomentary}});
  f.fire(key(0x11), kPress, 0);
  EXPECT_EQ(f.fire(key(0xC8), kPress, 10), (std::vector{event(kMomentary, 1, 1, 1)}));
  EXPECT_EQ(f.fire(key(0x11), kRelease, 20), (std::vector{event(kMomentary, 1, 1, 1)}));
  EXPECT_EQ(f.fire(key(0xC8), kRelease, 30), (std::vector{event(kMomentary, 0, 1, 0)}));
  EXPECT_TRUE(f.manager.states.states.empty());
}

TEST(FireInputEvent, MovingEndsTheRunLock) {
  Fixture f({{key(0x13), 0, activation::kDown, action::kMovementRunLock},
             {key(0x11), 0, activation::kClick, action::kMovementForward}});
  EXPECT_EQ(f.fire(key(0x13), kPress, 0), (std::vector{event(action::kMovementRunLock, 1, 2, 1)}));
  EXPECT_EQ(f.fire(key(0x11), kPress, 100),
            (std::vector{event(action::kMovementRunLock, 0, 2, 0),
                         event(action::kMovementForward, 1, 4, 1)}));
  EXPECT_EQ(f.manager.states.find(action::kMovementRunLock), nullptr);
}

TEST(FireInputEvent, CaptureModeRecordsHitsAndFiresNothing) {
  Fixture f({{key(0x1E), 0, activation::kClick, kPulse}});
  f.manager.flags.capture_mode = true;
  f.fire(key(dik::kLeftShift), kPress, 0);
  EXPECT_TRUE(f.manager.fire_input_event(key(0x1E), 0, kPress, 10));
  EXPECT_TRUE(f.manager.fire_input_event(key(0x1E), 0, kRelease, 1000));
  EXPECT_TRUE(f.manager.out.events.empty());
  EXPECT_EQ(f.manager.out.captured,
            (std::vector<CapturedHit>{
                {key(dik::kLeftShift), 0, activation::kFromDevice | activation::kDown},
                {key(0x1E), test::kShift, activation::kFromDevice | activation::kDown},
                {key(0x1E), test::kShift, activation::kFromDevice | activation::kUp}}));
}

TEST(FireInputEvent, PointerActionsAddTheRawValue) {
  Fixture f({{button(1), 0, activation::kDown, action::kPointerX},
             {button(2), 0, activation::kDown, action::kDoNothing}});
  EXPECT_TRUE(f.manager.fire_input_event(button(1), 0, kPress, 0));
  EXPECT_EQ(f.manager.pointer.accumulated_x, 0x80);
  EXPECT_TRUE(f.manager.fire_input_event(button(2), 0, kPress, 0));  // taken, fires nothing
  EXPECT_TRUE(f.manager.out.events.empty());
}

TEST(Registration, PriorityOrderNewestFirstAmongEqualsAndNoExactDuplicate) {
  Fixture f({});
  f.manager.registered.clear();
  f.manager.register_input_map(16, -1, 1);
  f.manager.register_input_map(3, 0, 2);
  f.manager.register_input_map(0x20000000, 0, 1);
  f.manager.register_input_map(5, 1000, 3);
  f.manager.register_input_map(4, 1000, 4);
  f.manager.register_input_map(4, 1000, 4);
  f.manager.register_input_map(0x1000000D, 3010, 5);
  std::vector<std::pair<InputMapId, std::int32_t>> order;
  for (const auto& entry : f.manager.registered) {
    order.emplace_back(entry.input_map, entry.priority);
  }
  EXPECT_EQ(order,
            (std::vector<std::pair<InputMapId, std::int32_t>>{
                {0x1000000D, 3010}, {4, 1000}, {5, 1000}, {0x20000000, 0}, {3, 0}, {16, -1}}));
  f.manager.unregister_input_map(4, 3);  // another handler's: nothing
  EXPECT_EQ(f.manager.registered.size(), 6U);
  f.manager.unregister_callback(1);
  EXPECT_EQ(f.manager.registered.size(), 4U);
}

TEST(WalkInputMaps, MarkersEndTheWalkAndTheBestBindingWins) {
  MasterInputMap master;
  master.devices = {{DeviceType::Keyboard, kGuidSysKeyboard}, {DeviceType::Mouse, kGuidSysMouse}};
  master.input_maps = {InputMap{10, {{{key(0x1E), 0, activation::kClick}, 1000}}},
                       InputMap{11,
                                {{{key(0x1E), test::kShift, activation::kClick}, 1100},
                                 {{key(0x1E), 0, activation::kClick}, 1101}}},
                       InputMap{12, {{{button(0), 0, activation::kClick}, 1200}}}};
  const std::uint32_t down = activation::kFromDevice | activation::kDown;
  const auto walk = [&](std::vector<InputMapEntry> entries, ControlCode c, std::uint32_t meta,
                        bool keyboard) {
    const auto found = fire::walk_input_maps(entries, master, c, meta, down, keyboard);
    return found ? found->action : 0;
  };
  const InputMapEntry e10{0, 0, 10, 0, 1}, e11{0, 0, 11, 0, 1}, e12{0, 0, 12, 0, 1};
  const InputMapEntry eat{0, 0, input_map::kEatKeyboardInput, 0, 1};
  const InputMapEntry stop{0, 0, input_map::kIgnoreRemainingMaps, 0, 1};
  EXPECT_EQ(walk({e10, e11}, key(0x1E), test::kShift, true), 1100U);  // more meta bits in common
  EXPECT_EQ(walk({e10, e11}, key(0x1E), 0, true), 1000U);             // a tie: the earlier map
  EXPECT_EQ(walk({eat, e10}, key(0x1E), 0, true), 0U);
  EXPECT_EQ(walk({eat, e12}, button(0), 0, false), 1200U);
  EXPECT_EQ(walk({stop, e12}, button(0), 0, false), 0U);
  const InputMapEntry single{1, 1101, 11, 0, 1};
  EXPECT_EQ(walk({single}, key(0x1E), test::kShift, true), 1101U);
}

// The walk as a scan of every binding of every switched-on map: the index must find what it
// finds.
std::optional<FoundBinding> scan_every_binding(const std::vector<InputMapEntry>& entries,
                                               const MasterInputMap& master, ControlCode control,
                                               std::uint32_t meta, std::uint32_t flags,
                                               bool keyboard) {
  const auto bits = [](std::uint32_t v) { return std::popcount(v); };
  std::optional<FoundBinding> best;
  for (const InputMapEntry& entry : entries) {
    if (entry.input_map == input_map::kEatKeyboardInput) {
      if (keyboard) {
        break;
      }
      continue;
    }
    if (entry.input_map == input_map::kIgnoreRemainingMaps) {
      break;
    }
    const InputMap* section = master.section(entry.input_map);
    if (section == nullptr) {
      continue;
    }
    const Binding* map_best = nullptr;
    for (const Binding& b : section->bindings) {
      if (b.chord.control == control && (b.chord.meta_mode & ~meta) == 0 &&
          (b.chord.activation & flags) != 0 &&
          (entry.single_action == 0 || b.action == entry.action) &&
          (map_best == nullptr || b.chord.activation > map_best->chord.activation ||
           (b.chord.activation == map_best->chord.activation &&
            bits(b.chord.meta_mode) > bits(map_best->chord.meta_mode)))) {
        map_best = &b;
      }
    }
    if (map_best != nullptr &&
        (!best || map_best->chord.activation > best->activation ||
         (map_best->chord.activation == best->activation &&
          bits(map_best->chord.meta_mode & meta) > bits(best->meta_mode & meta)))) {
      best = FoundBinding{
          map_best->action,           entry.input_map, control, map_best->chord.meta_mode,
          map_best->chord.activation, entry.handler};
    }
  }
  return best;
}

TEST(WalkInputMaps, TheIndexFindsWhatAScanOfEveryBindingFinds) {
  // Few controls, meta bits and activations so that bindings compete; maps repeated by id
  // (only the first counts), single-action entries and both markers among the entries.
  std::uint32_t state = 7;
  const auto draw = [&](std::uint32_t n) {
    state = state * 1103515245U + 12345U;
    return (state >> 8) % n;
  };
  const std::array<std::uint32_t, 4> activations{activation::kDown, activation::kClick,
                                                 activation::kDblClickDown, activation::kTap};
  for (int round = 0; round < 40; ++round) {
    MasterInputMap master;
    master.devices = {{DeviceType::Keyboard, kGuidSysKeyboard}, {DeviceType::Mouse, kGuidSysMouse}};
    for (std::uint32_t m = 0; m < 8; ++m) {
      InputMap input_map{10 + draw(6), {}};
      for (std::uint32_t b = draw(30); b > 0; --b) {
        input_map.bindings.push_back(
            Binding{ControlChord{control::make(static_cast<std::uint16_t>(1 + draw(6)), 0, draw(2)),
                                 draw(4) == 0 ? 0 : meta_flag(1 + draw(3)), activations[draw(4)]},
                    1000 + draw(20)});
      }
      master.input_maps.push_back(std::move(input_map));
    }
    std::vector<InputMapEntry> entries;
    for (std::uint32_t e = 0; e < 10; ++e) {
      const std::uint32_t kind = draw(12);
      const InputMapId id = kind == 0   ? input_map::kEatKeyboardInput
                            : kind == 1 ? input_map::kIgnoreRemainingMaps
                                        : 10 + draw(7);
      const bool single = draw(5) == 0;
      entries.push_back(InputMapEntry{single ? 1U : 0U, single ? 1000 + draw(20) : 0, id, 0, e});
    }
    const fire::BindingIndex index(master);
    for (std::uint16_t code = 0; code <= 7; ++code) {
      for (std::uint8_t device = 0; device < 2; ++device) {
        for (std::uint32_t meta : {0U, meta_flag(1), meta_flag(1) | meta_flag(2) | meta_flag(3)}) {
          for (std::uint32_t flags :
               {activation::kDown | activation::kFromDevice, activation::kClick | activation::kTap,
                activation::kDown | activation::kDblClickDown}) {
            const ControlCode c = control::make(code, 0, device);
            const bool keyboard = device == 0;
            const auto expected = scan_every_binding(entries, master, c, meta, flags, keyboard);
            const auto found =
                fire::walk_input_maps(entries, master, index, c, meta, flags, keyboard);
            ASSERT_EQ(found.has_value(), expected.has_value()) << round << " " << c;
            if (found) {
              EXPECT_EQ(std::tuple(found->action, found->input_map, found->meta_mode,
                                   found->activation, found->handler),
                        std::tuple(expected->action, expected->input_map, expected->meta_mode,
                                   expected->activation, expected->handler))
                  << round << " " << c;
            }
          }
        }
      }
    }
  }
}

TEST(FireInputEvent, EventsFollowTheKeyMapAsItChanges) {
  Fixture f({{key(0x1E), 0, activation::kDown, kPulse}});
  const auto action_of = [&](ControlCode c, std::uint32_t time) {
    const auto events = f.fire(c, kPress, time);
    f.fire(c, kRelease, time + 1);
    f.manager.take_events();
    return events.empty() ? ActionId{0} : events.front().action;
  };
  EXPECT_EQ(action_of(key(0x1E), 0), kPulse);
  EXPECT_EQ(action_of(key(0x1F), 1000), 0U);

  // The manager's own edit, a new binding list on the map and an edit in place announced.
  f.manager.bind_action({key(0x1F), 0, activation::kDown}, kPulse, kMap);
  EXPECT_EQ(action_of(key(0x1F), 2000), kPulse);
  f.manager.unbind_by_key({key(0x1E), 0, activation::kDown}, kMap);
  EXPECT_EQ(action_of(key(0x1E), 3000), 0U);
  f.manager.maps.master.section(kMap)->bindings.push_back(
      Binding{{key(0x20), 0, activation::kDown}, kPulse});
  EXPECT_EQ(action_of(key(0x20), 4000), kPulse);
  f.manager.maps.master.section(kMap)->bindings.back().chord.control = key(0x21);
  f.manager.bindings_changed();
  EXPECT_EQ(action_of(key(0x20), 5000), 0U);
  EXPECT_EQ(action_of(key(0x21), 6000), kPulse);
  MasterInputMap replaced = f.manager.maps.master;
  replaced.section(kMap)->bindings = {Binding{{key(0x22), 0, activation::kDown}, kPulse}};
  f.manager.maps.master = std::move(replaced);
  EXPECT_EQ(action_of(key(0x21), 7000), 0U);
  EXPECT_EQ(action_of(key(0x22), 8000), kPulse);
}

TEST(Repeats, ARepeatActionFiresByTheGamesIntervalAfterHalfASecond) {
  Fixture f({{key(0x11), 0, activation::kClick, kRepeat}});
  f.manager.use_time(primitives::ServerTime{0.0});
  EXPECT_EQ(f.fire(key(0x11), kPress, 0), (std::vector{event(kRepeat, 1, 4, 1)}));
  struct Frame {
    double now;
    std::uint32_t new_repeats;
    std::uint32_t total;
  };
  for (const Frame& frame :
       {Frame{0.4, 0, 0}, Frame{0.65, 5, 5}, Frame{0.72, 2, 7}, Frame{0.72, 0, 7}}) {
    f.manager.use_time(primitives::ServerTime{frame.now});
    const auto events = f.manager.take_events();
    if (frame.new_repeats == 0) {
      EXPECT_TRUE(events.empty()) << frame.now;
      continue;
    }
    EXPECT_EQ(events,
              (std::vector{InputEvent{kRepeat, 0, 1, frame.new_repeats, frame.total, 4, 1, 0}}))
        << frame.now;
  }
  EXPECT_EQ(ActionStates::kRepeatInterval, 0.033333333333333326);
  EXPECT_LT(ActionStates::kRepeatInterval, 1.0 / 30.0);
}

TEST(Repeats, AContinuousActionFiresEveryFrameUntilReleased) {
  Fixture f({{key(0x11), 0, activation::kClick, kContinuous}});
  f.fire(key(0x11), kPress, 0);
  for (std::uint32_t frame = 1; frame <= 3; ++frame) {
    f.manager.use_time(primitives::ServerTime{frame * 0.016});
    EXPECT_EQ(f.manager.take_events(),
              (std::vector{InputEvent{kContinuous, 0, 1, 1, frame, 5, 1, 0}}));
  }
  f.fire(key(0x11), kRelease, 100);
  f.manager.use_time(primitives::ServerTime{1.0});
  EXPECT_TRUE(f.manager.take_events().empty());
}

TEST(UseTime, ThePointerIsReportedOnlyWhenItMoved) {
  Fixture f({});
  EXPECT_EQ(f.manager.use_time(primitives::ServerTime{0.1}), PointerReport{});
  f.manager.pointer.x = 40;
  f.manager.pointer.y = -3;
  EXPECT_EQ(f.manager.use_time(primitives::ServerTime{0.2}), (PointerReport{1, 40, -3}));
  EXPECT_EQ(f.manager.use_time(primitives::ServerTime{0.3}), PointerReport{});
  EXPECT_EQ(f.manager.now.value, 0.3);
}

TEST(ReleasePressedKeys, EveryHeldControlIsLetGoAndMetaKeysCleared) {
  Fixture f({{key(0x11), 0, activation::kClick, kMomentary},
             {key(0x1F), 0, activation::kClick, kRepeat}});
  f.fire(key(dik::kLeftShift), kPress, 0);
  f.fire(key(0x11), kPress, 0);
  f.fire(key(0x1F), kPress, 0);
  f.manager.release_pressed_keys();
  EXPECT_EQ(f.manager.take_events(),
            (std::vector{event(kMomentary, 0, 1, 0), event(kRepeat, 0, 4, 0)}));
  EXPECT_EQ(f.manager.presses.meta_mode, 0U);
  EXPECT_TRUE(f.manager.presses.recent.empty());
  EXPECT_TRUE(f.manager.states.states.empty());
}

TEST(Startup, RecordsThatDoNotReadLeaveTheManagerAsItWas) {
  Fixture f({{key(0x11), 0, activation::kClick, kPulse}});
  const MasterInputMap before = f.manager.maps.master;
  test::KeymapRecord good = test::standard_keymap();
  auto bad = good;
  bad.devices[0].first = 9;
  const auto result = f.manager.init_keymap(std::nullopt, good.bytes().span(), bad.bytes().span());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "malformed: keymap device table: unknown DeviceType");
  EXPECT_EQ(f.manager.maps.master, before);
  EXPECT_FALSE(f.manager.maps.defaults);

  test::ActionRecord actions;
  actions.id = 0x26000002;
  const auto startup = InputManager::on_startup(actions.bytes().span(), good.bytes().span());
  ASSERT_FALSE(startup);
  EXPECT_EQ(startup.error().kind, InputError::Kind::Mismatch);
}

}  // namespace
}  // namespace ostrel::input
