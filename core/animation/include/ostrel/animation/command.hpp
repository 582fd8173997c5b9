#pragma once

// Motion commands: everything an object can be told to do with its body. A command is a
// 32-bit number whose top byte holds its class bits and whose low 16 bits are its index in
// the command list. The animation works in the final numbering (412 commands); data sets
// built with the earlier numbering, and the servers that serve them, number a few commands
// differently, and `CommandNumbering` converts between a data set's own numbering and the
// final one. Everything here is a pure function over constant tables.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ostrel::animation {

struct MotionCommand {
  // Class bits; a command may carry several.
  static constexpr std::uint32_t kStyle = 0x80000000;      // a stance; changes the style
  static constexpr std::uint32_t kSubState = 0x40000000;   // a state the body stays in
  static constexpr std::uint32_t kModifier = 0x20000000;   // applied on top of the substate
  static constexpr std::uint32_t kAction = 0x10000000;     // played through once
  static constexpr std::uint32_t kUi = 0x08000000;         // an interface command
  static constexpr std::uint32_t kToggle = 0x04000000;     // toggles
  static constexpr std::uint32_t kChatEmote = 0x02000000;  // an emote chat can trigger
  static constexpr std::uint32_t kMappable = 0x01000000;   // a key can be bound to it
  // The part of a command that motion tables use as the motion half of their keys.
  static constexpr std::uint32_t kCommandMask = 0x00FFFFFF;
  // Bits that are zero in every valid command.
  static constexpr std::uint32_t kReservedMask = 0x00FF0000;

  std::uint32_t value = 0;

  constexpr std::uint32_t class_bits() const { return value & 0xFF000000; }
  constexpr std::uint16_t index() const { return static_cast<std::uint16_t>(value & 0xFFFF); }

  // The final command whose name equals `name`, ASCII letters compared without case and
  // every other byte exactly; the lowest index wins.
  static std::optional<std::uint32_t> from_name(std::string_view name);

  friend constexpr auto operator<=>(const MotionCommand&, const MotionCommand&) = default;
};

// One command of the final table.
struct CommandEntry {
  std::uint32_t command = 0;
  std::string_view name;
};

inline constexpr std::size_t kFinalCommandCount = 412;

// The final table, index i at position i.
std::span<const CommandEntry> final_commands();

// The name of a final command index; empty past the table.
std::string_view command_name(std::uint16_t final_index);

// Own indexes first..last of a numbering stand for final index own + shift.
struct NumberingRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  std::int16_t shift = 0;
};

class CommandNumbering {
 public:
  enum Kind : std::uint8_t {
    Final = 0,  // numbered exactly as the final table
    Early = 1,  // the earlier numbering: a few commands missing, later indexes 3 lower
  };

  constexpr CommandNumbering(Kind kind = Final) : kind_(kind) {}  // NOLINT: a value of Kind
  constexpr Kind kind() const { return kind_; }

  // The ranges in the order they are tried.
  std::span<const NumberingRange> ranges() const;

  // Whether this numbering can contain the command: no reserved bit set, and the class byte
  // the final table gives the command its own index stands for.
  bool holds(std::uint32_t command) const;
  // A command of this numbering as a final command.
  std::optional<std::uint32_t> to_final(std::uint32_t command) const;
  // An own index as a final index.
  std::optional<std::uint16_t> to_final_index(std::uint16_t index) const;
  // A 16-bit index received from the server as a final command.
  std::optional<std::uint32_t> command_from_wire(std::uint16_t index) const;
  // A final command as the 16-bit index to send.
  std::optional<std::uint16_t> command_to_wire(std::uint32_t command) const;
  // A final command as a full command of this numbering.
  std::optional<std::uint32_t> from_final(std::uint32_t command) const;

  // The first of Final and Early that holds every non-zero command given; Final when
  // neither does.
  static CommandNumbering infer(std::span<const std::uint32_t> commands);

  friend constexpr bool operator==(CommandNumbering, CommandNumbering) = default;

 private:
  std::optional<std::uint16_t> lookup(std::uint16_t own) const;

  Kind kind_;
};

// "Final", "Early".
std::string_view numbering_name(CommandNumbering numbering);

}  // namespace ostrel::animation
