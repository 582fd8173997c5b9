#pragma once

// The chat command vocabulary compiled into the client: the base and client tables that
// every interpreter starts from, and the chat-room channel rows added when the world runs
// the chat-room service. The rows are generated from tools/command_rows.txt.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_model {

// A row that only names a help topic: the line goes to the server unchanged.
inline constexpr std::uint8_t kHelpOnlyCommandId = 255;

// Highest command id a client command has.
inline constexpr std::uint8_t kLastCommandId = 76;

struct CommandEntry {
  // The command word without its "@", ASCII; matched without regard to ASCII case.
  std::string_view name;
  // The key of the command's topic in the help table ("help_afk").
  std::optional<std::string_view> help_key;
  // Only the low 8 bits are meaningful: 0 to 76, or 255 for a help-only row.
  std::uint64_t id = 0;

  friend bool operator==(const CommandEntry&, const CommandEntry&) = default;
};

// CommandEntry { name: "afk", help_key: Some("help_afk"), id: 0 }.
void write_form(std::string& out, const CommandEntry& entry);

// The 116 base rows, in lookup order.
std::span<const CommandEntry> base_command_rows();
// The 10 rows of the client's own commands (sky, reports, waypoints), in lookup order.
std::span<const CommandEntry> client_command_rows();
// The 15 chat-room channel rows.
std::span<const CommandEntry> chat_room_command_rows();

}  // namespace ostrel::client_model
