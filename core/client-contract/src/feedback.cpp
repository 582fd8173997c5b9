#include <fmt/format.h>
#include <array>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-contract/journal.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_contract {

namespace {

void write_kind(std::string& out, const FeedbackKind& kind) {
  if (std::holds_alternative<feedback_kind::Ordinary>(kind)) {
    out += "Ordinary";
  } else if (std::holds_alternative<feedback_kind::Local>(kind)) {
    out += "Local";
  } else if (const auto* failure = std::get_if<feedback_kind::NumericFailure>(&kind)) {
    primitives::write_wrapped(out, "NumericFailure", failure->code);
  } else {
    out += "ServerTransient";
  }
}

}  // namespace

void write_form(std::string& out, const Feedback& feedback) {
  std::string kind;
  write_kind(kind, feedback.kind);
  std::string severity = "None";
  if (feedback.severity) {
    severity =
        *feedback.severity == FeedbackSeverity::Information ? "Some(Information)" : "Some(Warning)";
  }
  primitives::RecordForm(out, "Feedback")
      .raw_field("kind", kind)
      .raw_field("severity", severity)
      .end();
}

bool HostQuestionSlot::offer(std::optional<HostQuestion> question) {
  // The same question again keeps the dialog as the player left it.
  const bool reset = !question || !current || current->id != question->id;
  current = std::move(question);
  return reset;
}

std::optional<MagicNotice> magic_notice_for(std::string_view action) {
  using namespace magic_notice;
  if (action == "CombatCastCurrentSpell") {
    return CastCurrentSpell{};
  }
  if (action == "CombatPrevSpell") {
    return PreviousSpell{};
  }
  if (action == "CombatNextSpell") {
    return NextSpell{};
  }
  if (action == "CombatFirstSpell") {
    return FirstSpell{};
  }
  if (action == "CombatLastSpell") {
    return LastSpell{};
  }
  if (action == "CombatPrevSpellTab") {
    return PreviousTab{};
  }
  if (action == "CombatNextSpellTab") {
    return NextTab{};
  }
  if (action == "CombatFirstSpellTab") {
    return FirstTab{};
  }
  if (action == "CombatLastSpellTab") {
    return LastTab{};
  }
  constexpr std::string_view kSlot = "UseSpellSlot_";
  if (action.starts_with(kSlot)) {
    const auto number = action.substr(kSlot.size());
    for (std::size_t slot = 1; slot <= 12; ++slot) {
      if (number == fmt::format("{}", slot)) {
        return UseSlot{slot - 1};
      }
    }
  }
  return std::nullopt;
}

std::string sprintf(std::string_view format, std::span<const std::string_view> arguments) {
  std::string out;
  std::size_t next = 0;
  while (true) {
    const auto marker = next < arguments.size() ? format.find("%s") : std::string_view::npos;
    if (marker == std::string_view::npos) {
      out += format;
      return out;
    }
    out += format.substr(0, marker);
    out += arguments[next++];
    format = format.substr(marker + 2);
  }
}

std::string account_banned_message(std::int32_t expiry, std::string_view reason,
                                   std::int64_t now_unix, std::int32_t local_offset,
                                   std::string_view support_address) {
  if (expiry <= 0) {
    const std::array<std::string_view, 1> args{reason};
    return sprintf("You have been banned from Kaldrun's Call%s.", args);
  }
  // The end of the ban counts from the next whole minute.
  const std::int64_t minute =
      now_unix % 60 == 0 ? now_unix : now_unix - (now_unix % 60 + 60) % 60 + 60;
  const std::string until = asctime(minute + expiry, local_offset);
  const std::array<std::string_view, 2> args{until, reason};
  // The address is a setting; it is appended after the markers are filled so that no text
  // of it is read as a marker.
  return sprintf("You have been banned until %s%s. For ban appeals, please visit ", args) +
         std::string(support_address);
}

std::string account_booted_message(const std::optional<std::string>& reason) {
  const std::string_view text = reason && !reason->empty()
                                    ? std::string_view(*reason)
                                    : std::string_view(" for Code of Conduct Violations");
  const std::array<std::string_view, 1> args{text};
  return sprintf("You have been booted from Kaldrun's Call%s.", args);
}

}  // namespace ostrel::client_contract
