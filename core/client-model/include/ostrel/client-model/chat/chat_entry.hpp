#pragma once

// The chat input line of one chat window: the submitted-line history, browsing it, name
// completion for tells, reply shortcuts and alias expansion. The UI keeps the visible line
// and forwards each change and editing action; the answer is the new text and caret. The
// small parsers at the end are used by the chat windows directly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-contract/chat_entry.hpp>

namespace ostrel::client_model {

using client_contract::EntryAction;
using client_contract::NameSources;
using client_contract::ReplyTarget;

// Whom the player may be answering, built by ChatState::reply_targets.
struct ReplyTargets {
  std::vector<std::string> recent_tells;
  std::optional<std::string> last_teller;
  std::optional<std::string> monarch;
  std::optional<std::string> patron;
  std::optional<std::string> last_tellee;
  bool operator==(const ReplyTargets&) const = default;
};

// What the UI applies to its line.
struct EntryUpdate {
  std::string text;
  std::size_t cursor = 0;  // in characters
  std::uint32_t window = 0;
  bool opens = false;  // the action started a tell from outside the line
  bool operator==(const EntryUpdate&) const = default;
};

// A name completion in progress.
struct Cycle {
  std::string head;
  std::vector<std::string> names;
  std::string shown;
  std::size_t at = 0;
  bool operator==(const Cycle&) const = default;
};

inline constexpr std::size_t kEntryHistoryLimit = 100;

// Reply kinds of the parsers; name slots of a tell command have kind 255.
inline constexpr std::uint8_t kReplyLastTeller = 0;
inline constexpr std::uint8_t kReplyRetell = 1;
inline constexpr std::uint8_t kReplyMonarch = 2;
inline constexpr std::uint8_t kReplyPatron = 3;
inline constexpr std::uint8_t kTellNameSlot = 255;

struct NameSlot {
  std::string head;
  std::string partial;
  std::uint8_t kind = kTellNameSlot;
  bool operator==(const NameSlot&) const = default;
};

struct ChatEntry {
  std::string text;
  std::vector<std::string> history;
  std::optional<std::size_t> position;
  std::optional<Cycle> cycle;

  std::optional<EntryUpdate> apply(std::uint32_t window, std::string_view new_text,
                                   const EntryAction& action, const ReplyTargets& targets);
  void submit(std::string_view line);

  bool operator==(const ChatEntry&) const = default;
};

std::optional<NameSlot> name_slot(std::string_view line);
std::vector<std::string> completions(const NameSlot& slot, const NameSources& sources,
                                     const ReplyTargets& targets);

struct TellSplit {
  std::string name;
  std::string message;
  bool operator==(const TellSplit&) const = default;
};

std::optional<TellSplit> split_tell(std::string_view line);
std::optional<std::string> bare_tell(std::string_view line);

struct ReplyCommand {
  std::uint8_t kind = kReplyLastTeller;
  std::string rest;
  bool operator==(const ReplyCommand&) const = default;
};

std::optional<ReplyCommand> reply_command(std::string_view line);
std::optional<std::string> seed_name(std::uint8_t kind, const ReplyTargets& targets);
std::string tell_line(std::string_view name, std::string_view message);
std::string substitute_target(std::string_view text, const std::optional<std::string>& target);

void write_form(std::string& out, const ReplyTargets& targets);
void write_form(std::string& out, const EntryUpdate& update);
void write_form(std::string& out, const NameSlot& slot);

}  // namespace ostrel::client_model
