#pragma once

// @help: the help topics compiled into the client, tailored to the connected world. A
// HelpScope lists what the world does not offer; every help line that names one of those
// commands or subcommands is left out.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/primitives/era.hpp>

namespace ostrel::client_model {

struct HelpTopic {
  std::string_view key;
  std::span<const std::string_view> summary;
  std::span<const std::string_view> detail;
};

// The 72 topics in table order (generated from tools/help_topics.txt).
std::span<const HelpTopic> help_topics();

// The topic with this key (exact), or none.
const HelpTopic* help_topic(std::string_view key);

struct HelpScope {
  std::vector<std::string> hidden_commands;
  std::vector<std::string> hidden_allegiance;
  std::vector<std::string> hidden_allegiance_chat;
  std::vector<std::string> hidden_house;
  // The world has no lifestone recall, so @lifestone is described as killing the character.
  bool lifestone_kills = false;

  static HelpScope of(const primitives::EraFeatures& features,
                      const std::vector<CommandEntry>& commands);
  // Adds what a connection of the 1999 protocol form lacks.
  static HelpScope on_1999_wire(HelpScope scope, const std::vector<CommandEntry>& commands);

  // The text without its hidden lines; none when no line is left.
  std::optional<std::string> filter(std::string_view text) const;
  bool hides_line(std::string_view line) const;

  friend bool operator==(const HelpScope&, const HelpScope&) = default;
};

void write_form(std::string& out, const HelpScope& scope);

// One feedback line of @help: the text and its chat message type.
using HelpLine = std::pair<std::string, std::uint32_t>;

// The lines @help prints for these argument words.
std::vector<HelpLine> do_help_in(const CommandInterp& interp, const std::vector<std::string>& args,
                                 const HelpScope& scope);

}  // namespace ostrel::client_model
