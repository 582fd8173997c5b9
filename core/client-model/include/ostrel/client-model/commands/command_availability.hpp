#pragma once

// Which chat commands a world offers. Worlds of different server software offer different
// parts of the game; the client knows which from the world's era features and from the
// protocol form of the connection. All rules are pure functions of those two facts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/primitives/era.hpp>

namespace ostrel::client_model {

using primitives::EraFeatures;

// The refusal the interaction layer prints (chat type 26) for an unavailable command.
inline constexpr std::string_view kCommandNotAvailableText =
    "This command is not available in this world.";

// Whether the command with this id is offered by the world's features (ids not governed by
// a feature are offered everywhere).
bool command_available(const EraFeatures& features, std::uint8_t id);

// Whether the command with this id exists on a connection of the 1999 protocol form
// (before the feature table applies).
bool command_on_1999_wire(std::uint8_t id);

bool house_subcommand_available(const EraFeatures& features, std::string_view word);
bool allegiance_subcommand_available(const EraFeatures& features, std::string_view word);
bool allegiance_chat_subcommand_available(const EraFeatures& features, std::string_view word);

// `@allegiance` with these argument words: no words is available; an unavailable first word
// refuses it; "ch"/"chat" with a second word asks the chat subcommand rule.
bool allegiance_command_available(const EraFeatures& features,
                                  const std::vector<std::string>& args);

// False for "ho", "hometown" and "info", which the 1999 server lacks.
bool allegiance_subcommand_on_1999_wire(std::string_view word);

// The 1999 general-chat shorthand: "@g <text>" or "/g <text>" gives the text to say on the
// general channel; none when the line is not of that form or the text is empty.
std::optional<std::string> general_chat_1999(std::string_view line);

}  // namespace ostrel::client_model
