#include <ostrel/client-platform/shell.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <type_traits>

namespace ostrel::client_platform {

using primitives::RecordForm;

namespace shutdown {

std::string_view name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ran:
      return "Ran";
    case Outcome::Nothing:
      return "Nothing";
    case Outcome::NotInThisBuild:
      return "NotInThisBuild";
  }
  return "Outcome(?)";
}

void write_form(std::string& out, Outcome outcome) {
  out += name(outcome);
}

}  // namespace shutdown

namespace {

std::string_view phase_name(KeyAction::Phase phase) {
  switch (phase) {
    case KeyAction::Phase::Press:
      return "Press";
    case KeyAction::Phase::Repeat:
      return "Repeat";
    case KeyAction::Phase::Release:
      return "Release";
  }
  return "Phase(?)";
}

constexpr std::uint64_t kOnBit = 0x100;

std::uint64_t flag(bool on) {
  return on ? kOnBit : 0;
}

}  // namespace

void write_form(std::string& out, KeyAction::Phase phase) {
  out += phase_name(phase);
}

void write_form(std::string& out, const KeyAction& action) {
  RecordForm(out, "KeyAction")
      .field("action", action.action)
      .field("value", action.value)
      .field("count", action.count)
      .field("phase", action.phase)
      .end();
}

InputNotice InputNotice::combat_mode(std::uint32_t mode) {
  return {static_cast<std::uint64_t>(mode) << 32 | static_cast<std::uint64_t>(Kind::CombatMode)};
}

InputNotice InputNotice::targeting(bool on) {
  return {flag(on) | static_cast<std::uint64_t>(Kind::Targeting)};
}

InputNotice InputNotice::alternate_camera(bool on) {
  return {flag(on) | static_cast<std::uint64_t>(Kind::AlternateCamera)};
}

InputNotice::Kind InputNotice::kind() const {
  switch (packed & 0xFF) {
    case 0:
      return Kind::CombatMode;
    case 1:
      return Kind::Targeting;
    default:
      return Kind::AlternateCamera;
  }
}

void write_form(std::string& out, InputNotice notice) {
  switch (notice.kind()) {
    case InputNotice::Kind::CombatMode:
      primitives::write_wrapped(out, "CombatMode", notice.mode());
      break;
    case InputNotice::Kind::Targeting:
      primitives::write_wrapped(out, "Targeting", notice.on());
      break;
    case InputNotice::Kind::AlternateCamera:
      primitives::write_wrapped(out, "AlternateCamera", notice.on());
      break;
  }
}

void write_form(std::string& out, const TravelTarget& target) {
  std::visit(
      [&out](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, TravelTarget::Place>) {
          primitives::write_wrapped(out, "Place", form.position);
        } else if constexpr (std::is_same_v<T, TravelTarget::Object>) {
          primitives::write_wrapped(out, "Object", form.object);
        } else {
          primitives::write_wrapped(out, "Cell", form.cell);
        }
      },
      target.form);
}

void write_form(std::string& out, const TravelAllow& allow) {
  RecordForm(out, "TravelAllow")
      .field("portals", allow.portals)
      .field("spells", allow.spells)
      .field("items", allow.items)
      .field("commands", allow.commands)
      .end();
}

std::uint64_t TravelRequest::id() const {
  return std::visit([](const auto& form) { return form.id; }, form);
}

void write_form(std::string& out, const TravelRequest& request) {
  std::visit(
      [&out](const auto& form) {
        using T = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<T, TravelRequest::Go>) {
          RecordForm(out, "Go")
              .field("id", form.id)
              .field("target", form.target)
              .field("allow", form.allow)
              .end();
        } else if constexpr (std::is_same_v<T, TravelRequest::Plan>) {
          RecordForm(out, "Plan")
              .field("id", form.id)
              .field("target", form.target)
              .field("allow", form.allow)
              .end();
        } else if constexpr (std::is_same_v<T, TravelRequest::LearnRecalls>) {
          RecordForm(out, "LearnRecalls").field("id", form.id).end();
        } else if constexpr (std::is_same_v<T, TravelRequest::Route>) {
          RecordForm(out, "Route").field("id", form.id).field("target", form.target).end();
        } else {
          RecordForm(out, "Cancel").field("id", form.id).field("reason", form.reason).end();
        }
      },
      request.form);
}

}  // namespace ostrel::client_platform
