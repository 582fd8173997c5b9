#include "app_fixture.hpp"

#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/transport/socket.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace ostrel::client_runtime {
namespace {

using client_platform::Size;
using testing::Seams;
using testing::test_config;
namespace fs = std::filesystem;

constexpr std::uint32_t packed(std::uint32_t width, std::uint32_t height) {
  return width * 65536 + height;
}

// A headless bring-up that makes its own platform.
std::expected<std::unique_ptr<App>, StartupError> headless_bring_up(
    client_config::Config config, Host host = {},
    std::optional<std::string> hitch_variable = std::nullopt) {
  if (!host.variable) {
    host.variable = [hitch_variable](std::string_view name) {
      return name == "OSTREL_HITCH_MS" ? hitch_variable : std::nullopt;
    };
  }
  const Size size =
      config.size.width == 0 ? Size{800, 600} : Size{config.size.width, config.size.height};
  return App::bring_up_with_store(
      std::move(config), nullptr, std::move(host),
      std::make_unique<client_platform::NullPresentation>(size.width, size.height));
}

// A UDP port that was free a moment ago.
std::uint16_t free_port() {
  auto socket = transport::NetSocket::bind(0x7F000001, transport::PortChoice::Given, 0);
  EXPECT_TRUE(socket.has_value());
  return socket ? socket->local_address().port : 0;
}

TEST(BringUp, TheLoginSizeIsHeldOnlyWhenTheWindowSizeIsTheResolution) {
  struct Case {
    std::uint32_t resolution;
    client_config::Size window;
    Size opened;
    bool hold;
  };
  const std::vector<Case> cases{
      {packed(1024, 768), {1024, 768}, {800, 600}, true},
      {packed(1024, 768), {1280, 1024}, {1280, 1024}, false},
      {packed(1280, 1024), {1280, 1024}, {800, 600}, true},
      {packed(640, 480), {640, 480}, {640, 480}, false},
      {packed(800, 600), {800, 600}, {800, 600}, true},
  };
  for (const Case& c : cases) {
    client_config::Config config = test_config();
    config.resolution = c.resolution;
    config.size = c.window;
    auto app = headless_bring_up(config);
    ASSERT_TRUE(app) << app.error().display();
    EXPECT_EQ((*app)->platform.opened_window_size, c.opened) << c.resolution;
    EXPECT_EQ((*app)->platform.login_size_hold, c.hold) << c.resolution;
    // The headless window is made at the opened size, and the presentation's size is its.
    EXPECT_EQ((*app)->platform.presented_size, c.opened) << c.resolution;
    EXPECT_EQ(opened_size(c.resolution, {c.window.width, c.window.height}),
              (OpenedSize{c.opened, c.hold}));
  }
}

TEST(BringUp, TheWindowIsPlacedWhereThePlayerLeftItAndSizedOnlyWithTheHold) {
  struct Case {
    std::uint32_t resolution;
    Size placed;
  };
  // The kept size is 640 x 480; with the login size held it is chosen, and never below
  // 800 x 600; without the hold the configured size stands.
  for (const Case& c : {Case{packed(1024, 768), {800, 600}}, Case{packed(640, 480), {1024, 768}}}) {
    Seams seams;
    seams.window->player_sizes = true;
    client_config::Config config = test_config();
    config.resolution = c.resolution;
    config.size = {1024, 768};
    config.window_size = client_config::Size{640, 480};
    auto app = seams.bring_up(config);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->platform.placed_window_size, c.placed) << c.resolution;
  }
}

TEST(BringUp, AConnectionAtStartNeedsAnAccountAndAHost) {
  struct Case {
    std::string account;
    std::string host;
    std::optional<std::string> refused;
  };
  const std::vector<Case> cases{
      {"", "127.0.0.1", "You must specify an account name"},
      {"tester", "", "You must specify a host name"},
      // Neither: no check and no connection; the run starts without a session.
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    primitives::log::Capture capture;
    client_config::Config config = test_config();
    config.connect = true;
    config.account = c.account;
    config.account_key = c.account;
    config.host = c.host;
    auto app = headless_bring_up(config);
    if (c.refused) {
      ASSERT_FALSE(app);
      EXPECT_EQ(app.error(), StartupError::config(*c.refused));
      EXPECT_EQ(capture.texts(log_targets::kApp), std::vector<std::string>{*c.refused});
    } else {
      ASSERT_TRUE(app) << app.error().display();
      EXPECT_FALSE((*app)->session.link.has_value());
      EXPECT_EQ((*app)->frame.start_mode, 1);
    }
  }
}

