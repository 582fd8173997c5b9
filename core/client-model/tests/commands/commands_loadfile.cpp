#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/commands/script_file.hpp>

namespace ostrel::client_model {
namespace {

using Lines = std::vector<std::string>;

TEST(CommandsLoadfile, WindowsLineEndsAndTheEndMarkGiveTheSameLines) {
  const Lines unix_lines = loadfile::text_mode_chunks("say hi\n@afk\nlast");
  EXPECT_EQ(unix_lines, (Lines{"say hi\n", "@afk\n", "last"}));
  EXPECT_EQ(loadfile::text_mode_chunks("say hi\r\n@afk\r\nlast\x1A"
                                       "after the end\n"),
            unix_lines);
  // A carriage return that no line feed follows stays.
  EXPECT_EQ(loadfile::text_mode_chunks("a\rb\r"), (Lines{"a\rb\r"}));
  EXPECT_EQ(loadfile::text_mode_chunks(""), Lines{});
  EXPECT_EQ(loadfile::text_mode_chunks("\x1A"
                                       "x"),
            Lines{});
  EXPECT_EQ(loadfile::text_mode_chunks("\n\n"), (Lines{"\n", "\n"}));
}

TEST(CommandsLoadfile, LongLinesAreCutAfter1023Bytes) {
  const Lines long_line = loadfile::text_mode_chunks(std::string(3000, 'x'));
  ASSERT_EQ(long_line.size(), 3u);
  EXPECT_EQ(long_line[0].size(), 1023u);
  EXPECT_EQ(long_line[1].size(), 1023u);
  EXPECT_EQ(long_line[2].size(), 954u);
  // A line feed within the first 1023 bytes ends the line; one just past them does not.
  EXPECT_EQ(loadfile::text_mode_chunks(std::string(1022, 'y') + "\n").size(), 1u);
  const Lines just_over = loadfile::text_mode_chunks(std::string(1023, 'z') + "\n");
  EXPECT_EQ(just_over, (Lines{std::string(1023, 'z'), "\n"}));
  // A Windows line end counts once against the length.
  EXPECT_EQ(loadfile::text_mode_chunks(std::string(1022, 'w') + "\r\n").size(), 1u);
}

TEST(CommandsLoadfile, VariablesAndLineFeeds) {
  EXPECT_EQ(loadfile::make_variable_substitutions("log %DATE%.txt\n", "1970-01-01-Thu"),
            "log 1970-01-01-Thu.txt");
  EXPECT_EQ(loadfile::make_variable_substitutions("%DATE%%DATE% %date%", "D"), "DD %date%");
  EXPECT_EQ(loadfile::make_variable_substitutions("%DA\nTE%", "D"), "D");
  EXPECT_EQ(loadfile::make_variable_substitutions("\r\n", "D"), "\r");
}

TEST(CommandsLoadfile, DatesInTheLocalCalendar) {
  struct Case {
    std::int64_t unix_seconds;
    std::int32_t offset;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, 0, "1970-01-01-Thu"},          {-1, 0, "1969-12-31-Wed"},
      {0, -1, "1969-12-31-Wed"},         {86399, 1, "1970-01-02-Fri"},
      {1797292800, 0, "2026-12-15-Tue"}, {1797292800 - 3600, 3600, "2026-12-15-Tue"},
      {951782400, 0, "2000-02-29-Tue"},  {-62135596800, 0, "0001-01-01-Mon"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loadfile::format_date(c.unix_seconds, c.offset), c.expected) << c.unix_seconds;
  // Clock values at the ends of the range still give a date instead of overflowing.
  EXPECT_FALSE(loadfile::format_date(INT64_MAX, INT32_MAX).empty());
  EXPECT_FALSE(loadfile::format_date(INT64_MIN, INT32_MIN).empty());
}

// A scripts folder under the test's temporary folder, and the interaction layer's part:
// every line given out is run, and an @loadfile line starts a nested script.
class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder =
        std::filesystem::path(::testing::TempDir()) /
        ("scripts_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void write(const std::string& name, std::string_view bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }

  // Runs one frame: every step given out, nested scripts started as the layer would.
  std::vector<ScriptStep> frame(ScriptRunner& runner) {
    std::vector<ScriptStep> steps;
    runner.begin_frame();
    while (auto step = runner.next_line(0, 0)) {
      steps.push_back(*step);
      if (const auto* line = std::get_if<ScriptLine>(&*step)) {
        CommandInterp interp;
        const auto outcome = interp.on_chat_command(line->text, line->window, TalkFocus{1});
        if (const auto* command = outcome.command(); command != nullptr && command->id == 36) {
          if (auto refused = runner.start(command->args, line->window, ScriptOrigin::FromScript))
            steps.push_back(*refused);
        }
      }
    }
    return steps;
  }

  std::vector<ScriptStep> run_all(ScriptRunner& runner, std::size_t most_frames = 10000) {
    std::vector<ScriptStep> steps;
    for (std::size_t i = 0; i < most_frames && runner.running(); ++i) {
      auto more = frame(runner);
      steps.insert(steps.end(), more.begin(), more.end());
    }
    return steps;
  }

  static Lines texts(const std::vector<ScriptStep>& steps) {
    Lines out;
    for (const auto& step : steps) {
      if (const auto* line = std::get_if<ScriptLine>(&step))
        out.push_back(line->text);
      else
        out.push_back("! " + std::get<ScriptFeedback>(step).text);
    }
    return out;
  }

  ScriptLimits unpaced(std::size_t lines_per_command = 1000) {
    return ScriptLimits{16, lines_per_command, 1000000};
  }

  std::filesystem::path folder;
};

TEST_F(ScriptFixture, NestedScriptsRunInTheOrderOfTheirLines) {
  write("outer", "say one\r\n@loadfile inner part\r\nsay four\r\n");
  write("inner part", "say two %DATE%\n/loadfile last\n");
  write("last", "say three");
  ScriptRunner runner(folder, unpaced());
  EXPECT_EQ(runner.start({"outer"}, 3, ScriptOrigin::Typed), std::nullopt);
  const auto steps = run_all(runner);
  EXPECT_EQ(texts(steps), (Lines{"say one", "@loadfile inner part", "say two 1970-01-01-Thu",
                                 "/loadfile last", "say three", "say four"}));
  // Every line, nested ones too, belongs to the window the first @loadfile was typed in.
  for (const auto& step : steps)
    EXPECT_EQ(std::get<ScriptLine>(step).window, 3u);
  EXPECT_FALSE(runner.running());
}

TEST_F(ScriptFixture, LinesAreCutAtAZeroByteAndReadAsGameText) {
  constexpr char kBytes[] = "say caf\xE9\0hidden\nsay \x80 euro\n";
  write("text", std::string_view(kBytes, sizeof(kBytes) - 1));
  ScriptRunner runner(folder, unpaced());
  ASSERT_EQ(runner.start({"text"}, 1, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(texts(run_all(runner)), (Lines{"say caf\xC3\xA9", "say \xE2\x82\xAC euro"}));
}

TEST_F(ScriptFixture, AScriptThatLoadsItselfIsRefusedInsteadOfRecursing) {
  write("loop", "say once\n@loadfile loop\n@loadfile loop\n");
  ScriptRunner runner(folder, unpaced());
  ASSERT_EQ(runner.start({"loop"}, 1, ScriptOrigin::Typed), std::nullopt);
  const ScriptFeedback refused{"loop is already running, so it was not run again.", kChatError, 1};
  const auto steps = run_all(runner);
  EXPECT_EQ(
      texts(steps),
      (Lines{"say once", "@loadfile loop", "! loop is already running, so it was not run again.",
             "@loadfile loop", "! loop is already running, so it was not run again."}));
  EXPECT_EQ(std::get<ScriptFeedback>(steps[2]), refused);
}

TEST_F(ScriptFixture, ScriptsThatLoadEachOtherAreRefused) {
  write("a", "@loadfile b\nsay a done\n");
  write("b", "say in b\n@loadfile a\n");
  ScriptRunner runner(folder, unpaced());
  ASSERT_EQ(runner.start({"a"}, 1, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(texts(run_all(runner)),
            (Lines{"@loadfile b", "say in b", "@loadfile a",
                   "! a is already running, so it was not run again.", "say a done"}));
}

TEST_F(ScriptFixture, AScriptMayRunAnotherAgainOnceItHasFinished) {
  write("main", "@loadfile part\n@loadfile part\n");
  write("part", "say part");
  ScriptRunner runner(folder, unpaced());
  ASSERT_EQ(runner.start({"main"}, 1, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(texts(run_all(runner)),
            (Lines{"@loadfile part", "say part", "@loadfile part", "say part"}));
}

TEST_F(ScriptFixture, NestingStopsSixteenFilesDeep) {
  for (int i = 0; i < 20; ++i)
    write(fmt::format("s{}", i), fmt::format("@loadfile s{}\n", i + 1));
  ScriptRunner runner(folder, unpaced());
  ASSERT_EQ(runner.start({"s0"}, 1, ScriptOrigin::Typed), std::nullopt);
  const auto steps = run_all(runner);
  // s0 to s15 are open when s15 asks for s16.
  ASSERT_EQ(steps.size(), 17u);
  EXPECT_EQ(std::get<ScriptLine>(steps[15]).text, "@loadfile s16");
  EXPECT_EQ(std::get<ScriptFeedback>(steps[16]).text, "@loadfile can nest only 16 files deep.");
}

TEST_F(ScriptFixture, OneCommandRunsAtMostItsLineLimit) {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += "say line " + std::to_string(i) + "\n";
  write("long", body);
  ScriptRunner runner(folder, unpaced(25));
  ASSERT_EQ(runner.start({"long"}, 2, ScriptOrigin::Typed), std::nullopt);
  const auto steps = run_all(runner);
  ASSERT_EQ(steps.size(), 26u);
  EXPECT_EQ(std::get<ScriptLine>(steps[24]).text, "say line 24");
  EXPECT_EQ(
      std::get<ScriptFeedback>(steps[25]),
      (ScriptFeedback{"@loadfile stopped: one command runs at most 25 lines.", kChatError, 2}));
  EXPECT_FALSE(runner.running());
  // The next typed command has its own allowance.
  ASSERT_EQ(runner.start({"long"}, 2, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(run_all(runner).size(), 26u);
}

TEST_F(ScriptFixture, TheLineLimitCountsNestedScripts) {
  write("fan", "@loadfile leaf\n@loadfile leaf\n@loadfile leaf\n@loadfile leaf\n");
  write("leaf", "say a\nsay b\nsay c\n");
  ScriptRunner runner(folder, unpaced(10));
  ASSERT_EQ(runner.start({"fan"}, 1, ScriptOrigin::Typed), std::nullopt);
  const Lines ran = texts(run_all(runner));
  ASSERT_EQ(ran.size(), 11u);
  EXPECT_EQ(ran.back(), "! @loadfile stopped: one command runs at most 10 lines.");
}

TEST_F(ScriptFixture, LinesArePacedOverFrames) {
  write("five", "1\n2\n3\n4\n5\n");
  ScriptRunner runner(folder, ScriptLimits{16, 1000, 2});
  ASSERT_EQ(runner.start({"five"}, 1, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(texts(frame(runner)), (Lines{"1", "2"}));
  // Without a new frame nothing more is given out.
  EXPECT_EQ(runner.next_line(0, 0), std::nullopt);
  EXPECT_EQ(texts(frame(runner)), (Lines{"3", "4"}));
  EXPECT_EQ(texts(frame(runner)), (Lines{"5"}));
  EXPECT_FALSE(runner.running());
  EXPECT_EQ(texts(frame(runner)), Lines{});
}

TEST_F(ScriptFixture, TheDateIsTakenWhenTheLineIsGivenOut) {
  write("dated", "%DATE%\n%DATE%\n");
  ScriptRunner runner(folder, ScriptLimits{16, 1000, 1});
  ASSERT_EQ(runner.start({"dated"}, 1, ScriptOrigin::Typed), std::nullopt);
  runner.begin_frame();
  EXPECT_EQ(std::get<ScriptLine>(*runner.next_line(0, 0)).text, "1970-01-01-Thu");
  runner.begin_frame();
  EXPECT_EQ(std::get<ScriptLine>(*runner.next_line(86400, 0)).text, "1970-01-02-Fri");
}

TEST_F(ScriptFixture, OnlyPlainNamesInTheScriptsFolderAreRead) {
  write("ok", "say ok\n");
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder.parent_path() / "outside_script", std::ios::binary) << "say escaped\n";
  ScriptRunner runner(folder, unpaced());
  const auto refused = [&](std::vector<std::string> words) {
    auto answer = runner.start(words, 4, ScriptOrigin::Typed);
    if (!answer)
      return std::string("started");
    // Nothing of a refused script is run.
    EXPECT_FALSE(runner.running()) << join_args(words);
    return answer->text;
  };
  const std::string plain = ": a script is named by its plain file name in your scripts folder.";
  EXPECT_EQ(refused({"../outside_script"}), "Cannot open file ../outside_script" + plain);
  EXPECT_EQ(refused({(folder / "ok").string()}),
            "Cannot open file " + (folder / "ok").string() + plain);
  EXPECT_EQ(refused({"sub/ok"}), "Cannot open file sub/ok" + plain);
  EXPECT_EQ(refused({".hidden"}), "Cannot open file .hidden" + plain);
  EXPECT_EQ(refused({"a..b"}), "Cannot open file a..b" + plain);
  EXPECT_EQ(refused({"sub\\ok"}), "Cannot open file sub\\ok" + plain);
  EXPECT_EQ(refused({}), "You must provide a file name.");
  EXPECT_EQ(refused({"missing"}), "Cannot open file missing");
  EXPECT_EQ(refused({"sub"}), "Cannot open file sub");
  auto answer = runner.start({"nope"}, 4, ScriptOrigin::Typed);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->chat_type, kChatError);
  EXPECT_EQ(answer->window, 4u);
  EXPECT_EQ(refused({"ok"}), "started");
  std::filesystem::remove(folder.parent_path() / "outside_script");
}

TEST_F(ScriptFixture, ATypedScriptWaitsForTheOneRunning) {
  write("one", "say 1\nsay 2\n");
  write("two", "say 3\n");
  ScriptRunner runner(folder, ScriptLimits{16, 1000, 1});
  ASSERT_EQ(runner.start({"one"}, 1, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(texts(frame(runner)), (Lines{"say 1"}));
  auto refused = runner.start({"two"}, 1, ScriptOrigin::Typed);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, "@loadfile is still running another script.");
  EXPECT_EQ(texts(run_all(runner)), (Lines{"say 2"}));
  EXPECT_EQ(runner.start({"two"}, 1, ScriptOrigin::Typed), std::nullopt);
  EXPECT_EQ(texts(run_all(runner)), (Lines{"say 3"}));
}

TEST(CommandsLoadfile, ScriptsLiveInTheSettingsFolder) {
  EXPECT_EQ(scripts_folder_in("/home/p/Ostrel"), std::filesystem::path("/home/p/Ostrel/scripts"));
}

}  // namespace
}  // namespace ostrel::client_model
