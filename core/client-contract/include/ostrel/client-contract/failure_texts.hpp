#pragma once

// The server's numbered failure events (weenie errors, with or without a text) as chat lines
// in the served game's own wording.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostrel/client-contract/chat_message.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_contract {

// How a failure's text (the argument) becomes a line.
enum class ArmKind : std::uint8_t {
  Fixed,      // first, as it stands
  Replace,    // first with every "%s" replaced by the argument
  After,      // the argument, then first
  Between,    // first, the argument, second
  Twice,      // the argument, first, the argument again, second
  Server,     // the argument itself
  ReplaceOr,  // first with every "%s" replaced by the argument, or by second when it is empty
  Silent,     // no line
};

void write_form(std::string& out, ArmKind kind);

struct Arm {
  ArmKind kind = ArmKind::Silent;
  std::string_view first;
  std::string_view second;

  // The line for the argument; none for a silent arm.
  std::optional<std::string> render(std::string_view argument) const;
  friend bool operator==(const Arm&, const Arm&) = default;
};

void write_form(std::string& out, const Arm& arm);

struct ArmRow {
  std::uint32_t code = 0;
  std::uint8_t ty = 0;  // chat message type of the line: 0, 7 or 26
  Arm arm;
};

inline constexpr std::size_t kArmCount = 344;

// Every failure code with a line, sorted by code.
std::span<const ArmRow> arms();

struct FailureArm {
  std::uint8_t ty = 0;
  Arm arm;
  friend bool operator==(const FailureArm&, const FailureArm&) = default;
};

void write_form(std::string& out, const FailureArm& arm);

// The row of the code, or none.
std::optional<FailureArm> arm_for(std::uint32_t code);

// The chat line for a failure event under the world's text overrides, or none when the code
// has no row or its arm is silent.
std::optional<ChatMessage> handle_failure_event_in(std::uint32_t code, std::string_view argument,
                                                   const primitives::WorldRules& rules);
// The same with no overrides.
std::optional<ChatMessage> handle_failure_event(std::uint32_t code, std::string_view argument);

}  // namespace ostrel::client_contract
