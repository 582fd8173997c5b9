#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostrel/client-contract/pregame_view.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <string>
#include <vector>

namespace ostrel::client_contract {
namespace {

CharacterSet two_characters(bool expansion) {
  CharacterSet set;
  set.characters = {{.name = "Alpha", .id = 0x50000001, .seconds_greyed_out = 0},
                    {.name = "beta", .id = 0x50000002, .seconds_greyed_out = 0}};
  set.deleted = {{.name = "Gone", .id = 0x50000003, .seconds_greyed_out = 3600}};
  set.allowed = 11;
  set.account = "acct";
  set.flags[1] = expansion;
  return set;
}

// Every field of the view away from its default.
PregameView view_in_play() {
  PregameView view;
  view.world_rules.profile = "custom";
  view.world_rules.run_scale = 1.5F;
  view.era_features.housing = true;
  view.era_features.heritage_zurado = true;
  view.world_era = kPregameEraLaunch;
  view.note_disconnect("ID_NetErr_ConnectionLost", disconnect::ServerDied{});
  view.receive_character_set(two_characters(true));
  view.receive_chargen_response(1);
  view.world_name = "Kaldrun";
  view.character_screen_message = "welcome";
  view.entering_character = "Alpha";
  view.shown.show(game_phase::InWorld{});
  view.failure_text = "ID_ConnectionError_Generic";
  view.patch_events = {DddEvent{.kind = DddEventKind::PatchBegun, .value = 3}};
  view.list_ready = true;
  view.offer_character_list = true;
  view.in_world = true;
  view.offline_seen = true;
  view.published_places = std::make_shared<const std::string>("places");
  view.shell_start = {.started = 1, .audio_seed = 0xDEADBEEF, .audio_readback = 42};
  return view;
}

TEST(PregameView, WithoutASessionNothingIsKnown) {
  const PregameView view;
  EXPECT_FALSE(view.character_set.has_value());
  EXPECT_FALSE(view.character_set_received);
  EXPECT_FALSE(view.disconnect_text.has_value());
  EXPECT_FALSE(view.refused());
  EXPECT_FALSE(view.world_name.has_value());
  EXPECT_FALSE(view.published_places);
  EXPECT_TRUE(view.patch_events.empty());
  EXPECT_EQ(view.world_rules, primitives::WorldRules{});
  std::size_t offered = 0;
  for (const auto& [name, on] : view.era_features.iter()) {
    offered += on ? 1 : 0;
  }
  EXPECT_EQ(offered, 0u);
  EXPECT_EQ(view.world_era, kPregameEraEndOfRetail);
  EXPECT_EQ(primitives::to_form(view.shown.phase), "Connecting");
  EXPECT_EQ(view.shown.changes, 0u);
  EXPECT_EQ(view.shell_start, ShellStartWords{});
}

TEST(PregameView, TheFirstDisconnectTextOfASessionStays) {
  PregameView view;
  EXPECT_TRUE(view.note_disconnect("booted text", disconnect::Booted{.reason = " for spam"}));
  EXPECT_FALSE(view.note_disconnect("ID_NetErr_ConnectionLost", disconnect::ServerDied{}));
  EXPECT_EQ(view.disconnect_text, "booted text");
  ASSERT_TRUE(view.disconnect_notice.has_value());
  EXPECT_EQ(*view.disconnect_notice, DisconnectNotice(disconnect::Booted{.reason = " for spam"}));

  // A session's end lets the next session's first text in.
  view = view.after_session();
  EXPECT_TRUE(view.note_disconnect("ID_NetErr_ConnectionLost", disconnect::ServerDied{}));
  EXPECT_EQ(view.disconnect_text, "ID_NetErr_ConnectionLost");
}

TEST(PregameView, OnlyARefusedOverlayCountsAsRefused) {
  const std::vector<std::pair<DisconnectNotice, bool>> cases{
      {disconnect::CharacterError{.code = 1}, false},
      {disconnect::ServerDied{}, false},
      {disconnect::Booted{}, false},
      {disconnect::Banned{.expiry = 60, .reason = "x"}, false},
      {disconnect::Net{.failure = "ID_NetError_CantBind"}, false},
      {disconnect::OverlayRefused{.reason = "the overlay does not fit"}, true},
  };
  for (const auto& [notice, refused] : cases) {
    PregameView view;
    view.note_disconnect("text", notice);
    EXPECT_EQ(view.refused(), refused) << primitives::to_form(notice);
  }
}

TEST(PregameView, EachCharacterListReplacesTheLastAndMovesItsGenerationOn) {
  PregameView view;
  view.receive_character_set(two_characters(true));
  EXPECT_TRUE(view.character_set_received);
  EXPECT_EQ(view.character_set_generation, 1u);
  EXPECT_TRUE(view.account_has_expansion);

  auto shorter = two_characters(false);
  shorter.characters.pop_back();
  view.receive_character_set(shorter);
  EXPECT_EQ(view.character_set_generation, 2u);
  EXPECT_FALSE(view.account_has_expansion);
  ASSERT_TRUE(view.character_set.has_value());
  EXPECT_EQ(*view.character_set, shorter);

  // The generation only has to differ from the last, so it wraps rather than sticking.
  view.character_set_generation = std::numeric_limits<std::uint32_t>::max();
  view.receive_character_set(shorter);
  EXPECT_EQ(view.character_set_generation, 0u);
}

TEST(PregameView, EachCreationAnswerMovesItsGenerationOnEvenWithTheSameCode) {
  PregameView view;
  view.receive_chargen_response(3);
  view.receive_chargen_response(3);
  EXPECT_EQ(view.chargen_response, 3u);
  EXPECT_EQ(view.chargen_response_generation, 2u);
}

TEST(PregameView, APhaseCountsAsAChangeOnlyWhenItDiffers) {
  ShownPhase shown;
  const auto first = shown.show(game_phase::CharacterSelect{});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(primitives::to_form(*first), "Connecting");
  EXPECT_FALSE(shown.show(game_phase::CharacterSelect{}).has_value());
  EXPECT_EQ(shown.changes, 1u);

  const game_phase::Disconnected net_a{.notice = disconnect::Net{.failure = "a"}};
  // Each step: the phase shown next and whether that counts as a change.
  const std::vector<std::pair<GamePhase, bool>> steps{
      {net_a, true},
      {net_a, false},
      {game_phase::Disconnected{.notice = disconnect::Net{.failure = "b"}}, true},
      {game_phase::Disconnected{.notice = disconnect::OverlayRefused{.reason = "b"}}, true},
      {game_phase::Disconnected{.notice = disconnect::Banned{.expiry = 60, .reason = "r"}}, true},
      {game_phase::Disconnected{.notice = disconnect::Banned{.expiry = 120, .reason = "r"}}, true},
      {game_phase::Disconnected{.notice = disconnect::Banned{.expiry = 120, .reason = "s"}}, true},
      {game_phase::Disconnected{.notice = disconnect::CharacterError{.code = 4}}, true},
      {game_phase::Disconnected{.notice = disconnect::CharacterError{.code = 8}}, true},
      {game_phase::Disconnected{.notice = disconnect::CharacterError{.code = 8}}, false},
      {game_phase::CharacterCreation{}, true},
      {game_phase::CharacterCreation{}, false},
      {game_phase::Disconnected{.notice = disconnect::ServerDied{}}, true},
  };
  std::uint32_t expected_changes = shown.changes;
  for (const auto& [next, changes] : steps) {
    const auto before = primitives::to_form(shown.phase);
    const auto answer = shown.show(next);
    EXPECT_EQ(answer.has_value(), changes) << primitives::to_form(next);
    if (changes) {
      ++expected_changes;
      EXPECT_EQ(primitives::to_form(*answer), before);
    }
    EXPECT_TRUE(same_phase(shown.phase, next)) << primitives::to_form(next);
    EXPECT_EQ(shown.changes, expected_changes);
  }

  // The counter only has to differ from the last, so it wraps rather than sticking.
  shown.changes = std::numeric_limits<std::uint32_t>::max();
  shown.show(game_phase::InWorld{});
  EXPECT_EQ(shown.changes, 0u);
}

TEST(PregameView, ASessionsEndKeepsOnlyTheWorldRulesAndTheShellStartWords) {
  const auto view = view_in_play();
  const auto after = view.after_session();

  PregameView expected;
  expected.world_rules = view.world_rules;
  expected.shell_start = view.shell_start;
  EXPECT_EQ(after, expected);
  EXPECT_EQ(after.world_rules.profile, "custom");
  EXPECT_EQ(after.shell_start.audio_seed, 0xDEADBEEFu);
  EXPECT_FALSE(after.era_features.housing);
  EXPECT_FALSE(after.published_places);
  EXPECT_FALSE(after.offline_seen);
  EXPECT_FALSE(after.character_set.has_value());
  EXPECT_EQ(after.character_set_generation, 0u);
  // The view it came from is left as it was.
  EXPECT_EQ(view.world_name, "Kaldrun");
}

TEST(PregameView, PatchEventsAreNumberedZeroToFour) {
  const std::vector<std::pair<std::uint64_t, std::string>> kinds{
      {0, "InterrogationAnswered"}, {1, "PatchTimePending"}, {2, "PatchBegun"},
      {3, "RecordApplied"},         {4, "ExchangeEnded"},
  };
  for (const auto& [number, name] : kinds) {
    const auto event = DddEvent::of(number, 77);
    ASSERT_TRUE(event.has_value()) << number;
    EXPECT_EQ(event->kind_number(), number);
    EXPECT_EQ(primitives::to_form(*event), "DddEvent { kind: " + name + ", value: 77 }");
  }
  EXPECT_FALSE(DddEvent::of(5, 0).has_value());
  EXPECT_FALSE(DddEvent::of(std::numeric_limits<std::uint64_t>::max(), 0).has_value());
}

TEST(PregameView, PhasesAndNoticesPrintAsTheLogShowsThem) {
  EXPECT_EQ(primitives::to_form(GamePhase(game_phase::Disconnected{
                .notice = disconnect::Net{.failure = "ID_ConnectionError_SecondLogon"}})),
            "Disconnected(Net(\"ID_ConnectionError_SecondLogon\"))");
  EXPECT_EQ(primitives::to_form(GamePhase(game_phase::LoggingOff{})), "LoggingOff");
  EXPECT_EQ(primitives::to_form(DisconnectNotice(disconnect::Banned{.expiry = 60, .reason = "r"})),
            "Banned { expiry: 60, reason: \"r\" }");
  EXPECT_EQ(primitives::to_form(DisconnectNotice(disconnect::Booted{})), "Booted(None)");
  EXPECT_EQ(primitives::to_form(DisconnectNotice(disconnect::CharacterError{.code = 7})),
            "CharacterError(7)");
}

}  // namespace
}  // namespace ostrel::client_contract
