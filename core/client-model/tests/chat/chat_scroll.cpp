#include <ostrel/client-model/chat/chat_scroll.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ostrel::client_model {
namespace {

// A chat log that keeps its lines and can be made to fail.
struct MemoryLog final : ChatLogSink {
  std::vector<std::string>* lines;
  bool* fail;
  MemoryLog(std::vector<std::string>* out, bool* failing) : lines(out), fail(failing) {}
  std::expected<void, ChatLogError> write_line(std::string_view line) override {
    if (*fail) {
      return std::unexpected(ChatLogError{"No space left on device"});
    }
    lines->emplace_back(line);
    return {};
  }
};

struct LogFixture {
  std::map<std::string, std::vector<std::string>> files;
  bool fail = false;
  ChatLogOpener opener() {
    return [this](std::string_view name) -> std::unique_ptr<ChatLogSink> {
      return std::make_unique<MemoryLog>(&files[std::string(name)], &fail);
    };
  }
};

TEST(ChatScroll, TimeStampPrefixes) {
  struct Case {
    std::int64_t seconds;
    std::int32_t offset;
    std::string prefix;
  };
  const Case cases[] = {{0, 0, "0:00:00 "},
                        {3725, 0, "1:02:05 "},
                        {86399, 0, "23:59:59 "},
                        {9 * 3600 + 300, 0, "9:05:00 "},
                        {0, -1, "23:59:59 "},
                        {-86400 * 3 - 60, 0, "23:59:00 "},
                        {1700000000, 3600, "23:13:20 "},
                        {INT64_MIN, INT32_MIN, "5:15:44 "}};
  for (const auto& c : cases) {
    EXPECT_EQ(timestamp_prefix(c.seconds, c.offset), c.prefix) << c.seconds << " " << c.offset;
  }
}

TEST(ChatScroll, LinesAreTrimmedStampedCountedAndQueued) {
  Scroll scroll;
  scroll.display_time_stamps = true;
  scroll.now_unix = 3725;
  scroll.add_text_to_scroll("  hello there \n", 2, 4);
  scroll.add_feedback_to_scroll("refused\n", kChatError, 1, local_feedback());
  scroll.on_display_string_info(5, "\tinfo\t");
  ASSERT_EQ(scroll.pending.size(), 3U);
  EXPECT_EQ(scroll.pending[0], (FinalString{ordinary_feedback(), 2, "hello there", "1:02:05 ", 4}));
  EXPECT_EQ(scroll.pending[1], (FinalString{local_feedback(), 26, "refused", std::nullopt, 1}));
  EXPECT_EQ(scroll.pending[2], (FinalString{local_feedback(), 5, "info", "1:02:05 ", 0}));
  EXPECT_EQ(scroll.added, 3U);
  EXPECT_EQ(scroll.logged, 2U);
  scroll.clear();
  EXPECT_TRUE(scroll.pending.empty());
}

TEST(ChatScroll, LogCopyGetsPrefixedLinesButNeverErrorLines) {
  LogFixture log;
  Scroll scroll;
  ASSERT_TRUE(scroll.start_copy_output_to_file("a.txt", 0, log.opener()));
  scroll.display_time_stamps = true;
  scroll.add_text_to_scroll("one", 0, 0);
  scroll.add_feedback_to_scroll("bad", kChatError, 0, local_feedback());
  scroll.display_time_stamps = false;
  scroll.add_text_to_scroll(" two ", 0, 0);
  EXPECT_EQ(log.files["a.txt"], (std::vector<std::string>{"0:00:00 one", "two"}));
  EXPECT_EQ(scroll.pending.size(), 3U);
}

TEST(ChatScroll, StartingAnotherCopyClosesTheFirstIntoItsOwnFile) {
  LogFixture log;
  Scroll scroll;
  ASSERT_TRUE(scroll.start_copy_output_to_file("old", 2, log.opener()));
  ASSERT_TRUE(scroll.start_copy_output_to_file("new", 2, log.opener()));
  EXPECT_EQ(log.files["old"], std::vector<std::string>{"Chat log old closed."});
  EXPECT_TRUE(log.files["new"].empty());
  ASSERT_EQ(scroll.pending.size(), 1U);
  EXPECT_EQ(scroll.pending[0].window, 2U);
  EXPECT_EQ(scroll.log_name(), "new");
  EXPECT_TRUE(scroll.close_log_file(0));
  EXPECT_FALSE(scroll.close_log_file(0));
  EXPECT_EQ(scroll.pending.size(), 2U);
  EXPECT_EQ(scroll.log_name(), std::nullopt);
}

TEST(ChatScroll, CopyThatCannotOpenIsRefused) {
  Scroll scroll;
  EXPECT_FALSE(scroll.start_copy_output_to_file(
      "x", 0, [](std::string_view) { return std::unique_ptr<ChatLogSink>(); }));
  EXPECT_FALSE(scroll.close_log_file(0));
  EXPECT_TRUE(scroll.pending.empty());
}

TEST(ChatScroll, WriteErrorClosesTheCopyAndSaysSo) {
  LogFixture log;
  Scroll scroll;
  ASSERT_TRUE(scroll.start_copy_output_to_file("full.txt", 0, log.opener()));
  scroll.add_text_to_scroll("kept", 0, 0);
  log.fail = true;
  scroll.add_text_to_scroll("lost line", 7, 3);
  ASSERT_EQ(scroll.pending.size(), 3U);
  EXPECT_EQ(scroll.pending[1].body, "lost line");
  EXPECT_EQ(scroll.pending[2].body,
            "Chat log full.txt could not be written (No space left on device), so it was closed.");
  EXPECT_EQ(scroll.pending[2].window, 3U);
  EXPECT_EQ(scroll.pending[2].feedback, (Feedback{client_contract::feedback_kind::Local{},
                                                  client_contract::FeedbackSeverity::Warning}));
  EXPECT_EQ(scroll.log_name(), std::nullopt);
  log.fail = false;
  scroll.add_text_to_scroll("after", 0, 0);
  EXPECT_EQ(log.files["full.txt"], std::vector<std::string>{"kept"});
}

TEST(ChatScroll, ANewWorldSharesTheOpenCopy) {
  LogFixture log;
  Scroll first;
  ASSERT_TRUE(first.start_copy_output_to_file("s", 0, log.opener()));
  Scroll second;
  second.preserve_output_from(first);
  second.add_text_to_scroll("from the new world", 0, 0);
  EXPECT_EQ(log.files["s"], std::vector<std::string>{"from the new world"});
}

TEST(ChatScroll, FileLogAppendsWindowsLinesAndRefusesPaths) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "chat_scroll_file_log";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (std::string_view bad : {"", ".", "..", "../escape", "a/b", "a\\b", "nul\x01"}) {
    EXPECT_FALSE(FileChatLog::open(folder, bad).has_value()) << bad;
  }
  Scroll scroll;
  ASSERT_TRUE(scroll.start_copy_output_to_file("log.txt", 0, folder_chat_log_opener(folder)));
  scroll.add_text_to_scroll("caf\xC3\xA9 \xE2\x98\x83", 0, 0);
  ASSERT_TRUE(scroll.close_log_file(0));
  ASSERT_TRUE(scroll.start_copy_output_to_file("log.txt", 0, folder_chat_log_opener(folder)));
  scroll.close_log_file(0);
  std::ifstream in(folder / "log.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "caf\xE9 ?\r\nChat log log.txt closed.\r\nChat log log.txt closed.\r\n");
}

TEST(ChatScroll, FileLogOnAFullDeviceReportsTheError) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  auto log = FileChatLog::open("/dev", "full");
  ASSERT_TRUE(log.has_value());
  auto written = (*log)->write_line("x");
  ASSERT_FALSE(written.has_value());
  EXPECT_FALSE(written.error().reason.empty());
}

}  // namespace
}  // namespace ostrel::client_model
