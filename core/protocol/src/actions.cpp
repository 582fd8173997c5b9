#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/actions.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/opcodes.hpp>

namespace ostrel::protocol {

Bytes pack_fieldless_action(std::uint32_t sequence, std::uint32_t action_type) {
  Writer writer(0);
  OrderedActionHeader{sequence}.write(writer);
  writer.u32(action_type);
  return std::move(writer).finish();
}

Result<UnpackedAction> unpack_action(ByteView message) {
  Reader reader(message, 0);
  auto magic = OSTREL_TRY(reader.u32());
  // The opcode is judged before the length: a short message of another kind is reported
  // as what it is, not as a cut-off action.
  if (magic != kGameActionOpcode) {
    return std::unexpected(MessageError::bad_magic(kGameActionOpcode, magic));
  }
  auto sequence = OSTREL_TRY(reader.u32());
  auto action_type = OSTREL_TRY(reader.u32());
  return UnpackedAction{sequence, action_type,
                        Reader(message.subspan(kActionHeaderLen), kActionHeaderLen)};
}

OutboundKind outbound_kind(std::uint32_t opcode) {
  const OpcodeInfo* row = opcode_info(opcode);
  if (row == nullptr || row->direction == Direction::ServerToClient) {
    return OutboundKind::no_client_sender();
  }
  if (!row->send_queue) {
    return OutboundKind::no_client_sender();
  }
  if (*row->send_queue == primitives::NetQueue::Weenie) {
    return OutboundKind::wrapped();
  }
  return OutboundKind::bare(*row->send_queue);
}

void write_form(std::string& out, OutboundKind::Kind kind) {
  switch (kind) {
    case OutboundKind::Kind::Wrapped:
      out += "Wrapped";
      return;
    case OutboundKind::Kind::Bare:
      out += "Bare";
      return;
    case OutboundKind::Kind::NoClientSender:
      out += "NoClientSender";
      return;
  }
  out += "OutboundKind";
}

void write_form(std::string& out, const OutboundKind& kind) {
  if (kind.kind == OutboundKind::Kind::Bare && kind.queue) {
    primitives::write_wrapped(out, "Bare", *kind.queue);
    return;
  }
  write_form(out, kind.kind);
}

}  // namespace ostrel::protocol
