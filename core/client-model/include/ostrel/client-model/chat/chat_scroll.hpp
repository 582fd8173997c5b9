#pragma once

// The chat scroll: every line the model, the command layer or the runtime wants the player
// to see in a chat window is added here, cleaned, optionally filtered for bad language,
// stamped with the time of day, copied to the chat log when one is open, and queued for the
// runtime to hand to the chat windows.
//
// The chat log copy ("@log") sits in a shared, mutex-guarded slot so that it survives the
// replacement of the World within one connection. A copy whose file can no longer be written
// is closed and the player is told, instead of losing lines without a word.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/assets/text_tables.hpp>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-model/chat/host_text.hpp>

namespace ostrel::client_model {

using client_contract::Feedback;

// Chat message types the chat modules name.
inline constexpr std::uint32_t kChatDefault = 0;
inline constexpr std::uint32_t kChatAllChannels = 1;
inline constexpr std::uint32_t kChatTell = 3;
inline constexpr std::uint32_t kChatSystem = 5;
inline constexpr std::uint32_t kChatEmote = 12;
inline constexpr std::uint32_t kChatSpellcasting = 17;
inline constexpr std::uint32_t kChatAllegiance = 18;
inline constexpr std::uint32_t kChatError = 26;

struct ChatLogError {
  std::string reason;
  std::string message() const;
  bool operator==(const ChatLogError&) const = default;
};

void write_form(std::string& out, const ChatLogError& error);

// Receives whole lines of the chat log copy.
class ChatLogSink {
 public:
  virtual ~ChatLogSink() = default;
  virtual std::expected<void, ChatLogError> write_line(std::string_view line) = 0;
};

// Opens a chat log by the name the player gave; none when it cannot be opened.
using ChatLogOpener = std::function<std::unique_ptr<ChatLogSink>(std::string_view name)>;

// The chat log file in a folder: each line in Windows-1252 (a character outside it becomes
// "?") followed by a carriage return and a line feed, appended to what the file holds.
class FileChatLog final : public ChatLogSink {
 public:
  // The name must be a plain file name (is_plain_file_name), so a typed name can never reach
  // outside the folder. The file is created readable by the player alone (mode 0600).
  static std::expected<std::unique_ptr<FileChatLog>, ChatLogError> open(
      const std::filesystem::path& folder, std::string_view name);
  ~FileChatLog() override;
  FileChatLog(const FileChatLog&) = delete;
  FileChatLog& operator=(const FileChatLog&) = delete;

  std::expected<void, ChatLogError> write_line(std::string_view line) override;

 private:
  explicit FileChatLog(std::FILE* file) : file_(file) {}
  std::FILE* file_;
};

// An opener over FileChatLog in the given folder.
ChatLogOpener folder_chat_log_opener(std::filesystem::path folder);

struct FinalString {
  Feedback feedback;
  std::uint32_t chat_type = 0;
  std::string body;
  std::optional<std::string> prefix;
  std::uint32_t window = 0;
  bool operator==(const FinalString&) const = default;
};

void write_form(std::string& out, const FinalString& line);

struct ChatOutput {
  std::string name;
  std::unique_ptr<ChatLogSink> sink;
};

struct ChatOutputSlot {
  std::mutex lock;
  std::optional<ChatOutput> output;
};

Feedback ordinary_feedback();
Feedback local_feedback();

// "{h}:{mm}:{ss} " of the local time of day.
std::string timestamp_prefix(std::int64_t unix_seconds, std::int32_t offset_seconds);

struct Scroll {
  std::vector<FinalString> pending;
  std::uint64_t added = 0;
  std::uint64_t logged = 0;
  bool display_time_stamps = false;
  bool filter_language = false;
  std::optional<bool> filter_language_chosen;
  std::shared_ptr<const assets::TabooTable> taboo_table;
  HostText encoding;
  std::int64_t now_unix = 0;
  std::int32_t utc_offset_secs = 0;
  std::shared_ptr<ChatOutputSlot> output_file = std::make_shared<ChatOutputSlot>();

  void add_feedback_to_scroll(std::string_view text, std::uint32_t chat_type, std::uint32_t window,
                              const Feedback& feedback);
  void add_text_to_scroll(std::string_view text, std::uint32_t chat_type, std::uint32_t window);
  void on_display_string_info(std::uint32_t chat_type, std::string_view text);
  std::string filter_text(std::string_view text) const;
  // Copies one line to the open chat log: true when it was written, false when there is no
  // copy or the type is never logged; an error when the file could not be written.
  std::expected<bool, ChatLogError> copy_final_to_log(std::uint32_t chat_type,
                                                      const std::optional<std::string>& prefix,
                                                      std::string_view body);
  bool start_copy_output_to_file(std::string_view name, std::uint32_t window,
                                 const ChatLogOpener& opener);
  bool close_log_file(std::uint32_t window);
  void preserve_output_from(const Scroll& other);
  void clear() { pending.clear(); }
  // The name of the open chat log, if any.
  std::optional<std::string> log_name() const;
};

}  // namespace ostrel::client_model
