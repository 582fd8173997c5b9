#pragma once

// The error of the data-file container store: every failure of reading, checking and writing
// containers, and of the payload readers the decoders use.

#include <ostrel/dat/storage.hpp>
#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ostrel::dat {

using primitives::ContainerEra;
using primitives::DataId;

struct DatError {
  enum class Kind : std::uint8_t {
    BadMagic,            // value: magic found
    BadBlockSize,        // value: block size found
    NotFound,            // id
    IdMismatch,          // id: directory id, payload_id
    Trailing,            // size: bytes left
    Overrun,             // size: bytes missing
    Compressed,          // id
    FreeBlockInChain,    // id, value: block offset
    ChainShort,          // size: bytes missing, id
    BlockOutside,        // value: offset
    NodeOverfull,        // value: node offset, size: count
    NodeLoop,            // value: node offset
    TooLarge,            // size, id
    BucketIndex,         // value: index
    HashCount,           // value: buckets, size: entries
    Io,                  // io
    WrongEra,            // path, found, expected
    LayoutMisfit,        //
    ReadOnlyInstall,     // path
    JournalPending,      // value: record type
    JournalMagic,        // value: magic found
    Full,                // value: size reached
    FreeListExhausted,   //
    DoubleFree,          // value: block
    BadFileSize,         // value: file size, size: block size
    NodeBlocks,          // value: node, size: blocks occupied, size2: blocks expected
    NotASplit,           // value: node, size: entries
    VersionZero,         // id
    EmptyPayload,        // id
    EntryIndex,          // value: node, size: index asked, size2: entries held
    MergeOverflow,       // size, size2
    DonorVanished,       // value: id of the donor entry
    WalkCycle,           // value: node offset
    Malformed,           // reason
    InflatedSize,        // size: got, size2: declared
    CompressedShort,     // size: length
    CompressedTooLarge,  // size: declared
    FreeListDamaged,     // value: block
    TreeShape,           // value: node offset
  };

  Kind kind = Kind::NotFound;
  DataId id;
  DataId payload_id;
  std::uint32_t value = 0;
  std::uint64_t size = 0;
  std::uint64_t size2 = 0;
  IoError io;
  std::filesystem::path path;
  ContainerEra found = ContainerEra::Classic;
  ContainerEra expected = ContainerEra::Classic;
  std::string_view reason;

  static DatError bad_magic(std::uint32_t found);
  static DatError bad_block_size(std::uint32_t found);
  static DatError not_found(DataId id);
  static DatError id_mismatch(DataId directory_id, DataId payload_id);
  static DatError trailing(std::uint64_t left);
  static DatError overrun(std::uint64_t missing);
  static DatError compressed(DataId id);
  static DatError free_block_in_chain(DataId id, std::uint32_t block);
  static DatError chain_short(std::uint64_t missing, DataId id);
  static DatError block_outside(std::uint32_t offset);
  static DatError node_overfull(std::uint32_t node, std::uint64_t count);
  static DatError node_loop(std::uint32_t node);
  static DatError too_large(std::uint64_t size, DataId id);
  static DatError bucket_index(std::uint8_t index);
  static DatError hash_count(std::uint32_t buckets, std::uint32_t entries);
  static DatError io_error(IoError error);
  static DatError wrong_era(std::filesystem::path path, ContainerEra found, ContainerEra expected);
  static DatError layout_misfit();
  static DatError read_only_install(std::filesystem::path path);
  static DatError journal_pending(std::uint8_t record_type);
  static DatError journal_magic(std::uint32_t found);
  static DatError full(std::uint32_t size);
  static DatError free_list_exhausted();
  static DatError double_free(std::uint32_t block);
  static DatError bad_file_size(std::uint32_t file_size, std::uint32_t block_size);
  static DatError node_blocks(std::uint32_t node, std::uint64_t occupied, std::uint64_t expected);
  static DatError not_a_split(std::uint32_t node, std::uint64_t entries);
  static DatError version_zero(DataId id);
  static DatError empty_payload(DataId id);
  static DatError entry_index(std::uint32_t node, std::uint64_t index, std::uint64_t entries);
  static DatError merge_overflow(std::uint64_t left, std::uint64_t right);
  static DatError donor_vanished(std::uint32_t donor);
  static DatError walk_cycle(std::uint32_t node);
  static DatError malformed(std::string_view reason);
  static DatError inflated_size(std::uint64_t got, std::uint64_t declared);
  static DatError compressed_short(std::uint64_t length);
  static DatError compressed_too_large(std::uint64_t declared);
  static DatError free_list_damaged(std::uint32_t block);
  static DatError tree_shape(std::uint32_t node);

  // The plain-sentence text, e.g. "block chain for DataId(0x06000001) ended 10 bytes early".
  std::string message() const;

  friend bool operator==(const DatError&, const DatError&) = default;
};

// The variant's name, e.g. "ChainShort".
std::string_view kind_name(DatError::Kind kind);

// Diagnostic form: ChainShort { missing: 10, id: DataId(0x06000001) }.
void write_form(std::string& out, const DatError& error);

// The data source's error: NotFound keeps its id, Io becomes the i/o error of id 0, every
// other variant becomes a malformed record whose reason is this error's text.
primitives::AssetSourceError to_source_error(const DatError& error);

template <class T>
using DatResult = std::expected<T, DatError>;

}  // namespace ostrel::dat
