#pragma once

// The writer of containers: blocks handed out from the free list and taken back, the file
// grown a mebibyte of blocks at a time, the header's free-list and root fields, the idle
// transaction journal head, and the directory B-tree with its record operations.
//
// Crash safety. Directory nodes are never rewritten in place: an operation builds the nodes
// it changes in memory, writes the record's new chain and every changed node into blocks
// taken from the free list, and only then rewrites the header that names the new root, one
// small write. A crash before that leaves the old tree whole; after it, the new one. Blocks
// that the old tree used (replaced nodes, replaced and deleted records) are not freed while
// the writer lives, so that a reader still holding the old directory never finds another
// record's bytes in them; `close` (or dropping the writer) frees them.

#include <ostrel/dat/btree.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/storage.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::dat {

enum class SaveOutcome : std::uint8_t { Added, Replaced, RefusedOlderIteration };

// Whether a store gives way to a stored copy of a higher iteration.
enum class SaveRule : std::uint8_t { UnlessOlder, Always };

std::string_view outcome_name(SaveOutcome outcome);
void write_form(std::string& out, SaveOutcome outcome);

// Where `find` met an id: the node's offset, the index in the node and the entry.
struct FoundEntry {
  std::uint32_t node = 0;
  std::size_t index = 0;
  BtEntry entry;
};

class DatWriter {
 public:
  // Gathered contiguous writes go to storage in pieces of at most this many bytes.
  static constexpr std::size_t kPendingLimit = 0x400000;

  static DatResult<DatWriter> create_in_as(std::filesystem::path path,
                                           std::unique_ptr<DatStorageMut> storage,
                                           const ContainerLayout& layout,
                                           const DiskFileInfo& header_template);
  static DatResult<DatWriter> open_in_as(std::filesystem::path path,
                                         std::unique_ptr<DatStorageMut> storage,
                                         const ContainerLayout& layout);

  DatWriter(DatWriter&& other) noexcept = default;
  DatWriter& operator=(DatWriter&& other) noexcept;
  DatWriter(const DatWriter&) = delete;
  DatWriter& operator=(const DatWriter&) = delete;
  // Frees the retired blocks and writes the pending bytes; a failure is logged.
  ~DatWriter();

  // ---- blocks ----
  // Writes the bytes as a chain taken from the free list, which must start at `first`
  // (`free_head`); the number of blocks used.
  DatResult<std::uint32_t> store_data(std::span<const std::uint8_t> bytes, std::uint32_t first);
  DatResult<std::vector<std::uint8_t>> load_data(DataId id, std::uint32_t first,
                                                 std::uint64_t length);
  // Returns the chain of a string of `size` bytes to the free list's tail: exactly the
  // blocks that size needs, the last of which must end the chain.
  DatResult<std::uint32_t> delete_blocks(std::uint32_t first, std::uint64_t size);
  DatResult<std::uint32_t> allocate_empty_node();
  DatResult<void> save_file_info();
  DatResult<void> clear_transaction();
  DatResult<void> flush_pending();

  // ---- records ----
  DatResult<std::optional<FoundEntry>> find(DataId id);
  DatResult<std::vector<std::uint8_t>> read(DataId id);
  DatResult<SaveOutcome> save(DataId id, std::span<const std::uint8_t> bytes, std::uint32_t version,
                              std::uint32_t iteration, std::uint32_t date,
                              SaveRule rule = SaveRule::UnlessOlder);
  DatResult<bool> delete_data(DataId id, std::uint32_t iteration);
  // The ids stored in low..high inclusive, ascending.
  DatResult<std::vector<DataId>> ids_in_range(std::uint32_t low, std::uint32_t high);
  DatResult<std::vector<std::int32_t>> iteration_list();
  DatResult<void> add_iteration(std::uint32_t iteration, std::uint32_t date);

  // Frees the blocks retired during the writer's life and writes the pending bytes.
  DatResult<void> close();

  const DiskFileInfo& header() const { return header_; }
  const ContainerLayout& layout() const { return layout_; }
  const std::filesystem::path& path() const { return path_; }
  std::uint64_t writes() const { return writes_; }
  // Chains (first block, byte size) waiting for `close`.
  std::size_t retired() const { return retired_.size(); }

 private:
  friend class TreeEdit;
  DatWriter(std::filesystem::path path, std::unique_ptr<DatStorageMut> storage,
            const ContainerLayout& layout)
      : layout_(layout), path_(std::move(path)), storage_(std::move(storage)) {}

  bool is_block(std::uint32_t offset) const;
  std::uint32_t payload() const { return header_.block_size - 4; }
  std::uint32_t blocks_for(std::uint64_t size) const;
  DatResult<void> write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  DatResult<void> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer);
  DatResult<std::uint32_t> read_pointer(std::uint32_t block);
  DatResult<void> write_pointer(std::uint32_t block, std::uint32_t pointer);
  // Takes `count` blocks from the head of the free list, each checked to be free, and
  // moves the head past them (in memory; the header is written by the caller).
  DatResult<std::vector<std::uint32_t>> take_blocks(std::uint32_t count);
  DatResult<void> write_chain(std::span<const std::uint32_t> blocks,
                              std::span<const std::uint8_t> bytes);
  DatResult<void> grow_once();
  // Grows the file until more than `blocks` are free.
  DatResult<void> ensure_free(std::uint64_t blocks);
  DatResult<BtNode> read_node(std::uint32_t offset);
  DatResult<void> release_retired();
  // Ends a record operation: the idle journal head and the pending bytes, whose failure is
  // reported only when the operation otherwise succeeded.
  template <class T>
  DatResult<T> finish(DatResult<T> result);

  ContainerLayout layout_;
  std::filesystem::path path_;
  std::vector<std::uint8_t> header_image_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t pending_at_ = 0;
  std::uint64_t writes_ = 0;
  DiskFileInfo header_;
  std::unique_ptr<DatStorageMut> storage_;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> retired_;
};

}  // namespace ostrel::dat
