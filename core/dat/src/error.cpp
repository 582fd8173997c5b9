#include <ostrel/dat/error.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::dat {

namespace {

using Kind = DatError::Kind;

DatError make(Kind kind) {
  DatError error;
  error.kind = kind;
  return error;
}

// The debug form of a data id inside the error texts: DataId(0x0000ABCD).
std::string id_text(DataId id) {
  return primitives::to_form(id);
}

std::string era_text(ContainerEra era) {
  return primitives::to_form(era);
}

}  // namespace

DatError DatError::bad_magic(std::uint32_t found) {
  auto e = make(Kind::BadMagic);
  e.value = found;
  return e;
}
DatError DatError::bad_block_size(std::uint32_t found) {
  auto e = make(Kind::BadBlockSize);
  e.value = found;
  return e;
}
DatError DatError::not_found(DataId id) {
  auto e = make(Kind::NotFound);
  e.id = id;
  return e;
}
DatError DatError::id_mismatch(DataId directory_id, DataId payload_id) {
  auto e = make(Kind::IdMismatch);
  e.id = directory_id;
  e.payload_id = payload_id;
  return e;
}
DatError DatError::trailing(std::uint64_t left) {
  auto e = make(Kind::Trailing);
  e.size = left;
  return e;
}
DatError DatError::overrun(std::uint64_t missing) {
  auto e = make(Kind::Overrun);
  e.size = missing;
  return e;
}
DatError DatError::compressed(DataId id) {
  auto e = make(Kind::Compressed);
  e.id = id;
  return e;
}
DatError DatError::free_block_in_chain(DataId id, std::uint32_t block) {
  auto e = make(Kind::FreeBlockInChain);
  e.id = id;
  e.value = block;
  return e;
}
DatError DatError::chain_short(std::uint64_t missing, DataId id) {
  auto e = make(Kind::ChainShort);
  e.size = missing;
  e.id = id;
  return e;
}
DatError DatError::block_outside(std::uint32_t offset) {
  auto e = make(Kind::BlockOutside);
  e.value = offset;
  return e;
}
DatError DatError::node_overfull(std::uint32_t node, std::uint64_t count) {
  auto e = make(Kind::NodeOverfull);
  e.value = node;
  e.size = count;
  return e;
}
DatError DatError::node_loop(std::uint32_t node) {
  auto e = make(Kind::NodeLoop);
  e.value = node;
  return e;
}
DatError DatError::too_large(std::uint64_t size, DataId id) {
  auto e = make(Kind::TooLarge);
  e.size = size;
  e.id = id;
  return e;
}
DatError DatError::bucket_index(std::uint8_t index) {
  auto e = make(Kind::BucketIndex);
  e.value = index;
  return e;
}
DatError DatError::hash_count(std::uint32_t buckets, std::uint32_t entries) {
  auto e = make(Kind::HashCount);
  e.value = buckets;
  e.size = entries;
  return e;
}
DatError DatError::io_error(IoError error) {
  auto e = make(Kind::Io);
  e.io = error;
  return e;
}
DatError DatError::wrong_era(std::filesystem::path path, ContainerEra found,
                             ContainerEra expected) {
  auto e = make(Kind::WrongEra);
  e.path = std::move(path);
  e.found = found;
  e.expected = expected;
  return e;
}
DatError DatError::layout_misfit() {
  return make(Kind::LayoutMisfit);
}
DatError DatError::read_only_install(std::filesystem::path path) {
  auto e = make(Kind::ReadOnlyInstall);
  e.path = std::move(path);
  return e;
}
DatError DatError::journal_pending(std::uint8_t record_type) {
  auto e = make(Kind::JournalPending);
  e.value = record_type;
  return e;
}
DatError DatError::journal_magic(std::uint32_t found) {
  auto e = make(Kind::JournalMagic);
  e.value = found;
  return e;
}
DatError DatError::full(std::uint32_t size) {
  auto e = make(Kind::Full);
  e.value = size;
  return e;
}
DatError DatError::free_list_exhausted() {
  return make(Kind::FreeListExhausted);
}
DatError DatError::double_free(std::uint32_t block) {
  auto e = make(Kind::DoubleFree);
  e.value = block;
  return e;
}
DatError DatError::bad_file_size(std::uint32_t file_size, std::uint32_t block_size) {
  auto e = make(Kind::BadFileSize);
  e.value = file_size;
  e.size = block_size;
  return e;
}
DatError DatError::node_blocks(std::uint32_t node, std::uint64_t occupied, std::uint64_t expected) {
  auto e = make(Kind::NodeBlocks);
  e.value = node;
  e.size = occupied;
  e.size2 = expected;
  return e;
}
DatError DatError::not_a_split(std::uint32_t node, std::uint64_t entries) {
  auto e = make(Kind::NotASplit);
  e.value = node;
  e.size = entries;
  return e;
}
DatError DatError::version_zero(DataId id) {
  auto e = make(Kind::VersionZero);
  e.id = id;
  return e;
}
DatError DatError::empty_payload(DataId id) {
  auto e = make(Kind::EmptyPayload);
  e.id = id;
  return e;
}
DatError DatError::entry_index(std::uint32_t node, std::uint64_t index, std::uint64_t entries) {
  auto e = make(Kind::EntryIndex);
  e.value = node;
  e.size = index;
  e.size2 = entries;
  return e;
}
DatError DatError::merge_overflow(std::uint64_t left, std::uint64_t right) {
  auto e = make(Kind::MergeOverflow);
  e.size = left;
  e.size2 = right;
  return e;
}
DatError DatError::donor_vanished(std::uint32_t donor) {
  auto e = make(Kind::DonorVanished);
  e.value = donor;
  return e;
}
DatError DatError::walk_cycle(std::uint32_t node) {
  auto e = make(Kind::WalkCycle);
  e.value = node;
  return e;
}
DatError DatError::malformed(std::string_view reason) {
  auto e = make(Kind::Malformed);
  e.reason = reason;
  return e;
}
DatError DatError::inflated_size(std::uint64_t got, std::uint64_t declared) {
  auto e = make(Kind::InflatedSize);
  e.size = got;
  e.size2 = declared;
  return e;
}
DatError DatError::compressed_short(std::uint64_t length) {
  auto e = make(Kind::CompressedShort);
  e.size = length;
  return e;
}
DatError DatError::compressed_too_large(std::uint64_t declared) {
  auto e = make(Kind::CompressedTooLarge);
  e.size = declared;
  return e;
}

