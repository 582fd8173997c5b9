#include "desktop_fixtures.hpp"

#include <ostrel/client-config/command_line.hpp>
#include <ostrel/desktop/crashlog.hpp>
#include <ostrel/desktop/folders.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace ostrel::desktop::crashlog {
namespace {

namespace fs = std::filesystem;
using desktoptest::read_bytes;
using desktoptest::split_lines;
using desktoptest::TempFolder;
using desktoptest::write_bytes;

struct Record {
  std::string kind;
  std::string pid;
  std::string body;
};

// The records of a crash log, each checked for its header's form.
std::vector<Record> records_of(const std::string& text) {
  static const std::regex kHeader(R"(\[([A-Z]+)\] unix=[0-9]+\.[0-9]{3} pid=([0-9]+))");
  std::vector<Record> records;
  for (const std::string& line : split_lines(text)) {
    std::smatch match;
    if (std::regex_match(line, match, kHeader)) {
      records.push_back({match[1], match[2], ""});
    } else if (!records.empty()) {
      records.back().body += line + "\n";
    } else {
      ADD_FAILURE() << "a crash log that does not start with a record: " << text;
    }
  }
  return records;
}

std::vector<std::string> kinds_of(const std::vector<Record>& records) {
  std::vector<std::string> kinds;
  for (const Record& record : records) {
    kinds.push_back(record.kind);
  }
  return kinds;
}

// The child program's run, and the crash log it would leave.
struct ChildRun : desktoptest::Finished {
  fs::path crash_log;
};

// Starts the crash child with the settings folder overridden (and a home of its own), and
// waits for it.
ChildRun run_child(const TempFolder& temp, const std::vector<std::string>& args) {
  ChildRun run;
  const auto finished = desktoptest::run_program(
      OSTREL_CRASH_CHILD, args,
      {"OSTREL_SETTINGS_DIR=" + (temp / "settings").string(), "HOME=" + temp.path().string()},
      temp / "child-stderr.txt");
  if (!finished) {
    ADD_FAILURE() << "the crash child did not start";
    return run;
  }
  static_cast<desktoptest::Finished&>(run) = *finished;
  run.crash_log = temp / "settings/crash-logs" / ("ostrel-" + std::to_string(run.pid) + ".log");
  return run;
}

TEST(CrashLog, ACleanRunLeavesNoFile) {
  TempFolder temp;
  const ChildRun run = run_child(temp, {"clean"});
  ASSERT_TRUE(run.exited_with(0)) << run.stderr_text;
  EXPECT_TRUE(fs::is_directory(temp / "settings/crash-logs"));
  EXPECT_FALSE(fs::exists(run.crash_log));
}

TEST(CrashLog, AWorkersFailureFollowedByANormalEndKeepsPanicThenExit) {
  TempFolder temp;
  const ChildRun run = run_child(temp, {"worker"});
  ASSERT_TRUE(run.exited_with(0)) << run.stderr_text;
  const auto records = records_of(read_bytes(run.crash_log));
  ASSERT_EQ(kinds_of(records), (std::vector<std::string>{"START", "PANIC", "EXIT"}));
  for (const Record& record : records) {
    EXPECT_EQ(record.pid, std::to_string(run.pid));
  }
  EXPECT_EQ(records[0].body, "log = " + run.crash_log.string() + "\nargv = [\"" +
                                 std::string(OSTREL_CRASH_CHILD) + "\", \"worker\"]\n");
  EXPECT_TRUE(
      records[1].body.starts_with("the thread \"worker\" ended on a failure: the worker gave up\n"))
      << records[1].body;
  EXPECT_EQ(records[2].body, "code=0 ran to the end of main\n");
}

TEST(CrashLog, TheCrashTestFailsAtOnceWithABacktraceAndShowsNoCredential) {
  TempFolder temp;
  const ChildRun run = run_child(temp, {"keep", "--crash-test", "-a", "someone", "-v", "secret"});
  EXPECT_TRUE(run.killed_by(SIGABRT)) << run.status << " " << run.stderr_text;
  const std::string text = read_bytes(run.crash_log);
  const auto records = records_of(text);
  ASSERT_EQ(kinds_of(records), (std::vector<std::string>{"START", "PANIC"})) << text;
  EXPECT_NE(records[0].body.find(R"(argv = [")" + std::string(OSTREL_CRASH_CHILD) +
                                 R"(", "keep", "--crash-test", "-a", "***", "-v", "***"])"),
            std::string::npos)
      << records[0].body;
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("someone"), std::string::npos);
  EXPECT_TRUE(records[1].body.starts_with(
      std::string("a broken invariant on the thread \"main\": ") + std::string(kCrashTestMessage)))
      << records[1].body;
  EXPECT_TRUE(std::regex_search(records[1].body, std::regex(R"(\n  [0-9]+: 0x[0-9a-f]+ main )")))
      << records[1].body;
}

