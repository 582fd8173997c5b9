#include <ostrel/dat/layout.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <algorithm>

namespace ostrel::dat {

namespace {

bool inside(std::optional<std::uint32_t> offset, std::uint32_t width, std::uint32_t limit) {
  return !offset || (*offset <= limit && width <= limit - *offset);
}

std::uint32_t field(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> offset) {
  return offset ? primitives::le::u32(bytes, *offset) : 0;
}

}  // namespace

bool ContainerLayout::fits() const {
  const auto& h = header;
  if (h.bytes <= 7) {
    return false;
  }
  for (auto offset :
       {std::optional(h.file_size), std::optional(h.free_head), std::optional(h.free_tail),
        std::optional(h.free_count), std::optional(h.btree_root), h.data_set, h.data_subset,
        h.young_lru, h.old_lru, h.master_map_id, h.eng_pack_vnum, h.game_pack_vnum, h.version_minor,
        h.iteration}) {
    if (!inside(offset, 4, h.bytes)) {
      return false;
    }
  }
  if (!inside(h.version_major, 16, h.bytes) || !inside(h.use_lru, 1, h.bytes)) {
    return false;
  }
  for (auto offset : {std::optional(entry.id), std::optional(entry.offset),
                      std::optional(entry.size), entry.bits, entry.date, entry.iteration}) {
    if (!inside(offset, 4, entry.bytes)) {
      return false;
    }
  }
  if (h.at > kPrologueBytes || h.bytes > kPrologueBytes - h.at) {
    return false;
  }
  if (transaction) {
    const auto& t = *transaction;
    if (t.at > kPrologueBytes || t.bytes > kPrologueBytes - t.at) {
      return false;
    }
    const bool before = t.at + t.bytes <= h.at;
    const bool after = t.at >= h.at + h.bytes;
    if (!before && !after) {
      return false;
    }
  }
  return true;
}

DatResult<DiskFileInfo::Parsed> DiskFileInfo::parse_as(std::span<const std::uint8_t> bytes,
                                                       const ContainerLayout& layout) {
  const auto& h = layout.header;
  DiskFileInfo info;
  info.magic = primitives::le::u32(bytes, 0);
  if (info.magic != kMagic) {
    return std::unexpected(DatError::bad_magic(info.magic));
  }
  info.block_size = primitives::le::u32(bytes, 4);
  if ((info.block_size & 3) != 0 || info.block_size <= 7) {
    return std::unexpected(DatError::bad_block_size(info.block_size));
  }
  info.file_size = primitives::le::u32(bytes, h.file_size);
  info.data_set =
      h.data_set ? primitives::le::u32(bytes, *h.data_set) : (info.block_size == 256 ? 2 : 1);
  info.data_subset = field(bytes, h.data_subset);
  info.free_head = primitives::le::u32(bytes, h.free_head);
  info.free_tail = primitives::le::u32(bytes, h.free_tail);
  info.free_count = primitives::le::u32(bytes, h.free_count);
  info.btree_root = primitives::le::u32(bytes, h.btree_root);
  info.young_lru = field(bytes, h.young_lru);
  info.old_lru = field(bytes, h.old_lru);
  info.use_lru = h.use_lru && bytes[*h.use_lru] != 0;
  info.master_map_id = field(bytes, h.master_map_id);
  info.eng_pack_vnum = static_cast<std::int32_t>(field(bytes, h.eng_pack_vnum));
  info.game_pack_vnum = static_cast<std::int32_t>(field(bytes, h.game_pack_vnum));
  if (h.version_major) {
    std::copy_n(bytes.begin() + *h.version_major, 16, info.version_major.begin());
  }
  info.version_minor = field(bytes, h.version_minor);
  Parsed parsed{info, std::nullopt};
  if (h.iteration) {
    parsed.iteration = primitives::le::u32(bytes, *h.iteration);
  }
  return parsed;
}

void DiskFileInfo::write_as(std::span<std::uint8_t> bytes, const ContainerLayout& layout) const {
  const auto& h = layout.header;
  auto put = [&](std::optional<std::uint32_t> offset, std::uint32_t value) {
    if (offset) {
      primitives::le::put_u32(bytes, *offset, value);
    }
  };
  primitives::le::put_u32(bytes, 0, magic);
  primitives::le::put_u32(bytes, 4, block_size);
  put(h.file_size, file_size);
  put(h.data_set, data_set);
  put(h.data_subset, data_subset);
  put(h.free_head, free_head);
  put(h.free_tail, free_tail);
  put(h.free_count, free_count);
  put(h.btree_root, btree_root);
  put(h.young_lru, young_lru);
  put(h.old_lru, old_lru);
  if (h.use_lru) {
    bytes[*h.use_lru] = use_lru ? 1 : 0;
  }
  put(h.master_map_id, master_map_id);
  put(h.eng_pack_vnum, static_cast<std::uint32_t>(eng_pack_vnum));
  put(h.game_pack_vnum, static_cast<std::uint32_t>(game_pack_vnum));
  if (h.version_major) {
    std::copy(version_major.begin(), version_major.end(), bytes.begin() + *h.version_major);
  }
  put(h.version_minor, version_minor);
}

void write_form(std::string& out, const DiskFileInfo& info) {
  using primitives::hex;
  primitives::RecordForm(out, "DiskFileInfo")
      .raw_field("magic", hex(info.magic, 4))
      .field("block_size", info.block_size)
      .field("file_size", info.file_size)
      .field("data_set", info.data_set)
      .raw_field("data_subset", hex(info.data_subset, 8))
      .field("free_head", info.free_head)
      .field("free_tail", info.free_tail)
      .field("free_count", info.free_count)
      .field("btree_root", info.btree_root)
      .field("young_lru", info.young_lru)
      .field("old_lru", info.old_lru)
      .field("use_lru", info.use_lru)
      .field("master_map_id", info.master_map_id)
      .field("eng_pack_vnum", info.eng_pack_vnum)
      .field("game_pack_vnum", info.game_pack_vnum)
      .field("version_major", info.version_major)
      .field("version_minor", info.version_minor)
      .end();
}

}  // namespace ostrel::dat