DatError DatError::free_list_damaged(std::uint32_t block) {
  auto e = make(Kind::FreeListDamaged);
  e.value = block;
  return e;
}
DatError DatError::tree_shape(std::uint32_t node) {
  auto e = make(Kind::TreeShape);
  e.value = node;
  return e;
}

std::string DatError::message() const {
  switch (kind) {
    case Kind::BadMagic:
      return fmt::format("header magic {:#x}, expected 0x5442", value);
    case Kind::BadBlockSize:
      return fmt::format("header block size {:#x} is not a positive multiple of 4", value);
    case Kind::NotFound:
      return fmt::format("{} not found", id_text(id));
    case Kind::IdMismatch:
      return fmt::format("payload declares id 0x{:08X}, directory says 0x{:08X}", payload_id.value,
                         id.value);
    case Kind::Trailing:
      return fmt::format("decoder stopped {} bytes before the end of the payload", size);
    case Kind::Overrun:
      return fmt::format("decoder read {} bytes past the end of the payload", size);
    case Kind::Compressed:
      return fmt::format("{} is zlib-compressed, which this reader does not implement",
                         id_text(id));
    case Kind::FreeBlockInChain:
      return fmt::format("block chain for {} walked into a free block at 0x{:08X}", id_text(id),
                         value);
    case Kind::ChainShort:
      return fmt::format("block chain for {} ended {} bytes early", id_text(id), size);
    case Kind::BlockOutside:
      return fmt::format("block offset 0x{:08X} lies outside the file", value);
    case Kind::NodeOverfull:
      return fmt::format("b-tree node at 0x{:08X} declares {} entries (max 61)", value, size);
    case Kind::NodeLoop:
      return fmt::format("the walk from 0x{:08X} loops back on a block it has passed", value);
    case Kind::TooLarge:
      return fmt::format("{} declares {} bytes, more than the file's blocks can hold", id_text(id),
                         size);
    case Kind::BucketIndex:
      return fmt::format("hash-table bucket-size index {} is 23 or more", value);
    case Kind::HashCount:
      return fmt::format("hash table declares {} entries in {} buckets", size, value);
    case Kind::Io:
      return fmt::format("i/o error: {}", io.message());
    case Kind::WrongEra:
      return fmt::format("{} is a {} container, expected {}", path.string(), era_text(found),
                         era_text(expected));
    case Kind::LayoutMisfit:
      return "the container layout's fields do not fit its header, its entry or the prologue";
    case Kind::ReadOnlyInstall:
      return fmt::format("{} is in a read-only retail install; write to a disposable copy instead",
                         path.string());
    case Kind::JournalPending:
      return fmt::format(
          "the transaction journal holds a pending record of type {}; this writer cannot replay "
          "it",
          value);
    case Kind::JournalMagic:
      return fmt::format("transaction journal magic {:#x}, expected 0x4C50", value);
    case Kind::Full:
      return fmt::format("the container is full at {:#x} bytes", value);
    case Kind::FreeListExhausted:
      return "the free list ran out while writing a chain";
    case Kind::DoubleFree:
      return fmt::format(
          "block 0x{:08X} is already on the free list; freeing it again would loop the chain",
          value);
    case Kind::BadFileSize:
      return fmt::format("file size {:#x} is not 0x400 plus a whole number of {:#x} blocks", value,
                         size);
    case Kind::NodeBlocks:
      return fmt::format("b-tree node at 0x{:08X} occupies {} blocks, expected {}", value, size,
                         size2);
    case Kind::NotASplit:
      return fmt::format("b-tree node at 0x{:08X} holds {} entries, which is not a split", value,
                         size);
    case Kind::VersionZero:
      return fmt::format("{} was offered with version 0, which the dat writer refuses",
                         id_text(id));
    case Kind::EmptyPayload:
      return fmt::format(
          "{} was offered an empty payload, which would point the entry at a free block",
          id_text(id));
    case Kind::EntryIndex:
      return fmt::format("b-tree node at 0x{:08X} was asked for entry {} of {}", value, size,
                         size2);
    case Kind::MergeOverflow:
      return fmt::format("merging nodes of {} and {} entries would overflow a 61-entry node", size,
                         size2);
    case Kind::DonorVanished:
      return fmt::format("the donor entry 0x{:08X} vanished from its own subtree", value);
    case Kind::WalkCycle:
      return fmt::format(
          "the b-tree walk from 0x{:08X} did not terminate; the directory has a cycle", value);
    case Kind::Malformed:
      return fmt::format("the compressed record is malformed: {}", reason);
    case Kind::InflatedSize:
      return fmt::format("the compressed record inflated to {} bytes, not the declared {}", size,
                         size2);
    case Kind::CompressedShort:
      return fmt::format("a compressed record of {} bytes is below the 20 the client requires",
                         size);
    case Kind::CompressedTooLarge:
      return fmt::format("a compressed record declares {} bytes, more than any record", size);
    case Kind::FreeListDamaged:
      return fmt::format(
          "block 0x{:08X} on the free list is not marked free; the free list is damaged", value);
    case Kind::TreeShape:
      return fmt::format("b-tree node at 0x{:08X} does not match the depth of its siblings", value);
  }
  return "unknown container error";
}

