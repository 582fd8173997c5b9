#pragma once

// The @log command: "@log <name>" copies the chat into a log file, "@log" alone stops the
// copy. The copy itself is the chat scroll's (Scroll::start_copy_output_to_file); this is the
// command's side: the file name, the folder the log may be written in, and the lines the
// player sees. A typed name is taken only as a plain file name inside the chat log folder
// the runtime gives, and the file is readable by the player alone.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::client_model {

struct Scroll;

// The folder, inside the settings folder, that chat logs are written in.
std::filesystem::path chat_log_folder_in(const std::filesystem::path& settings_folder);

// The line the command prints into its window; `error` marks a line counted as an error.
struct LogCommandLine {
  std::string text;
  std::uint32_t chat_type = 0;
  bool error = false;
  friend bool operator==(const LogCommandLine&, const LogCommandLine&) = default;
};

// The file name of "@log <words>": the words joined by spaces (bytes that are not UTF-8
// replaced), with ".txt" added when the name has no extension or an empty one.
std::string chat_log_file_name(const std::vector<std::string>& words);

// Runs "@log <words>" typed in `window`, with logs kept in `folder` (made when missing).
LogCommandLine run_log_command(Scroll& scroll, const std::vector<std::string>& words,
                               std::uint32_t window, const std::filesystem::path& folder);

}  // namespace ostrel::client_model
