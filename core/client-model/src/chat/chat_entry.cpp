#include <ostrel/client-model/chat/chat_entry.hpp>

#include <type_traits>
#include <variant>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

using chat_text::char_count;
using chat_text::skip_name_marks;
using chat_text::trim5;

bool is_command_char(char c) {
  return c == '@' || c == '/';
}

// The command character and the word after it up to the first white space, with the rest.
struct CommandWord {
  char command = '@';
  std::string_view word;
  std::string_view rest;
};

std::optional<CommandWord> command_word(std::string_view line) {
  line = chat_text::trim_white_start(line);
  if (line.empty() || !is_command_char(line[0])) {
    return std::nullopt;
  }
  std::size_t end = 1;
  while (end < line.size() && chat_text::white_space_length_at(line, end) == 0) {
    ++end;
  }
  return CommandWord{line[0], line.substr(1, end - 1), line.substr(end)};
}

bool is_blank(std::string_view text) {
  return chat_text::trim_white(text).empty();
}

bool is_tell_word(std::string_view lower) {
  return lower == "t" || lower == "w" || lower == "tell" || lower == "send" || lower == "whisper";
}

std::optional<std::uint8_t> reply_kind(std::string_view lower) {
  if (lower == "r" || lower == "reply" || lower == "rp") {
    return kReplyLastTeller;
  }
  if (lower == "retell" || lower == "rt") {
    return kReplyRetell;
  }
  if (lower == "mr") {
    return kReplyMonarch;
  }
  if (lower == "pr") {
    return kReplyPatron;
  }
  return std::nullopt;
}

const std::optional<std::string>& reply_name(ReplyTarget target, const ReplyTargets& targets) {
  switch (target) {
    case ReplyTarget::LastTeller:
      return targets.last_teller;
    case ReplyTarget::Monarch:
      return targets.monarch;
    case ReplyTarget::Patron:
      break;
  }
  return targets.patron;
}

std::optional<std::string> present(const std::optional<std::string>& name) {
  if (!name || name->empty()) {
    return std::nullopt;
  }
  return name;
}

}  // namespace

std::optional<EntryUpdate> ChatEntry::apply(std::uint32_t window, std::string_view new_text,
                                            const EntryAction& action,
                                            const ReplyTargets& targets) {
  text = std::string(new_text);
  const bool keeps_cycle = std::holds_alternative<client_contract::entry_action::Draft>(action) ||
                           std::holds_alternative<client_contract::entry_action::Complete>(action);
  if (!keeps_cycle) {
    cycle.reset();
  }
  bool opens = false;
  std::optional<std::size_t> cursor;
  bool updated = std::visit(
      [&](const auto& arm) -> bool {
        using Arm = std::decay_t<decltype(arm)>;
        namespace ea = client_contract::entry_action;
        if constexpr (std::is_same_v<Arm, ea::Draft>) {
          return false;
        } else if constexpr (std::is_same_v<Arm, ea::Previous>) {
          if (history.empty() || (position && *position == 0)) {
            return false;
          }
          // From a position beyond the end (the history was cut meanwhile) browsing resumes
          // at the newest line.
          std::size_t next = history.size() - 1;
          if (position && *position - 1 < next) {
            next = *position - 1;
          }
          position = next;
          text = history[next];
          return true;
        } else if constexpr (std::is_same_v<Arm, ea::Next>) {
          if (position && *position + 1 < history.size()) {
            position = *position + 1;
            text = history[*position];
          } else {
            position.reset();
            text.clear();
          }
          return true;
        } else if constexpr (std::is_same_v<Arm, ea::RecallLast>) {
          if (history.empty()) {
            return false;
          }
          text = history.back();
          return true;
        } else if constexpr (std::is_same_v<Arm, ea::Reply>) {
          auto name = present(reply_name(arm.target, targets));
          if (!name) {
            return false;
          }
          text = arm.prefix + *name + ", ";
          opens = true;
          return true;
        } else if constexpr (std::is_same_v<Arm, ea::StartTell>) {
          text = "@tell " + arm.name + ", ";
          opens = true;
          return true;
        } else if constexpr (std::is_same_v<Arm, ea::ExpandAlias>) {
          std::string_view line = chat_text::trim_white_start(text);
          if (line.empty() || !is_command_char(line[0])) {
            return false;
          }
          std::string_view after = line.substr(1);
          struct Alias {
            std::string_view word;
            ReplyTarget target;
          };
          static constexpr Alias kAliases[] = {{"r ", ReplyTarget::LastTeller},
                                               {"rp ", ReplyTarget::LastTeller},
                                               {"reply ", ReplyTarget::LastTeller},
                                               {"mr ", ReplyTarget::Monarch},
                                               {"pr ", ReplyTarget::Patron}};
          for (const auto& alias : kAliases) {
            if (!client_contract::starts_with_ignoring_ascii_case(after, alias.word)) {
              continue;
            }
            auto name = present(reply_name(alias.target, targets));
            if (!name) {
              return false;
            }
            std::string head = "@tell " + *name + ",";
            std::string rest(after.substr(alias.word.size() - 1));
            cursor = char_count(head) + 1;
            text = head + rest;
            return true;
          }
          return false;
        } else {
          std::optional<Cycle> previous = std::move(cycle);
          cycle.reset();
          Cycle next;
          if (previous && text == previous->shown && !previous->names.empty()) {
            next = std::move(*previous);
            const std::size_t n = next.names.size();
            next.at = arm.back ? (next.at + n - 1) % n : (next.at + 1) % n;
          } else {
            auto slot = name_slot(text);
            if (!slot) {
              return false;
            }
            auto names = completions(*slot, arm.names, targets);
            if (names.empty()) {
              return false;
            }
            next.head = slot->head;
            next.names = std::move(names);
            next.at = arm.back ? next.names.size() - 1 : 0;
          }
          text = next.head + next.names[next.at] + ", ";
          next.shown = text;
          cycle = std::move(next);
          return true;
        }
      },
      action);
  if (!updated) {
    return std::nullopt;
  }
  return EntryUpdate{text, cursor.value_or(char_count(text)), window, opens};
}

