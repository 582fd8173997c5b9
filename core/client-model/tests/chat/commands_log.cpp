#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <ostrel/client-model/chat/chat_log_command.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/commands/plain_file_name.hpp>

namespace ostrel::client_model {
namespace {

class LogCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    settings =
        std::filesystem::path(::testing::TempDir()) /
        ("log_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(settings);
    std::filesystem::create_directories(settings);
    folder = chat_log_folder_in(settings);
  }
  void TearDown() override { std::filesystem::remove_all(settings); }

  std::string file(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  static unsigned mode_of(const std::filesystem::path& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }

  std::filesystem::path settings;
  std::filesystem::path folder;
  Scroll scroll;
};

TEST(LogCommandNames, PlainNamesOnly) {
  for (std::string_view good : {"notes.txt", "my notes.txt", "a.b.c", "x", "caf\xC3\xA9"})
    EXPECT_TRUE(is_plain_file_name(good)) << good;
  for (std::string_view bad :
       {"", ".", "..", ".hidden", "a..b", "../x", "a/b", "/abs", "a\\b", "tab\there", "del\x7F"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

TEST(LogCommandNames, TextGetsAnExtensionWhenItHasNone) {
  EXPECT_EQ(chat_log_file_name({"notes"}), "notes.txt");
  EXPECT_EQ(chat_log_file_name({"notes.log"}), "notes.log");
  EXPECT_EQ(chat_log_file_name({"my", "notes"}), "my notes.txt");
  EXPECT_EQ(chat_log_file_name({"notes."}), "notes..txt");
  EXPECT_EQ(chat_log_file_name({".log"}), ".log.txt");
  EXPECT_EQ(chat_log_file_name({"bad\xFF"}), "bad\xEF\xBF\xBD.txt");
}

TEST_F(LogCommand, CopiesChatIntoAFileOnlyThePlayerCanRead) {
  const auto started = run_log_command(scroll, {"notes"}, 3, folder);
  EXPECT_EQ(
      started,
      (LogCommandLine{
          "Copying chat to notes.txt.  Run command again with no arguments to turn off logging.",
          kChatDefault, false}));
  EXPECT_EQ(mode_of(folder / "notes.txt"), 0600u);
  scroll.add_text_to_scroll("hello", kChatDefault, 3);
  scroll.add_text_to_scroll("refused", kChatError, 3);

  const auto stopped = run_log_command(scroll, {}, 3, folder);
  EXPECT_EQ(stopped,
            (LogCommandLine{"Chat output now directed only to the screen.", kChatDefault, false}));
  EXPECT_EQ(file("notes.txt"), "hello\r\nChat log notes.txt closed.\r\n");
  EXPECT_EQ(scroll.pending.back().body, "Chat log notes.txt closed.");
  EXPECT_EQ(scroll.pending.back().window, 3u);

  EXPECT_EQ(
      run_log_command(scroll, {}, 3, folder),
      (LogCommandLine{"Please specify a file to append chat messages to.", kChatDefault, false}));
}

TEST_F(LogCommand, AnOlderLogReadableByOthersIsNarrowed) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "old.txt") << "kept\r\n";
  std::filesystem::permissions(folder / "old.txt", std::filesystem::perms(0644));
  ASSERT_FALSE(run_log_command(scroll, {"old.txt"}, 0, folder).error);
  EXPECT_EQ(mode_of(folder / "old.txt"), 0600u);
  scroll.add_text_to_scroll("more", kChatDefault, 0);
  EXPECT_EQ(file("old.txt"), "kept\r\nmore\r\n");
}

TEST_F(LogCommand, NamesOutsideTheFolderAreRefusedAndTheOpenLogStays) {
  ASSERT_FALSE(run_log_command(scroll, {"open"}, 0, folder).error);
  for (std::vector<std::string> words : {std::vector<std::string>{"../escape"},
                                         {"a/b"},
                                         {".hidden"},
                                         {".."},
                                         {"notes."},
                                         {(settings / "abs.txt").string()}}) {
    const auto answer = run_log_command(scroll, words, 0, folder);
    EXPECT_TRUE(answer.error) << words[0];
    EXPECT_EQ(answer.chat_type, kChatError) << words[0];
    EXPECT_EQ(answer.text, chat_log_file_name(words) +
                               " is not a plain file name, so no chat log was started. A chat log "
                               "is always written in your chat log folder.");
  }
  EXPECT_FALSE(std::filesystem::exists(settings / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(settings / "abs.txt"));
  // The log that was open before the refusals still takes the chat.
  EXPECT_EQ(scroll.log_name(), "open.txt");
  scroll.add_text_to_scroll("still here", kChatDefault, 0);
  EXPECT_EQ(file("open.txt"), "still here\r\n");
}

TEST_F(LogCommand, AFolderThatCannotBeMadeFailsTheCommand) {
  // A file where the chat log folder should be.
  std::ofstream(folder) << "in the way";
  const auto answer = run_log_command(scroll, {"notes"}, 0, folder);
  EXPECT_EQ(answer, (LogCommandLine{"Failed to redirect to file notes.txt!", kChatDefault, true}));
  EXPECT_EQ(scroll.log_name(), std::nullopt);
}

TEST_F(LogCommand, ANewLogClosesTheOldOneFirst) {
  ASSERT_FALSE(run_log_command(scroll, {"first"}, 0, folder).error);
  ASSERT_FALSE(run_log_command(scroll, {"second.log"}, 0, folder).error);
  EXPECT_EQ(file("first.txt"), "Chat log first.txt closed.\r\n");
  EXPECT_EQ(scroll.log_name(), "second.log");
}

TEST(LogCommandFolder, ChatLogsLiveInTheSettingsFolder) {
  EXPECT_EQ(chat_log_folder_in("/home/p/Ostrel"),
            std::filesystem::path("/home/p/Ostrel/chat-logs"));
}

}  // namespace
}  // namespace ostrel::client_model
