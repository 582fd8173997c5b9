#pragma once

// The chat-room service stream. All of the service's traffic rides inside one message,
// 0xF7DE, in both directions, bare: the body is a framed blob with its own size word, a
// seven-word header, a payload size and the payload. Text inside the payloads is 16-bit:
// a compressed count of UTF-16 units, then the units, with no terminator and no padding.
//
//   offset 0   u32 size          bytes after this word (payload size + 32 from the client)
//   offset 4   u32 x 7 header    kind (1 room event, 3 request, 5 response), sub-kind, ...
//   offset 32  u32 payload size
//   offset 36  the payload
//
// Offsets here count from the first byte of the body, after the opcode.

#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace ostrel::protocol {

// The block that rides at the end of a request: the 12-byte speaker block (sender, a zero
// word, chat type) or any other bytes, kept as they are.
struct ExtraBlob {
  struct Speaker {
    std::uint32_t sender = 0;
    std::uint32_t chat_type = 0;

    bool operator==(const Speaker&) const = default;
  };
  // The bytes of a block that is not a speaker block; empty for no block.
  using Other = Bytes;

  std::variant<Speaker, Other> value = Other{};

  static ExtraBlob speaker(std::uint32_t sender, std::uint32_t chat_type) {
    return ExtraBlob{Speaker{sender, chat_type}};
  }
  static ExtraBlob other(Bytes bytes) { return ExtraBlob{std::move(bytes)}; }
  // Exactly 12 bytes whose middle word is zero make a speaker block; anything else is
  // kept as Other. Cannot fail.
  static ExtraBlob from_bytes(ByteView bytes);
  // The block's wire bytes.
  Bytes to_bytes() const;

  bool operator==(const ExtraBlob&) const = default;
};

// The client's request to say a line in a room (header kind 3, sub-kind 2).
struct SendToRoomById {
  static constexpr std::uint32_t OPCODE = 0xF7DE;
  std::uint32_t context = 0;
  std::uint32_t room = 0;
  std::string text;
  ExtraBlob extra;

  // The blob without its leading size word: header, payload size, payload.
  Result<Bytes> network_packet() const;

  // Strict: every header word and constant must be the client's, and the sub-blob and the
  // payload must end exactly where their sizes say.
  static Result<SendToRoomById> read(Reader& reader);
  // The size word, then network_packet; no padding.
  Result<void> write(Writer& writer) const;

  bool operator==(const SendToRoomById&) const = default;
};

// Someone spoke in a room (header kind 1, sub-kind 1).
struct RoomEvent {
  std::uint32_t room = 0;
  std::string name;
  std::string text;
  Bytes extra;

  bool operator==(const RoomEvent&) const = default;
};

// The service's answer to a request (header kind 5, sub-kind 1 or 2).
struct RoomResponse {
  std::uint32_t context = 0;
  std::uint32_t response_type = 0;
  std::uint32_t method = 0;
  std::uint32_t result = 0;

  bool operator==(const RoomResponse&) const = default;
};

struct IncomingPayload {
  // Any other header kind; its payload is not examined.
  struct Unknown {
    bool operator==(const Unknown&) const = default;
  };

  std::variant<Unknown, RoomEvent, RoomResponse> value;

  bool operator==(const IncomingPayload&) const = default;
};

struct IncomingPacket {
  std::array<std::uint32_t, 7> header{};
  IncomingPayload payload;
  // The blob stated its size word and payload size 8 bytes too large, which the service
  // does for room events and responses; the bytes present were taken.
  bool kce_overstated_extent = false;
  // The whole body as received, size word included.
  Bytes raw;

  bool operator==(const IncomingPacket&) const = default;
};

// Decodes a blob received from the service: the body after the opcode.
Result<IncomingPacket> decode_incoming(ByteView body);

// One 16-bit text; an unpaired surrogate is an error, never replaced.
Result<std::string> read_wide(Reader& reader);

void write_form(std::string& out, const ExtraBlob& value);
void write_form(std::string& out, const SendToRoomById& value);
void write_form(std::string& out, const RoomEvent& value);
void write_form(std::string& out, const RoomResponse& value);
void write_form(std::string& out, const IncomingPayload& value);
void write_form(std::string& out, const IncomingPacket& value);

}  // namespace ostrel::protocol
