// Sessions begun, prepared and ended over data folders the tests write, the launcher's switch
// of data files, and the store generation each adoption moves on.

#include "exchange_run.hpp"

#include <ostrel/client-link/link_status.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace ostrel::client_runtime {
namespace {

using dattest::Era;
using testing::count_of;
using testing::DataFolder;
using testing::kWorldPort;
using testing::lines_starting;
using testing::logged;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;

// An App over a modern data folder it opened itself, with an empty overlay folder of its own so
// that no session reaches into the player's cache.
struct SessionRun {
  DataFolder data{Era::Modern, {}, testing::Played::Yes};
  dattest::TempFolder scratch;
  Seams seams;
  RecordingShell shell{seams.journal};
  std::unique_ptr<App> app;

  SessionRun() {
    client_config::Config config = test_config();
    config.dat_dir = data.path();
    config.overlay_dat_dir = scratch.sub("overlay");
    auto made = App::bring_up_with_store(std::move(config), nullptr, seams.host(),
                                         std::move(seams.presentation_owned),
                                         recording_port_makers(seams.journal));
    EXPECT_TRUE(made) << made.error().display() << " " << made.error().detail;
    if (made) {
      app = std::move(*made);
    }
  }

  SessionStart start_in(const std::filesystem::path& folder) const {
    SessionStart start;
    start.host = "127.0.0.1";
    start.account = "Tester";
    start.password = "secret";
    start.dat_dir = folder;
    start.port = kWorldPort;
    return start;
  }

  RecordingObjectStream& objects() const {
    return static_cast<RecordingObjectStream&>(*app->world.object_stream);
  }
};

TEST(SessionStart, TheRunningFoldersKeepTheOpenStore) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  const SharedStore before = run.app->store;
  const std::uint64_t generation = run.app->store_generation;
  primitives::log::Capture capture;

  // The same folder written with a trailing separator.
  const auto prepared =
      run.app->prepare_session(run.shell, run.start_in(run.data.path() / std::string()));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().display();

  EXPECT_EQ(run.app->store, before);
  EXPECT_EQ(run.app->store_generation, generation);
  EXPECT_EQ(lines_starting(capture, "the data files of"), 0U);
  // Only the configuration changed: the start's world, with the account kept both ways.
  EXPECT_EQ(run.app->config.host, "127.0.0.1");
  EXPECT_EQ(run.app->config.port, kWorldPort);
  EXPECT_EQ(run.app->config.account_key, "tester");
  EXPECT_EQ(run.app->config.account, "Tester");
  EXPECT_EQ(run.app->config.vg_password, "secret");
  EXPECT_TRUE(run.app->config.connect);
  EXPECT_TRUE(run.app->session.ddd_patcher.has_value());
}

TEST(SessionStart, AnotherFolderReopensAndAdoptsOnce) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  DataFolder other(Era::Modern, {}, testing::Played::Yes);
  const SharedStore before = run.app->store;
  const auto anim_before = run.app->world.anim_assets;
  const std::uint64_t generation = run.app->store_generation;
  primitives::log::Capture capture;

  const auto prepared = run.app->prepare_session(run.shell, run.start_in(other.path()));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().display();

  EXPECT_NE(run.app->store, before);
  EXPECT_EQ(run.app->store_generation, generation + 1);
  EXPECT_TRUE(logged(capture, fmt::format("the data files of {} opened", other.path().string())));
  EXPECT_EQ(run.app->config.dat_dir, other.path());
  // Every holder has the one new store, and the animation source starts empty.
  EXPECT_EQ(run.objects().store, run.app->store);
  EXPECT_NE(run.app->world.anim_assets, anim_before);
  EXPECT_EQ(run.app->world.anim_assets->store_reads(), 0U);
  EXPECT_EQ(run.app->session.adopted_store, nullptr);
}

TEST(SessionStart, AStartWhoseOverlayIsRefusedKeepsTheRunningStore) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  // The overlay folder now holds a world the player blocked.
  testing::write_world_overlay(run.scratch.path() / "overlay", *run.app->store, "blocked world");
  {
    std::ofstream(run.scratch.path() / "overlay-blocklist.txt") << "blocked world\n";
  }
  run.app->config.prefs_path = run.scratch.path() / "UserPreferences.ini";
  DataFolder other(Era::Modern, {}, testing::Played::Yes);
  const SharedStore before = run.app->store;
  const std::uint64_t generation = run.app->store_generation;

  const auto prepared = run.app->prepare_session(run.shell, run.start_in(other.path()));
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error().kind, StartupError::Kind::DataFiles);
  EXPECT_EQ(prepared.error().detail, "the world's overlay is refused: " +
                                         data_sets::Refusal::blocked("blocked world").message());
  EXPECT_EQ(run.app->store, before);
  EXPECT_EQ(run.app->store_generation, generation);
  EXPECT_EQ(run.app->config.dat_dir, run.data.path());
}

