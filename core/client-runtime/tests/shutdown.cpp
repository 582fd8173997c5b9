#include "app_fixture.hpp"

#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/shutdown.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/socket.hpp>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ostrel::client_runtime {
namespace {

using client_link::testing::TestWorld;
using client_platform::shutdown::Outcome;
using primitives::LocalTime;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;
namespace fs = std::filesystem;

constexpr int kArrivalMs = 2000;

// The log with the outcomes of a client without a session, a front end or audio, whose
// preferences were not saved.
std::vector<std::pair<Step, Outcome>> plain_log(Outcome disconnect, Outcome net) {
  return {{Step::DetachUiPreferences, Outcome::NotInThisBuild},
          {Step::SaveKeyMap, Outcome::Nothing},
          {Step::Disconnect, disconnect},
          {Step::CommunicationSystem, Outcome::NotInThisBuild},
          {Step::CleanupNet, net},
          {Step::LanguageInfo, Outcome::NotInThisBuild},
          {Step::CleanupUi, Outcome::Ran},
          {Step::CleanupPreferences, Outcome::Nothing},
          {Step::DeleteGlobals, Outcome::NotInThisBuild},
          {Step::CleanupDatabase, Outcome::Ran},
          {Step::SoundManager, Outcome::Nothing},
          {Step::ReleaseClient, Outcome::NotInThisBuild},
          {Step::WaitIdle, Outcome::Ran}};
}

TEST(Shutdown, WithoutASessionTheThirteenStepsRunInOrderAndNothingIsSent) {
  primitives::log::Capture capture;
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  seams.journal->clear();
  const CleanupLog log = App::shutdown(std::move(app), shell);
  EXPECT_EQ(log.steps, plain_log(Outcome::Nothing, Outcome::Nothing));
  const auto& journal = *seams.journal;
  const auto at = [&](std::string_view call) {
    return std::find(journal.begin(), journal.end(), call) - journal.begin();
  };
  // The appraisals first; the bindings; the front end; the GPU wait before the renderer goes.
  EXPECT_EQ(at("interaction.service_kept_appraisals true"), 0);
  EXPECT_LT(at("interaction.service_kept_appraisals true"), at("shell.save_bindings"));
  EXPECT_LT(at("shell.save_bindings"), at("shell.release_pointer"));
  EXPECT_LT(at("shell.release_pointer"), at("shell.drop_front_end"));
  EXPECT_LT(at("shell.drop_front_end"), at("presentation.wait_idle"));
  EXPECT_LT(at("presentation.wait_idle"), at("release presentation"));
  EXPECT_LT(at("release presentation"), static_cast<std::ptrdiff_t>(journal.size()));
  const std::vector<std::string> reported{
      "position reporter -- 0 x 0xF753, 0 x 0xF61C, 0 gated, 0 encode failures, over 0 frame(s)"};
  EXPECT_EQ(capture.texts(log_targets::kShutdown), reported);
}

TEST(Shutdown, TheOutcomesOfTheShellAudioAndTheGpuWaitAreRecorded) {
  primitives::log::Capture capture;
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  app->world.audio = std::make_unique<RecordingAudio>(seams.journal);
  app->session.position_reporter.positions_sent = 4;
  app->session.position_reporter.movements_sent = 3;
  app->session.position_reporter.positions_skipped = 2;
  app->session.position_reporter.send_failures = 1;
  app->frame.frame_events.push(FrameEvent::of(FrameEventKind::ControlChecked));
  app->frame.frame_events.push(FrameEvent::of(FrameEventKind::ControlChecked));
  seams.presentation->fail_wait_idle = true;
  RecordingShell shell(seams.journal);
  shell.bindings = Outcome::Ran;
  const CleanupLog log = App::shutdown(std::move(app), shell);
  ASSERT_EQ(log.steps.size(), kCleanupSteps);
  EXPECT_EQ(log.steps[1], std::pair(Step::SaveKeyMap, Outcome::Ran));
  EXPECT_EQ(log.steps[10], std::pair(Step::SoundManager, Outcome::Ran));
  EXPECT_EQ(log.steps[12], std::pair(Step::WaitIdle, Outcome::Nothing));
  EXPECT_EQ(testing::count_of(seams.journal, "release audio"), 1U);
  const std::vector<std::string> reported{
      "position reporter -- 4 x 0xF753, 3 x 0xF61C, 2 gated, 1 encode failures, over 2 frame(s)",
      "wait_idle failed: wait_idle refused"};
  EXPECT_EQ(capture.texts(log_targets::kShutdown), reported);
}

// Waits (bounded) until a datagram waits on the link's socket.
bool readable(const client_link::NetLink& link) {
  const auto* socket = dynamic_cast<const transport::NetSocket*>(link.socket.get());
  if (socket == nullptr) {
    return false;
  }
  pollfd fd{socket->native_handle(), POLLIN, 0};
  return ::poll(&fd, 1, kArrivalMs) == 1;
}

void link_frame(client_link::NetLink& link, double now) {
  link.receive_use_time(client_link::LocalTime{now}, client_link::ServerTime{now},
                        [now] { return client_link::LocalTime{now}; });
  link.packet_controller_use_time(client_link::LocalTime{now});
}

// Brings the App up connecting to the world, and signs its link in.
std::unique_ptr<App> signed_in(Seams& seams, TestWorld& world) {
  client_config::Config config = test_config();
  config.account = "tester";
  config.account_key = "tester";
  config.host = "127.0.0.1";
  config.port = world.address().port;
  auto app = seams.bring_up(config);
  if (!app || !app->session.link) {
    ADD_FAILURE() << "no link";
    return nullptr;
  }
  client_link::NetLink& link = *app->session.link;
  link_frame(link, 0.0);
  auto login = world.wait_for_login(LocalTime{0.0}, kArrivalMs);
  EXPECT_TRUE(login) << login.error();
  EXPECT_TRUE(world.send_connect_request());
  EXPECT_TRUE(readable(link));
  link_frame(link, 0.05);
  auto ack = world.wait_for_acknowledgement(LocalTime{0.05}, kArrivalMs);
  EXPECT_TRUE(ack) << ack.error();
  world.send_section(transport::flag::TimeSync, transport::Bytes(8, 0));
  EXPECT_TRUE(world.flush(LocalTime{0.1}));
  EXPECT_TRUE(readable(link));
  link_frame(link, 0.1);
  EXPECT_EQ(link.client.status(),
            client_link::LinkStatus::of(client_link::LinkStatus::Kind::Connected));
  world.take_connection_packets();
  return app;
}

TEST(Shutdown, ASignedInLinkSendsItsDisconnectToTheWorld) {
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld world = std::move(*opened);
  Seams seams;
  auto app = signed_in(seams, world);
  ASSERT_TRUE(app);
  primitives::log::Capture capture;
  RecordingShell shell(seams.journal);
  const CleanupLog log = App::shutdown(std::move(app), shell);
  EXPECT_EQ(log.steps, plain_log(Outcome::Ran, Outcome::Ran));
  const auto texts = capture.texts(log_targets::kShutdown);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0x8000 Disconnect sent to 1 connection(s)"),
            texts.end());
  // The goodbye reached the world.
  ASSERT_GT(world.receive(LocalTime{0.2}, kArrivalMs), 0U);
  const auto packets = world.take_connection_packets();
  EXPECT_TRUE(std::any_of(packets.begin(), packets.end(), [](const auto& packet) {
    return packet.header.has(transport::flag::Disconnect);
  }));
}

