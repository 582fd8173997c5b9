#pragma once

// ChatCommand: what a chat-command handler of the World asks the interaction layer to do.
// Handlers never print and never ask themselves: they send their requests and return the
// lines to print, the player option to change, the yes/no question to ask and whether the
// words formed a command at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::client_model {

// One line to print: its text and its chat message type.
using ChatCommandLine = std::pair<std::string, std::uint32_t>;

struct ChatCommand {
  // Printed into the chat window the command was typed in.
  std::vector<ChatCommandLine> said;
  // Printed into window 0.
  std::vector<ChatCommandLine> failed;
  // (player option index, value): a player option to set.
  std::optional<std::pair<std::uint32_t, bool>> option;
  // Questions of yes/no dialogs; yes calls confirm_die, confirm_lifestone_death or
  // confirm_house_abandon.
  std::optional<std::string_view> confirm_die;
  std::optional<std::string_view> confirm_lifestone_death;
  std::optional<std::string_view> confirm_house_abandon;
  // How many requests the handler sent.
  std::uint32_t requests = 0;
  // False: the interaction layer prints "That is not a valid command.".
  bool valid = true;

  // One line for the command's window; nothing else.
  static ChatCommand say(std::string text, std::uint32_t message_type);
  // One line for window 0; nothing else.
  static ChatCommand fail(std::string text, std::uint32_t message_type);
  // No lines, one request sent.
  static ChatCommand sent_one_request();

  bool operator==(const ChatCommand&) const = default;
};

void write_form(std::string& out, const ChatCommand& command);

}  // namespace ostrel::client_model