TEST(BringUp, ThePortIsCheckedOnlyWhenConnectingAtStart) {
  for (const std::int32_t port : {0, 70000, -1}) {
    for (const bool connect : {true, false}) {
      client_config::Config config = test_config();
      config.connect = connect;
      config.account = "tester";
      config.account_key = "tester";
      config.host = "127.0.0.1";
      config.port = port;
      auto app = headless_bring_up(config);
      if (connect) {
        ASSERT_FALSE(app) << port;
        EXPECT_EQ(app.error(), StartupError::config("Server port must be between 1 and 65535"));
      } else {
        ASSERT_TRUE(app) << port << " " << app.error().display();
        EXPECT_FALSE((*app)->session.link.has_value());
      }
    }
  }
}

TEST(BringUp, AConnectionAtStartMakesTheLinkAndNeedsAStartOfMode2) {
  client_config::Config config = test_config();
  config.account = "tester";
  config.account_key = "tester";
  config.host = "127.0.0.1";
  config.port = 9;
  config.logon_version = "1999b";
  auto app = headless_bring_up(config);
  ASSERT_TRUE(app) << app.error().display();
  ASSERT_TRUE((*app)->session.link.has_value());
  EXPECT_EQ((*app)->session.link->client.server().port, 9);
  EXPECT_EQ((*app)->frame.start_mode, 2);
}

TEST(BringUp, TheHeadlessClockIsLiveForRealTimeOrAConnectionWithoutSimulatedTime) {
  struct Case {
    bool real_time;
    bool simulated_time;
    bool connects;
    bool live;
  };
  const std::vector<Case> cases{
      {true, false, false, true},   {false, false, true, true}, {false, true, true, false},
      {false, false, false, false}, {true, true, false, true},
  };
  for (const Case& c : cases) {
    client_config::Config config = test_config();
    config.real_time = c.real_time;
    config.simulated_time = c.simulated_time;
    if (c.connects) {
      config.account = "tester";
      config.account_key = "tester";
      config.host = "127.0.0.1";
      config.port = 9;
    }
    auto app = headless_bring_up(config);
    ASSERT_TRUE(app) << app.error().display();
    const auto step = (*app)->platform.clock->fixed_step();
    EXPECT_EQ(!step.has_value(), c.live) << c.real_time << c.simulated_time << c.connects;
    if (step) {
      EXPECT_EQ(*step, 1.0 / 30.0);
    }
  }
}

TEST(BringUp, TheSlowFrameThresholdTakesOnlyAFiniteNumberOfAtLeastZero) {
  struct Case {
    std::optional<float> hitch_ms;
    std::optional<std::string> variable;
    float threshold;
  };
  const std::vector<Case> cases{
      {std::nullopt, " 250 ", 250.0F},
      {std::nullopt, "\t12.5\n", 12.5F},
      {std::nullopt, "0", 0.0F},
      {std::nullopt, "fast", 100.0F},
      {std::nullopt, "-5", 100.0F},
      {std::nullopt, "inf", 100.0F},
      {std::nullopt, "nan", 100.0F},
      {std::nullopt, "", 100.0F},
      {std::nullopt, "250ms", 100.0F},
      {std::nullopt, "0x10", 100.0F},
      {std::nullopt, "1e40", 100.0F},
      {std::nullopt, "2.5e1", 25.0F},
      {std::nullopt, std::nullopt, 100.0F},
      {40.0F, " 250 ", 40.0F},
  };
  for (const Case& c : cases) {
    client_config::Config config = test_config();
    config.hitch_ms = c.hitch_ms;
    auto app = headless_bring_up(config, {}, c.variable);
    ASSERT_TRUE(app) << app.error().display();
    EXPECT_EQ((*app)->diagnostics.slow_frame_threshold_ms, c.threshold)
        << c.variable.value_or("<unset>");
  }
}

