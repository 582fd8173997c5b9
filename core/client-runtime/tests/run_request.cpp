#include "app_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The UI's requests: travel, the barber window's preview and the chat alert served by the
// App, the HUD's placement requests, and everything else through the interaction layer with
// its preference requests handed to audio and then to the presentation.

namespace ostrel::client_runtime {
namespace {

using client_contract::UiRequest;
using client_platform::TravelAllow;
using client_platform::TravelRequest;
using testing::count_of;
using testing::Seams;

namespace ur = client_contract::ui_request;

struct RequestRun {
  Seams seams;
  std::unique_ptr<App> app;
  RecordingTravel* travel = nullptr;
  RecordingInteraction* interaction = nullptr;
  RecordingHud* hud = nullptr;

  RequestRun() {
    app = seams.bring_up();
    if (!app) {
      return;
    }
    travel = static_cast<RecordingTravel*>(app->player.travel.get());
    interaction = static_cast<RecordingInteraction*>(app->world.interaction.get());
    hud = static_cast<RecordingHud*>(app->world.hud.get());
  }

  std::vector<UiRequest> run(UiRequest request) {
    return app->run_request(std::move(request), [](const UiRequest&) {}, 1.0);
  }
};

primitives::Position place(std::uint32_t cell) {
  return primitives::Position{primitives::CellId{cell}, {}};
}

TEST(RunRequest, TwoGoesInARowGetTwoIdsMarkedAsTheUis) {
  RequestRun run;
  ASSERT_TRUE(run.app);
  EXPECT_TRUE(run.run(ur::TravelGo{place(0x7D640001), true, false, false}).empty());
  EXPECT_TRUE(run.run(ur::TravelGo{place(0x7D640002), false, false, false}).empty());
  ASSERT_EQ(run.travel->requests.size(), 2U);
  const std::uint64_t first = run.travel->requests[0].id();
  const std::uint64_t second = run.travel->requests[1].id();
  EXPECT_NE(first, second);
  EXPECT_NE(first & (std::uint64_t{1} << 63), 0U);
  EXPECT_NE(second & (std::uint64_t{1} << 63), 0U);
  const auto* go = std::get_if<TravelRequest::Go>(&run.travel->requests[0].form);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->target,
            client_platform::TravelTarget{client_platform::TravelTarget::Place{place(0x7D640001)}});
  // Nothing of travel reaches the interaction layer.
  EXPECT_TRUE(run.interaction->ran.empty());
}

TEST(RunRequest, TheSwitchesArePortalsSpellsWithRecallsAndRecallsTwice) {
  struct Case {
    bool portals;
    bool recalls;
    bool spells;
    TravelAllow allow;
  };
  const std::vector<Case> cases{
      {true, true, false, {true, false, true, true}},
      {false, false, true, {false, false, false, false}},
      {false, true, true, {false, true, true, true}},
      {true, false, false, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    RequestRun run;
    ASSERT_TRUE(run.app);
    run.run(ur::TravelPlan{place(0x01020003), c.portals, c.recalls, c.spells});
    ASSERT_EQ(run.travel->requests.size(), 1U);
    const auto* plan = std::get_if<TravelRequest::Plan>(&run.travel->requests[0].form);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->allow, c.allow) << c.portals << c.recalls << c.spells;
  }
}

TEST(RunRequest, StopEndsOnlyATripTheUiStarted) {
  RequestRun run;
  ASSERT_TRUE(run.app);
  // A trip a plugin started: its id lacks the UI's bit, and it goes on.
  run.travel->running = client_platform::TripFacts{41, 0, place(0x7D640001), std::nullopt};
  run.run(ur::TravelStop{});
  EXPECT_TRUE(run.travel->requests.empty());

  // No trip at all: nothing either.
  run.travel->running.reset();
  run.run(ur::TravelStop{});
  EXPECT_TRUE(run.travel->requests.empty());

  // The UI's own trip is stopped by its id.
  run.run(ur::TravelGo{place(0x7D640001), false, false, false});
  const std::uint64_t id = run.travel->requests.back().id();
  run.travel->running = client_platform::TripFacts{id, 0, place(0x7D640001), std::nullopt};
  run.run(ur::TravelStop{});
  ASSERT_EQ(run.travel->requests.size(), 2U);
  EXPECT_EQ(run.travel->requests[1], (TravelRequest{TravelRequest::Cancel{id, "stopped"}}));
}

TEST(RunRequest, APlacementRequestTheHudTakesNeverReachesTheInteractionLayer) {
  RequestRun run;
  ASSERT_TRUE(run.app);
  run.hud->placement = [](const UiRequest& request) {
    return std::holds_alternative<ur::SetChatWindowOption>(request);
  };
  EXPECT_TRUE(run.run(ur::SetChatWindowOption{1, 2, 3}).empty());
  EXPECT_EQ(count_of(run.seams.journal, "hud.placement SetChatWindowOption"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "interaction.queue SetChatWindowOption"), 0U);
  EXPECT_EQ(count_of(run.seams.journal, "interaction.run_ui_requests"), 0U);
  EXPECT_TRUE(run.interaction->ran.empty());

  // Another kind goes on to the interaction layer, with the HUD's selection copied.
  run.hud->selected = {primitives::ObjectId{0x80000001}};
  run.run(ur::Use{primitives::ObjectId{0x80000001}});
  ASSERT_EQ(run.interaction->ran.size(), 1U);
  const auto* used = std::get_if<ur::Use>(&run.interaction->ran[0]);
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->value, primitives::ObjectId{0x80000001});
  EXPECT_EQ(run.interaction->copied_selection, run.hud->selected);
}

