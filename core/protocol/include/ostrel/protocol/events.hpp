#pragma once

// Game events: the server's messages to one object, received on the UI queue inside the
// 0xF7B0 wrapper.
//
//   offset 0   u32 0xF7B0
//   offset 4   u32 object       the object the event is for
//   offset 8   u32 sequence     that object's running event number
//   offset 12  u32 event type   the record's opcode
//   offset 16  the record's fields; alignment inside them counts from offset 0

#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/order.hpp>

#include <array>
#include <cstdint>
#include <optional>

namespace ostrel::protocol {

// UI-queue codes received from the server that arrive bare, never inside the wrapper.
inline constexpr std::array<std::uint32_t, 15> kBareUiOpcodes = {
    0xEA60,  // Admin_Environs
    0xF630,  // Character_SetPlayerVisualDesc
    0xF643,  // Character_CharGenVerificationResponse
    0xF651,  // Login_AwaitingSubscriptionExpiration
    0xF653,  // Login_ExecuteLogOff
    0xF655,  // Character_CharacterDelete
    0xF658,  // Login_LoginCharacterSet
    0xF659,  // Character_CharacterError
    0xF7C1,  // Login_AccountBanned
    0xF7CA,  // Admin_ReceiveAccountData
    0xF7CB,  // Admin_ReceivePlayerData
    0xF7DC,  // Login_AccountBooted
    0xF7DF,  // Login_EnterGame_ServerReady
    0xF7E0,  // Communication_TextboxString
    0xF7E1,  // Login_WorldInfo
};

// One UI-queue message taken apart: its type (the event type after a header, else the
// message's own opcode), the header when there was a whole one, and a reader over the
// bytes after the type. The reader borrows the bytes given to split_ui_blob and reads
// from message offset 16 after a header, 4 without one.
struct SplitUiBlob {
  std::uint32_t type = 0;
  std::optional<OrderedEventHeader> header;
  Reader body;
};

// Fails only when no type follows the optional header: UnexpectedEof, needed 4, at 0 or
// 12. A message that opens with 0xF7B0 but is shorter than 12 bytes has no header and is
// taken as a bare message of type 0xF7B0.
Result<SplitUiBlob> split_ui_blob(ByteView message);

// Whether messages of this code arrive inside the game-event wrapper: a row of the
// master opcode table received on the UI queue, not ClientToServer, and not one of the
// bare UI codes. Reads only the table.
bool is_game_event(std::uint32_t opcode);

// The bytes of one wrapped game event for `object`; fails only when the record's write
// fails, with that error and no bytes. Does not consult the table.
template <Message T>
Result<Bytes> pack_event(std::uint32_t object, std::uint32_t sequence, const T& record) {
  Writer writer(0);
  OrderedEventHeader{object, sequence}.write(writer);
  writer.u32(static_cast<std::uint32_t>(T::OPCODE));
  if (Result<void> done = write_record(writer, record); !done) {
    return std::unexpected(done.error());
  }
  return std::move(writer).finish();
}

}  // namespace ostrel::protocol