TEST(BringUp, TheWindowRectangleOfAHostWithoutAWindowIsWorkedOutFromTheScreen) {
  client_contract::MonitorMetrics screen{.monitor_w = 1920, .monitor_h = 1080};
  screen.side_border = 4;
  screen.caption = 20;
  screen.bottom_border = 4;
  // Outer size 808 x 628, centred on the screen.
  EXPECT_EQ(worked_out_window_rect({800, 600}, screen), (EdgeRect{556, 226, 1364, 854}));
  auto moved = screen;
  moved.monitor_x = 1920;
  moved.monitor_y = -100;
  EXPECT_EQ(worked_out_window_rect({800, 600}, moved), (EdgeRect{2476, 126, 3284, 754}));
  // A work area that holds the window but not where it was centred.
  auto work = screen;
  work.use_work_area = true;
  work.work_x = 1000;
  work.work_y = 0;
  work.work_w = 900;
  work.work_h = 700;
  EXPECT_EQ(worked_out_window_rect({800, 600}, work), (EdgeRect{1000, 72, 1808, 700}));
  // A work area smaller than the window on both sides.
  auto small = work;
  small.work_y = 10;
  small.work_w = 600;
  small.work_h = 500;
  EXPECT_EQ(worked_out_window_rect({800, 600}, small), (EdgeRect{996, 10, 1804, 638}));
  // A size beyond the signed range is clamped before the borders are added.
  const auto huge =
      worked_out_window_rect({std::numeric_limits<std::uint32_t>::max(), 600}, screen);
  EXPECT_EQ(std::int64_t{huge.right} - huge.left,
            std::int64_t{std::numeric_limits<std::int32_t>::max()} + 8);

  // Through bring-up: the host's frame measures pass into the screen metrics.
  Seams seams;
  seams.window->metrics = client_platform::FrameMetrics{4, 20, 4};
  seams.window->screen = work;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->platform.window_rect, (EdgeRect{1000, 72, 1808, 700}));
  EXPECT_EQ(app->platform.frame_metrics, (client_platform::FrameMetrics{4, 20, 4}));
}

TEST(BringUp, AHostWithAWindowGivesItsOwnRectangle) {
  Seams seams;
  seams.window->window = true;
  seams.window->rect = client_platform::WindowRect{30, 40, 816, 639};
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->platform.window_rect, (EdgeRect{30, 40, 846, 679}));
  // No frame measures reported: zeros.
  EXPECT_EQ(app->platform.frame_metrics, client_platform::FrameMetrics{});
}

TEST(BringUp, TheTravelStoreFilesLieBesideThePreferencesOrInTheNamedFolder) {
  struct Case {
    fs::path prefs;
    std::optional<std::string> nav_store;
    StoreFiles files;
  };
  const std::vector<Case> cases{
      {"UserPreferences.ini", std::nullopt, {std::nullopt, "navigation-"}},
      {"/home/p/Ostrel/UserPreferences.ini",
       std::nullopt,
       {fs::path("/home/p/Ostrel"), "navigation-"}},
      {"/home/p/Ostrel/UserPreferences.ini", "/var/nav", {fs::path("/var/nav"), ""}},
  };
  for (const Case& c : cases) {
    client_config::Config config = test_config();
    config.prefs_path = c.prefs;
    config.nav_store = c.nav_store;
    EXPECT_EQ(travel_store_files(config), c.files) << c.prefs;
    Seams seams;
    auto app = seams.bring_up(config);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->player.travel->store_files(), c.files);
  }
}

TEST(BringUp, AssemblesTheInitialState) {
  Seams seams;
  client_config::Config config = test_config();
  config.base_pack = fs::path("/packs/base.dat");
  config.art_pack = fs::path("/packs/art.dat");
  auto app = seams.bring_up(config);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->frame.start_mode, 1);
  EXPECT_TRUE(app->platform.pump.state.active);
  EXPECT_FALSE(app->platform.pump.state.minimized);
  EXPECT_EQ(app->diagnostics.build_label, "unknown");
  EXPECT_EQ(app->session.bulk_work_budget, std::chrono::milliseconds(8));
  EXPECT_FALSE(app->world.audio);
  EXPECT_FALSE(app->session.adopted_store);
  EXPECT_TRUE(app->session.ddd_patcher.has_value());
  ASSERT_TRUE(app->world.object_stream);
  // The presentation takes the saved render preferences, then the base pack, then the art pack.
  const auto& journal = *seams.journal;
  const auto at = [&](std::string_view call) {
    return std::find(journal.begin(), journal.end(), call) - journal.begin();
  };
  const auto prefs = std::find_if(journal.begin(), journal.end(), [](const std::string& line) {
    return line.starts_with("world_presentation.use_saved_render_preferences");
  });
  ASSERT_NE(prefs, journal.end());
  EXPECT_LT(prefs - journal.begin(), at("presentation.open_base_pack /packs/base.dat"));
  EXPECT_LT(at("presentation.open_base_pack /packs/base.dat"),
            at("presentation.open_art_pack /packs/art.dat"));
  EXPECT_LT(at("presentation.open_art_pack /packs/art.dat"),
            static_cast<std::ptrdiff_t>(journal.size()));

  // A front door asks for start mode 2.
  Seams door;
  config.front_door = true;
  auto with_door = door.bring_up(config);
  ASSERT_TRUE(with_door);
  EXPECT_EQ(with_door->frame.start_mode, 2);
}

