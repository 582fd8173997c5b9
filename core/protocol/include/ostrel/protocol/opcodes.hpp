#pragma once

// The master opcode table: one constant row for every code the client knows, with the
// queue the client sends it on, the queue it arrives on and the ways it travels. The
// table is the protocol's vocabulary: its names label messages in logs and in the event
// names plugins see, and its queue and direction columns decide whether a message goes
// out wrapped as a game action, arrives as a game event, or is decoded in a direction.

#include <ostrel/primitives/transport.hpp>

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::protocol {

// Which ways a message travels.
enum class Direction : std::uint8_t {
  ServerToClient = 0,  // only received by the client
  ClientToServer = 1,  // only sent by the client
  Both = 2,
};

struct OpcodeInfo {
  // The family, an underscore and the message name: "Allegiance_AllegianceUpdateAborted".
  std::string_view name;
  std::uint32_t opcode = 0;
  // The queue the client sends on; none when the client never sends it.
  std::optional<primitives::NetQueue> send_queue;
  // The queue the message arrives on; none when it never arrives.
  std::optional<primitives::NetQueue> recv_queue;
  Direction direction = Direction::ServerToClient;
};

inline constexpr std::size_t kOpcodeCount = 354;

// Every row, sorted by opcode ascending with no code twice (the lookup relies on it).
// Top-level opcodes and the types of game actions and game events share one number space;
// the wrappers 0xF7B0 and 0xF7B1 and the client's own extension codes are not rows.
extern const std::array<OpcodeInfo, kOpcodeCount> OPCODES;

// One 32-bit message code.
struct Opcode {
  std::uint32_t code = 0;

  constexpr Opcode() = default;
  constexpr explicit Opcode(std::uint32_t value) : code(value) {}

  // The table row for this code, or null when the table lacks it. Allocates nothing.
  const OpcodeInfo* info() const;
  // The row's name, or none when the table lacks the code.
  std::optional<std::string_view> name() const;

  friend constexpr bool operator==(Opcode, Opcode) = default;
  friend constexpr auto operator<=>(Opcode, Opcode) = default;
};

// The table row for a code, or null; the same as Opcode(code).info().
const OpcodeInfo* opcode_info(std::uint32_t code);

// The row with this exact name, or null; a walk over every row, not for hot paths.
const OpcodeInfo* opcode_by_name(std::string_view name);

// The table's name for a code, or "0x" and the code in upper-case hexadecimal with at
// least four digits when the table lacks it ("0xF7F8"): how message events are named.
std::string opcode_label(std::uint32_t code);

// "Opcode(0x0003 Allegiance_AllegianceUpdateAborted)"; a code the table lacks prints
// without a name: "Opcode(0xF7B1)", "Opcode(0x10000)".
void write_form(std::string& out, Opcode opcode);
std::string to_string(Opcode opcode);

void write_form(std::string& out, Direction direction);
// OpcodeInfo { name: "Login_PlayerDescription", opcode: 19, send_queue: None, ... }
void write_form(std::string& out, const OpcodeInfo& info);

}  // namespace ostrel::protocol

// fmt::format("{}", opcode) gives the text form: "Opcode(0x0013 Login_PlayerDescription)".
template <>
struct fmt::formatter<ostrel::protocol::Opcode> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(ostrel::protocol::Opcode opcode, FormatContext& context) const {
    const std::string text = ostrel::protocol::to_string(opcode);
    return fmt::formatter<std::string_view>::format(std::string_view(text), context);
  }
};