void ChatEntry::submit(std::string_view line) {
  if (line.empty()) {
    return;
  }
  history.emplace_back(line);
  if (history.size() > kEntryHistoryLimit) {
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(
                                                         history.size() - kEntryHistoryLimit));
  }
  position.reset();
  cycle.reset();
  text.clear();
}

std::optional<NameSlot> name_slot(std::string_view line) {
  auto command = command_word(line);
  if (!command) {
    return std::nullopt;
  }
  const std::string lower = client_contract::ascii_lower(command->word);
  if (lower == "tell" || lower == "t" || lower == "w" || lower == "whisper") {
    std::string_view rest = command->rest;
    auto comma = rest.find(',');
    if (comma != std::string_view::npos) {
      if (!is_blank(rest.substr(comma + 1))) {
        return std::nullopt;
      }
      rest = rest.substr(0, comma);
    }
    NameSlot slot;
    // Appended in place: a string followed by "+" makes g++ 12 at -O3 see an overlapping copy
    // in the string's insert that cannot happen.
    slot.head.assign(1, command->command);
    slot.head.append(command->word).append(" ");
    slot.partial = std::string(chat_text::trim_white(rest));
    slot.kind = kTellNameSlot;
    return slot;
  }
  if (auto kind = reply_kind(lower)) {
    if (!is_blank(command->rest)) {
      return std::nullopt;
    }
    return NameSlot{std::string(1, command->command) + "t ", "", *kind};
  }
  return std::nullopt;
}

std::vector<std::string> completions(const NameSlot& slot, const NameSources& sources,
                                     const ReplyTargets& targets) {
  std::vector<std::string_view> candidates;
  auto add_optional = [&](const std::optional<std::string>& name) {
    if (name) {
      candidates.push_back(*name);
    }
  };
  auto add_list = [&](const std::vector<std::string>& names) {
    for (const auto& name : names) {
      candidates.push_back(name);
    }
  };
  if (slot.kind <= kReplyPatron) {
    switch (slot.kind) {
      case kReplyLastTeller:
        add_optional(targets.last_teller);
        break;
      case kReplyRetell:
        add_optional(targets.last_tellee);
        break;
      case kReplyMonarch:
        add_optional(targets.monarch);
        break;
      default:
        add_optional(targets.patron);
        break;
    }
    add_list(targets.recent_tells);
  } else {
    add_optional(sources.selected);
    add_list(sources.nearby);
    add_list(targets.recent_tells);
    add_list(sources.fellowship);
    add_list(sources.allegiance);
    add_list(sources.friends);
  }
  const std::string me = sources.me ? chat_text::unicode_lower(trim5(*sources.me)) : "";
  const std::string partial = chat_text::unicode_lower(trim5(slot.partial));
  std::vector<std::string> seen;
  std::vector<std::string> first;
  std::vector<std::string> second;
  for (std::string_view candidate : candidates) {
    std::string low = chat_text::unicode_lower(trim5(candidate));
    if (low.empty() || (sources.me && low == me)) {
      continue;
    }
    bool repeated = false;
    for (const auto& earlier : seen) {
      if (earlier == low) {
        repeated = true;
        break;
      }
    }
    if (repeated) {
      continue;
    }
    seen.push_back(low);
    if (low.starts_with(partial)) {
      first.emplace_back(trim5(candidate));
      continue;
    }
    std::string_view rest = low;
    auto space = rest.find(' ');
    while (space != std::string_view::npos) {
      rest = rest.substr(space + 1);
      if (rest.starts_with(partial)) {
        second.emplace_back(trim5(candidate));
        break;
      }
      space = rest.find(' ');
    }
  }
  for (auto& name : second) {
    first.push_back(std::move(name));
  }
  return first;
}