TEST(Shutdown, ASocketThatTakesNothingGivesTheBuiltButNotWrittenWarning) {
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld world = std::move(*opened);
  Seams seams;
  auto app = signed_in(seams, world);
  ASSERT_TRUE(app);
  auto blocked =
      std::make_unique<transport::MemorySocket>(app->session.link->socket->local_address());
  blocked->blocked = true;
  app->session.link->socket = std::move(blocked);
  primitives::log::Capture capture;
  RecordingShell shell(seams.journal);
  const CleanupLog log = App::shutdown(std::move(app), shell);
  EXPECT_EQ(log.steps, plain_log(Outcome::Nothing, Outcome::Ran));
  const auto texts = capture.texts(log_targets::kShutdown);
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "the Disconnect was built for 1 connection(s) and none of them was written "
                      "to the socket"),
            texts.end());
}

// save_window_size

TEST(SaveWindowSize, TheSizeIsWrittenOnlyWhenItDiffersOrTheKeyExists) {
  struct Case {
    std::string name;
    std::optional<client_platform::Size> recorded;
    std::string document;
    std::optional<std::string> written;
  };
  const std::vector<Case> cases{
      {"nothing recorded", std::nullopt, "", std::nullopt},
      {"the starting size, no key", client_platform::Size{800, 600}, "", std::nullopt},
      {"the starting size, the key there", client_platform::Size{800, 600},
       "[Display]\nWindowSize=1024x768\n", "800x600"},
      {"another size", client_platform::Size{1280, 720}, "", "1280x720"},
  };
  for (const Case& c : cases) {
    Seams seams;
    auto app = seams.bring_up();
    ASSERT_TRUE(app);
    app->platform.player_window_size = c.recorded;
    auto document = client_contract::UserPreferences::parse(c.document);
    app->save_window_size(document);
    EXPECT_EQ(document.get("Display.WindowSize"), c.written) << c.name;
    // The headless window never sizes the window: no place is written.
    EXPECT_FALSE(document.get("Display.WindowFullScreen").has_value()) << c.name;
  }
}

TEST(SaveWindowSize, AWindowThePlayerSizesKeepsItsPlace) {
  Seams seams;
  seams.window->window = true;
  seams.window->player_sizes = true;
  seams.window->kept_shift = 5;
  seams.window->rect = client_platform::WindowRect{100, 50, 808, 628};
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  client_contract::UserPreferences document;
  app->save_window_size(document);
  EXPECT_EQ(document.get("Display.WindowFullScreen"), "False");
  EXPECT_EQ(document.get("Display.WindowPosition"), "105,55");
  EXPECT_FALSE(document.get("Display.WindowSize").has_value());
}

TEST(Shutdown, ThePreferencesAreSavedWithTheWindowSize) {
  const fs::path folder =
      fs::temp_directory_path() / ("ostrel-shutdown-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  client_contract::store::init();
  client_config::Config config = test_config();
  config.prefs_path = folder / "UserPreferences.ini";
  Seams seams;
  auto app = seams.bring_up(config);
  ASSERT_TRUE(app);
  app->platform.player_window_size = client_platform::Size{1280, 720};
  RecordingShell shell(seams.journal);
  const CleanupLog log = App::shutdown(std::move(app), shell);
  EXPECT_EQ(log.steps[7], std::pair(Step::CleanupPreferences, Outcome::Ran));
  std::ifstream in(config.prefs_path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("WindowSize=1280x720"), std::string::npos) << text;
  fs::remove_all(folder);
  client_contract::store::init();
}

TEST(CleanupLog, NamesItsSteps) {
  CleanupLog log;
  log.push(Step::Disconnect, Outcome::Ran);
  log.push(Step::WaitIdle, Outcome::Nothing);
  EXPECT_EQ(primitives::to_form(log), "CleanupLog [(Disconnect, Ran), (WaitIdle, Nothing)]");
  EXPECT_EQ(name(Step::CleanupPreferences), "CleanupPreferences");
}

}  // namespace
}  // namespace ostrel::client_runtime
