#include <ostrel/dat/btree.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::dat {

BtEntry BtEntry::parse_as(std::span<const std::uint8_t> bytes, const EntryLayout& layout) {
  auto optional_field = [&](std::optional<std::uint32_t> offset) {
    return offset ? primitives::le::u32(bytes, *offset) : 0;
  };
  BtEntry entry;
  entry.bits = optional_field(layout.bits);
  entry.id = DataId{primitives::le::u32(bytes, layout.id)};
  entry.offset = primitives::le::u32(bytes, layout.offset);
  entry.size = primitives::le::u32(bytes, layout.size);
  entry.date = optional_field(layout.date);
  entry.iteration = optional_field(layout.iteration);
  return entry;
}

void BtEntry::write_as(std::span<std::uint8_t> bytes, const EntryLayout& layout) const {
  auto put = [&](std::optional<std::uint32_t> offset, std::uint32_t value) {
    if (offset) {
      primitives::le::put_u32(bytes, *offset, value);
    }
  };
  put(layout.bits, bits);
  put(layout.id, id.value);
  put(layout.offset, offset);
  put(layout.size, size);
  put(layout.date, date);
  put(layout.iteration, iteration);
}

void write_form(std::string& out, const BtEntry& entry) {
  primitives::RecordForm(out, "BtEntry")
      .field("bits", entry.bits)
      .field("id", entry.id)
      .raw_field("offset", primitives::hex(entry.offset, 8))
      .field("size", entry.size)
      .field("date", entry.date)
      .field("iteration", entry.iteration)
      .end();
}

DatResult<BtNode> BtNode::parse_as(std::span<const std::uint8_t> bytes, const EntryLayout& layout,
                                   std::uint32_t node_offset) {
  BtNode node;
  for (std::size_t i = 0; i < kNodeBranches; ++i) {
    node.branches[i] = primitives::le::u32(bytes, i * 4);
  }
  const std::uint32_t count = primitives::le::u32(bytes, kNodeBranches * 4);
  if (count > kNodeEntries) {
    return std::unexpected(DatError::node_overfull(node_offset, count));
  }
  node.entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    node.entries.push_back(BtEntry::parse_as(bytes.subspan(252 + i * layout.bytes), layout));
  }
  return node;
}

std::vector<std::uint8_t> BtNode::write_as(const EntryLayout& layout) const {
  std::vector<std::uint8_t> bytes(252 + kNodeEntries * layout.bytes, 0);
  for (std::size_t i = 0; i < kNodeBranches; ++i) {
    primitives::le::put_u32(bytes, i * 4, branches[i]);
  }
  primitives::le::put_u32(bytes, kNodeBranches * 4, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size() && i < kNodeEntries; ++i) {
    entries[i].write_as(std::span(bytes).subspan(252 + i * layout.bytes), layout);
  }
  return bytes;
}

}  // namespace ostrel::dat
