#include "app_fixture.hpp"
#include "data_folder.hpp"

#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The UI phase: the game phase the pre-game screens show, and automatic travel's step with
// its preparation lines and commands.

namespace ostrel::client_runtime {
namespace {

using client_contract::GamePhase;
using client_contract::PregameView;
using client_net::SessionState;
using testing::count_of;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;
using Kind = client_net::SessionState::Kind;

namespace gp = client_contract::game_phase;
namespace disconnect = client_contract::disconnect;

std::string form(const GamePhase& phase) {
  std::string out;
  gp::write_form(out, phase);
  return out;
}

GamePhaseFacts linked(Kind kind, bool list = true) {
  GamePhaseFacts facts;
  facts.session = kind == Kind::Disconnected
                      ? SessionState::disconnected(client_net::DisconnectReason::of(
                            client_net::DisconnectReason::Kind::ServerDied))
                      : SessionState::of(kind);
  facts.character_list_reached = list;
  return facts;
}

TEST(GamePhase, FollowsTheSessionStateAndClearsTheCharacterFlags) {
  struct Case {
    const char* name;
    GamePhaseFacts facts;
    bool offline_seen;
    CharacterFlags before;
    GamePhase phase;
    CharacterFlags after;
  };
  const CharacterFlags both{true, true};
  const std::vector<Case> cases{
      {"connected", linked(Kind::Connected), true, both, gp::Connecting{}, {false, false}},
      {"select before the list",
       linked(Kind::CharacterSelect, false),
       true,
       both,
       gp::Connecting{},
       {true, false}},
      {"select, creating",
       linked(Kind::CharacterSelect),
       true,
       both,
       gp::CharacterCreation{},
       {true, false}},
      {"select",
       linked(Kind::CharacterSelect),
       true,
       {false, true},
       gp::CharacterSelect{},
       {false, false}},
      {"select, never offline",
       linked(Kind::CharacterSelect),
       false,
       both,
       gp::Patching{},
       {true, false}},
      {"patching", linked(Kind::Patching), true, both, gp::Patching{}, {false, false}},
      {"entering", linked(Kind::EnteringWorld), true, both, gp::EnteringWorld{}, {false, false}},
      {"playable, logging off",
       linked(Kind::Playable),
       true,
       both,
       gp::LoggingOff{},
       {false, true}},
      {"playable", linked(Kind::Playable), true, {true, false}, gp::InWorld{}, {false, false}},
      {"disconnected",
       linked(Kind::Disconnected),
       true,
       both,
       gp::Disconnected{disconnect::ServerDied{}},
       {false, false}},
      {"no link", GamePhaseFacts{}, true, {false, true}, gp::CharacterSelect{}, {false, true}},
      {"no link, creating",
       GamePhaseFacts{},
       true,
       {true, false},
       gp::CharacterCreation{},
       {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PregameView view;
    view.offline_seen = c.offline_seen;
    CharacterFlags flags = c.before;
    work_out_game_phase(c.facts, view, flags);
    EXPECT_EQ(form(view.shown.phase), form(c.phase));
    EXPECT_TRUE(client_contract::same_phase(view.shown.phase, c.phase));
    EXPECT_EQ(flags, c.after);
  }
}

TEST(GamePhase, TheFourFlagsFollowTheLinkAndTheRefusal) {
  struct Case {
    const char* name;
    GamePhaseFacts facts;
    bool refused;
    bool list_ready;
    bool offer;
    bool in_world;
    bool offline_seen;
  };
  GamePhaseFacts launcher;
  launcher.launcher_screens = true;
  const std::vector<Case> cases{
      {"no link", GamePhaseFacts{}, false, true, false, false, true},
      {"no link, launcher screens", launcher, false, false, false, false, true},
      {"no link, refused", GamePhaseFacts{}, true, false, true, false, false},
      {"select, list reached", linked(Kind::CharacterSelect), false, true, true, false, false},
      {"select, refused", linked(Kind::CharacterSelect), true, true, true, false, false},
      {"select before the list", linked(Kind::CharacterSelect, false), false, false, true, false,
       false},
      {"playable", linked(Kind::Playable), false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PregameView view;
    if (c.refused) {
      view.disconnect_notice = disconnect::OverlayRefused{"not ours"};
    }
    CharacterFlags flags;
    work_out_game_phase(c.facts, view, flags);
    EXPECT_EQ(view.list_ready, c.list_ready);
    EXPECT_EQ(view.offer_character_list, c.offer);
    EXPECT_EQ(view.in_world, c.in_world);
    EXPECT_EQ(view.offline_seen, c.offline_seen);
  }
}

TEST(GamePhase, ARunConnectedAtBringUpShowsPatchingUntilTheSessionEnds) {
  PregameView view;
  CharacterFlags flags;
  work_out_game_phase(linked(Kind::Connected), view, flags);
  EXPECT_TRUE(std::holds_alternative<gp::Connecting>(view.shown.phase));
  // At character select, before the login reached the list: still connecting.
  work_out_game_phase(linked(Kind::CharacterSelect, false), view, flags);
  EXPECT_TRUE(std::holds_alternative<gp::Connecting>(view.shown.phase));
  for (int frame = 0; frame < 3; ++frame) {
    work_out_game_phase(linked(Kind::CharacterSelect), view, flags);
    EXPECT_TRUE(std::holds_alternative<gp::Patching>(view.shown.phase)) << frame;
  }

  // A run that had a frame without a link first shows the character list instead.
  PregameView offline;
  work_out_game_phase(GamePhaseFacts{}, offline, flags);
  work_out_game_phase(linked(Kind::CharacterSelect), offline, flags);
  EXPECT_TRUE(std::holds_alternative<gp::CharacterSelect>(offline.shown.phase));
}

TEST(GamePhase, ADisconnectCodeBelow21BecomesANetNotice) {
  PregameView view;
  CharacterFlags flags;
  GamePhaseFacts facts = linked(Kind::CharacterSelect);
  facts.disconnect_code = 12;
  work_out_game_phase(facts, view, flags);
  const GamePhase expected = gp::Disconnected{disconnect::Net{"ID_ConnectionError_SecondLogon"}};
  EXPECT_TRUE(client_contract::same_phase(view.shown.phase, expected)) << form(view.shown.phase);
  EXPECT_EQ(view.failure_text, std::optional<std::string>{"ID_ConnectionError_SecondLogon"});
  EXPECT_EQ(view.disconnect_notice, std::optional<client_contract::DisconnectNotice>{
                                        disconnect::Net{"ID_ConnectionError_SecondLogon"}});

  // A code of 21 and more names nothing: the view's own text stays and nothing is stored.
  PregameView other;
  other.failure_text = "kept";
  facts.disconnect_code = 21;
  work_out_game_phase(facts, other, flags);
  EXPECT_EQ(other.failure_text, std::optional<std::string>{"kept"});
  EXPECT_FALSE(other.disconnect_notice.has_value());
  EXPECT_TRUE(std::holds_alternative<gp::Patching>(other.shown.phase));

  // A notice stored first wins over the code's.
  PregameView stored;
  stored.disconnect_notice = disconnect::Booted{std::string("cheating")};
  facts.disconnect_code = 12;
  work_out_game_phase(facts, stored, flags);
  EXPECT_TRUE(client_contract::same_phase(
      stored.shown.phase, gp::Disconnected{disconnect::Booted{std::string("cheating")}}));

  // A refusal keeps the view's failure text whatever the link says.
  PregameView refused;
  refused.disconnect_notice = disconnect::OverlayRefused{"not ours"};
  refused.failure_text = "the world's data";
  work_out_game_phase(facts, refused, flags);
  EXPECT_EQ(refused.failure_text, std::optional<std::string>{"the world's data"});
}

TEST(GamePhase, TheSamePhaseOnTwoFramesIsLoggedAndCountedOnce) {
  primitives::log::Capture capture;
  PregameView view;
  CharacterFlags flags;
  const std::uint32_t before = view.shown.changes;
  work_out_game_phase(linked(Kind::Patching), view, flags);
  work_out_game_phase(linked(Kind::Patching), view, flags);
  EXPECT_EQ(view.shown.changes, before + 1);
  const auto texts = capture.texts(log_targets::kApp);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "game phase Connecting -> Patching"), 1);
  work_out_game_phase(linked(Kind::EnteringWorld), view, flags);
  EXPECT_EQ(view.shown.changes, before + 2);
  const auto later = capture.texts(log_targets::kApp);
  EXPECT_EQ(std::count(later.begin(), later.end(), "game phase Patching -> EnteringWorld"), 1);
}

TEST(GamePhase, TheUiPhaseShowsItAndMovesThePatchEvents) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  app->session.creating_character = true;
  app->session.ddd_events.push_back({client_contract::DddEventKind::PatchBegun, 12});
  app->ui_phase(shell);
  EXPECT_TRUE(std::holds_alternative<gp::CharacterCreation>(app->session.pregame.shown.phase));
  EXPECT_EQ(
      app->session.pregame.patch_events,
      (std::vector<client_contract::DddEvent>{{client_contract::DddEventKind::PatchBegun, 12}}));
  EXPECT_TRUE(app->session.ddd_events.empty());
}

TEST(UiPhase, KeepsTheEraRunsTheKeptRequestsAndPassesTheQuitOn) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  auto& hud = static_cast<RecordingHud&>(*app->world.hud);
  auto& interaction = static_cast<RecordingInteraction&>(*app->world.interaction);
  auto& objects = static_cast<RecordingObjectStream&>(*app->world.object_stream);
  auto& movement = static_cast<RecordingMovement&>(*app->player.movement);
  auto& teleport = static_cast<RecordingTeleport&>(*app->player.teleport);

