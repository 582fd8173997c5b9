#include <ostrel/protocol/opcodes.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::protocol {

const OpcodeInfo* opcode_info(std::uint32_t code) {
  // Halving search over the sorted rows: at most nine comparisons for 354 rows.
  std::size_t low = 0;
  std::size_t high = OPCODES.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const OpcodeInfo& row = OPCODES[middle];
    if (row.opcode == code) {
      return &row;
    }
    if (row.opcode < code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

const OpcodeInfo* Opcode::info() const {
  return opcode_info(code);
}

std::optional<std::string_view> Opcode::name() const {
  if (const OpcodeInfo* row = info()) {
    return row->name;
  }
  return std::nullopt;
}

const OpcodeInfo* opcode_by_name(std::string_view name) {
  for (const OpcodeInfo& row : OPCODES) {
    if (row.name == name) {
      return &row;
    }
  }
  return nullptr;
}

std::string opcode_label(std::uint32_t code) {
  if (const OpcodeInfo* row = opcode_info(code)) {
    return std::string(row->name);
  }
  return primitives::hex(code, 4);
}

void write_form(std::string& out, Opcode opcode) {
  out += "Opcode(";
  primitives::write_hex(out, opcode.code, 4);
  if (const OpcodeInfo* row = opcode.info()) {
    out += ' ';
    out += row->name;
  }
  out += ')';
}

std::string to_string(Opcode opcode) {
  std::string out;
  write_form(out, opcode);
  return out;
}

void write_form(std::string& out, Direction direction) {
  switch (direction) {
    case Direction::ServerToClient:
      out += "ServerToClient";
      return;
    case Direction::ClientToServer:
      out += "ClientToServer";
      return;
    case Direction::Both:
      out += "Both";
      return;
  }
  out += "Direction(";
  primitives::write_form(out, static_cast<unsigned>(direction));
  out += ')';
}

void write_form(std::string& out, const OpcodeInfo& info) {
  using primitives::write_form;
  primitives::RecordForm(out, "OpcodeInfo")
      .field("name", info.name)
      .field("opcode", info.opcode)
      .field("send_queue", info.send_queue)
      .field("recv_queue", info.recv_queue)
      .field("direction", info.direction)
      .end();
}

}  // namespace ostrel::protocol
