#include <ostrel/protocol/registry.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/chat_room.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/opcodes.hpp>

namespace ostrel::protocol {

namespace {

constexpr std::uint32_t kGameEvent = 0xF7B0;
constexpr std::uint32_t kGameAction = 0xF7B1;

}  // namespace

bool row_applies(const DecoderEntry& row, bool received) {
  switch (row.kind) {
    case DecoderKind::Sent:
      return !received;
    case DecoderKind::Received:
      return received;
    case DecoderKind::Either:
      break;
  }
  const OpcodeInfo* info = opcode_info(row.code);
  if (info == nullptr) {
    return true;
  }
  return received ? info->direction != Direction::ClientToServer
                  : info->direction != Direction::ServerToClient;
}

std::optional<DecodedBlob> read_blob(bool received, ByteView bytes) {
  if (bytes.size() < 4) {
    return std::nullopt;
  }
  DecodedBlob out;
  out.code = primitives::le::u32(bytes, 0);
  std::size_t header_len = kBareHeaderLen;
  // Only the wrapper of the message's own direction is opened; the sequence words are not
  // read. A wrapper too short for its header is looked up under its own opcode.
  if (received && out.code == kGameEvent && bytes.size() >= kEventHeaderLen) {
    out.recipient = primitives::le::u32(bytes, 4);
    out.code = primitives::le::u32(bytes, 12);
    header_len = kEventHeaderLen;
  } else if (!received && out.code == kGameAction && bytes.size() >= kActionHeaderLen) {
    out.code = primitives::le::u32(bytes, 8);
    header_len = kActionHeaderLen;
  }
  const ByteView body = bytes.subspan(header_len);
  for (const DecoderEntry& row : REGISTRY) {
    if (row.code != out.code || !row_applies(row, received)) {
      continue;
    }
    if (Result<std::string> text = row.decode(body, header_len)) {
      out.decoded.emplace(row.type_path, std::move(*text));
      break;
    }
  }
  return out;
}

std::string message_event_name(std::uint32_t code) {
  return "messages." + opcode_label(code);
}

std::string_view message_direction_text(bool received) {
  return received ? "received" : "sent";
}

namespace codecs {

Result<std::string> quentar_incoming(ByteView body, std::size_t) {
  Result<IncomingPacket> packet = decode_incoming(body);
  if (!packet) {
    return std::unexpected(packet.error());
  }
  return primitives::to_form(*packet);
}

}  // namespace codecs

void write_form(std::string& out, DecoderKind kind) {
  switch (kind) {
    case DecoderKind::Sent:
      out += "Sent";
      return;
    case DecoderKind::Received:
      out += "Received";
      return;
    case DecoderKind::Either:
      out += "Either";
      return;
  }
  out += "DecoderKind(";
  out += std::to_string(static_cast<unsigned>(kind));
  out += ')';
}

void write_form(std::string& out, const DecodedBlob& blob) {
  std::optional<std::pair<std::string, std::string>> decoded;
  if (blob.decoded) {
    decoded.emplace(std::string(blob.decoded->first), blob.decoded->second);
  }
  primitives::RecordForm(out, "DecodedBlob")
      .field("decoded", decoded)
      .field("recipient", blob.recipient)
      .field("code", blob.code)
      .end();
}

}  // namespace ostrel::protocol
