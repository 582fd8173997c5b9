#include <ostrel/protocol/chat_room.hpp>

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf16.hpp>

#include "message_fields.hpp"

#include <cstring>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

constexpr std::string_view kTextField = "Quentar text";
constexpr std::size_t kSpeakerBlockLen = 12;
constexpr std::size_t kHeaderWords = 7;
// Header words and payload size: what follows the size word before the payload.
constexpr std::size_t kFrameLen = 32;
// The service states both sizes this much too large on some blobs.
constexpr std::size_t kOverstatement = 8;

constexpr std::array<std::uint32_t, kHeaderWords> kRequestHeader = {3, 2, 1, 0, 0, 0, 0};
constexpr std::uint32_t kRequestConstant = 2;

// Strict UTF-16: a surrogate must be a high one followed by a low one.
Result<std::string> decode_utf16(ByteView units) {
  std::u16string wide(units.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(primitives::le::u16(units, 2 * i));
  }
  auto text = primitives::utf16::to_utf8(wide, primitives::utf16::Policy::Strict);
  if (!text) {
    return std::unexpected(MessageError::unencodable(kTextField, "invalid UTF16"));
  }
  return std::move(*text);
}

Result<void> expect_word(Reader& reader, std::uint32_t expected) {
  std::uint32_t found = 0;
  OSTREL_TRY_VOID(fields::get(reader, found));
  if (found != expected) {
    return std::unexpected(MessageError::bad_magic(expected, found));
  }
  return {};
}

Result<RoomEvent> read_room_event(Reader& reader) {
  RoomEvent event;
  OSTREL_TRY_VOID(fields::get(reader, event.room));
  auto name = read_wide(reader);
  OSTREL_TRY_VOID(name);
  event.name = std::move(*name);
  auto text = read_wide(reader);
  OSTREL_TRY_VOID(text);
  event.text = std::move(*text);
  std::uint32_t extra_len = 0;
  OSTREL_TRY_VOID(fields::get(reader, extra_len));
  auto extra = reader.bytes(extra_len);
  OSTREL_TRY_VOID(extra);
  event.extra.assign(extra->begin(), extra->end());
  return event;
}

bool is_room_event(const std::array<std::uint32_t, kHeaderWords>& header) {
  return header[0] == 1 && header[1] == 1;
}

bool is_response(const std::array<std::uint32_t, kHeaderWords>& header) {
  return header[0] == 5 && (header[1] == 1 || header[1] == 2);
}

}  // namespace

ExtraBlob ExtraBlob::from_bytes(ByteView bytes) {
  if (bytes.size() == kSpeakerBlockLen && primitives::le::u32(bytes.data() + 4) == 0) {
    return speaker(primitives::le::u32(bytes.data()), primitives::le::u32(bytes.data() + 8));
  }
  return other(Bytes(bytes.begin(), bytes.end()));
}

Bytes ExtraBlob::to_bytes() const {
  if (const auto* block = std::get_if<Speaker>(&value)) {
    Writer writer;
    writer.u32(block->sender);
    writer.u32(0);
    writer.u32(block->chat_type);
    return std::move(writer).finish();
  }
  return std::get<Other>(value);
}

Result<std::string> read_wide(Reader& reader) {
  auto count = reader.compressed_u32();
  OSTREL_TRY_VOID(count);
  const std::size_t len = std::size_t{*count} * 2;
  if (reader.remaining() < len) {
    return std::unexpected(reader.eof(len));
  }
  auto units = reader.bytes(len);
  OSTREL_TRY_VOID(units);
  return decode_utf16(*units);
}

Result<Bytes> SendToRoomById::network_packet() const {
  const std::u16string units = primitives::cp1252::to_utf16(text);
  if (units.size() > kCompressedU32Max) {
    return std::unexpected(MessageError::unencodable(kTextField, "compressed count overflow"));
  }
  Writer payload;
  payload.u32(context);
  payload.u32(kRequestConstant);
  payload.u32(kRequestConstant);
  payload.u32(room);
  OSTREL_TRY_VOID(payload.compressed_u32(static_cast<std::uint32_t>(units.size())));
  for (char16_t unit : units) {
    payload.u16(static_cast<std::uint16_t>(unit));
  }
  const Bytes block = extra.to_bytes();
  if (block.size() > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("Quentar extra", "byte count overflow"));
  }
  payload.u32(static_cast<std::uint32_t>(block.size()));
  payload.bytes(block);

  if (payload.size() > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("Quentar payload", "byte count overflow"));
  }
  Writer blob;
  for (std::uint32_t word : kRequestHeader) {
    blob.u32(word);
  }
  blob.u32(static_cast<std::uint32_t>(payload.size()));
  blob.bytes(payload.buf());
  return std::move(blob).finish();
}

Result<void> SendToRoomById::write(Writer& writer) const {
  auto packet = network_packet();
  OSTREL_TRY_VOID(packet);
  if (packet->size() > 0xFFFFFFFFu) {
    return std::unexpected(MessageError::unencodable("Quentar packet", "byte count overflow"));
  }
  writer.u32(static_cast<std::uint32_t>(packet->size()));
  writer.bytes(*packet);
  return {};
}

