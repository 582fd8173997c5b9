#pragma once

// Game actions: the player's requests to the server, sent inside the 0xF7B1 wrapper.
//
//   offset 0   u32 0xF7B1
//   offset 4   u32 sequence     the caller's running action number, written unchanged
//   offset 8   u32 action type  the record's opcode
//   offset 12  the record's fields; alignment inside them counts from offset 0
//
// An action without fields is exactly 12 bytes. Which opcodes go out this way, bare, or
// not at all is the master opcode table's answer (outbound_kind).

#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/order.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::protocol {

// The bytes of one wrapped game action. Fails only when the record's write fails, with
// that error and no bytes; the sequence is neither checked nor advanced.
template <Message T>
Result<Bytes> pack_action(std::uint32_t sequence, const T& record) {
  Writer writer(0);
  OrderedActionHeader{sequence}.write(writer);
  writer.u32(static_cast<std::uint32_t>(T::OPCODE));
  if (Result<void> done = write_record(writer, record); !done) {
    return std::unexpected(done.error());
  }
  return std::move(writer).finish();
}

// The 12 bytes of an action that carries nothing but its type.
Bytes pack_fieldless_action(std::uint32_t sequence, std::uint32_t action_type);

// A wrapped action taken apart. `body` borrows the bytes given to unpack_action and reads
// from message offset 12 (its base).
struct UnpackedAction {
  std::uint32_t sequence = 0;
  std::uint32_t action_type = 0;
  Reader body;
};

// Takes one whole message (opcode first) apart. A wrong opcode is BadMagic even when the
// message is also too short; a short header is UnexpectedEof at the field that is cut off.
// The action type is not checked against the table and the body is not looked at.
Result<UnpackedAction> unpack_action(ByteView message);

// How a message of a given opcode leaves the client.
struct OutboundKind {
  enum class Kind : std::uint8_t {
    Wrapped,         // a game action: inside 0xF7B1 on the Weenie queue
    Bare,            // opcode then body, on `queue`
    NoClientSender,  // the table gives the client no way to send it
  };

  Kind kind = Kind::NoClientSender;
  // The queue of a Bare answer, whole from the table row; none for the other kinds.
  std::optional<primitives::NetQueue> queue;

  static constexpr OutboundKind wrapped() { return {Kind::Wrapped, std::nullopt}; }
  static constexpr OutboundKind bare(primitives::NetQueue on) { return {Kind::Bare, on}; }
  static constexpr OutboundKind no_client_sender() { return {Kind::NoClientSender, std::nullopt}; }

  bool operator==(const OutboundKind&) const = default;
};

// Reads only the master opcode table; never fails. A ServerToClient row has no sender
// whatever its send queue says; so has every code the table lacks (the wrappers
// themselves, the client's own extension codes).
OutboundKind outbound_kind(std::uint32_t opcode);

// "Wrapped", "Bare(Logon)", "NoClientSender".
void write_form(std::string& out, const OutboundKind& kind);
void write_form(std::string& out, OutboundKind::Kind kind);

}  // namespace ostrel::protocol
