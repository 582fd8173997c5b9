#include <ostrel/client-model/commands/script_file.hpp>

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/commands/plain_file_name.hpp>
#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/log.hpp>

namespace ostrel::client_model {

namespace {

constexpr auto kLogTarget = log_targets::kScript;

constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The bytes of a file, at most `limit` of them; a read that fails part way keeps what it
// read. None when the name is not a readable file.
std::optional<std::string> read_bounded(const std::filesystem::path& path, std::size_t limit) {
  std::error_code error;
  // Only a plain file: a pipe or a device named here would hold the frame forever.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes;
  constexpr std::size_t kChunk = 64 * 1024;
  while (bytes.size() < limit && in) {
    const std::size_t want = std::min(kChunk, limit - bytes.size());
    const std::size_t had = bytes.size();
    bytes.resize(had + want);
    in.read(bytes.data() + had, static_cast<std::streamsize>(want));
    bytes.resize(had + static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

ScriptFeedback refusal(std::string text, std::uint32_t window) {
  return ScriptFeedback{std::move(text), kChatError, window};
}

}  // namespace

namespace loadfile {

std::vector<std::string> text_mode_chunks(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') {
      break;
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      continue;
    }
    text.push_back(c);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t window = std::min(kLineBytes, text.size() - start);
    const std::size_t feed = text.find('\n', start);
    const std::size_t length =
        (feed != std::string::npos && feed - start < window) ? feed - start + 1 : window;
    lines.push_back(text.substr(start, length));
    start += length;
  }
  return lines;
}

std::string make_variable_substitutions(std::string_view line, std::string_view date) {
  std::string text;
  text.reserve(line.size());
  for (char c : line) {
    if (c != '\n') {
      text.push_back(c);
    }
  }
  constexpr std::string_view kDate = "%DATE%";
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t found = text.find(kDate, at);
    if (found == std::string::npos) {
      out.append(text, at);
      return out;
    }
    out.append(text, at, found - at);
    out.append(date);
    at = found + kDate.size();
  }
}

std::string format_date(std::int64_t unix_seconds, std::int32_t utc_offset_seconds) {
  const client_contract::BrokenDownTime t =
      client_contract::broken_down(unix_seconds, utc_offset_seconds);
  return fmt::format("{:04}-{:02}-{:02}-{}", t.year, t.month, t.day, kWeekdays[t.weekday]);
}

}  // namespace loadfile

std::filesystem::path scripts_folder_in(const std::filesystem::path& settings_folder) {
  return settings_folder / "scripts";
}

ScriptRunner::ScriptRunner(std::filesystem::path scripts_folder, ScriptLimits limits)
    : folder_(std::move(scripts_folder)), limits_(limits) {}

bool ScriptRunner::running() const {
  for (const auto& script : stack_) {
    if (script.next < script.lines.size()) {
      return true;
    }
  }
  return false;
}

bool ScriptRunner::already_running(const std::filesystem::path& path, std::string_view name) const {
  for (const auto& script : stack_) {
    std::error_code error;
    // The same file under another spelling (a case-blind file system, a hard link) counts.
    if (script.name == name || std::filesystem::equivalent(script.path, path, error)) {
      return true;
    }
  }
  return false;
}

std::optional<ScriptFeedback> ScriptRunner::start(const std::vector<std::string>& words,
                                                  std::uint32_t window, ScriptOrigin origin) {
  if (origin == ScriptOrigin::Typed || stack_.empty()) {
    if (running()) {
      return refusal("@loadfile is still running another script.", window);
    }
    stack_.clear();
    lines_run_ = 0;
  }
  if (stack_.size() >= limits_.depth) {
    return refusal(fmt::format("@loadfile can nest only {} files deep.", limits_.depth), window);
  }
  const std::string name = join_args(words);
  if (name.empty()) {
    return refusal("You must provide a file name.", window);
  }
  if (!is_plain_file_name(name)) {
    return refusal(fmt::format("Cannot open file {}: a script is named by its plain file name "
                               "in your scripts folder.",
                               name),
                   window);
  }
  const std::filesystem::path path = folder_ / std::filesystem::path(name);
  if (already_running(path, name)) {
    return refusal(fmt::format("{} is already running, so it was not run again.", name), window);
  }
  // No line is longer than kLineBytes + 1 bytes in the file, so this much holds every line
  // the command may still run.
  const std::size_t limit = limits_.lines_per_command * (loadfile::kLineBytes + 1);
  auto bytes = read_bounded(path, limit);
  if (!bytes) {
    return refusal(fmt::format("Cannot open file {}", name), window);
  }
  primitives::log::debug(kLogTarget, "running the script {} ({} bytes, depth {})", name,
                         bytes->size(), stack_.size() + 1);
  stack_.push_back(OpenScript{name, path, loadfile::text_mode_chunks(*bytes), 0, window});
  return std::nullopt;
}

void ScriptRunner::begin_frame() {
  frame_allowance_ = limits_.lines_per_frame;
}

std::optional<ScriptStep> ScriptRunner::next_line(std::int64_t unix_seconds,
                                                  std::int32_t utc_offset_seconds) {
  if (frame_allowance_ == 0) {
    return std::nullopt;
  }
  // A script is closed only once the line after its last is asked for: until then its last
  // line may still be running, and a nested @loadfile there must find it open.
  while (!stack_.empty() && stack_.back().next >= stack_.back().lines.size()) {
    stack_.pop_back();
  }
  if (stack_.empty()) {
    return std::nullopt;
  }
  --frame_allowance_;
  OpenScript& script = stack_.back();
  if (lines_run_ >= limits_.lines_per_command) {
    const std::uint32_t window = script.window;
    primitives::log::info(kLogTarget, "the script {} was stopped after {} lines", script.name,
                          lines_run_);
    stack_.clear();
    return ScriptStep{refusal(fmt::format("@loadfile stopped: one command runs at most {} lines.",
                                          limits_.lines_per_command),
                              window)};
  }
  std::string_view raw = script.lines[script.next++];
  if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
    raw = raw.substr(0, nul);
  }
  ++lines_run_;
  const std::string date = loadfile::format_date(unix_seconds, utc_offset_seconds);
  return ScriptStep{ScriptLine{
      loadfile::make_variable_substitutions(primitives::cp1252::decode(raw), date), script.window}};
}

}  // namespace ostrel::client_model
