#include <algorithm>
#include <ostrel/client-contract/failure_texts.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_contract {

namespace {

// Every "%s" of the template becomes the value. The template is scanned once, so a "%s" inside
// the value (it comes from the server) is never replaced again.
std::string replace_markers(std::string_view format, std::string_view value) {
  std::string out;
  out.reserve(format.size() + value.size());
  std::size_t at = 0;
  while (true) {
    const auto marker = format.find("%s", at);
    if (marker == std::string_view::npos) {
      break;
    }
    out.append(format.substr(at, marker - at));
    out.append(value);
    at = marker + 2;
  }
  out.append(format.substr(at));
  return out;
}

std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const auto part : parts) {
    size += part.size();
  }
  std::string out;
  out.reserve(size);
  for (const auto part : parts) {
    out.append(part);
  }
  return out;
}

// The failures whose lines the chat scroll marks as warnings.
constexpr std::uint32_t kWarningCodes[] = {0x403, 0x404, 0x407, 0x52A};

// Worlds may reword the two refusals of the lighter player-killer status.
constexpr std::uint32_t kPkLitePortalCode = 1267;
constexpr std::uint32_t kPkLiteCommandCode = 1376;

ChatMessage failure_line(std::uint32_t code, std::uint8_t ty, std::string body,
                         std::optional<FeedbackSeverity> severity) {
  return ChatMessage{.body = std::move(body),
                     .prefix = std::nullopt,
                     .feedback = Feedback{feedback_kind::NumericFailure{code}, severity},
                     .ty = ty,
                     .window = 0};
}

}  // namespace

void write_form(std::string& out, ArmKind kind) {
  switch (kind) {
    case ArmKind::Fixed:
      out += "Fixed";
      return;
    case ArmKind::Replace:
      out += "Replace";
      return;
    case ArmKind::After:
      out += "After";
      return;
    case ArmKind::Between:
      out += "Between";
      return;
    case ArmKind::Twice:
      out += "Twice";
      return;
    case ArmKind::Server:
      out += "Server";
      return;
    case ArmKind::ReplaceOr:
      out += "ReplaceOr";
      return;
    case ArmKind::Silent:
      out += "Silent";
      return;
  }
  primitives::write_wrapped(out, "ArmKind", static_cast<unsigned>(kind));
}

void write_form(std::string& out, const Arm& arm) {
  primitives::RecordForm(out, "Arm")
      .field("kind", arm.kind)
      .field("first", arm.first)
      .field("second", arm.second)
      .end();
}

void write_form(std::string& out, const FailureArm& arm) {
  primitives::RecordForm(out, "FailureArm").field("ty", arm.ty).field("arm", arm.arm).end();
}

std::optional<std::string> Arm::render(std::string_view argument) const {
  switch (kind) {
    case ArmKind::Fixed:
      return std::string(first);
    case ArmKind::Replace:
      return replace_markers(first, argument);
    case ArmKind::After:
      return concat({argument, first});
    case ArmKind::Between:
      return concat({first, argument, second});
    case ArmKind::Twice:
      return concat({argument, first, argument, second});
    case ArmKind::Server:
      return std::string(argument);
    case ArmKind::ReplaceOr:
      return replace_markers(first, argument.empty() ? second : argument);
    case ArmKind::Silent:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<FailureArm> arm_for(std::uint32_t code) {
  const auto table = arms();
  const auto found = std::ranges::lower_bound(table, code, {}, &ArmRow::code);
  if (found == table.end() || found->code != code) {
    return std::nullopt;
  }
  return FailureArm{found->ty, found->arm};
}

std::optional<ChatMessage> handle_failure_event_in(std::uint32_t code, std::string_view argument,
                                                   const primitives::WorldRules& rules) {
  const auto row = arm_for(code);
  if (!row) {
    return std::nullopt;
  }
  std::optional<std::string_view> reworded;
  if (code == kPkLitePortalCode) {
    reworded = rules.text(primitives::TextKey::FailurePkLitePortal);
  } else if (code == kPkLiteCommandCode) {
    reworded = rules.text(primitives::TextKey::FailurePkLiteCommand);
  }
  if (reworded) {
    return failure_line(code, row->ty, std::string(*reworded), std::nullopt);
  }
  auto body = row->arm.render(argument);
  if (!body) {
    return std::nullopt;
  }
  const bool warns = std::ranges::find(kWarningCodes, code) != std::end(kWarningCodes);
  return failure_line(code, row->ty, std::move(*body),
                      warns ? std::optional(FeedbackSeverity::Warning) : std::nullopt);
}

std::optional<ChatMessage> handle_failure_event(std::uint32_t code, std::string_view argument) {
  return handle_failure_event_in(code, argument, primitives::WorldRules{});
}

}  // namespace ostrel::client_contract
