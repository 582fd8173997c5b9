#include <ostrel/animation/command.hpp>

#include <array>

namespace ostrel::animation {

namespace {

constexpr std::array<NumberingRange, 1> kFinalRanges{{{0, 411, 0}}};
constexpr std::array<NumberingRange, 3> kEarlyRanges{{{0, 270, 0}, {271, 349, 3}, {351, 407, 3}}};

// Own index 350 of the earlier numbering holds exactly this command, which no range maps:
// a data set may carry it, but it converts to nothing.
constexpr std::uint16_t kEarlyExceptionIndex = 350;
constexpr std::uint32_t kEarlyExceptionCommand = 0x0900015E;

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

// The position of a final command in the table.
std::optional<std::uint16_t> final_position(std::uint32_t command) {
  const auto table = final_commands();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].command == command) {
      return static_cast<std::uint16_t>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> MotionCommand::from_name(std::string_view name) {
  for (const auto& entry : final_commands()) {
    if (same_name(entry.name, name)) {
      return entry.command;
    }
  }
  return std::nullopt;
}

std::string_view command_name(std::uint16_t final_index) {
  const auto table = final_commands();
  return final_index < table.size() ? table[final_index].name : std::string_view{};
}

std::span<const NumberingRange> CommandNumbering::ranges() const {
  if (kind_ == Early) {
    return kEarlyRanges;
  }
  return kFinalRanges;
}

std::optional<std::uint16_t> CommandNumbering::lookup(std::uint16_t own) const {
  for (const auto& range : ranges()) {
    if (range.first <= own && own <= range.last) {
      const std::int32_t final_index = static_cast<std::int32_t>(own) + range.shift;
      if (final_index < 0 || final_index > 0xFFFF) {
        return std::nullopt;
      }
      return static_cast<std::uint16_t>(final_index);
    }
  }
  return std::nullopt;
}

bool CommandNumbering::holds(std::uint32_t command) const {
  if ((command & MotionCommand::kReservedMask) != 0) {
    return false;
  }
  const auto own = static_cast<std::uint16_t>(command & 0xFFFF);
  if (const auto final_index = lookup(own)) {
    const auto table = final_commands();
    if (*final_index >= table.size()) {
      return false;
    }
    return command == ((table[*final_index].command & 0xFF000000) | own);
  }
  return kind_ == Early && own == kEarlyExceptionIndex && command == kEarlyExceptionCommand;
}

std::optional<std::uint32_t> CommandNumbering::to_final(std::uint32_t command) const {
  if (!holds(command)) {
    return std::nullopt;
  }
  const auto final_index = lookup(static_cast<std::uint16_t>(command & 0xFFFF));
  if (!final_index) {
    return std::nullopt;
  }
  return final_commands()[*final_index].command;
}

std::optional<std::uint16_t> CommandNumbering::to_final_index(std::uint16_t index) const {
  return lookup(index);
}

std::optional<std::uint32_t> CommandNumbering::command_from_wire(std::uint16_t index) const {
  const auto final_index = lookup(index);
  if (!final_index || *final_index >= kFinalCommandCount) {
    return std::nullopt;
  }
  return final_commands()[*final_index].command;
}

std::optional<std::uint16_t> CommandNumbering::command_to_wire(std::uint32_t command) const {
  const auto position = final_position(command);
  if (!position) {
    return std::nullopt;
  }
  for (const auto& range : ranges()) {
    const std::int32_t own = static_cast<std::int32_t>(*position) - range.shift;
    if (own < 0 || own > 0xFFFF) {
      continue;
    }
    if (range.first <= own && own <= range.last) {
      return static_cast<std::uint16_t>(own);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> CommandNumbering::from_final(std::uint32_t command) const {
  const auto own = command_to_wire(command);
  if (!own) {
    return std::nullopt;
  }
  return (command & 0xFF000000) | *own;
}

CommandNumbering CommandNumbering::infer(std::span<const std::uint32_t> commands) {
  for (const CommandNumbering candidate : {CommandNumbering(Final), CommandNumbering(Early)}) {
    bool all_held = true;
    for (const std::uint32_t command : commands) {
      if (command != 0 && !candidate.holds(command)) {
        all_held = false;
        break;
      }
    }
    if (all_held) {
      return candidate;
    }
  }
  return Final;
}

std::string_view numbering_name(CommandNumbering numbering) {
  return numbering.kind() == CommandNumbering::Early ? "Early" : "Final";
}

}  // namespace ostrel::animation