std::optional<TellSplit> split_tell(std::string_view line) {
  auto command = command_word(line);
  if (!command || !is_tell_word(client_contract::ascii_lower(command->word))) {
    return std::nullopt;
  }
  auto comma = command->rest.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view name = skip_name_marks(trim5(command->rest.substr(0, comma)));
  if (name.empty()) {
    return std::nullopt;
  }
  std::string_view message = command->rest.substr(comma + 1);
  if (message.starts_with(' ')) {
    message.remove_prefix(1);
  }
  return TellSplit{std::string(name), std::string(message)};
}

std::optional<std::string> bare_tell(std::string_view line) {
  auto command = command_word(chat_text::trim_white(line));
  if (!command || !is_tell_word(client_contract::ascii_lower(command->word))) {
    return std::nullopt;
  }
  std::string_view rest = command->rest;
  while (rest.ends_with(',')) {
    rest.remove_suffix(1);
  }
  rest = skip_name_marks(trim5(rest));
  if (rest.empty() || rest.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(rest);
}

std::optional<ReplyCommand> reply_command(std::string_view line) {
  line = chat_text::trim_white_start(line);
  if (line.empty() || !is_command_char(line[0])) {
    return std::nullopt;
  }
  auto space = line.find(' ', 1);
  if (space == std::string_view::npos || space == 1) {
    return std::nullopt;
  }
  auto kind = reply_kind(client_contract::ascii_lower(line.substr(1, space - 1)));
  if (!kind) {
    return std::nullopt;
  }
  return ReplyCommand{*kind, std::string(line.substr(space + 1))};
}

std::optional<std::string> seed_name(std::uint8_t kind, const ReplyTargets& targets) {
  const std::optional<std::string>* source = &targets.patron;
  if (kind == kReplyLastTeller) {
    source = &targets.last_teller;
  } else if (kind == kReplyRetell) {
    source = &targets.last_tellee;
  } else if (kind == kReplyMonarch) {
    source = &targets.monarch;
  }
  if (!*source) {
    return std::nullopt;
  }
  std::string_view name = skip_name_marks(trim5(**source));
  if (name.empty()) {
    return std::nullopt;
  }
  return std::string(name);
}

std::string tell_line(std::string_view name, std::string_view message) {
  std::string out = "@tell ";
  out += name;
  out += ", ";
  out += message;
  return out;
}

std::string substitute_target(std::string_view text, const std::optional<std::string>& target) {
  if (!target) {
    return std::string(text);
  }
  std::string_view name = skip_name_marks(trim5(*target));
  if (name.empty()) {
    return std::string(text);
  }
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '%' && at + 1 < text.size() && (text[at + 1] == 't' || text[at + 1] == 'T')) {
      out += name;
      at += 2;
    } else if (text[at] == '<' && at + 2 < text.size() &&
               (text[at + 1] == 't' || text[at + 1] == 'T') && text[at + 2] == '>') {
      out += name;
      at += 3;
    } else {
      out.push_back(text[at]);
      ++at;
    }
  }
  return out;
}

void write_form(std::string& out, const ReplyTargets& targets) {
  primitives::RecordForm(out, "ReplyTargets")
      .field("recent_tells", targets.recent_tells)
      .field("last_teller", targets.last_teller)
      .field("monarch", targets.monarch)
      .field("patron", targets.patron)
      .field("last_tellee", targets.last_tellee)
      .end();
}

void write_form(std::string& out, const EntryUpdate& update) {
  primitives::RecordForm(out, "EntryUpdate")
      .field("text", update.text)
      .field("cursor", update.cursor)
      .field("window", update.window)
      .field("opens", update.opens)
      .end();
}

void write_form(std::string& out, const NameSlot& slot) {
  primitives::RecordForm(out, "NameSlot")
      .field("head", slot.head)
      .field("partial", slot.partial)
      .field("kind", slot.kind)
      .end();
}

}  // namespace ostrel::client_model
