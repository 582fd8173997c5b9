#include "desktop_fixtures.hpp"

#include <ostrel/client-config/corestrings.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/desktop/log_targets.hpp>
#include <ostrel/desktop/start.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::desktop {
namespace {

namespace fs = std::filesystem;
namespace log = primitives::log;
using desktoptest::FakeEnv;
using desktoptest::Pipe;
using desktoptest::split_lines;
using desktoptest::TempFolder;
using desktoptest::write_bytes;
using Lines = std::vector<std::string>;

// Starts with standard error on a pipe; the default facility is put back afterwards.
class StartThreads : public ::testing::Test {
 protected:
  void TearDown() override { log::install({}, {}); }

  std::expected<Started, std::string> start_with(const FakeEnv& fake,
                                                 std::vector<std::string> args = {}) {
    logging::Outputs outputs;
    outputs.standard_error = err.write_end();
    return start(args, fake.env(), outputs);
  }

  Pipe err;
};

bool is_protected(const fs::path& folder) {
  const auto installs = dat::locate::protected_installs();
  return std::find(installs.begin(), installs.end(), fs::canonical(folder)) != installs.end();
}

TEST_F(StartThreads, AFolderWithoutADataSetIsClearedAndTheStartStillSucceeds) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    bool kept;
  };
  const Case kCases[] = {
      {"the classic portal without its cell", {"portal.dat"}, false},
      {"the classic cell without its portal", {"cell.dat"}, false},
      {"the classic pair", {"portal.dat", "cell.dat"}, true},
      {"the modern portal", {"client_portal.dat"}, true},
      {"nothing", {}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    fs::create_directories(temp / "dats");
    for (const std::string& file : c.files) {
      write_bytes(temp / "dats" / file, "container");
    }
    FakeEnv fake;
    fake.variables["OSTREL_SETTINGS_DIR"] = (temp / "settings").string();
    auto started = start_with(fake, {"--dat-dir", (temp / "dats").string()});
    ASSERT_TRUE(started.has_value()) << started.error();
    EXPECT_EQ(started->config.dat_dir, c.kept ? temp / "dats" : fs::path());
    EXPECT_EQ(is_protected(temp / "dats"), c.kept);
    started->guard.stop();
    log::install({}, {});
  }
}

TEST_F(StartThreads, AClassicDataFolderIsProtectedUnchecked) {
  TempFolder temp;
  fs::create_directories(temp / "classic");
  FakeEnv fake;
  fake.variables["OSTREL_SETTINGS_DIR"] = (temp / "settings").string();
  auto started = start_with(fake, {"--classic-dat-dir", (temp / "classic").string()});
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_TRUE(is_protected(temp / "classic"));
}

TEST_F(StartThreads, ARefusedCommandLineGivesTheSentenceAndTheReasonAndStartsNoLogging) {
  TempFolder temp;
  FakeEnv fake;
  fake.variables["OSTREL_SETTINGS_DIR"] = (temp / "settings").string();
  const std::vector<std::string> args = {"--framez"};
  const auto refused = client_config::Config::from_args_and_prefs_named_at(
      args, temp / "settings/UserPreferences.ini", true);
  ASSERT_FALSE(refused.has_value());
  const auto started = start_with(fake, args);
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(),
            client_config::corestrings::display_string(205) + "\n" + refused.error().reason);
  // Nothing was installed: a pipeline of the test's own still goes in.
  EXPECT_TRUE(log::install_if_none(log::Pipeline{
      [](log::Level, std::string_view, std::string_view) {}, {}, log::Level::Info, {}}));
}

TEST_F(StartThreads, ThePreferencesFilesFolderIsMadeAndItsPathKept) {
  TempFolder temp;
  FakeEnv fake;
  fake.variables["OSTREL_SETTINGS_DIR"] = (temp / "new/deeper").string();
  auto started = start_with(fake);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_TRUE(fs::is_directory(temp / "new/deeper"));
  EXPECT_EQ(started->config.prefs_path, temp / "new/deeper/UserPreferences.ini");
}

TEST_F(StartThreads, AFirstRunReportsWhatItPassedOverAndWhatItCopiedOnceLoggingRuns) {
  TempFolder temp;
  const fs::path older = temp / "home/.config/Velmir/client";
  const fs::path settings = temp / "home/.config/Ostrel";
  fs::create_directories(older / "chat");
  fs::create_directories(settings / "crash-logs");
  write_bytes(older / "UserPreferences.ini", "[Log]\nLevel=debug\n");
  write_bytes(older / "chat/general.txt", "one");
  write_bytes(older / "chat/trade.txt", "two");
  ASSERT_EQ(::mkfifo((older / "b-pipe").c_str(), 0600), 0);
  FakeEnv fake;
  fake.variables["HOME"] = (temp / "home").string();

  log::Capture capture;
  auto started = start_with(fake);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(started->config.log, "debug");
  const Lines expected = {
      fmt::format("could not carry settings over from {}: it is neither a file nor a folder",
                  (older / "b-pipe").string()),
      fmt::format("first run -- copied 3 file(s) from {} to {}", older.string(), settings.string()),
  };
  EXPECT_EQ(capture.texts(log_targets::kFolders), expected);
  started->guard.stop();
  const Lines err_lines = split_lines(err.read_available());
  EXPECT_EQ(err_lines, (Lines{"WARN ostrel::desktop::folders: " + expected[0],
                              "INFO ostrel::desktop::folders: " + expected[1]}));
}

TEST_F(StartThreads, ASettingsFolderThatHoldsAnythingElseGetsNoCopyAndNoLine) {
  TempFolder temp;
  fs::create_directories(temp / "home/.config/Velmir/client");
  write_bytes(temp / "home/.config/Velmir/client/UserPreferences.ini", "[Log]\nLevel=debug\n");
  fs::create_directories(temp / "home/.config/Ostrel");
  write_bytes(temp / "home/.config/Ostrel/dizozoz.txt", "");
  FakeEnv fake;
  fake.variables["HOME"] = (temp / "home").string();
  log::Capture capture;
  auto started = start_with(fake);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_TRUE(capture.texts(log_targets::kFolders).empty());
  EXPECT_EQ(started->config.log, std::nullopt);
}

}  // namespace
}  // namespace ostrel::desktop
