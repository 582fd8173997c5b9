#include <ostrel/client-model/commands/admin_commands.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>

namespace ostrel::client_model {

namespace {

using client_contract::ascii_lower;

constexpr std::string_view kGroupLabels[kAdminGroupCount] = {
    "Travel",  "Items",    "Players", "Character", "Properties", "Environment",
    "Effects", "Messages", "World",   "Housing",   "Content",    "Inspect",
};

bool in_list(std::span<const std::string_view> names, std::string_view word) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view name) { return same_word(name, word); });
}

On1999 unchanged() {
  return On1999{On1999::Unchanged{}};
}
On1999 unavailable() {
  return On1999{On1999::Unavailable{}};
}
On1999 one_line(std::string line) {
  return On1999{On1999::Lines{{std::move(line)}}};
}

std::string join(const std::vector<std::string_view>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) {
      text += ' ';
    }
    text += words[i];
  }
  return text;
}

std::optional<On1999> teleport_to_coordinates(std::string_view rest) {
  if (auto place = coordinates(rest)) {
    return one_line(fmt::format("@teleto {} {}", place->first, place->second));
  }
  return std::nullopt;
}

// The rewrite of a verb the table below names, or none when the verb is not listed or its
// condition fails (the line then takes the general rule).
std::optional<On1999> rewrite(std::string_view verb, std::string_view rest,
                              const std::vector<std::string_view>& words) {
  const std::string lower_rest = ascii_lower(rest);
  if (verb == "pk") {
    if (lower_rest == "npk") {
      return one_line("@npk");
    }
    if (lower_rest == "pk") {
      return one_line("@pk");
    }
    return rest.empty() ? unchanged() : unavailable();
  }
  if (verb == "ci" && !words.empty()) {
    return one_line(fmt::format("@spawnwcidinv {}", rest));
  }
  if (verb == "god") {
    return one_line("@godly");
  }
  if (verb == "loc") {
    return unchanged();
  }
  if (verb == "tele") {
    if (auto place = teleport_to_coordinates(rest)) {
      return place;
    }
    // A named place with coordinates after it has no 1999 form.
    if (words.size() >= 2 && coordinates(join(words, 1))) {
      return unavailable();
    }
    if (!rest.empty()) {
      return one_line(fmt::format("@tele {}", one_argument(rest)));
    }
    return unchanged();
  }
  if (verb == "save" && rest.empty()) {
    return unchanged();
  }
  if (verb == "cloak") {
    if (lower_rest == "on" || lower_rest == "off") {
      return one_line(fmt::format("@invis {}", lower_rest));
    }
    return unavailable();
  }
  if (verb == "comps") {
    return one_line("@spellcomps");
  }
  if (verb == "event") {
    if (words.size() == 2 && (words[0] == "stop" || words[0] == "start")) {
      return one_line(fmt::format("@{}event {}", words[0], words[1]));
    }
    return unavailable();
  }
  if (verb == "teleto") {
    if (auto place = teleport_to_coordinates(rest)) {
      return place;
    }
    if (!rest.empty()) {
      return one_line(fmt::format("@tele {}", one_argument(rest)));
    }
    return unchanged();
  }
  if (verb == "delete" && rest.empty()) {
    return one_line("@removethis");
  }
  if (verb == "create" && !words.empty()) {
    std::string line = fmt::format("@spawnwcid {} {} 2", words[0],
                                   words.size() >= 2 ? words[1] : std::string_view("1"));
    for (std::size_t i = 2; i < words.size(); ++i) {
      line += ' ';
      line += words[i];
    }
    return one_line(std::move(line));
  }
  if (verb == "teletome" && !rest.empty()) {
    return one_line(fmt::format("@teletome {}", one_argument(rest)));
  }
  if (verb == "gamecast" && !rest.empty()) {
    return one_line(fmt::format("@global {}", one_argument(rest)));
  }
  if (verb == "targetloc") {
    return one_line("@loc_other");
  }
  if (verb == "adminvision") {
    if (lower_rest == "1" || lower_rest == "on") {
      return one_line("@adminvision 1");
    }
    if (lower_rest == "0" || lower_rest == "off") {
      return one_line("@adminvision 0");
    }
    return unavailable();
  }
  if (verb == "addallspells") {
    return On1999{On1999::Lines{
        {"@learnschool war", "@learnschool life", "@learnschool item", "@learnschool creature"}}};
  }
  if (verb == "reload-landblock") {
    return one_line("@reloadlb");
  }
  return std::nullopt;
}

}  // namespace

