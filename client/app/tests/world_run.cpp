#include "child_process.hpp"

#include <ostrel/client-link/testing/login_script.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The program signed in to the project's test world over real UDP on 127.0.0.1: the test
// world starts it with the world's port and data folder, plays its login script to it and
// ends with its status.

namespace {

namespace fs = std::filesystem;
using configtest::TempFolder;

// A guard, far above what a run takes: a run that never logs off ends here and fails.
constexpr std::string_view kFrameGuard = "20000";

struct WorldRun {
  std::optional<desktoptest::Finished> finished;
  fs::path data;

  const std::string& log() const { return finished->stderr_text; }
};

// The test world with its options, starting the program with `client_args` after the
// scripted-run switches, the world's address and the account.
WorldRun run_in_world(const TempFolder& temp, const std::vector<std::string>& world_args,
                      const std::vector<std::string>& client_args) {
  WorldRun run;
  run.data = temp / "data";
  std::vector<std::string> args{"--password", "secret", "--write-data", run.data.string()};
  args.insert(args.end(), world_args.begin(), world_args.end());
  for (const char* arg : {"--then", OSTREL_PROGRAM, "--headless", "--enter-world", "--linger", "1",
                          "--simulated-time", "-h", "127.0.0.1", "-p", "{port}", "-a", "tester",
                          "-v", "secret", "--dat-dir", "{dat}", "--frames"}) {
    args.emplace_back(arg);
  }
  args.emplace_back(kFrameGuard);
  args.insert(args.end(), client_args.begin(), client_args.end());
  run.finished = desktoptest::run_program(
      OSTREL_TEST_WORLD_PROGRAM, args,
      {"OSTREL_SETTINGS_DIR=" + (temp / "settings").string(), "HOME=" + temp.path().string()},
      temp / "stderr.txt");
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// How many lines end with `text`: the log's prefix (time, level, target) comes before it.
std::size_t lines_ending(const std::string& log, std::string_view text) {
  const auto lines = lines_of(log);
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with(text); }));
}

// How many lines hold `text`.
std::size_t lines_with_text(const std::string& log, std::string_view text) {
  const auto lines = lines_of(log);
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(),
                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The first line that holds `text`, counted from 0; none when no line does.
std::optional<std::size_t> first_line(const std::string& log, std::string_view text) {
  const auto lines = lines_of(log);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) {
      return i;
    }
  }
  return std::nullopt;
}

TEST(WorldRun, SignsInEntersAsAlphaStaysASecondLogsOffAndShutsDown) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {}, {});
  ASSERT_TRUE(run.finished.has_value());
  const std::string& log = run.log();
  EXPECT_TRUE(run.finished->exited_with(0)) << log;

  // The login handling's lines, each once and in this order.
  const std::vector<std::string_view> story{"account \"tester\", 2 character(s): Alpha, beta",
                                            "entering the world as \"Alpha\"",
                                            "in world; staying 1 s", "logging off", "logged off"};
  std::optional<std::size_t> previous;
  for (const std::string_view line : story) {
    EXPECT_EQ(lines_ending(log, line), 1U) << line << "\n" << log;
    const auto at = first_line(log, line);
    ASSERT_TRUE(at.has_value()) << line << "\n" << log;
    if (previous) {
      EXPECT_LT(*previous, *at) << line;
    }
    previous = at;
  }
  // The run ends with the frame that took the log-off, before any later step of the world.
  const auto ended = first_line(log, "the run ended after");
  ASSERT_TRUE(ended.has_value()) << log;
  EXPECT_LT(*first_line(log, "logged off"), *ended);

  // The patch lies in the world's overlay, in a folder of the world's own address.
  std::size_t overlays = 0;
  for (const auto& entry : fs::recursive_directory_iterator(temp / "settings/Caches/overlays")) {
    if (entry.path().filename() == "overlay_portal.dat" &&
        entry.path().parent_path().parent_path().filename().string().starts_with("127.0.0.1-")) {
      ++overlays;
      EXPECT_GT(fs::file_size(entry.path()), 0U);
    }
  }
  EXPECT_EQ(overlays, 1U);

  EXPECT_EQ(lines_ending(log, "cleanup Disconnect: Ran"), 1U) << log;
  EXPECT_EQ(lines_ending(log, "cleanup CleanupNet: Ran"), 1U) << log;
  EXPECT_EQ(lines_with_text(log, "ostrel::app::run: cleanup "), 13U) << log;
  EXPECT_EQ(log.find("Game Error"), std::string::npos) << log;
}