std::string_view kind_name(DatError::Kind kind) {
  static constexpr std::string_view kNames[] = {
      "BadMagic",           "BadBlockSize",
      "NotFound",           "IdMismatch",
      "Trailing",           "Overrun",
      "Compressed",         "FreeBlockInChain",
      "ChainShort",         "BlockOutside",
      "NodeOverfull",       "NodeLoop",
      "TooLarge",           "BucketIndex",
      "HashCount",          "Io",
      "WrongEra",           "LayoutMisfit",
      "ReadOnlyInstall",    "JournalPending",
      "JournalMagic",       "Full",
      "FreeListExhausted",  "DoubleFree",
      "BadFileSize",        "NodeBlocks",
      "NotASplit",          "VersionZero",
      "EmptyPayload",       "EntryIndex",
      "MergeOverflow",      "DonorVanished",
      "WalkCycle",          "Malformed",
      "InflatedSize",       "CompressedShort",
      "CompressedTooLarge", "FreeListDamaged",
      "TreeShape",
  };
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kNames) ? kNames[index] : "Unknown";
}

void write_form(std::string& out, const DatError& error) {
  using primitives::hex;
  const auto name = kind_name(error.kind);
  switch (error.kind) {
    case Kind::BadMagic:
    case Kind::BadBlockSize:
    case Kind::JournalMagic:
    case Kind::Full:
      out += name;
      out += '(';
      out += hex(error.value, 8);
      out += ')';
      return;
    case Kind::BlockOutside:
    case Kind::NodeLoop:
    case Kind::DoubleFree:
    case Kind::DonorVanished:
    case Kind::WalkCycle:
    case Kind::FreeListDamaged:
    case Kind::TreeShape:
      primitives::RecordForm(out, name).raw_field("offset", hex(error.value, 8)).end();
      return;
    case Kind::BucketIndex:
    case Kind::JournalPending:
      primitives::write_wrapped(out, name, error.value);
      return;
    case Kind::NotFound:
    case Kind::Compressed:
    case Kind::VersionZero:
    case Kind::EmptyPayload:
      primitives::write_wrapped(out, name, error.id);
      return;
    case Kind::IdMismatch:
      primitives::RecordForm(out, name)
          .field("directory", error.id)
          .field("payload", error.payload_id)
          .end();
      return;
    case Kind::Trailing:
    case Kind::Overrun:
    case Kind::CompressedShort:
    case Kind::CompressedTooLarge:
      primitives::write_wrapped(out, name, error.size);
      return;
    case Kind::FreeBlockInChain:
      primitives::RecordForm(out, name)
          .field("id", error.id)
          .raw_field("block", hex(error.value, 8))
          .end();
      return;
    case Kind::ChainShort:
      primitives::RecordForm(out, name).field("missing", error.size).field("id", error.id).end();
      return;
    case Kind::TooLarge:
      primitives::RecordForm(out, name).field("size", error.size).field("id", error.id).end();
      return;
    case Kind::NodeOverfull:
      primitives::RecordForm(out, name)
          .raw_field("node", hex(error.value, 8))
          .field("count", error.size)
          .end();
      return;
    case Kind::HashCount:
      primitives::RecordForm(out, name)
          .field("buckets", error.value)
          .field("entries", error.size)
          .end();
      return;
    case Kind::Io:
      primitives::write_wrapped(out, name, error.io.message());
      return;
    case Kind::WrongEra:
      primitives::RecordForm(out, name)
          .field("path", error.path.string())
          .field("found", error.found)
          .field("expected", error.expected)
          .end();
      return;
    case Kind::ReadOnlyInstall:
      primitives::write_wrapped(out, name, error.path.string());
      return;
    case Kind::BadFileSize:
      primitives::RecordForm(out, name)
          .raw_field("file_size", hex(error.value, 8))
          .raw_field("block_size", hex(error.size, 8))
          .end();
      return;
    case Kind::NodeBlocks:
    case Kind::EntryIndex:
      primitives::RecordForm(out, name)
          .raw_field("node", hex(error.value, 8))
          .field("a", error.size)
          .field("b", error.size2)
          .end();
      return;
    case Kind::NotASplit:
      primitives::RecordForm(out, name)
          .raw_field("node", hex(error.value, 8))
          .field("entries", error.size)
          .end();
      return;
    case Kind::MergeOverflow:
    case Kind::InflatedSize:
      primitives::RecordForm(out, name).field("a", error.size).field("b", error.size2).end();
      return;
    case Kind::Malformed:
      primitives::write_wrapped(out, name, error.reason);
      return;
    case Kind::LayoutMisfit:
    case Kind::FreeListExhausted:
      out += name;
      return;
  }
  out += name;
}

primitives::AssetSourceError to_source_error(const DatError& error) {
  switch (error.kind) {
    case Kind::NotFound:
      return primitives::AssetSourceError::not_found(error.id);
    case Kind::Io:
      return primitives::AssetSourceError::io(DataId{0}, error.io);
    case Kind::Compressed:
    case Kind::FreeBlockInChain:
    case Kind::ChainShort:
    case Kind::VersionZero:
    case Kind::EmptyPayload:
    case Kind::IdMismatch:
      return primitives::AssetSourceError::malformed(error.id, error.message());
    default:
      return primitives::AssetSourceError::malformed(DataId{0}, error.message());
  }
}

}  // namespace ostrel::dat
