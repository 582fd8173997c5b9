#pragma once

// The administrators' "@" commands. The client does not interpret them: the command
// interpreter hands them to the server unchanged. Two things about them live here:
// - the admin command table of the later server software (usage, description, group and a
//   second-press mark), from which the admin window builds its command list and forms; and
// - their translation for a world that speaks the 1999 form of the protocol, whose server
//   knows an older command set: a line passes unchanged, is rewritten into the old form (one
//   or more lines), or is refused.
// The rows are generated from tools/admin_commands.txt.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::client_model {

struct AdminCommand {
  // The command word without "@".
  std::string_view name;
  // The argument syntax shown after the name; absent: the name alone.
  std::optional<std::string_view> usage;
  std::string_view description;
  // 0 to 11, see admin_group_label.
  std::uint8_t group = 0;
  // Destructive: the admin window asks for a second press.
  bool press_again = false;

  friend bool operator==(const AdminCommand&, const AdminCommand&) = default;
};

inline constexpr std::size_t kAdminGroupCount = 12;

// "Travel", "Items", "Players", "Character", "Properties", "Environment", "Effects",
// "Messages", "World", "Housing", "Content", "Inspect"; empty past the last group.
std::string_view admin_group_label(std::uint8_t group);

// The 244 rows, by group, in table order.
std::span<const AdminCommand> admin_command_rows();
// The 51 commands that act on the selected object.
std::span<const std::string_view> admin_selection_command_names();
// The 183 commands the 1999 server knows as they are.
std::span<const std::string_view> admin_1999_command_names();

// The first row whose name equals the word ignoring ASCII case.
const AdminCommand* admin_command(std::string_view word);
// One of the selection commands (ASCII case ignored).
bool admin_needs_selection(std::string_view word);
// The selection commands and "heal", which acts on the selection when there is one and on
// the player otherwise.
bool admin_uses_selection(std::string_view word);

// What a server line becomes on a 1999-form connection.
struct On1999 {
  struct Unchanged {
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
  };
  struct Unavailable {
    friend bool operator==(const Unavailable&, const Unavailable&) = default;
  };
  struct Lines {
    std::vector<std::string> lines;
    friend bool operator==(const Lines&, const Lines&) = default;
  };
  std::variant<Unchanged, Unavailable, Lines> value;
  friend bool operator==(const On1999&, const On1999&) = default;
};

On1999 admin_on_1999(std::string_view line);

// The lines to send for a line on a 1999-form connection: the rewritten lines, or the line
// itself when it passes unchanged or is refused.
std::vector<std::string> lines_on_1999(std::string_view line);

// A north-south and an east-west coordinate ("41.6n, 33.9e") normalised to "41.6N" and
// "33.9E"; none unless the text is exactly those two pieces.
std::optional<std::pair<std::string, std::string>> coordinates(std::string_view text);
// The piece as a finite number followed by one of the two letters (either case), with the
// letter in upper case.
std::optional<std::string> coordinate(std::string_view text, std::pair<char, char> letters);
// The text as one server argument: kept when already in double quotes, otherwise its words
// joined by single spaces without double quotes, and quoted when it holds a space.
std::string one_argument(std::string_view text);

}  // namespace ostrel::client_model
