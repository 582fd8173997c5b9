#include <ostrel/client-contract/chat_entry.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <type_traits>

namespace ostrel::client_contract {

void write_form(std::string& out, ReplyTarget target) {
  switch (target) {
    case ReplyTarget::LastTeller:
      out += "LastTeller";
      return;
    case ReplyTarget::Monarch:
      out += "Monarch";
      return;
    case ReplyTarget::Patron:
      out += "Patron";
      return;
  }
  out += "ReplyTarget(";
  primitives::write_form(out, static_cast<unsigned>(target));
  out += ')';
}

void write_form(std::string& out, const NameSources& sources) {
  primitives::RecordForm(out, "NameSources")
      .field("me", sources.me)
      .field("selected", sources.selected)
      .field("nearby", sources.nearby)
      .field("fellowship", sources.fellowship)
      .field("allegiance", sources.allegiance)
      .field("friends", sources.friends)
      .end();
}

void entry_action::write_form(std::string& out, const EntryAction& action) {
  std::visit(
      [&out](const auto& arm) {
        using T = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<T, entry_action::Draft>) {
          out += "Draft";
        } else if constexpr (std::is_same_v<T, entry_action::Previous>) {
          out += "Previous";
        } else if constexpr (std::is_same_v<T, entry_action::Next>) {
          out += "Next";
        } else if constexpr (std::is_same_v<T, entry_action::RecallLast>) {
          out += "RecallLast";
        } else if constexpr (std::is_same_v<T, entry_action::Reply>) {
          primitives::RecordForm(out, "Reply")
              .field("target", arm.target)
              .field("prefix", arm.prefix)
              .end();
        } else if constexpr (std::is_same_v<T, entry_action::ExpandAlias>) {
          out += "ExpandAlias";
        } else if constexpr (std::is_same_v<T, entry_action::StartTell>) {
          primitives::RecordForm(out, "StartTell").field("name", arm.name).end();
        } else {
          primitives::RecordForm(out, "Complete")
              .field("names", arm.names)
              .field("back", arm.back)
              .end();
        }
      },
      action);
}

}  // namespace ostrel::client_contract