  primitives::EraFeatures features = primitives::EraFeatures::preset(primitives::EraId::Eor);
  features.ratings = !features.ratings;
  hud.features = features;
  namespace ur = client_contract::ui_request;
  objects.kept.emplace_back(ur::Use{primitives::ObjectId{0x80000001}});
  hud.favorites.emplace_back(ur::RemoveSpellFavorite{});
  interaction.quit = true;
  app->world.object_stream->world().chat.talk_focus_notices.push_back({});
  const std::uint64_t frames = movement.frames_begun;

  app->ui_phase(shell);

  EXPECT_EQ(movement.frames_begun, frames + 1);
  EXPECT_EQ(teleport.flag_clears, 1U);
  EXPECT_EQ(interaction.era_features, std::optional<primitives::EraFeatures>{features});
  EXPECT_EQ(app->world.object_stream->world().era_features, features);
  EXPECT_EQ(app->session.pregame.era_features, features);
  EXPECT_TRUE(app->platform.pump.state.quit_asked);
  // The kept request, then the favourite's, each run through the request runner.
  ASSERT_EQ(interaction.ran.size(), 2U);
  EXPECT_EQ(client_contract::kind_name(interaction.ran[0]), "Use");
  EXPECT_EQ(client_contract::kind_name(interaction.ran[1]), "RemoveSpellFavorite");
  EXPECT_TRUE(objects.kept.empty());
  EXPECT_EQ(count_of(seams.journal, "interaction.offer_talk_focus_notices 1 false"), 1U);
  EXPECT_TRUE(app->world.object_stream->world().chat.talk_focus_notices.empty());
  // Without a UI the chat-link notices are finished here.
  EXPECT_EQ(interaction.chat_link_finishes, 1U);
}

TEST(UiPhase, TheNavigationProofStartsOnceThePlacesAreKnown) {
  client_config::Config config = test_config();
  config.nav_proof = client_config::ProofSpec{};
  Seams seams;
  auto app = seams.bring_up(std::move(config));
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  app->ui_phase(shell);
  EXPECT_EQ(count_of(seams.journal, "travel.start_proof"), 0U);
  // The places are taken after the proof's check, so it starts on the frame after.
  app->session.published_places->put("places");
  app->ui_phase(shell);
  EXPECT_EQ(count_of(seams.journal, "travel.start_proof"), 0U);
  ASSERT_TRUE(app->session.pregame.published_places);
  app->ui_phase(shell);
  EXPECT_EQ(count_of(seams.journal, "travel.start_proof"), 1U);
  // Running, it is stepped rather than started again.
  app->ui_phase(shell);
  EXPECT_EQ(count_of(seams.journal, "travel.start_proof"), 1U);
  EXPECT_GE(count_of(seams.journal, "travel.proof_use_time"), 1U);
}

// --- Travel ---

struct TravelRun {
  Seams seams;
  RecordingShell shell{seams.journal};
  std::unique_ptr<App> app;
  RecordingTravel* travel = nullptr;
  RecordingInteraction* interaction = nullptr;
  RecordingMovement* movement = nullptr;
  RecordingWorldState* state = nullptr;