TEST(CrashLog, AFatalFailureLeavesStartThenOnePanicNamingWhereItHappened) {
  struct Case {
    const char* way;
    int signal;
    const char* first_line;
    const char* function;
  };
  const Case kCases[] = {
      {"segv", SIGSEGV, "fatal signal SIGSEGV at address 0x",
       "crash_child_write_to_a_page_nobody_may_touch"},
      {"ill", SIGILL, "fatal signal SIGILL at address 0x",
       "crash_child_run_an_illegal_instruction"},
      {"bus", SIGBUS, "fatal signal SIGBUS at address 0x", "crash_child_raise"},
      {"fpe", SIGFPE, "fatal signal SIGFPE at address 0x", "crash_child_raise"},
      {"abort", SIGABRT, "fatal signal SIGABRT", "crash_child_abort"},
      {"uncaught", SIGABRT,
       "an exception that nothing caught: nobody catches this (on the thread \"main\")",
       "crash_child_throw_past_main"},
      {"invariant", SIGABRT,
       "a broken invariant on the thread \"main\": the child's invariant broke",
       "crash_child_break_an_invariant"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.way);
    TempFolder temp;
    const ChildRun run = run_child(temp, {c.way});
    EXPECT_TRUE(run.killed_by(c.signal)) << run.status << " " << run.stderr_text;
    const std::string text = read_bytes(run.crash_log);
    const auto records = records_of(text);
    ASSERT_EQ(kinds_of(records), (std::vector<std::string>{"START", "PANIC"})) << text;
    EXPECT_TRUE(records[1].body.starts_with(c.first_line)) << records[1].body;
    EXPECT_NE(records[1].body.find(c.function), std::string::npos) << records[1].body;
  }
}

