#include "child_process.hpp"

#include <ostrel/client-config/corestrings.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using configtest::read_bytes;
using configtest::TempFolder;

// The program in a settings folder of the test's own, from a working folder of its own.
std::optional<desktoptest::Finished> run_ostrel(const TempFolder& temp,
                                                const std::vector<std::string>& args) {
  return desktoptest::run_program(
      OSTREL_PROGRAM, args,
      {"OSTREL_SETTINGS_DIR=" + (temp / "settings").string(), "HOME=" + temp.path().string()},
      temp / "stderr.txt");
}

TEST(Entry, TheCrashTestLeavesStartAndPanicWithTheCredentialsHidden) {
  TempFolder temp;
  const auto run = run_ostrel(temp, {"--crash-test", "-a", "someone", "-v", "secret"});
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->killed_by(SIGABRT)) << run->stderr_text;
  const std::string log =
      read_bytes(temp / "settings/crash-logs" / ("ostrel-" + std::to_string(run->pid) + ".log"));
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[START\] unix=[0-9.]+ pid=[0-9]+\n)"))) << log;
  EXPECT_NE(log.find(R"("--crash-test", "-a", "***", "-v", "***"])"), std::string::npos) << log;
  EXPECT_NE(log.find("\n[PANIC] "), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n  [0-9]+: 0x[0-9a-f]+ main )"))) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find("someone"), std::string::npos);
}

TEST(Entry, TheLogFileSwitchAppendsStampedLinesBesideThePreferencesFile) {
  TempFolder temp;
  for (int run_number = 0; run_number < 2; ++run_number) {
    const auto run = run_ostrel(temp, {"--log-file"});
    ASSERT_TRUE(run.has_value());
    EXPECT_TRUE(run->exited_with(1)) << run->stderr_text;
    const std::string log = read_bytes(temp / "settings/ostrel.log");
    const std::string first =
        fmt::format("log file {}, process {}\n", (temp / "settings/ostrel.log").string(), run->pid);
    const std::regex stamped(
        R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}Z )");
    std::size_t lines = 0;
    for (std::size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
      EXPECT_TRUE(std::regex_search(log.substr(at), stamped)) << log;
      ++lines;
    }
    // Each run appends its lines; the first of this run's names the file and the process.
    EXPECT_EQ(lines, 2U * (run_number + 1)) << log;
    EXPECT_NE(log.find("INFO ostrel::desktop::logging: " + first), std::string::npos) << log;
    EXPECT_NE(run->stderr_text.find("Game Error: "), std::string::npos);
  }
}

TEST(Entry, AVersionRequestTouchesNoSettings) {
  TempFolder temp;
  const auto run = run_ostrel(temp, {"--version"});
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->exited_with(0));
  EXPECT_FALSE(fs::exists(temp / "settings"));
}

// How many lines of the text hold `part`.
std::size_t lines_with(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (std::string_view(text).substr(at, end - at).find(part) != std::string_view::npos) {
      ++count;
    }
    at = end + 1;
  }
  return count;
}

TEST(Entry, AHeadlessRunOf600FramesShutsDownInThirteenStepsAndExits0) {
  TempFolder temp;
  const auto run = run_ostrel(temp, {"--headless", "--frames", "600"});
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->exited_with(0)) << run->stderr_text;
  const std::string& err = run->stderr_text;
  EXPECT_EQ(lines_with(err, "the run ended after 600 frame(s)"), 1U) << err;
  EXPECT_EQ(lines_with(err, "ostrel::app::run: cleanup "), 13U) << err;
  for (const std::string_view step :
       {"cleanup DetachUiPreferences: NotInThisBuild", "cleanup SaveKeyMap: Nothing",
        "cleanup Disconnect: Nothing", "cleanup CleanupNet: Nothing", "cleanup CleanupUi: Ran",
        "cleanup CleanupPreferences: Ran", "cleanup CleanupDatabase: Ran",
        // The shell start made a (silent) audio, which this step releases.
        "cleanup SoundManager: Ran", "cleanup WaitIdle: Ran"}) {
    EXPECT_EQ(lines_with(err, step), 1U) << step << "\n" << err;
  }
  EXPECT_EQ(err.find("Game Error"), std::string::npos) << err;
  // A run that ends normally leaves no crash log.
  EXPECT_FALSE(
      fs::exists(temp / "settings/crash-logs" / ("ostrel-" + std::to_string(run->pid) + ".log")));
}

TEST(Entry, ADataFolderThatHoldsNoDataEndsWithTheDataFilesSentence) {
  TempFolder temp;
  fs::create_directories(temp / "data");
  // The data file is there by name, but holds nothing a container is made of.
  std::ofstream(temp / "data/client_portal.dat").flush();
  const auto run = run_ostrel(temp, {"--headless", "--dat-dir", (temp / "data").string()});
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->exited_with(1)) << run->stderr_text;
  EXPECT_NE(run->stderr_text.find(
                "Game Error: " + ostrel::client_config::corestrings::display_string(201) + "\n"),
            std::string::npos)
      << run->stderr_text;
}

TEST(Entry, AWindowedRunStopsAtBringUpWithoutAWindow) {
  TempFolder temp;
  const auto run = run_ostrel(temp, {});
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->exited_with(1)) << run->stderr_text;
  EXPECT_NE(run->stderr_text.find(
                "Game Error: " + ostrel::client_config::corestrings::display_string(127) + "\n"),
            std::string::npos)
      << run->stderr_text;
  // The log says why.
  EXPECT_EQ(lines_with(run->stderr_text, "this build opens no window yet"), 1U) << run->stderr_text;
}

}  // namespace
