#pragma once

// The byte layout of the two container eras: where the header sits and where each of its
// fields and each directory entry field lies. The reader and the writer work from these
// descriptors alone; no other code knows an offset of the format.

#include <ostrel/dat/error.hpp>
#include <ostrel/primitives/asset.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ostrel::dat {

inline constexpr std::uint32_t kMagic = 0x5442;
// Bytes before the first block; an offset below this never designates a block.
inline constexpr std::uint32_t kPrologueBytes = 0x400;
inline constexpr std::uint32_t kFreeBit = 0x80000000;

// Ids every container reserves for its own bookkeeping.
inline constexpr DataId kIterationListId{0xFFFF0001};
inline constexpr DataId kTombstonesId{0xFFFF0002};
inline constexpr DataId kManifestId{0xFFFF0003};
constexpr bool is_reserved(DataId id) {
  return id.value >= kIterationListId.value && id.value <= kManifestId.value;
}

struct HeaderLayout {
  std::uint64_t at = 0;
  std::uint32_t bytes = 0;
  std::uint32_t file_size = 0;
  std::uint32_t free_head = 0;
  std::uint32_t free_tail = 0;
  std::uint32_t free_count = 0;
  std::uint32_t btree_root = 0;
  std::optional<std::uint32_t> data_set;
  std::optional<std::uint32_t> data_subset;
  std::optional<std::uint32_t> young_lru;
  std::optional<std::uint32_t> old_lru;
  std::optional<std::uint32_t> use_lru;
  std::optional<std::uint32_t> master_map_id;
  std::optional<std::uint32_t> eng_pack_vnum;
  std::optional<std::uint32_t> game_pack_vnum;
  std::optional<std::uint32_t> version_major;
  std::optional<std::uint32_t> version_minor;
  std::optional<std::uint32_t> iteration;

  friend constexpr bool operator==(const HeaderLayout&, const HeaderLayout&) = default;
};

struct EntryLayout {
  std::uint32_t bytes = 0;
  std::uint32_t id = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::optional<std::uint32_t> bits;
  std::optional<std::uint32_t> date;
  std::optional<std::uint32_t> iteration;

  friend constexpr bool operator==(const EntryLayout&, const EntryLayout&) = default;
};

// The modern writer's transaction journal slot inside the prologue.
struct TransactionSlot {
  std::uint64_t at = 0;
  std::uint32_t bytes = 0;
  bool journal = false;

  friend constexpr bool operator==(const TransactionSlot&, const TransactionSlot&) = default;
};

struct ContainerLayout {
  HeaderLayout header;
  EntryLayout entry;
  std::optional<TransactionSlot> transaction;
  ContainerEra era = ContainerEra::Classic;

  // Whether every field lies inside its header or entry, the header inside the prologue and
  // the journal slot inside the prologue without overlapping the header.
  bool fits() const;
  // Bytes of one directory node: 62 branches, a count and 61 entries.
  constexpr std::uint32_t node_bytes() const { return 252 + 61 * entry.bytes; }

  friend constexpr bool operator==(const ContainerLayout&, const ContainerLayout&) = default;
};

inline constexpr ContainerLayout MODERN{
    .header = {.at = 0x140,
               .bytes = 80,
               .file_size = 8,
               .free_head = 20,
               .free_tail = 24,
               .free_count = 28,
               .btree_root = 32,
               .data_set = 12,
               .data_subset = 16,
               .young_lru = 36,
               .old_lru = 40,
               .use_lru = 44,
               .master_map_id = 48,
               .eng_pack_vnum = 52,
               .game_pack_vnum = 56,
               .version_major = 60,
               .version_minor = 76,
               .iteration = std::nullopt},
    .entry =
        {.bytes = 24, .id = 4, .offset = 8, .size = 12, .bits = 0, .date = 16, .iteration = 20},
    .transaction = TransactionSlot{.at = 0x100, .bytes = 64, .journal = true},
    .era = ContainerEra::Modern,
};

inline constexpr ContainerLayout CLASSIC{
    .header = {.at = 0x12C,
               .bytes = 44,
               .file_size = 8,
               .free_head = 16,
               .free_tail = 20,
               .free_count = 24,
               .btree_root = 28,
               .data_set = std::nullopt,
               .data_subset = std::nullopt,
               .young_lru = std::nullopt,
               .old_lru = std::nullopt,
               .use_lru = std::nullopt,
               .master_map_id = std::nullopt,
               .eng_pack_vnum = std::nullopt,
               .game_pack_vnum = std::nullopt,
               .version_major = std::nullopt,
               .version_minor = std::nullopt,
               .iteration = 12},
    .entry = {.bytes = 12,
              .id = 0,
              .offset = 4,
              .size = 8,
              .bits = std::nullopt,
              .date = std::nullopt,
              .iteration = std::nullopt},
    .transaction = std::nullopt,
    .era = ContainerEra::Classic,
};

inline constexpr std::uint32_t kHighResSubset = 0x69466948;  // "HiFi"

// The parsed header.
struct DiskFileInfo {
  std::uint32_t magic = 0;
  std::uint32_t block_size = 0;
  std::uint32_t file_size = 0;
  std::uint32_t data_set = 0;
  std::uint32_t data_subset = 0;
  std::uint32_t free_head = 0;
  std::uint32_t free_tail = 0;
  std::uint32_t free_count = 0;
  std::uint32_t btree_root = 0;
  std::uint32_t young_lru = 0;
  std::uint32_t old_lru = 0;
  bool use_lru = false;
  std::uint32_t master_map_id = 0;
  std::int32_t eng_pack_vnum = 0;
  std::int32_t game_pack_vnum = 0;
  std::array<std::uint8_t, 16> version_major{};
  std::uint32_t version_minor = 0;

  // The header at the start of `bytes` (at least the layout's header length) read with
  // the layout; the classic iteration number travels beside it.
  struct Parsed;
  static DatResult<Parsed> parse_as(std::span<const std::uint8_t> bytes,
                                    const ContainerLayout& layout);
  // Writes the fields the layout places into `bytes` (the header's bytes). The classic
  // iteration field is not written.
  void write_as(std::span<std::uint8_t> bytes, const ContainerLayout& layout) const;

  friend bool operator==(const DiskFileInfo&, const DiskFileInfo&) = default;
};

struct DiskFileInfo::Parsed {
  DiskFileInfo info;
  std::optional<std::uint32_t> iteration;
};

void write_form(std::string& out, const DiskFileInfo& info);

}  // namespace ostrel::dat