TEST(RunRequest, PreferenceRequestsGoToAudioThenToThePresentation) {
  RequestRun run;
  ASSERT_TRUE(run.app);
  auto audio = std::make_unique<RecordingAudio>(run.seams.journal);
  audio->applies = [](const UiRequest& request) {
    return std::holds_alternative<ur::SetChatOpacity>(request);
  };
  run.app->world.audio = std::move(audio);
  run.interaction->preferences = {ur::SetChatOpacity{}, ur::SetPreference{}};
  // The presentation hands back what it did not apply: here everything it was given.
  const std::vector<UiRequest> rest = run.run(ur::ToggleCombatMode{});
  EXPECT_EQ(count_of(run.seams.journal, "audio.apply SetChatOpacity"), 1U);
  ASSERT_EQ(rest.size(), 1U);
  EXPECT_EQ(client_contract::kind_name(rest[0]), "SetPreference");
}

TEST(RunRequest, TheBarberPreviewAndTheChatAlertNeedTheirScenesAndAudio) {
  RequestRun run;
  ASSERT_TRUE(run.app);
  // Without a scene or audio nothing happens, and nothing reaches the interaction layer.
  run.run(ur::BarberLocalEffect{primitives::DataId{0x3300000A}});
  run.run(ur::BarberLocalMotionTable{primitives::DataId{0x09000001}});
  run.run(ur::ChatAlert{});
  EXPECT_EQ(count_of(run.seams.journal, "scene.replace_player_particle_script 0x3300000A"), 0U);
  EXPECT_TRUE(run.interaction->ran.empty());

  static_cast<RecordingWorldPresentation&>(*run.app->world.world_presentation).hold_loaded();
  run.app->world.audio = std::make_unique<RecordingAudio>(run.seams.journal);
  run.run(ur::BarberLocalEffect{primitives::DataId{0x3300000A}});
  run.run(ur::BarberLocalMotionTable{primitives::DataId{0x09000001}});
  run.run(ur::ChatAlert{});
  EXPECT_EQ(count_of(run.seams.journal, "scene.replace_player_particle_script 0x3300000A"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "scene.replace_player_motion_table 0x09000001"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "audio.play_alert"), 1U);
  EXPECT_TRUE(run.interaction->ran.empty());
}

TEST(RunRequest, TheEraFeaturesReachTheInteractionLayerAndTheModel) {
  RequestRun run;
  ASSERT_TRUE(run.app);
  primitives::EraFeatures features = primitives::EraFeatures::preset(primitives::EraId::Eor);
  features.ratings = !features.ratings;
  run.hud->features = features;
  run.run(ur::TravelStop{});
  EXPECT_EQ(run.interaction->era_features, std::optional<primitives::EraFeatures>{features});
  EXPECT_EQ(run.app->world.object_stream->world().era_features, features);
}

}  // namespace
}  // namespace ostrel::client_runtime
