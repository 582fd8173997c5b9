#pragma once

// What the UI's chat entry box asks of the runtime's chat entry line: history, replies, tells,
// alias expansion and name completion.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::client_contract {

// Whom a reply goes to.
enum class ReplyTarget : std::uint8_t { LastTeller, Monarch, Patron };

void write_form(std::string& out, ReplyTarget target);

// The names offered to name completion.
struct NameSources {
  std::optional<std::string> me;
  std::optional<std::string> selected;  // the selected object's name
  std::vector<std::string> nearby;
  std::vector<std::string> fellowship;
  std::vector<std::string> allegiance;
  std::vector<std::string> friends;
  friend bool operator==(const NameSources&, const NameSources&) = default;
};

void write_form(std::string& out, const NameSources& sources);

namespace entry_action {
struct Draft {
  friend bool operator==(const Draft&, const Draft&) = default;
};
struct Previous {
  friend bool operator==(const Previous&, const Previous&) = default;
};
struct Next {
  friend bool operator==(const Next&, const Next&) = default;
};
struct RecallLast {
  friend bool operator==(const RecallLast&, const RecallLast&) = default;
};
// A reply to the last teller, the monarch or the patron.
struct Reply {
  ReplyTarget target = ReplyTarget::LastTeller;
  std::string prefix;
  friend bool operator==(const Reply&, const Reply&) = default;
};
struct ExpandAlias {
  friend bool operator==(const ExpandAlias&, const ExpandAlias&) = default;
};
struct StartTell {
  std::string name;
  friend bool operator==(const StartTell&, const StartTell&) = default;
};
// Complete the name being typed from the sources, backwards when `back` is set.
struct Complete {
  NameSources names;
  bool back = false;
  friend bool operator==(const Complete&, const Complete&) = default;
};
}  // namespace entry_action

// What the entry box asks; sent inside the chat entry request with its window and text.
using EntryAction =
    std::variant<entry_action::Draft, entry_action::Previous, entry_action::Next,
                 entry_action::RecallLast, entry_action::Reply, entry_action::ExpandAlias,
                 entry_action::StartTell, entry_action::Complete>;

namespace entry_action {
// Declared here so that argument-dependent lookup finds it from a variant of these arms.
void write_form(std::string& out, const EntryAction& action);
}  // namespace entry_action
using entry_action::write_form;

}  // namespace ostrel::client_contract
