#pragma once

// The start-up reader of UserPreferences.ini, which takes the keys that shape start-up before
// the options store exists, and the saving of the options store and the window place back
// into the same file at shutdown.

#include <ostrel/client-config/config.hpp>
#include <ostrel/client-contract/preferences_file.hpp>
#include <ostrel/primitives/log.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace ostrel::client_config {

inline constexpr primitives::log::Target kConfigTarget{"ostrel::client_config::config"};

class Preferences {
 public:
  // The file's text (UTF-8 when its bytes are valid UTF-8, else Windows-1252), parsed; a file
  // that cannot be read gives empty preferences.
  static Preferences load(const std::filesystem::path& path);

  // Entries before any section line belong to the section "Default"; a later line with the
  // same key replaces the earlier value.
  static Preferences parse(std::string_view text);

  // The key is "Section.Name", looked up with its ASCII letters lower-cased.
  std::optional<std::string> get(std::string_view key) const;
  // "1", "0", "true" and "false" (any case), trimmed; anything else is nothing.
  std::optional<bool> boolean(std::string_view key) const;
  // The longest beginning made of decimal digits and "." (a sign allowed in first place),
  // read as a float: "2.5abc" reads 2.5, "1e3" reads 1.
  std::optional<float> f32(std::string_view key) const;

  bool empty() const { return values_.empty(); }
  std::size_t size() const { return values_.size(); }

 private:
  std::map<std::string, std::string> values_;
};

// As C's strtoul with base 0 over the whole text (trimmed): a sign, "0x" with hexadecimal
// digits (a "+" right after the prefix allowed), a leading "0" with octal digits, or decimal
// digits; anything else, no digits or a value beyond 32 bits gives nothing; "-" negates in
// two's complement. (The port reader of the transport layer, transport::strtoul_base0, reads
// only a prefix and answers 0 on failure; it is a different reader.)
std::optional<std::uint32_t> strtoul_base0(std::string_view text);

// The file as a document; nothing when it does not exist; a read error other than "not
// found" (a File error), or bytes the document reader refuses (InvalidPreferences), is an
// error.
std::expected<std::optional<client_contract::UserPreferences>, ConfigError> read_user_preferences(
    const std::filesystem::path& path);

// "Display.WindowFullScreen" as "True" or "False", and "Display.WindowPosition" as "x,y"
// when a position is given; the document's other lines stay.
void write_window_place(client_contract::UserPreferences& document, bool full_screen,
                        std::optional<Point> position);

// "Display.WindowSize" as "{width}x{height}", unless the recorded size is the size the run
// started with and the document holds no such key.
void write_window_size(client_contract::UserPreferences& document, Size recorded, Size starting);

using PreferencesFill = std::function<void(client_contract::UserPreferences&)>;

// Writes the options store of the calling thread, then whatever `fill` adds, into the file,
// keeping everything else the file holds. Nothing happens (false) for an empty path or while
// the options store holds no entries; a file that cannot be read first is left untouched
// (false, with a warning). Failures are reported in the log and by the answer.
bool save_user_preferences(const std::filesystem::path& path, const PreferencesFill& fill);

}  // namespace ostrel::client_config
