#include "child_process.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
