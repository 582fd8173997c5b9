#pragma once

// The decoder registry: names and prints any message for the plugin host. A message's bytes
// and the way it travelled give its type code (the opcode, or the event or action type
// inside the game-event and game-action wrappers), the row that decodes that code in that
// direction, and the record's one-line text. The game's own message handling never comes
// here; it reads messages with the generic codec routines.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <ostrel/protocol/archive.hpp>

namespace ostrel::protocol {

// The decoder of one row: the body after the message's header, and the header's length (4,
// 12 or 16), which is the base of the body's reader. A failure is never shown to anyone.
using DecodeFn = Result<std::string> (*)(ByteView body, std::size_t header_len);

// In which direction a row applies.
enum class DecoderKind : std::uint8_t {
  Sent = 0,
  Received = 1,
  // Both ways, unless the opcode table says the code only travels the other way.
  Either = 2,
};

struct DecoderEntry {
  std::string_view type_path;  // module and record joined by "::"
  DecodeFn decode = nullptr;
  std::uint32_t code = 0;
  DecoderKind kind = DecoderKind::Either;
};

inline constexpr std::size_t kRegistryRows = 371;

// Every row, in lookup order: the received chat-room stream first, its sent form last.
extern const std::array<DecoderEntry, kRegistryRows> REGISTRY;

struct DecodedBlob {
  // The applying row's type path and the record's text; none when no row applies or the
  // row's decoder fails.
  std::optional<std::pair<std::string_view, std::string>> decoded;
  // The object a received game event is addressed to; none for every other message.
  std::optional<std::uint32_t> recipient;
  // The code looked up: the event or action type of an unwrapped wrapper, else the opcode.
  std::uint32_t code = 0;

  friend bool operator==(const DecodedBlob&, const DecodedBlob&) = default;
};

// Whether a row applies to a message that was received (true) or sent (false).
bool row_applies(const DecoderEntry& row, bool received);

// Names and prints one whole message, its u32 opcode first. None only for fewer than 4
// bytes. Keeps no state.
std::optional<DecodedBlob> read_blob(bool received, ByteView bytes);

// The plugin event of a message with this type code: "messages." and the opcode table's
// name, or "messages.0x" and at least four upper-case hex digits for a code it lacks.
std::string message_event_name(std::uint32_t code);

// "received" or "sent", as message events give the direction.
std::string_view message_direction_text(bool received);

namespace codecs {

// The decoder of the received chat-room stream 0xF7DE: the stream's own reader with its own
// length checks, and no fit on top.
Result<std::string> quentar_incoming(ByteView body, std::size_t header_len);

}  // namespace codecs

void write_form(std::string& out, DecoderKind kind);
void write_form(std::string& out, const DecodedBlob& blob);

}  // namespace ostrel::protocol