TEST(SessionStart, AnUnknownWorldSwitchFailsWithItsOwnTextAfterTheOldSessionEnded) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  ASSERT_TRUE(run.app->begin_session(run.shell, run.start_in(run.data.path())).has_value());
  ASSERT_TRUE(run.app->session.link.has_value());
  const SharedStore store = run.app->store;
  primitives::log::Capture capture;

  SessionStart start = run.start_in(run.data.path());
  start.host = "127.0.0.2";
  start.world_switches = {{"landblock", "0x7D64"}};
  const auto begun = run.app->begin_session(run.shell, start);

  ASSERT_FALSE(begun.has_value());
  EXPECT_EQ(begun.error(), StartupError::config("--landblock is not a world switch"));
  EXPECT_EQ(begun.error().display(), "--landblock is not a world switch");
  // The old session was logged off; the configuration and the store are as they were.
  EXPECT_FALSE(run.app->session.link.has_value());
  EXPECT_EQ(lines_starting(capture, "session ended: 0x8000 Disconnect to "), 1U);
  EXPECT_EQ(run.app->config.host, "127.0.0.1");
  EXPECT_EQ(run.app->store, store);
}

TEST(SessionStart, TheLaterFormSetsTheWorldsLogonVersionAndThe1999FormDoesNot) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  primitives::log::Capture capture;
  SessionStart later = run.start_in(run.data.path());
  later.world_switches = {{"logon-version", "1999-later"}};
  ASSERT_TRUE(run.app->begin_session(run.shell, later).has_value());
  ASSERT_TRUE(run.app->session.link.has_value());
  EXPECT_EQ(run.app->session.link->client.net().config().client_version, "1999-later");
  EXPECT_TRUE(logged(capture, fmt::format("session begun: tester on 127.0.0.1:{}", kWorldPort)));
  EXPECT_EQ(count_of(run.seams.journal, "interaction.set_extensions 0"), 1U);

  // This build has no 1999 link: the 1999 form is what was asked for, and its failure is the
  // link's own.
  SessionStart classic = run.start_in(run.data.path());
  classic.world_switches = {{"wire", "1999"}};
  const auto begun = run.app->begin_session(run.shell, classic);
  ASSERT_FALSE(begun.has_value());
  EXPECT_EQ(begun.error().kind, StartupError::Kind::Network);
  EXPECT_EQ(begun.error().network_error.kind,
            client_link::ClientNetworkError::Kind::Unsupported1999);
  EXPECT_TRUE(run.app->config.wire_1999);
  EXPECT_FALSE(run.app->session.link.has_value());
}

TEST(SessionStart, APortOutOfRangeIsTheConfigurationsRefusal) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  SessionStart start = run.start_in(run.data.path());
  start.port = 0;
  const auto begun = run.app->begin_session(run.shell, start);
  ASSERT_FALSE(begun.has_value());
  EXPECT_EQ(begun.error(), StartupError::config("Server port must be between 1 and 65535"));
}

TEST(SessionEnd, WithoutALinkNothingIsLoggedOffAndTheShellIsStillTold) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  primitives::log::Capture capture;
  run.app->end_session(run.shell);
  EXPECT_EQ(lines_starting(capture, "session ended"), 0U);
  EXPECT_EQ(count_of(run.seams.journal, "shell.session_ended"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "object_stream.end_session"), 1U);
}

