#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/events.hpp>

#include <ostrel/protocol/opcodes.hpp>

#include <algorithm>

namespace ostrel::protocol {

Result<SplitUiBlob> split_ui_blob(ByteView message) {
  Reader reader(message, 0);
  std::optional<OrderedEventHeader> header = OrderedEventHeader::read(reader);
  auto type = OSTREL_TRY(reader.u32());
  const std::size_t body_start = reader.pos();
  return SplitUiBlob{type, header, Reader(message.subspan(body_start), body_start)};
}

bool is_game_event(std::uint32_t opcode) {
  const OpcodeInfo* row = opcode_info(opcode);
  if (row == nullptr || row->direction == Direction::ClientToServer) {
    return false;
  }
  if (row->recv_queue != primitives::NetQueue::UiQueue) {
    return false;
  }
  return std::find(kBareUiOpcodes.begin(), kBareUiOpcodes.end(), opcode) == kBareUiOpcodes.end();
}

}  // namespace ostrel::protocol
