#include <ostrel/client-model/commands/command_availability.hpp>

#include <ostrel/client-model/commands/command_interpreter.hpp>

namespace ostrel::client_model {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool any_of_words(std::string_view word, std::initializer_list<std::string_view> words) {
  for (auto candidate : words) {
    if (same_word(word, candidate))
      return true;
  }
  return false;
}

}  // namespace

bool command_available(const EraFeatures& f, std::uint8_t id) {
  switch (id) {
    case 3:
    case 48:
    case 67:
      return f.allegiance_messages;
    case 10:
    case 54:
      return f.corpse_permissions;
    case 11:
      return f.corpse_command;
    case 13:
      return f.lifestone_recall;
    case 34:
      // Suicide by ritual stands in for @die where there is no lifestone recall.
      return !f.lifestone_recall;
    case 16:
      return f.endurance_benefits;
    case 23:
    case 32:
    case 51:
    case 62:
    case 66:
    case 72:
      return f.global_chat_rooms;
    case 24:
      return f.allegiance_chat;
    case 26:
    case 28:
      return f.housing;
    case 27:
    case 41:
      return f.apartments;
    case 40:
      return f.chat_log;
    case 42:
      return f.marketplace_recall;
    case 55:
      return f.pk_arena_recalls;
    case 56:
      return f.pk_lite && f.pk_arena_recalls;
    case 57:
      return f.pk_lite;
    default:
      return true;
  }
}

bool command_on_1999_wire(std::uint8_t id) {
  switch (id) {
    case 0:
    case 4:
    case 7:
    case 18:
    case 30:
    case 31:
    case 49:
    case 73:
      return false;
    default:
      return true;
  }
}

bool house_subcommand_available(const EraFeatures& f, std::string_view word) {
  if (any_of_words(word, {"re", "ma", "recall", "mansion_recall", "alleg_recall"})) {
    return f.apartments;
  }
  return true;
}

bool allegiance_subcommand_available(const EraFeatures& f, std::string_view word) {
  if (any_of_words(word, {"ch", "chat"}))
    return f.allegiance_chat;
  if (any_of_words(word, {"br", "broadcast", "motd"}))
    return f.allegiance_messages;
  if (any_of_words(word, {"ban", "officer"}))
    return f.allegiance_officers_and_bans;
  if (same_word(word, "boot"))
    return f.allegiance_boot;
  if (any_of_words(word, {"lock", "title"})) {
    return f.allegiance_officers_and_bans && f.allegiance_titles_and_lock;
  }
  if (same_word(word, "name"))
    return f.allegiance_name;
  if (same_word(word, "house"))
    return f.allegiance_house_commands;
  return true;
}

bool allegiance_chat_subcommand_available(const EraFeatures& f, std::string_view word) {
  if (same_word(word, "kick"))
    return f.allegiance_officers_and_bans;
  if (any_of_words(word, {"gag", "ungag"})) {
    return f.allegiance_officers_and_bans && f.allegiance_titles_and_lock;
  }
  return true;
}

bool allegiance_command_available(const EraFeatures& f, const std::vector<std::string>& args) {
  if (args.empty())
    return true;
  if (!allegiance_subcommand_available(f, args[0]))
    return false;
  if (any_of_words(args[0], {"ch", "chat"}) && args.size() >= 2) {
    return allegiance_chat_subcommand_available(f, args[1]);
  }
  return true;
}

bool allegiance_subcommand_on_1999_wire(std::string_view word) {
  return !any_of_words(word, {"ho", "hometown", "info"});
}

std::optional<std::string> general_chat_1999(std::string_view line) {
  while (!line.empty() && is_space(line.front()))
    line.remove_prefix(1);
  if (line.size() < 3)
    return std::nullopt;
  if ((line[0] != '@' && line[0] != '/') || (line[1] != 'g' && line[1] != 'G') || line[2] != ' ') {
    return std::nullopt;
  }
  std::string_view text = line.substr(3);
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  if (text.empty())
    return std::nullopt;
  return std::string(text);
}

}  // namespace ostrel::client_model
