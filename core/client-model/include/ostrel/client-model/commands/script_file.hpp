#pragma once

// Script files run by @loadfile: each line of a text file is typed as if the player had
// entered it in the chat window, so a script may speak, run commands and run further scripts.
//
// The file is split as a file read in text mode (loadfile::text_mode_chunks), and each line
// has its variables substituted just before it runs. ScriptRunner keeps the open scripts as
// a stack and hands out their lines one at a time, in the order the nesting gives. Because
// a script's lines reach the server as talk, the runner is bounded on every side: it reads
// only plain file names from the scripts folder it is given, refuses a file that is already
// running (a script that loads itself would otherwise run its lines k^16 times), stops a
// command after a fixed number of lines, and gives out only a few lines per frame.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_model {

namespace loadfile {

// The longest line a script holds, in bytes, its line feed included; a longer line is cut.
inline constexpr std::size_t kLineBytes = 1023;

// The file's bytes as a file read in text mode gives them: a carriage return before a line
// feed is dropped and a byte 0x1A ends the text. Each line ends after its line feed (kept)
// or after kLineBytes bytes; a last piece without a line feed is a line too.
std::vector<std::string> text_mode_chunks(std::string_view bytes);

// The line with every line feed removed and every "%DATE%" replaced by the date text.
std::string make_variable_substitutions(std::string_view line, std::string_view date);

// "2026-12-15-Tue": the local calendar day of a Unix time at the given offset from UTC.
std::string format_date(std::int64_t unix_seconds, std::int32_t utc_offset_seconds);

}  // namespace loadfile

// The folder, inside the settings folder, that @loadfile reads scripts from.
std::filesystem::path scripts_folder_in(const std::filesystem::path& settings_folder);

struct ScriptLimits {
  // Script files open at once, nested @loadfile lines included.
  std::size_t depth = 16;
  // Lines one typed @loadfile may run, the lines of the scripts it runs included.
  std::size_t lines_per_command = 1000;
  // Lines given out in one frame.
  std::size_t lines_per_frame = 2;
};

// Where an @loadfile line came from: typed (or sent by a plugin), or a line of a script.
enum class ScriptOrigin : std::uint8_t { Typed, FromScript };

// A line to print (message type 26 for refusals).
struct ScriptFeedback {
  std::string text;
  std::uint32_t chat_type = 0;
  std::uint32_t window = 0;
  friend bool operator==(const ScriptFeedback&, const ScriptFeedback&) = default;
};

// A script line to run: the caller echoes it into `window` (message type 0) and then runs it
// as a line typed in that window with the current talk focus.
struct ScriptLine {
  std::string text;
  std::uint32_t window = 0;
  friend bool operator==(const ScriptLine&, const ScriptLine&) = default;
};

using ScriptStep = std::variant<ScriptLine, ScriptFeedback>;

class ScriptRunner {
 public:
  explicit ScriptRunner(std::filesystem::path scripts_folder, ScriptLimits limits = {});

  // Starts the script that "@loadfile <words>" names, typed in `window`. The file is read at
  // once; its lines are given out by next_line. Nothing when it started, else the refusal
  // to print. A typed @loadfile is refused while another script still runs; one that a
  // script line runs is nested inside the script that ran it.
  std::optional<ScriptFeedback> start(const std::vector<std::string>& words, std::uint32_t window,
                                      ScriptOrigin origin);

  // Opens the frame's allowance of lines.
  void begin_frame();

  // The next line to run, with %DATE% taken at the given time; or a line saying the command
  // was stopped at its line limit; or nothing when no line is due in this frame. A line run
  // from here may start a nested script (ScriptOrigin::FromScript), whose lines then come
  // first, as they would if the file had been read in one go.
  std::optional<ScriptStep> next_line(std::int64_t unix_seconds, std::int32_t utc_offset_seconds);

  // Whether any script still has lines to give out.
  bool running() const;
  // Scripts open, the ones whose last line has just been given out included.
  std::size_t depth() const { return stack_.size(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct OpenScript {
    std::string name;
    std::filesystem::path path;
    std::vector<std::string> lines;
    std::size_t next = 0;
    std::uint32_t window = 0;
  };

  bool already_running(const std::filesystem::path& path, std::string_view name) const;

  std::filesystem::path folder_;
  ScriptLimits limits_;
  std::vector<OpenScript> stack_;
  std::size_t lines_run_ = 0;
  std::size_t frame_allowance_ = 0;
};

}  // namespace ostrel::client_model