TEST(CrashLog, EveryCredentialValueIsHiddenWhateverItsSpelling) {
  struct Case {
    std::vector<std::string> argv;
    const char* shown;
  };
  const Case kCases[] = {
      {{"ostrel", "-a", "x", "-v", "y", "-p", "7304"},
       R"(["ostrel", "-a", "***", "-v", "***", "-p", "7304"])"},
      {{"ostrel", "/a", "x", "-A", "y", "--ACCOUNT", "z"},
       R"(["ostrel", "/a", "***", "-A", "***", "--ACCOUNT", "***"])"},
      {{"ostrel", "/vgpassword", "x", "-z", "y", "-zoneticket", "t"},
       R"(["ostrel", "/vgpassword", "***", "-z", "***", "-zoneticket", "***"])"},
      {{"ostrel", "-GLSTICKETDIRECT", "x", "//Account", "y", "-/v", "w"},
       R"(["ostrel", "-GLSTICKETDIRECT", "***", "//Account", "***", "-/v", "***"])"},
      // A hidden argument is still read as a switch.
      {{"ostrel", "-a", "-v", "secret"}, R"(["ostrel", "-a", "***", "***"])"},
      // Not credentials: the host, the user, the ticket switch without a value, plain words.
      {{"ostrel", "-h", "example.org", "-u", "name", "-glsticket", "account", "a"},
       R"(["ostrel", "-h", "example.org", "-u", "name", "-glsticket", "account", "a"])"},
      {{"ostrel", "-a"}, R"(["ostrel", "-a"])"},
      {{"ostrel", "--log", "-a"}, R"(["ostrel", "--log", "-a"])"},
      {{"-a", "x"}, R"(["-a", "***"])"},
      {{}, "[]"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(shown_arguments(c.argv), c.shown) << c.shown;
  }
}

TEST(CrashLog, EveryValueTheCommandLineTakesAsASecretIsHidden) {
  // Whatever the parser reads as a secret value must be hidden, in every spelling it reads.
  const std::vector<std::vector<std::string>> kArguments = {
      {"ostrel", "-account", "name:password", "-vgpassword", "p1"},
      {"ostrel", "/ACCOUNT", "a2", "-Zoneticket", "t2", "/glsticketdirect", "g2"},
      {"ostrel", "-v", "p3", "-headless", "-z", "t3"},
  };
  for (const auto& argv : kArguments) {
    const std::string shown = shown_arguments(argv);
    const std::span<const std::string> args(argv.begin() + 1, argv.end());
    const auto secrets = client_config::secret_value_positions(args);
    ASSERT_FALSE(secrets.empty());
    for (const std::size_t at : secrets) {
      EXPECT_EQ(shown.find("\"" + args[at] + "\""), std::string::npos) << shown;
    }
  }
}

TEST(CrashLog, AStartKeepsTheTwentyNewestCrashLogsAndNothingElseIsTouched) {
  TempFolder temp;
  const fs::path folder = temp / "settings/crash-logs";
  fs::create_directories(folder);
  for (int i = 1; i <= 25; ++i) {
    const fs::path file = folder / ("ostrel-" + std::to_string(i) + ".log");
    write_bytes(file, "old");
    // ostrel-1.log is the oldest, in 2001; all are long before this run.
    const struct timespec times[2] = {{1000000000 + i * 60, 0}, {1000000000 + i * 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  write_bytes(folder / "ostrel.log", "not a crash log");
  write_bytes(folder / "other-1.log", "not ours");
  fs::create_directories(folder / "ostrel-9.txt");
  fs::create_directories(folder / "ostrel-0.log");  // a folder of a crash log's name
  const struct timespec ancient[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "ostrel-0.log").c_str(), ancient, 0), 0);
  fs::create_symlink(folder / "ostrel-1.log", folder / "ostrel-link.log");

  const ChildRun run = run_child(temp, {"keep"});
  ASSERT_TRUE(run.exited_with(1)) << run.stderr_text;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {"ostrel-0.log", "ostrel-9.txt", "ostrel-link.log",
                                       "ostrel.log",   "other-1.log",  run.crash_log.filename()};
  for (int i = 7; i <= 25; ++i) {
    expected.push_back("ostrel-" + std::to_string(i) + ".log");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST(CrashLog, EqualTimesKeepTheGreaterPath) {
  TempFolder temp;
  const struct timespec same[2] = {{2000000000, 0}, {2000000000, 0}};
  for (const char* name : {"ostrel-a.log", "ostrel-b.log", "ostrel-c.log"}) {
    write_bytes(temp / name, "");
    ASSERT_EQ(::utimensat(AT_FDCWD, (temp / name).c_str(), same, 0), 0);
  }
  EXPECT_EQ(folders::prune_crash_logs(temp.path(), "ostrel", 2), 1U);
  EXPECT_FALSE(fs::exists(temp / "ostrel-a.log"));
  EXPECT_TRUE(fs::exists(temp / "ostrel-c.log"));
  EXPECT_EQ(folders::prune_crash_logs(temp / "absent", "ostrel", 0), 0U);
}

TEST(CrashLog, ARepeatedProcessIdKeepsTheEarlierFile) {
  TempFolder temp;
  const ChildRun run = run_child(temp, {"earlier"});
  ASSERT_TRUE(run.exited_with(0)) << run.stderr_text;
  EXPECT_FALSE(fs::exists(run.crash_log));
  const fs::path aside =
      temp / "settings/crash-logs" / ("ostrel-" + std::to_string(run.pid) + "-1000000000.log");
  EXPECT_EQ(read_bytes(aside),
            "[START] unix=1.000 pid=" + std::to_string(run.pid) + "\nan earlier run\n");
}

}  // namespace
}  // namespace ostrel::desktop::crashlog