TEST(WorldRun, TheGamePhasesAndThePositionReportsAreLoggedFromSignInToLogOff) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {}, {"--log", "debug"});
  ASSERT_TRUE(run.finished.has_value());
  const std::string& log = run.log();
  EXPECT_TRUE(run.finished->exited_with(0)) << log;

  // The landscape waits for the player's placement and loads at the cell the world gave.
  const std::string cell = fmt::format("0x{:08X}", ostrel::client_link::testing::kScriptPlayerCell);
  const std::string block = cell.substr(0, 6);
  EXPECT_EQ(lines_ending(log, "the landscape waits for the server to place the player"), 1U) << log;
  EXPECT_EQ(lines_ending(log, "entering the world at landblock " + block + ", cell " + cell), 1U)
      << log;
  // The first position report is logged once with its cell and reaches the world, while the
  // character is in the world.
  const std::string report = "0xF753 Movement_AutonomousPosition, cell " + cell +
                             " (every 1 s, plus a cell or contact-plane change)";
  EXPECT_EQ(lines_ending(log, report), 1U) << log;
  EXPECT_GE(lines_with_text(log, "received 0xf753 "), 1U) << log;
  EXPECT_EQ(lines_ending(log, "0xF61C Movement_MoveToState, cell " + cell), 1U) << log;
  const auto entered = first_line(log, "entering the world as \"Alpha\"");
  const auto reported = first_line(log, report);
  const auto leaving = first_line(log, "logging off");
  ASSERT_TRUE(entered && reported && leaving) << log;
  EXPECT_LT(*entered, *reported);
  EXPECT_LT(*reported, *leaving);

  // The game phase through sign-in, world entry and log-off: each change once, in order, the
  // log-off showing until the server's answer.
  const std::vector<std::string_view> phases{
      "Connecting -> Patching", "Connecting -> EnteringWorld", "EnteringWorld -> InWorld",
      "InWorld -> LoggingOff", "LoggingOff -> "};
  std::optional<std::size_t> previous;
  for (const std::string_view change : phases) {
    const std::string text = "game phase " + std::string(change);
    EXPECT_EQ(lines_with_text(log, text), 1U) << text << "\n" << log;
    const auto at = first_line(log, text);
    ASSERT_TRUE(at.has_value()) << text << "\n" << log;
    if (previous) {
      EXPECT_LT(*previous, *at) << text;
    }
    previous = at;
  }
  EXPECT_LT(*leaving, *first_line(log, "game phase InWorld -> LoggingOff"));
  EXPECT_LT(*first_line(log, "logged off"), *first_line(log, "game phase LoggingOff -> "));
}

TEST(WorldRun, TheConfiguredCharacterIsChosenWithoutRegardToCase) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {}, {"-u", "BETA"});
  ASSERT_TRUE(run.finished.has_value());
  EXPECT_TRUE(run.finished->exited_with(0)) << run.log();
  EXPECT_EQ(lines_ending(run.log(), "entering the world as \"beta\""), 1U) << run.log();
  EXPECT_EQ(lines_ending(run.log(), "logged off"), 1U) << run.log();
}

TEST(WorldRun, ThePatchThroughTheBulkStreamEndsTheSameWay) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {"--bulk"}, {});
  ASSERT_TRUE(run.finished.has_value());
  EXPECT_TRUE(run.finished->exited_with(0)) << run.log();
  EXPECT_EQ(lines_with_text(run.log(), "the patch stream brought 4 records"), 1U) << run.log();
  EXPECT_EQ(lines_ending(run.log(), "logged off"), 1U) << run.log();
}

TEST(WorldRun, ANetworkErrorEndsTheRunOnceWithItsName) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {"--net-error", "12"}, {});
  ASSERT_TRUE(run.finished.has_value());
  const std::string& log = run.log();
  EXPECT_EQ(lines_ending(log, "net error ID_ConnectionError_SecondLogon"), 1U) << log;
  EXPECT_EQ(lines_ending(log, "logging off"), 0U) << log;
  EXPECT_EQ(lines_with_text(log, "ostrel::app::run: cleanup "), 13U) << log;
}

TEST(WorldRun, ACharacterErrorEndsTheScriptedRun) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {"--char-error", "7"}, {});
  ASSERT_TRUE(run.finished.has_value());
  const std::string& log = run.log();
  EXPECT_EQ(lines_ending(log, "character error 7"), 1U) << log;
  // Code 7 has no text for the disconnected screen.
  EXPECT_EQ(lines_with_text(log, "the disconnected screen, showing ID_CHAR_ERROR"), 0U) << log;
  EXPECT_EQ(lines_ending(log, "in world; staying 1 s"), 0U) << log;
  EXPECT_EQ(lines_with_text(log, "the run ended after 20000 frame(s)"), 0U) << log;
}

TEST(WorldRun, AnAccountWithoutCharactersEndsTheScriptedRun) {
  TempFolder temp;
  const WorldRun run = run_in_world(temp, {"--no-characters"}, {});
  ASSERT_TRUE(run.finished.has_value());
  const std::string& log = run.log();
  EXPECT_TRUE(run.finished->exited_with(0)) << log;
  EXPECT_EQ(lines_ending(log, "account \"tester\", 0 character(s): "), 1U) << log;
  EXPECT_EQ(lines_ending(log, "the account has no characters"), 1U) << log;
  EXPECT_EQ(lines_with_text(log, "the run ended after 20000 frame(s)"), 0U) << log;
}

}  // namespace