  explicit TravelRun(client_config::Config config = test_config()) {
    app = seams.bring_up(std::move(config));
    if (!app) {
      return;
    }
    travel = static_cast<RecordingTravel*>(app->player.travel.get());
    interaction = static_cast<RecordingInteraction*>(app->world.interaction.get());
    movement = static_cast<RecordingMovement*>(app->player.movement.get());
    state = static_cast<RecordingWorldState*>(app->world.world_state.get());
  }

  // The raw clock at `seconds` after its start.
  double raw_clock() const { return app->platform.clock->monotonic_secs(); }
  void advance(double seconds) {
    seams.time.advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
  }
};

TEST(Travel, TheFullStepRunsOnlyWhenThereIsSomethingToTravelFor) {
  struct Case {
    const char* name;
    std::function<void(TravelRun&)> set;
    bool full;
  };
  const std::vector<Case> cases{
      {"nothing", [](TravelRun&) {}, false},
      {"a proof", [](TravelRun& r) { r.travel->proof = true; }, true},
      {"preparation lines", [](TravelRun& r) { r.app->config.nav_prep = {"/a"}; }, true},
      {"a journey", [](TravelRun& r) { r.travel->journey = true; }, true},
      {"waiting requests", [](TravelRun& r) { r.travel->waiting = true; }, true},
      {"a planner answer", [](TravelRun& r) { r.travel->answer = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TravelRun run;
    ASSERT_TRUE(run.app);
    c.set(run);
    const std::uint64_t stepped = run.app->frame.frame_events.count(FrameEventKind::TravelStepped);
    run.app->travel_use_time();
    EXPECT_EQ(run.travel->steps.size(), c.full ? 1U : 0U);
    EXPECT_EQ(run.travel->idle_steps, c.full ? 0U : 1U);
    EXPECT_EQ(run.app->frame.frame_events.count(FrameEventKind::TravelStepped), stepped + 1);
  }
}

TEST(Travel, PreparationLinesWaitMoreThanFiveSecondsOfRawClock) {
  client_config::Config config = test_config();
  config.nav_prep = {"/teleto Holtburg", "/home"};
  TravelRun run(std::move(config));
  ASSERT_TRUE(run.app);
  run.travel->wants = true;
  run.app->player.nav_prep_wait_start = run.raw_clock();
  primitives::log::Capture capture;

  run.advance(5.0);
  run.app->travel_use_time();
  EXPECT_TRUE(run.interaction->queued.empty()) << "5.0 s exactly is not enough";
  EXPECT_EQ(run.app->config.nav_prep.size(), 2U);

  run.advance(0.001);
  run.app->travel_use_time();
  ASSERT_EQ(run.interaction->queued.size(), 2U);
  const auto* first =
      std::get_if<client_contract::ui_request::ChatLine>(&run.interaction->queued[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "/teleto Holtburg");
  EXPECT_TRUE(run.app->config.nav_prep.empty());
  const auto texts = capture.texts(log_targets::kApp);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "--nav-prep: /home"), 1);

  // Without travel wanting a position nothing is moved, however long it waited.
  client_config::Config idle = test_config();
  idle.nav_prep = {"/home"};
  TravelRun waiting(std::move(idle));
  ASSERT_TRUE(waiting.app);
  waiting.app->player.nav_prep_wait_start = waiting.raw_clock();
  waiting.advance(60.0);
  waiting.app->travel_use_time();
  EXPECT_TRUE(waiting.interaction->queued.empty());
}

TEST(Travel, EachCommandReachesItsActionOrRequest) {
  namespace tc = travel_command;
  namespace ur = client_contract::ui_request;
  namespace ii = client_contract::inventory_intent;
  const auto id = [](const char* name) {
    return client_contract::action_for_enum_name(name).value_or(0);
  };
  const auto forward = id("MovementForward");
  const auto left = id("MovementTurnLeft");
  const auto right = id("MovementTurnRight");
  ASSERT_NE(forward, 0U);
  const primitives::ObjectId item{0x80000010};
  const primitives::ObjectId target{0x50000002};

  // A request kind and what its payload must hold.
  using Check = std::function<bool(const client_contract::UiRequest&)>;
  struct Case {
    const char* name;
    TravelCommand command;
    std::vector<std::string> notes;
    std::optional<std::string> kind;
    Check payload;
  };
  const auto use = [item](const client_contract::UiRequest& r) {
    return std::get<ur::Use>(r).value == item;
  };
  const auto wield = [item](const client_contract::UiRequest& r) {
    return std::get<ii::Wield>(std::get<ur::Inventory>(r).value) == ii::Wield{item};
  };
  const auto cast = [](const client_contract::UiRequest& r) {
    return std::get<ur::CastSpell>(r).spell_id == 157U;
  };
  const auto say = [](const client_contract::UiRequest& r) {
    const auto& line = std::get<ur::ChatLineOnBehalf>(r);
    return line.text == "hello" && line.window == 2U;
  };
  const auto give = [item, target](const client_contract::UiRequest& r) {
    return std::get<ii::Give>(std::get<ur::Inventory>(r).value) == ii::Give{item, target, 1};
  };
  const auto any = [](const client_contract::UiRequest&) { return true; };
  const std::vector<Case> cases{
      {"run on", tc::Run{true}, {fmt::format("movement.steer {} true 1", forward)}, {}, {}},
      {"run off", tc::Run{false}, {fmt::format("movement.steer {} false 0", forward)}, {}, {}},
      {"turn left",
       tc::Turn{tc::TurnWay::Left},
       {fmt::format("movement.steer {} false 0", left),
        fmt::format("movement.steer {} false 0", right),
        fmt::format("movement.steer {} true 1", left)},
       {},
       {}},
      {"turn right",
       tc::Turn{tc::TurnWay::Right},
       {fmt::format("movement.steer {} false 0", left),
        fmt::format("movement.steer {} false 0", right),
        fmt::format("movement.steer {} true 1", right)},
       {},
       {}},
      {"turn none",
       tc::Turn{tc::TurnWay::None},
       {fmt::format("movement.steer {} false 0", left),
        fmt::format("movement.steer {} false 0", right)},
       {},
       {}},
      {"face", tc::FaceHeading{90.0F}, {"world_state.face_heading 90.000"}, {}, {}},
      {"use", tc::UseObject{item}, {}, "Use", use},
      {"wield", tc::WieldItem{item}, {}, "Inventory", wield},
      {"combat", tc::ToggleCombatMode{}, {}, "ToggleCombatMode", any},
      {"cast", tc::CastSpell{157}, {}, "CastSpell", cast},
      {"say", tc::SayOnBehalf{"hello", target, 2}, {}, "ChatLineOnBehalf", say},
      {"give", tc::GiveItem{item, target}, {}, "Inventory", give},
      {"ask", tc::Ask{"take the portal?"}, {"interaction.ask_travel take the portal?"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TravelRun run;
    ASSERT_TRUE(run.app);
    run.state->world = true;
    run.state->character = true;
    run.travel->journey = true;
    run.travel->commands = {c.command};
    run.seams.journal->clear();
    run.app->travel_use_time();
    std::vector<std::string> noted;
    for (const std::string& line : *run.seams.journal) {
      if (line.starts_with("movement.steer") || line.starts_with("world_state.face_heading") ||
          line.starts_with("interaction.ask_travel")) {
        noted.push_back(line);
      }
    }
    EXPECT_EQ(noted, c.notes);
    if (c.kind) {
      ASSERT_EQ(run.interaction->queued.size(), 1U);
      EXPECT_EQ(client_contract::kind_name(run.interaction->queued[0]), *c.kind);
      EXPECT_TRUE(c.payload(run.interaction->queued[0]));
    } else {
      EXPECT_TRUE(run.interaction->queued.empty());
    }
  }
}

TEST(Travel, AHeadingWaitsForTheWaitingSceneAndACastHandsOverTheSpellTable) {
  TravelRun run;
  ASSERT_TRUE(run.app);
  run.state->world = true;
  run.state->character = true;
  run.travel->journey = true;
  run.app->world.static_view = client_config::SceneConfig{};
  run.travel->commands = {travel_command::FaceHeading{45.0F}};
  run.app->travel_use_time();
  EXPECT_EQ(count_of(run.seams.journal, "world_state.face_heading 45.000"), 0U);

  auto table = std::make_shared<const assets::SpellTable>();
  run.app->player.spell_table = table;
  run.travel->commands = {travel_command::CastSpell{1}};
  run.app->travel_use_time();
  EXPECT_EQ(run.app->world.object_stream->world().magic.spell_table, table);
}

TEST(Travel, TheStepIsHandedWhatTheWorldAndThePlayerSay) {
  TravelRun run;
  ASSERT_TRUE(run.app);
  run.state->world = true;
  run.state->character = true;
  run.state->position = primitives::Position{primitives::CellId{0x7D640013}, {}};
  run.state->facts.obstacles = std::vector<primitives::Position>{{}, {}};
  run.state->locked_doors = {primitives::ObjectId{0x7000AAAA}};
  run.travel->journey = true;
  run.travel->wants = true;
  run.movement->press_queued = true;
  run.interaction->travel_answer = "yes";
  run.app->travel_use_time();
  ASSERT_EQ(run.travel->steps.size(), 1U);
  const TravelStep& step = run.travel->steps[0];
  EXPECT_EQ(step.position, run.state->position);
  EXPECT_TRUE(step.steering);
  EXPECT_EQ(step.travel_answer, std::optional<std::string>{"yes"});
  EXPECT_TRUE(step.portal_space_off);
  EXPECT_EQ(count_of(run.seams.journal, "travel.set_obstacles 2"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "travel.door_answered_locked 0x7000AAAA"), 1U);
  // The answer is taken: the next step has none.
  run.app->travel_use_time();
  EXPECT_FALSE(run.travel->steps.back().travel_answer.has_value());
}

TEST(Travel, ASpellTableThatDoesNotDecodeIsNotCached) {
  testing::DataFolder folder(dattest::Era::Modern,
                             {{kSpellTableRecord, assets::test::Bytes{{1, 2, 3}}}});
  TravelRun run;
  ASSERT_TRUE(run.app);
  run.app->store = folder.open();
  ASSERT_TRUE(run.app->store->read(primitives::DataId{kSpellTableRecord}).has_value());
  run.state->world = true;
  run.state->character = true;
  run.state->position = primitives::Position{};
  run.travel->journey = true;
  run.travel->wants = true;
  for (int frame = 0; frame < 2; ++frame) {
    run.app->travel_use_time();
    EXPECT_FALSE(run.app->player.spell_table) << frame;
  }
  EXPECT_EQ(run.travel->steps.size(), 2U);
  EXPECT_FALSE(run.travel->steps.back().spell_table);
}

TEST(Travel, ARefusedNavigationTextIsLogged) {
  TravelRun run;
  ASSERT_TRUE(run.app);
  run.travel->refuse_navigation = "no portals in it";
  run.app->session.published_navigation->put("[]");
  primitives::log::Capture capture;
  run.app->travel_use_time();
  const auto texts = capture.texts(log_targets::kApp);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "--nav-published: no portals in it"), 1);
}

}  // namespace
}  // namespace ostrel::client_runtime
