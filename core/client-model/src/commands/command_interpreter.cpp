#include <ostrel/client-model/commands/command_interpreter.hpp>

#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

using primitives::RecordForm;

constexpr std::size_t kTableRows = 126;

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool line_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool word_break(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim_line(std::string_view text) {
  while (!text.empty() && line_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && line_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

bool has_row(const std::vector<CommandEntry>& rows, std::string_view name) {
  for (const auto& row : rows) {
    if (same_word(row.name, name))
      return true;
  }
  return false;
}

}  // namespace

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  }
  return true;
}

std::vector<std::string> find_all_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && word_break(text[i]))
      ++i;
    std::size_t start = i;
    while (i < text.size() && !word_break(text[i]))
      ++i;
    if (i > start)
      words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string join_args(const std::vector<std::string>& words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0)
      joined += ' ';
    joined += words[i];
  }
  return joined;
}

CommandInterp::CommandInterp() {
  commands.reserve(kTableRows);
  for (auto rows : {base_command_rows(), client_command_rows()}) {
    for (const auto& row : rows) {
      if (!has_row(commands, row.name))
        commands.push_back(row);
    }
  }
}

void CommandInterp::add_quentar_chat_commands() {
  for (const auto& row : chat_room_command_rows()) {
    if (same_word(row.name, "a")) {
      std::erase_if(commands, [](const CommandEntry& entry) { return same_word(entry.name, "a"); });
      commands.push_back(row);
    } else if (!has_row(commands, row.name)) {
      commands.push_back(row);
    }
  }
}

const CommandEntry* CommandInterp::lookup(std::string_view name) const {
  if (name.empty())
    return nullptr;
  for (const auto& row : commands) {
    if (same_word(row.name, name))
      return &row;
  }
  return nullptr;
}

namespace {

// The line a shorthand stands for, built apart from the line it replaces: assigning a literal
// to the line and then appending makes g++ 12 at -O3 see an overlapping copy that cannot happen.
std::string command_line(std::string_view head, std::string_view rest) {
  std::string built(head);
  built.append(rest);
  return built;
}

}  // namespace

ChatOutcome CommandInterp::on_chat_command(std::string_view text, std::uint32_t window_number,
                                           TalkFocus focus) {
  window = window_number;
  std::string_view trimmed = trim_line(text);
  if (trimmed.empty()) {
    line.clear();
    return {};
  }
  line.assign(trimmed);
  switch (trimmed.front()) {
    case ':':
    case ';':
      // The old emote shorthands: ":waves" is "@emote waves".
      line = command_line("@emote ", trimmed.substr(1));
      return do_command();
    case '/':
      line = command_line("@", trimmed.substr(1));
      return do_command();
    case '@':
      return do_command();
    default:
      break;
  }
  // The main window and the general chat window speak on the chosen focus; every other
  // window speaks aloud to everyone near.
  TalkFocus talk_focus = (window == 1 || window == 8) ? focus : TalkFocus::All;
  return {ChatOutcome::Talk{std::string(trimmed), talk_focus}};
}

ChatOutcome CommandInterp::do_command() const {
  std::vector<std::string> words = find_all_words(line);
  if (words.empty())
    return {};
  std::string name = words.front().substr(1);
  while (!name.empty() && name.back() == ',')
    name.pop_back();
  const CommandEntry* row = lookup(name);
  if (row != nullptr && static_cast<std::uint8_t>(row->id) != kHelpOnlyCommandId) {
    words.erase(words.begin());
    return {ChatOutcome::Command{std::move(name), std::move(words),
                                 static_cast<std::uint8_t>(row->id)}};
  }
  return {ChatOutcome::Server{line}};
}

void write_form(std::string& out, const CommandEntry& entry) {
  RecordForm(out, "CommandEntry")
      .field("name", std::string(entry.name))
      .field("help_key", entry.help_key ? std::optional<std::string>(std::string(*entry.help_key))
                                        : std::optional<std::string>())
      .field("id", entry.id)
      .end();
}

void write_form(std::string& out, const ChatOutcome& outcome) {
  if (const auto* command = outcome.command()) {
    RecordForm(out, "Command")
        .field("name", command->name)
        .field("args", command->args)
        .field("id", command->id)
        .end();
  } else if (const auto* server = outcome.server()) {
    primitives::write_wrapped(out, "Server", server->text);
  } else if (const auto* talk = outcome.talk()) {
    RecordForm(out, "Talk").field("text", talk->text).field("focus", talk->focus).end();
  } else {
    out += "Empty";
  }
}

}  // namespace ostrel::client_model
