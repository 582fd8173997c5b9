#pragma once

// The headers of the two ordered wrappers: the game action 0xF7B1 (the client's running
// action sequence) and the game event 0xF7B0 (the object an event is for and that object's
// running sequence). The sequence numbers belong to the callers; nothing here counts.

#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::protocol {

inline constexpr std::uint32_t kGameActionOpcode = 0xF7B1;
inline constexpr std::uint32_t kGameEventOpcode = 0xF7B0;

// The header of a wrapped game action; the action type follows it on the wire.
struct OrderedActionHeader {
  std::uint32_t sequence = 0;

  // Appends u32 0xF7B1 and the sequence, plain numbers whatever the writer's base; write
  // it first into a fresh writer with base 0.
  void write(Writer& writer) const;

  bool operator==(const OrderedActionHeader&) const = default;
};

// The header of a wrapped game event; the event type follows it on the wire.
struct OrderedEventHeader {
  std::uint32_t object = 0;
  std::uint32_t sequence = 0;

  // The header at the reader's position, read whole or not at all: none when fewer than
  // 12 bytes remain or the first u32 is not 0xF7B0, and then the reader is not moved.
  static std::optional<OrderedEventHeader> read(Reader& reader);
  // Appends u32 0xF7B0, the object and the sequence; write it first into a fresh writer
  // with base 0.
  void write(Writer& writer) const;

  bool operator==(const OrderedEventHeader&) const = default;
};

void write_form(std::string& out, const OrderedActionHeader& header);
void write_form(std::string& out, const OrderedEventHeader& header);

}  // namespace ostrel::protocol