std::string_view admin_group_label(std::uint8_t group) {
  return group < kAdminGroupCount ? kGroupLabels[group] : std::string_view();
}

const AdminCommand* admin_command(std::string_view word) {
  for (const auto& row : admin_command_rows()) {
    if (same_word(row.name, word)) {
      return &row;
    }
  }
  return nullptr;
}

bool admin_needs_selection(std::string_view word) {
  return in_list(admin_selection_command_names(), word);
}

bool admin_uses_selection(std::string_view word) {
  return admin_needs_selection(word) || same_word(word, "heal");
}

On1999 admin_on_1999(std::string_view line) {
  const std::string_view trimmed = chat_text::trim_white(line);
  if (trimmed.empty() || (trimmed[0] != '@' && trimmed[0] != '/')) {
    return unchanged();
  }
  const std::string_view after = trimmed.substr(1);
  const std::size_t space = after.find(' ');
  const std::string verb = ascii_lower(after.substr(0, space));
  const std::string_view rest = space == std::string_view::npos
                                    ? std::string_view()
                                    : chat_text::trim_white(after.substr(space + 1));
  const std::vector<std::string_view> words = chat_text::split_white(rest);

  std::optional<On1999> result = rewrite(verb, rest, words);
  if (!result) {
    if (in_list(admin_1999_command_names(), verb)) {
      return unchanged();
    }
    const bool later_only =
        admin_command(verb) != nullptr || verb == "listplayers" || verb == "home" || verb == "save";
    return later_only ? unavailable() : unchanged();
  }
  // A rewrite that comes out as the line itself is no rewrite.
  if (const auto* lines = std::get_if<On1999::Lines>(&result->value);
      lines != nullptr && lines->lines.size() == 1 && lines->lines[0] == trimmed) {
    return unchanged();
  }
  return *result;
}

std::vector<std::string> lines_on_1999(std::string_view line) {
  On1999 result = admin_on_1999(line);
  if (auto* lines = std::get_if<On1999::Lines>(&result.value)) {
    return std::move(lines->lines);
  }
  return {std::string(line)};
}

std::optional<std::string> coordinate(std::string_view text, std::pair<char, char> letters) {
  if (text.empty()) {
    return std::nullopt;
  }
  char letter = text.back();
  if (letter >= 'a' && letter <= 'z') {
    letter = static_cast<char>(letter - 'a' + 'A');
  }
  if (letter != letters.first && letter != letters.second) {
    return std::nullopt;
  }
  const std::string_view number = text.substr(0, text.size() - 1);
  const auto value = chat_text::parse_f64(number);
  if (!value || !std::isfinite(*value)) {
    return std::nullopt;
  }
  return fmt::format("{}{}", number, letter);
}

std::optional<std::pair<std::string, std::string>> coordinates(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::string_view word : chat_text::split_white(text)) {
    std::size_t start = 0;
    while (start <= word.size()) {
      const std::size_t comma = std::min(word.find(',', start), word.size());
      if (comma > start) {
        pieces.push_back(word.substr(start, comma - start));
      }
      start = comma + 1;
    }
  }
  if (pieces.size() != 2) {
    return std::nullopt;
  }
  auto north_south = coordinate(pieces[0], {'N', 'S'});
  auto east_west = coordinate(pieces[1], {'E', 'W'});
  if (!north_south || !east_west) {
    return std::nullopt;
  }
  return std::pair{std::move(*north_south), std::move(*east_west)};
}

std::string one_argument(std::string_view text) {
  text = chat_text::trim_white(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return std::string(text);
  }
  std::string joined = join(chat_text::split_white(text), 0);
  std::erase(joined, '"');
  if (joined.find(' ') != std::string::npos) {
    return fmt::format("\"{}\"", joined);
  }
  return joined;
}

}  // namespace ostrel::client_model
