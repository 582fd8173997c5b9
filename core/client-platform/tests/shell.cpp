#include <ostrel/client-platform/clock.hpp>
#include <ostrel/client-platform/present.hpp>
#include <ostrel/client-platform/shell.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::client_platform {
namespace {

TEST(InputNotice, PacksTheTagTheFlagAndTheMode) {
  struct Case {
    InputNotice notice;
    std::uint64_t packed;
    InputNotice::Kind kind;
    bool on;
    std::uint32_t mode;
  };
  const std::vector<Case> cases{
      {InputNotice::combat_mode(InputNotice::kMagic), 0x0000000800000000,
       InputNotice::Kind::CombatMode, false, 8},
      {InputNotice::combat_mode(InputNotice::kPeace), 0x0000000100000000,
       InputNotice::Kind::CombatMode, false, 1},
      {InputNotice::targeting(true), 0x101, InputNotice::Kind::Targeting, true, 0},
      {InputNotice::targeting(false), 0x001, InputNotice::Kind::Targeting, false, 0},
      {InputNotice::alternate_camera(true), 0x102, InputNotice::Kind::AlternateCamera, true, 0},
      {InputNotice::alternate_camera(false), 0x002, InputNotice::Kind::AlternateCamera, false, 0},
      // Every tag from 2 up is the alternate camera.
      {InputNotice{0x107}, 0x107, InputNotice::Kind::AlternateCamera, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.notice.packed, c.packed) << primitives::to_form(c.notice);
    EXPECT_EQ(c.notice.kind(), c.kind) << c.packed;
    EXPECT_EQ(c.notice.on(), c.on) << c.packed;
    EXPECT_EQ(c.notice.mode(), c.mode) << c.packed;
  }
  EXPECT_EQ(primitives::to_form(InputNotice::combat_mode(InputNotice::kMissile)), "CombatMode(4)");
}

TEST(KeyAction, PressesAndReleasesAsTheQueueTakesThem) {
  const auto press = KeyAction::press(41);
  EXPECT_EQ(press.value, 1.0F);
  EXPECT_EQ(static_cast<int>(press.phase), 0);
  const auto release = KeyAction::release(41);
  EXPECT_EQ(release.value, 0.0F);
  EXPECT_EQ(static_cast<int>(release.phase), 2);
  EXPECT_EQ(primitives::to_form(release),
            "KeyAction { action: 41, value: 0.0, count: 0, phase: Release }");
}

TEST(HeadlessShell, HasNoFrontEndNoInputLayerAndSavesNoBindings) {
  HeadlessShell shell;
  EXPECT_FALSE(shell.has_front_end());
  EXPECT_FALSE(shell.has_input_layer());
  EXPECT_EQ(shell.save_bindings(), shutdown::Outcome::Nothing);

  // Without an input layer nothing is handed on.
  std::vector<KeyAction> queue{KeyAction::press(49)};
  shell.apply_input_notice(InputNotice::targeting(true));
  shell.input_use_time(primitives::ServerTime{12.5});
  shell.hand_on(queue);
  EXPECT_EQ(queue, std::vector<KeyAction>{KeyAction::press(49)});

  NullPresentation presentation(800, 600);
  EXPECT_TRUE(shell.draw_ui(presentation));
}

TEST(ShutdownOutcome, NamesEachOutcome) {
  EXPECT_EQ(shutdown::name(shutdown::Outcome::Ran), "Ran");
  EXPECT_EQ(shutdown::name(shutdown::Outcome::Nothing), "Nothing");
  EXPECT_EQ(shutdown::name(shutdown::Outcome::NotInThisBuild), "NotInThisBuild");
}

TEST(TravelRequest, NamesItsVariantsAndFields) {
  const primitives::Position place{primitives::CellId{0xA9B40022}, {}};
  const TravelRequest go{TravelRequest::Go{
      (std::uint64_t{1} << 63) | 7, {TravelTarget::Place{place}}, {true, false, true, true}}};
  EXPECT_EQ(go.id(), (std::uint64_t{1} << 63) | 7);
  const std::string text = primitives::to_form(go);
  EXPECT_TRUE(text.starts_with("Go { id: 9223372036854775815, target: Place(Position { cell: "))
      << text;
  EXPECT_TRUE(text.ends_with(
      "allow: TravelAllow { portals: true, spells: false, items: true, commands: true } }"))
      << text;

  const TravelRequest cancel{TravelRequest::Cancel{12, "stopped"}};
  EXPECT_EQ(cancel.id(), 12u);
  EXPECT_EQ(primitives::to_form(cancel), "Cancel { id: 12, reason: \"stopped\" }");
  const TravelRequest route{TravelRequest::Route{3, {TravelTarget::Object{{0x50000001}}}}};
  EXPECT_EQ(primitives::to_form(route), "Route { id: 3, target: Object(" +
                                            primitives::to_form(primitives::ObjectId{0x50000001}) +
                                            ") }");
}

TEST(NoTravelStatus, ShowsNoTripAndNoEvents) {
  const NoTravelStatus status;
  const TravelStatusView& view = status;
  EXPECT_FALSE(view.trip());
  EXPECT_TRUE(view.route().empty());
  EXPECT_EQ(view.event_count(), 0u);
}

TEST(NullPresentation, DrawsNothingHoldsNoWorldAndKeepsItsSize) {
  NullPresentation presentation(1024, 768);
  EXPECT_EQ(presentation.size(), (Size{1024, 768}));
  EXPECT_TRUE(presentation.prepare_graphics_device());
  EXPECT_TRUE(presentation.start_frame());
  EXPECT_TRUE(presentation.set_game_viewport(std::nullopt));
  EXPECT_TRUE(presentation.draw_scene());
  EXPECT_TRUE(presentation.end_frame());
  EXPECT_TRUE(presentation.wait_idle());
  EXPECT_FALSE(presentation.window_hidden());
  EXPECT_EQ(presentation.scene(), nullptr);
  EXPECT_EQ(presentation.scene_mut(), nullptr);
  EXPECT_FALSE(presentation.paces_teleport());
  EXPECT_FALSE(presentation.loading_destination());
  EXPECT_FALSE(presentation.graphics_adapter());

  EXPECT_TRUE(presentation.resize(1280, 720));
  EXPECT_EQ(presentation.size(), (Size{1280, 720}));

  // There is no picture to write: a capture is refused, not reported as written.
  const auto captured = presentation.capture_png("shot.png");
  ASSERT_FALSE(captured);
  EXPECT_NE(captured.error().text.find("shot.png"), std::string::npos);

  // It takes none of the device preferences.
  std::vector<client_contract::UiRequest> requests(2);
  EXPECT_EQ(presentation.apply_device_preference_requests(requests).size(), 2u);
}

TEST(ArmedShellAnswer, StandsInForTheBrowserAndCollectsTheLinks) {
  {
    const ArmedShellAnswer armed(33);
    EXPECT_EQ(open_in_browser("https://example.org/a"), (BrowserOpening{true, 33}));
    EXPECT_EQ(open_in_browser("https://example.org/b"), (BrowserOpening{true, 33}));
    EXPECT_EQ(armed.links(),
              (std::vector<std::string>{"https://example.org/a", "https://example.org/b"}));
    {
      // A code of 32 or less is a failure; the outer answer comes back afterwards.
      const ArmedShellAnswer refusing(32);
      EXPECT_EQ(open_in_browser("https://example.org/c"), (BrowserOpening{false, 32}));
      EXPECT_EQ(refusing.links(), std::vector<std::string>{"https://example.org/c"});
      EXPECT_EQ(armed.links().size(), 2u);
    }
    EXPECT_EQ(armed_shell_answer("https://example.org/d"), 33u);
    EXPECT_EQ(armed.links().size(), 3u);
  }
  EXPECT_FALSE(armed_shell_answer("https://example.org/e"));
}

}  // namespace
}  // namespace ostrel::client_platform
