#pragma once

// CommandInterp: decides what a typed chat line is, without looking at the game state:
// nothing, talk on the current focus, a client command with its command id and arguments,
// or a line the server gets unchanged (its own "@" commands and help-only rows). Typed
// lines, plugin lines and script-file lines all pass through here; the interaction layer
// dispatches the command id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <ostrel/client-model/commands/command_table.hpp>

namespace ostrel::client_model {

enum class TalkFocus : std::uint32_t;

struct ChatOutcome {
  // A client command: `name` as typed (without "@" and trailing commas), the other words.
  struct Command {
    std::string name;
    std::vector<std::string> args;
    std::uint8_t id = 0;
    friend bool operator==(const Command&, const Command&) = default;
  };
  // Send `text` (the whole rewritten line, starting with "@") to the server as spoken text.
  struct Server {
    std::string text;
    friend bool operator==(const Server&, const Server&) = default;
  };
  // Speak the trimmed line on `focus`.
  struct Talk {
    std::string text;
    TalkFocus focus{};
    friend bool operator==(const Talk&, const Talk&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };

  std::variant<Empty, Command, Server, Talk> value;

  const Command* command() const { return std::get_if<Command>(&value); }
  const Server* server() const { return std::get_if<Server>(&value); }
  const Talk* talk() const { return std::get_if<Talk>(&value); }
  bool empty() const { return std::holds_alternative<Empty>(value); }

  friend bool operator==(const ChatOutcome&, const ChatOutcome&) = default;
};

// Command { name: "afk", args: [], id: 0 }, Server("@teleto Bob"), Talk { ... }, Empty.
void write_form(std::string& out, const ChatOutcome& outcome);

struct CommandInterp {
  // The table in lookup order; the first row whose name matches wins.
  std::vector<CommandEntry> commands;
  // The last line classified, trimmed and with its prefix rewritten; empty after an empty
  // line.
  std::string line;
  // The chat window of the last line; handlers print their feedback there.
  std::uint32_t window = 1;

  // The 126 rows of the base and client tables, line empty, window 1.
  CommandInterp();

  // Merges the 15 chat-room rows. "a" replaces every row named "a", so that @a speaks in the
  // allegiance chat room instead of the allegiance broadcast; the other rows are added only
  // when their name is new.
  void add_quentar_chat_commands();

  // The first row whose name equals `name` ignoring ASCII case; none for an empty name.
  const CommandEntry* lookup(std::string_view name) const;

  // Classifies one typed line from chat window `window_number` while `focus` is the talk
  // focus. Never fails: unknown words become server lines.
  ChatOutcome on_chat_command(std::string_view text, std::uint32_t window_number, TalkFocus focus);

  // Parses the stored `line` (which starts with "@") as a command.
  ChatOutcome do_command() const;
};

// The pieces of `text` between spaces and tabs, empty pieces dropped.
std::vector<std::string> find_all_words(std::string_view text);

// The words joined with single spaces.
std::string join_args(const std::vector<std::string>& words);

// ASCII case-insensitive equality of whole words.
bool same_word(std::string_view a, std::string_view b);

}  // namespace ostrel::client_model