TEST(BringUp, AHandedInStoreIsSharedAndAdopted) {
  auto empty = dat::RetailDatStore::empty();
  ASSERT_TRUE(empty);
  auto store = std::make_shared<const dat::RetailDatStore>(std::move(*empty));
  Seams seams;
  auto app = App::bring_up_with_store(test_config(), store, seams.host(),
                                      std::move(seams.presentation_owned));
  ASSERT_TRUE(app) << app.error().display();
  // No overlay was laid over it, so the handed-in share itself serves.
  EXPECT_EQ((*app)->store, store);
  EXPECT_EQ((*app)->session.adopted_store, store);
}

TEST(BringUp, ADataFolderWithoutDataFails) {
  const fs::path folder =
      fs::temp_directory_path() / ("ostrel-no-data-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The portal file is there by name, but holds nothing a container is made of.
  std::ofstream(folder / "client_portal.dat").flush();
  client_config::Config config = test_config();
  config.dat_dir = folder;
  Seams seams;
  auto app =
      App::bring_up_with_store(config, nullptr, seams.host(), std::move(seams.presentation_owned),
                               recording_port_makers(seams.journal));
  fs::remove_all(folder);
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error().kind, StartupError::Kind::DataFiles);
  EXPECT_EQ(app.error().display(), client_config::corestrings::display_string(201));
  EXPECT_FALSE(app.error().detail.empty());
  // The platform handed in and the presentation were released.
  EXPECT_EQ(testing::count_of(seams.journal, "release window"), 1U);
  EXPECT_EQ(testing::count_of(seams.journal, "release presentation"), 1U);
}

TEST(BringUp, EveryLaterFailureReleasesWhatWasMadeAndClosesTheLink) {
  struct Case {
    std::string name;
    std::function<void(Host&)> break_host;
    std::string detail;
  };
  const std::vector<Case> cases{
      {"the platform will not open",
       [](Host& host) {
         host.platform.reset();
         host.open_platform = [](const client_config::Config&) {
           return std::expected<client_platform::Platform, StartupError>(
               std::unexpected(StartupError::start_failed("no display")));
         };
       },
       "no display"},
      {"the renderer cannot be made",
       [](Host& host) {
         host.device_presentation = [](client_platform::WindowHost&, std::uint32_t, std::uint32_t,
                                       const client_config::Config&) {
           return std::expected<std::unique_ptr<client_platform::Presentation>, StartupError>(
               std::unexpected(StartupError::start_failed("graphics engine: no adapter")));
         };
       },
       "graphics engine: no adapter"},
  };
  for (const Case& c : cases) {
    const std::uint16_t port = free_port();
    client_config::Config config = test_config();
    config.headless = false;
    config.account = "tester";
    config.account_key = "tester";
    config.host = "127.0.0.1";
    config.port = 9;
    config.outport = port;
    Seams seams;
    Host host = seams.host();
    c.break_host(host);
    auto app = App::bring_up_with_store(config, nullptr, std::move(host), nullptr,
                                        recording_port_makers(seams.journal));
    ASSERT_FALSE(app) << c.name;
    EXPECT_EQ(app.error(), StartupError::start_failed(c.detail)) << c.name;
    // The link's socket was closed: its port can be bound again.
    auto rebound = transport::NetSocket::bind(0, transport::PortChoice::Given, port);
    EXPECT_TRUE(rebound.has_value()) << c.name;
    // Nothing of the App was made, and the platform that was is gone.
    EXPECT_EQ(testing::count_of(seams.journal, "release window"), 1U) << c.name;
  }
}

TEST(BringUp, AWindowedRunWithoutADesktopPlatformFailsAsAWindowNotMade) {
  client_config::Config config = test_config();
  config.headless = false;
  auto app = App::bring_up_with_store(config, nullptr, Host{}, nullptr);
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), StartupError::start_failed("this build opens no window yet"));
  EXPECT_EQ(app.error().display(), client_config::corestrings::display_string(127));
}

TEST(App, ReleasesItsComponentsInTheirDeclaredOrder) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  app->world.audio = std::make_unique<RecordingAudio>(seams.journal);
  seams.journal->clear();
  app.reset();
  const std::vector<std::string> expected{
      "release clock",        "release pacer",
      "release presentation", "release world_presentation",
      "release world_state",  "release window",
      "release movement",     "release travel",
      "release dialog",       "release object_stream",
      "release diagnostics",  "release interaction",
      "release dialogs",      "release audio",
      "release hud",          "release teleport",
  };
  EXPECT_EQ(*seams.journal, expected);
}

}  // namespace
}  // namespace ostrel::client_runtime