Result<SendToRoomById> SendToRoomById::read(Reader& reader) {
  std::uint32_t size = 0;
  OSTREL_TRY_VOID(fields::get(reader, size));
  if (reader.remaining() < size) {
    return std::unexpected(reader.eof(size));
  }
  const std::size_t blob_at = reader.offset();
  auto blob_bytes = reader.bytes(size);
  OSTREL_TRY_VOID(blob_bytes);
  Reader blob(*blob_bytes, blob_at);
  for (std::uint32_t word : kRequestHeader) {
    OSTREL_TRY_VOID(expect_word(blob, word));
  }
  std::uint32_t payload_size = 0;
  OSTREL_TRY_VOID(fields::get(blob, payload_size));
  const std::size_t payload_at = blob.offset();
  auto payload_bytes = blob.bytes(payload_size);
  OSTREL_TRY_VOID(payload_bytes);
  if (!blob.at_end()) {
    return std::unexpected(MessageError::trailing_bytes(blob.remaining()));
  }

  Reader payload(*payload_bytes, payload_at);
  SendToRoomById request;
  OSTREL_TRY_VOID(fields::get(payload, request.context));
  OSTREL_TRY_VOID(expect_word(payload, kRequestConstant));
  OSTREL_TRY_VOID(expect_word(payload, kRequestConstant));
  OSTREL_TRY_VOID(fields::get(payload, request.room));
  auto text = read_wide(payload);
  OSTREL_TRY_VOID(text);
  request.text = std::move(*text);
  std::uint32_t extra_len = 0;
  OSTREL_TRY_VOID(fields::get(payload, extra_len));
  auto extra = payload.bytes(extra_len);
  OSTREL_TRY_VOID(extra);
  request.extra = ExtraBlob::from_bytes(*extra);
  if (!payload.at_end()) {
    return std::unexpected(MessageError::trailing_bytes(payload.remaining()));
  }
  return request;
}

Result<IncomingPacket> decode_incoming(ByteView body) {
  const std::size_t len = body.size();
  if (len < 4) {
    return std::unexpected(MessageError::unexpected_eof(0, 4, len));
  }
  const std::size_t size = primitives::le::u32(body.data());
  const std::size_t present = len - 4;
  // Never read beyond what the size word claims, nor beyond the body.
  Reader span(body.subspan(4, std::min(present, size)), 0);

  IncomingPacket packet;
  for (std::uint32_t& word : packet.header) {
    OSTREL_TRY_VOID(fields::get(span, word));
  }
  std::uint32_t payload_size = 0;
  OSTREL_TRY_VOID(fields::get(span, payload_size));
  const std::size_t left = span.remaining();

  const bool understood = is_room_event(packet.header) || is_response(packet.header);
  ByteView payload_bytes;
  if (understood && size == present + kOverstatement) {
    if (payload_size != left + kOverstatement) {
      return std::unexpected(MessageError::unexpected_eof(4, size, present));
    }
    packet.kce_overstated_extent = true;
    payload_bytes = span.rest();
  } else {
    if (size > present) {
      return std::unexpected(MessageError::unexpected_eof(4, size, present));
    }
    if (payload_size > left) {
      return std::unexpected(MessageError::unexpected_eof(4 + kFrameLen, payload_size, left));
    }
    auto taken = span.bytes(payload_size);
    OSTREL_TRY_VOID(taken);
    payload_bytes = *taken;
  }

  // Bytes after the payload's fields are ignored: the service appends fields over time.
  Reader payload(payload_bytes, 0);
  if (is_room_event(packet.header)) {
    auto event = read_room_event(payload);
    OSTREL_TRY_VOID(event);
    packet.payload.value = std::move(*event);
  } else if (is_response(packet.header)) {
    RoomResponse response;
    OSTREL_TRY_VOID(fields::get_all(payload, response.context, response.response_type,
                                    response.method, response.result));
    packet.payload.value = response;
  }
  packet.raw.assign(body.begin(), body.end());
  return packet;
}

void write_form(std::string& out, const ExtraBlob& v) {
  if (const auto* block = std::get_if<ExtraBlob::Speaker>(&v.value)) {
    RecordForm(out, "Speaker")
        .field("sender", block->sender)
        .field("chat_type", block->chat_type)
        .end();
    return;
  }
  primitives::write_wrapped(out, "Other", std::get<ExtraBlob::Other>(v.value));
}

void write_form(std::string& out, const SendToRoomById& v) {
  RecordForm(out, "SendToRoomById")
      .field("context", v.context)
      .field("room", v.room)
      .field("text", v.text)
      .field("extra", v.extra)
      .end();
}

void write_form(std::string& out, const RoomEvent& v) {
  RecordForm(out, "RoomEvent")
      .field("room", v.room)
      .field("name", v.name)
      .field("text", v.text)
      .field("extra", v.extra)
      .end();
}

void write_form(std::string& out, const RoomResponse& v) {
  RecordForm(out, "RoomResponse")
      .field("context", v.context)
      .field("response_type", v.response_type)
      .field("method", v.method)
      .field("result", v.result)
      .end();
}

void write_form(std::string& out, const IncomingPayload& v) {
  if (const auto* event = std::get_if<RoomEvent>(&v.value)) {
    primitives::write_wrapped(out, "RoomEvent", *event);
  } else if (const auto* response = std::get_if<RoomResponse>(&v.value)) {
    primitives::write_wrapped(out, "RoomResponse", *response);
  } else {
    out += "Unknown";
  }
}

void write_form(std::string& out, const IncomingPacket& v) {
  RecordForm(out, "IncomingPacket")
      .field("header", v.header)
      .field("payload", v.payload)
      .field("kce_overstated_extent", v.kce_overstated_extent)
      .field("raw", v.raw)
      .end();
}

}  // namespace ostrel::protocol
