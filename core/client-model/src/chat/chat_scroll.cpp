#include <ostrel/client-model/chat/chat_scroll.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/plain_file_name.hpp>
#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/rules/taboo.hpp>

namespace ostrel::client_model {

namespace {

constexpr auto kLogTarget = log_targets::kScroll;

}  // namespace

std::string ChatLogError::message() const {
  return fmt::format("The chat log failed: {}.", reason);
}

void write_form(std::string& out, const ChatLogError& error) {
  primitives::RecordForm(out, "ChatLogError").field("reason", error.reason).end();
}

std::expected<std::unique_ptr<FileChatLog>, ChatLogError> FileChatLog::open(
    const std::filesystem::path& folder, std::string_view name) {
  if (!is_plain_file_name(name)) {
    return std::unexpected(ChatLogError{"the name is not a plain file name"});
  }
  const std::filesystem::path path = folder / std::filesystem::path(std::string(name));
  // A chat log holds the player's tells, so only the player may read it: created 0600, and
  // a log left readable by others from before is narrowed to that.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(ChatLogError{std::strerror(errno)});
  }
  struct stat info{};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0077) != 0) {
    ::fchmod(fd, info.st_mode & 0700);
  }
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(ChatLogError{std::strerror(error)});
  }
  return std::unique_ptr<FileChatLog>(new FileChatLog(file));
}

FileChatLog::~FileChatLog() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

std::expected<void, ChatLogError> FileChatLog::write_line(std::string_view line) {
  auto bytes = primitives::cp1252::encode_lossy(line);
  bytes.push_back('\r');
  bytes.push_back('\n');
  errno = 0;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
  // Flushed line by line so that a full disk shows at the line that did not fit.
  if (written != bytes.size() || std::fflush(file_) != 0) {
    const int error = errno;
    std::clearerr(file_);
    return std::unexpected(ChatLogError{error != 0 ? std::strerror(error) : "a write failed"});
  }
  return {};
}

ChatLogOpener folder_chat_log_opener(std::filesystem::path folder) {
  return [folder = std::move(folder)](std::string_view name) -> std::unique_ptr<ChatLogSink> {
    auto opened = FileChatLog::open(folder, name);
    if (!opened) {
      primitives::log::warn(kLogTarget, "the chat log could not be opened: {}",
                            opened.error().reason);
      return nullptr;
    }
    return std::move(*opened);
  };
}

void write_form(std::string& out, const FinalString& line) {
  primitives::RecordForm(out, "FinalString")
      .field("feedback", line.feedback)
      .field("chat_type", line.chat_type)
      .field("body", line.body)
      .field("prefix", line.prefix)
      .field("window", line.window)
      .end();
}

Feedback ordinary_feedback() {
  return Feedback{client_contract::feedback_kind::Ordinary{}, {}};
}
Feedback local_feedback() {
  return Feedback{client_contract::feedback_kind::Local{}, {}};
}

std::string timestamp_prefix(std::int64_t unix_seconds, std::int32_t offset_seconds) {
  // Reduced before adding, so no clock value can overflow the sum.
  const std::int64_t sum = unix_seconds % 86400 + offset_seconds % 86400;
  std::int64_t t = sum % 86400;
  if (t < 0) {
    t += 86400;
  }
  return fmt::format("{}:{:02}:{:02} ", t / 3600, t / 60 % 60, t % 60);
}

void Scroll::add_feedback_to_scroll(std::string_view text, std::uint32_t chat_type,
                                    std::uint32_t window, const Feedback& feedback) {
  ++added;
  std::string body = filter_text(chat_text::trim_white(text));
  std::optional<std::string> prefix;
  if (chat_type != kChatError) {
    ++logged;
    if (display_time_stamps) {
      prefix = timestamp_prefix(now_unix, utc_offset_secs);
    }
  }
  auto copied = copy_final_to_log(chat_type, prefix, body);
  pending.push_back(FinalString{feedback, chat_type, std::move(body), std::move(prefix), window});
  if (copied) {
    return;
  }
  // The file can no longer be written (a full disk, a removed drive): close the copy, so
  // that no later line is lost without a word, and say so in the window.
  std::optional<ChatOutput> failed;
  {
    std::lock_guard guard(output_file->lock);
    failed = std::exchange(output_file->output, std::nullopt);
  }
  if (!failed) {
    return;
  }
  primitives::log::warn(kLogTarget, "the chat log {} could not be written: {}", failed->name,
                        copied.error().reason);
  std::string name = failed->name;
  failed.reset();
  add_feedback_to_scroll(fmt::format("Chat log {} could not be written ({}), so it was closed.\n",
                                     name, copied.error().reason),
                         kChatDefault, window,
                         Feedback{client_contract::feedback_kind::Local{},
                                  client_contract::FeedbackSeverity::Warning});
}

void Scroll::add_text_to_scroll(std::string_view text, std::uint32_t chat_type,
                                std::uint32_t window) {
  add_feedback_to_scroll(text, chat_type, window, ordinary_feedback());
}

void Scroll::on_display_string_info(std::uint32_t chat_type, std::string_view text) {
  add_feedback_to_scroll(text, chat_type, 0, local_feedback());
}

std::string Scroll::filter_text(std::string_view text) const {
  if (filter_language && taboo_table && encoding) {
    return rules::filter_chat_line(*taboo_table, *encoding, text);
  }
  return std::string(text);
}

std::expected<bool, ChatLogError> Scroll::copy_final_to_log(
    std::uint32_t chat_type, const std::optional<std::string>& prefix, std::string_view body) {
  if (chat_type == kChatError) {
    return false;
  }
  std::lock_guard guard(output_file->lock);
  if (!output_file->output || !output_file->output->sink) {
    return false;
  }
  std::expected<void, ChatLogError> written;
  if (prefix) {
    written = output_file->output->sink->write_line(*prefix + std::string(body));
  } else {
    written = output_file->output->sink->write_line(body);
  }
  if (!written) {
    return std::unexpected(written.error());
  }
  return true;
}

bool Scroll::start_copy_output_to_file(std::string_view name, std::uint32_t window,
                                       const ChatLogOpener& opener) {
  close_log_file(window);
  if (!opener) {
    return false;
  }
  std::unique_ptr<ChatLogSink> sink = opener(name);
  if (!sink) {
    return false;
  }
  std::optional<ChatOutput> dropped;
  std::lock_guard guard(output_file->lock);
  dropped = std::exchange(output_file->output, ChatOutput{std::string(name), std::move(sink)});
  return true;
}

bool Scroll::close_log_file(std::uint32_t window) {
  std::string name;
  {
    std::lock_guard guard(output_file->lock);
    if (!output_file->output) {
      return false;
    }
    name = output_file->output->name;
  }
  // Announced first, so the closing line is the last line of the file.
  add_text_to_scroll(fmt::format("Chat log {} closed.\n", name), kChatDefault, window);
  std::optional<ChatOutput> taken;
  {
    std::lock_guard guard(output_file->lock);
    taken = std::exchange(output_file->output, std::nullopt);
  }
  return true;
}

void Scroll::preserve_output_from(const Scroll& other) {
  output_file = other.output_file;
}

std::optional<std::string> Scroll::log_name() const {
  std::lock_guard guard(output_file->lock);
  if (!output_file->output) {
    return std::nullopt;
  }
  return output_file->output->name;
}

}  // namespace ostrel::client_model