TEST(SessionEnd, ReturnsEveryPartInOrderAndForgetsThePassword) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  ASSERT_TRUE(run.app->begin_session(run.shell, run.start_in(run.data.path())).has_value());
  run.app->world.audio = std::make_unique<RecordingAudio>(run.seams.journal);
  run.app->session.ddd_events.push_back({client_contract::DddEventKind::ExchangeEnded, 0});
  run.app->session.pregame.disconnect_text = "gone";
  run.app->session.pending_session_events.emplace_back(client_net::event::LoggedOff{});
  run.app->hooks.chat_lines.emplace_back("hello");
  run.seams.journal->clear();
  primitives::log::Capture capture;

  run.app->end_session(run.shell);

  EXPECT_FALSE(run.app->session.link.has_value());
  EXPECT_TRUE(run.app->config.vg_password.empty());
  EXPECT_FALSE(client_link::link_status_holder::connected());
  EXPECT_EQ(lines_starting(capture, "session ended: 0x8000 Disconnect to "), 1U);
  EXPECT_TRUE(run.app->session.ddd_events.empty());
  EXPECT_FALSE(run.app->session.pregame.disconnect_text.has_value());
  EXPECT_TRUE(run.app->session.pending_session_events.empty());
  EXPECT_TRUE(run.app->hooks.chat_lines.empty());

  // The parts are told in the order of the session's end, the shell last.
  const std::vector<std::string> order = {
      "object_stream.apply_event LoggedOff at 0",
      "object_stream.end_session",
      "world_presentation.release_world 0",
      "object_stream.release_physics_world",
      "audio.end_world",
      "interaction.on_end_character_session",
      "movement.clear_all_commands",
      "travel.end_session",
      "shell.session_ended",
  };
  std::vector<std::string> seen;
  for (const std::string& call : *run.seams.journal) {
    if (std::find(order.begin(), order.end(), call) != order.end()) {
      seen.push_back(call);
    }
  }
  EXPECT_EQ(seen, order);

  // A second session takes the password from its start again.
  ASSERT_TRUE(run.app->begin_session(run.shell, run.start_in(run.data.path())).has_value());
  EXPECT_EQ(run.app->config.vg_password, "secret");
}

TEST(UseDataFiles, TheRunningFoldersWrittenOtherwiseChangeNothing) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  const SharedStore before = run.app->store;
  const std::uint64_t generation = run.app->store_generation;
  primitives::log::Capture capture;
  for (const std::filesystem::path& written :
       {run.data.path() / std::string(), run.data.path() / "." / std::string(),
        std::filesystem::path(run.data.path().string() + "//")}) {
    ASSERT_TRUE(run.app->use_data_files(written, std::nullopt).has_value()) << written;
  }
  EXPECT_EQ(run.app->store, before);
  EXPECT_EQ(run.app->store_generation, generation);
  EXPECT_TRUE(capture.texts(log_targets::kApp).empty());
}

TEST(UseDataFiles, DuringASessionNothingChanges) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  ASSERT_TRUE(run.app->begin_session(run.shell, run.start_in(run.data.path())).has_value());
  DataFolder other(Era::Modern, {}, testing::Played::Yes);
  const SharedStore before = run.app->store;
  ASSERT_TRUE(run.app->use_data_files(other.path(), std::nullopt).has_value());
  EXPECT_EQ(run.app->store, before);
  EXPECT_EQ(run.app->config.dat_dir, run.data.path());
}

TEST(UseDataFiles, EachSwitchAdoptsOnceAndAFolderThatWillNotOpenChangesNothing) {
  SessionRun run;
  ASSERT_TRUE(run.app);
  DataFolder second(Era::Modern, {}, testing::Played::Yes);
  DataFolder third(Era::Classic, {}, testing::Played::Yes);
  const std::uint64_t generation = run.app->store_generation;
  primitives::log::Capture capture;

  ASSERT_TRUE(run.app->use_data_files(second.path(), std::nullopt).has_value());
  EXPECT_EQ(run.app->store_generation, generation + 1);
  EXPECT_EQ(run.objects().store, run.app->store);
  ASSERT_TRUE(run.app->use_data_files(third.path(), std::nullopt).has_value());
  EXPECT_EQ(run.app->store_generation, generation + 2);
  EXPECT_EQ(run.app->store->container_era(), primitives::ContainerEra::Classic);
  EXPECT_TRUE(logged(capture, fmt::format("the data files of {} opened", third.path().string())));

  const SharedStore kept = run.app->store;
  const auto missing = run.scratch.path() / "nothing here";
  const auto switched = run.app->use_data_files(missing, std::nullopt);
  ASSERT_FALSE(switched.has_value());
  EXPECT_EQ(switched.error().kind, StartupError::Kind::DataFiles);
  EXPECT_EQ(run.app->store, kept);
  EXPECT_EQ(run.app->store_generation, generation + 2);
  EXPECT_EQ(run.app->config.dat_dir, third.path());
}

}  // namespace
}  // namespace ostrel::client_runtime
