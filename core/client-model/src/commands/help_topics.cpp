#include <ostrel/client-model/commands/help_topics.hpp>

#include <ostrel/client-model/commands/command_availability.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::string_view kNoteLine =
    "\nNote: You may substitute a forward slash (/) for the at symbol (@).\n\n";
constexpr std::string_view kLifestoneKillsLine =
    "@lifestone - Kills your character and leaves a corpse, returning you to your lifestone.\n";
constexpr std::string_view kUnknownCommand = "Unknown command";
constexpr std::uint32_t kErrorType = 26;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool listed(const std::vector<std::string>& list, std::string_view word) {
  for (const auto& entry : list) {
    if (same_word(entry, word))
      return true;
  }
  return false;
}

std::vector<std::string_view> first_words(std::string_view line, std::size_t count) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (words.size() < count && i < line.size()) {
    while (i < line.size() && is_space(line[i]))
      ++i;
    std::size_t start = i;
    while (i < line.size() && !is_space(line[i]))
      ++i;
    if (i > start)
      words.push_back(line.substr(start, i - start));
  }
  return words;
}

void add_absent(std::vector<std::string>& list, std::string text) {
  for (const auto& entry : list) {
    if (entry == text)
      return;
  }
  list.push_back(std::move(text));
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

const HelpTopic* help_topic(std::string_view key) {
  for (const auto& topic : help_topics()) {
    if (topic.key == key)
      return &topic;
  }
  return nullptr;
}

HelpScope HelpScope::of(const primitives::EraFeatures& features,
                        const std::vector<CommandEntry>& commands) {
  HelpScope scope;
  for (const auto& row : commands) {
    auto id = static_cast<std::uint8_t>(row.id);
    // The commands every world has, the help-only rows and the client's own sky and
    // report commands are never hidden.
    if (id <= 2 || id == kHelpOnlyCommandId || id > 72)
      continue;
    if (!command_available(features, id))
      scope.hidden_commands.emplace_back(row.name);
  }
  for (std::string_view word :
       {"boot", "ban", "officer", "title", "lock", "house", "name", "motd", "broadcast", "chat"}) {
    if (!allegiance_subcommand_available(features, word)) {
      scope.hidden_allegiance.emplace_back(word);
    }
  }
  for (std::string_view word : {"kick", "gag", "ungag"}) {
    if (!allegiance_chat_subcommand_available(features, word)) {
      scope.hidden_allegiance_chat.emplace_back(word);
    }
  }
  for (std::string_view word : {"recall", "mansion_recall", "alleg_recall"}) {
    if (!house_subcommand_available(features, word))
      scope.hidden_house.emplace_back(word);
  }
  scope.lifestone_kills = !features.lifestone_recall;
  return scope;
}

HelpScope HelpScope::on_1999_wire(HelpScope scope, const std::vector<CommandEntry>& commands) {
  for (const auto& row : commands) {
    if (!command_on_1999_wire(static_cast<std::uint8_t>(row.id))) {
      add_absent(scope.hidden_commands, ascii_lowered(row.name));
    }
  }
  add_absent(scope.hidden_allegiance, "info");
  add_absent(scope.hidden_allegiance, "hometown");
  return scope;
}

bool HelpScope::hides_line(std::string_view line) const {
  auto words = first_words(line, 3);
  if (words.empty() || words[0].front() != '@')
    return false;
  if (listed(hidden_commands, words[0].substr(1)))
    return true;
  if (same_word(words[0], "@allegiance") && words.size() >= 2) {
    if (listed(hidden_allegiance, words[1]))
      return true;
    if (words[1] == "chat" && words.size() >= 3 && listed(hidden_allegiance_chat, words[2])) {
      return true;
    }
  }
  if (same_word(words[0], "@house") && words.size() >= 2 && listed(hidden_house, words[1])) {
    return true;
  }
  return false;
}

std::optional<std::string> HelpScope::filter(std::string_view text) const {
  std::string kept;
  bool any = false;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view piece = text.substr(0, end);
    text.remove_prefix(end);
    if (hides_line(piece))
      continue;
    any = true;
    if (lifestone_kills && piece.size() > 12 && piece.starts_with("@lifestone - ")) {
      kept += kLifestoneKillsLine;
    } else {
      kept += piece;
    }
  }
  if (!any)
    return std::nullopt;
  return kept;
}

std::vector<HelpLine> do_help_in(const CommandInterp& interp, const std::vector<std::string>& args,
                                 const HelpScope& scope) {
  if (args.empty()) {
    std::string listing = "Available help:\n";
    for (std::string_view word :
         {"allegiances", "channels", "chatting", "death", "emote", "fillcomps", "friends", "house",
          "squelch", "status", "text", "commands"}) {
      // A category the world lacks is left out of the listing as a whole: its summary line
      // starts with "@help", which the line filter would keep.
      if (listed(scope.hidden_commands, word))
        continue;
      const CommandEntry* row = interp.lookup(word);
      if (row == nullptr || !row->help_key)
        continue;
      const HelpTopic* topic = help_topic(*row->help_key);
      if (topic == nullptr || topic->summary.empty())
        continue;
      if (auto line = scope.filter(topic->summary.front()))
        listing += *line;
    }
    return {{std::string(kNoteLine), 0}, {std::move(listing), 0}};
  }
  std::string_view word = args.front();
  while (!word.empty() && (word.front() == '/' || word.front() == '@'))
    word.remove_prefix(1);
  if (listed(scope.hidden_commands, word))
    return {{std::string(kUnknownCommand), kErrorType}};
  const CommandEntry* row = interp.lookup(word);
  const HelpTopic* topic = (row != nullptr && row->help_key) ? help_topic(*row->help_key) : nullptr;
  if (topic == nullptr)
    return {{std::string(kUnknownCommand), kErrorType}};
  std::string text = "For more information, type @help <command>.\n";
  for (auto line : topic->detail) {
    if (auto kept = scope.filter(line))
      text += *kept;
  }
  return {{std::string(kNoteLine), 0}, {std::move(text), 0}};
}

void write_form(std::string& out, const HelpScope& scope) {
  primitives::RecordForm(out, "HelpScope")
      .field("hidden_commands", scope.hidden_commands)
      .field("hidden_allegiance", scope.hidden_allegiance)
      .field("hidden_allegiance_chat", scope.hidden_allegiance_chat)
      .field("hidden_house", scope.hidden_house)
      .field("lifestone_kills", scope.lifestone_kills)
      .end();
}

}  // namespace ostrel::client_model
