#include <ostrel/client-model/chat/chat_log_command.hpp>

#include <system_error>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/commands/plain_file_name.hpp>
#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

namespace ostrel::client_model {

namespace {

constexpr auto kLogTarget = log_targets::kScroll;

// The extension as a path's last name has it: the text after its last "." unless that dot
// starts the name. "notes." has an empty one.
bool has_extension(std::string_view name) {
  if (const std::size_t slash = name.find_last_of('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  if (name == "..") {
    return false;
  }
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0;
}

}  // namespace

std::filesystem::path chat_log_folder_in(const std::filesystem::path& settings_folder) {
  return settings_folder / "chat-logs";
}

std::string chat_log_file_name(const std::vector<std::string>& words) {
  std::string name = chat_text::utf8_lossy(join_args(words));
  if (!has_extension(name) || name.ends_with('.')) {
    name += ".txt";
  }
  return name;
}

LogCommandLine run_log_command(Scroll& scroll, const std::vector<std::string>& words,
                               std::uint32_t window, const std::filesystem::path& folder) {
  if (words.empty()) {
    if (scroll.close_log_file(window)) {
      return LogCommandLine{"Chat output now directed only to the screen.", kChatDefault, false};
    }
    return LogCommandLine{"Please specify a file to append chat messages to.", kChatDefault, false};
  }
  const std::string name = chat_log_file_name(words);
  if (!is_plain_file_name(name)) {
    return LogCommandLine{
        fmt::format("{} is not a plain file name, so no chat log was started. A chat log is "
                    "always written in your chat log folder.",
                    name),
        kChatError, true};
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    primitives::log::warn(kLogTarget, "the chat log folder {} could not be made: {}",
                          folder.string(), error.message());
  }
  if (scroll.start_copy_output_to_file(name, window, folder_chat_log_opener(folder))) {
    return LogCommandLine{
        fmt::format("Copying chat to {}.  Run command again with no arguments to turn off logging.",
                    name),
        kChatDefault, false};
  }
  return LogCommandLine{fmt::format("Failed to redirect to file {}!", name), kChatDefault, true};
}

}  // namespace ostrel::client_model
