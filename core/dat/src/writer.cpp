#include <ostrel/dat/writer.hpp>

#include <ostrel/dat/iteration.hpp>
#include <ostrel/dat/log_targets.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace ostrel::dat {

namespace {

constexpr std::uint32_t kMaxFileSize = 0x80000000;
constexpr std::uint32_t kGrowBytes = 0x100000;
constexpr std::size_t kMaxEntries = kNodeEntries;  // 61
constexpr std::size_t kMinEntries = 30;
// No real directory is this deep; a walk that goes further is on a cycle.
constexpr int kMaxDepth = 64;
constexpr std::uint8_t kIdleJournal[5] = {0x00, 0x50, 0x4C, 0x00, 0x00};
// Keys of nodes made during an edit, which have no offset yet.
constexpr std::uint64_t kNewNode = std::uint64_t{1} << 32;

}  // namespace

std::string_view outcome_name(SaveOutcome outcome) {
  switch (outcome) {
    case SaveOutcome::Added:
      return "Added";
    case SaveOutcome::Replaced:
      return "Replaced";
    case SaveOutcome::RefusedOlderIteration:
      return "RefusedOlderIteration";
  }
  return "Unknown";
}

void write_form(std::string& out, SaveOutcome outcome) {
  out += outcome_name(outcome);
}

// ---- creation and opening ----

DatResult<DatWriter> DatWriter::create_in_as(std::filesystem::path path,
                                             std::unique_ptr<DatStorageMut> storage,
                                             const ContainerLayout& layout,
                                             const DiskFileInfo& header_template) {
  if (!layout.fits()) {
    return std::unexpected(DatError::layout_misfit());
  }
  const std::uint32_t block_size = header_template.block_size;
  if (block_size < 8 || block_size % 4 != 0) {
    return std::unexpected(DatError::bad_block_size(block_size));
  }
  const std::uint32_t file_size = header_template.file_size;
  if (file_size < 1025 || file_size > kMaxFileSize || (file_size - 1024) % block_size != 0) {
    return std::unexpected(DatError::bad_file_size(file_size, block_size));
  }
  DatWriter writer(std::move(path), std::move(storage), layout);
  DiskFileInfo header = header_template;
  header.magic = kMagic;
  header.free_head = header.free_tail = header.free_count = header.btree_root = 0;
  writer.header_image_.assign(layout.header.bytes, 0);
  header.write_as(writer.header_image_, layout);
  auto parsed = OSTREL_TRY(DiskFileInfo::parse_as(writer.header_image_, layout));
  writer.header_ = parsed.info;

  std::vector<std::uint8_t> prologue(kPrologueBytes, 0);
  OSTREL_TRY_VOID(writer.write(0, prologue));
  if (layout.transaction && layout.transaction->journal) {
    OSTREL_TRY_VOID(writer.write(layout.transaction->at, kIdleJournal));
  }
  const std::uint32_t count = (file_size - kPrologueBytes) / block_size;
  std::vector<std::uint8_t> block(block_size, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t at = kPrologueBytes + i * block_size;
    const std::uint32_t next = i + 1 < count ? (at + block_size) | kFreeBit : kFreeBit;
    primitives::le::put_u32(block, 0, next);
    OSTREL_TRY_VOID(writer.write(at, block));
  }
  writer.header_.free_head = kPrologueBytes;
  writer.header_.free_tail = kPrologueBytes + (count - 1) * block_size;
  writer.header_.free_count = count;
  OSTREL_TRY_VOID(writer.save_file_info());
  auto root = OSTREL_TRY(writer.allocate_empty_node());
  writer.header_.btree_root = root;
  OSTREL_TRY_VOID(writer.save_file_info());
  OSTREL_TRY_VOID(writer.flush_pending());
  return writer;
}

DatResult<DatWriter> DatWriter::open_in_as(std::filesystem::path path,
                                           std::unique_ptr<DatStorageMut> storage,
                                           const ContainerLayout& layout) {
  if (!layout.fits()) {
    return std::unexpected(DatError::layout_misfit());
  }
  DatWriter writer(std::move(path), std::move(storage), layout);
  writer.header_image_.assign(layout.header.bytes, 0);
  if (auto read = writer.storage_->read_exact_at(layout.header.at, writer.header_image_); !read) {
    return std::unexpected(DatError::io_error(read.error()));
  }
  auto parsed = OSTREL_TRY(DiskFileInfo::parse_as(writer.header_image_, layout));
  writer.header_ = parsed.info;
  const std::uint32_t block_size = writer.header_.block_size;
  if (block_size < 8 || block_size % 4 != 0) {
    return std::unexpected(DatError::bad_block_size(block_size));
  }
  const std::uint32_t file_size = writer.header_.file_size;
  if (file_size < 1025 || file_size > kMaxFileSize || (file_size - 1024) % block_size != 0) {
    return std::unexpected(DatError::bad_file_size(file_size, block_size));
  }
  if (layout.transaction && layout.transaction->journal) {
    std::uint8_t head[5];
    if (auto read = writer.storage_->read_exact_at(layout.transaction->at, head); !read) {
      return std::unexpected(DatError::io_error(read.error()));
    }
    const std::uint32_t magic = primitives::le::u32(head, 1);
    if (magic != 0x4C50) {
      return std::unexpected(DatError::journal_magic(magic));
    }
    if (head[0] != 0) {
      return std::unexpected(DatError::journal_pending(head[0]));
    }
  }
  // A free count that says more than the file has blocks would let the writer hand out
  // blocks that are not there.
  if (writer.header_.free_count > (file_size - kPrologueBytes) / block_size) {
    return std::unexpected(DatError::free_list_damaged(writer.header_.free_head));
  }
  return writer;
}

DatWriter& DatWriter::operator=(DatWriter&& other) noexcept {
  if (this != &other) {
    if (storage_) {
      if (auto closed = close(); !closed) {
        primitives::log::error(log_targets::kDat, "closing the writer of {} failed: {}",
                               path_.string(), closed.error().message());
      }
    }
    layout_ = other.layout_;
    path_ = std::move(other.path_);
    header_image_ = std::move(other.header_image_);
    pending_ = std::move(other.pending_);
    pending_at_ = other.pending_at_;
    writes_ = other.writes_;
    header_ = other.header_;
    storage_ = std::move(other.storage_);
    retired_ = std::move(other.retired_);
  }
  return *this;
}

DatWriter::~DatWriter() {
  if (!storage_) {
    return;
  }
  if (auto closed = close(); !closed) {
    primitives::log::error(log_targets::kDat, "closing the writer of {} failed: {}", path_.string(),
                           closed.error().message());
  }
}

DatResult<void> DatWriter::close() {
  auto released = release_retired();
  auto flushed = flush_pending();
  if (!released) {
    return released;
  }
  return flushed;
}

// ---- raw access ----

bool DatWriter::is_block(std::uint32_t offset) const {
  return offset >= kPrologueBytes && offset < header_.file_size &&
         (offset - kPrologueBytes) % header_.block_size == 0;
}

std::uint32_t DatWriter::blocks_for(std::uint64_t size) const {
  return static_cast<std::uint32_t>((size + payload() - 1) / payload());
}

DatResult<void> DatWriter::flush_pending() {
  if (pending_.empty()) {
    return {};
  }
  ++writes_;
  auto written = storage_->write_all_at(pending_at_, pending_);
  pending_.clear();
  if (!written) {
    return std::unexpected(DatError::io_error(written.error()));
  }
  return {};
}

DatResult<void> DatWriter::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!pending_.empty() && offset == pending_at_ + pending_.size() &&
      pending_.size() + bytes.size() <= kPendingLimit) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    return {};
  }
  if (auto ok = flush_pending(); !ok) {
    return ok;
  }
  pending_at_ = offset;
  pending_.assign(bytes.begin(), bytes.end());
  return {};
}

DatResult<void> DatWriter::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (!pending_.empty() && offset < pending_at_ + pending_.size() &&
      pending_at_ < offset + buffer.size()) {
    if (auto ok = flush_pending(); !ok) {
      return ok;
    }
  }
  if (auto read = storage_->read_exact_at(offset, buffer); !read) {
    return std::unexpected(DatError::io_error(read.error()));
  }
  return {};
}

DatResult<std::uint32_t> DatWriter::read_pointer(std::uint32_t block) {
  std::uint8_t bytes[4];
  OSTREL_TRY_VOID(read_at(block, bytes));
  return primitives::le::u32(bytes, 0);
}

DatResult<void> DatWriter::write_pointer(std::uint32_t block, std::uint32_t pointer) {
  std::uint8_t bytes[4];
  primitives::le::put_u32(bytes, 0, pointer);
  return write(block, bytes);
}

DatResult<void> DatWriter::save_file_info() {
  const HeaderLayout& h = layout_.header;
  primitives::le::put_u32(header_image_, h.file_size, header_.file_size);
  primitives::le::put_u32(header_image_, h.free_head, header_.free_head);
  primitives::le::put_u32(header_image_, h.free_tail, header_.free_tail);
  primitives::le::put_u32(header_image_, h.free_count, header_.free_count);
  primitives::le::put_u32(header_image_, h.btree_root, header_.btree_root);
  return write(h.at, header_image_);
}

DatResult<void> DatWriter::clear_transaction() {
  if (layout_.transaction && layout_.transaction->journal) {
    return write(layout_.transaction->at, kIdleJournal);
  }
  return {};
}

template <class T>
DatResult<T> DatWriter::finish(DatResult<T> result) {
  if (result) {
    if (auto ok = clear_transaction(); !ok) {
      // What is still pending goes out all the same; the clearing's failure is the one the
      // caller gets, and a flush that fails after it is logged rather than lost.
      if (auto flushed = flush_pending(); !flushed) {
        primitives::log::warn(log_targets::kDat, "writing {} after a failed journal clear: {}",
                              path_.string(), flushed.error().message());
      }
      return std::unexpected(ok.error());
    }
  }
  auto flushed = flush_pending();
  if (result && !flushed) {
    return std::unexpected(flushed.error());
  }
  return result;
}

// ---- blocks ----

DatResult<std::vector<std::uint32_t>> DatWriter::take_blocks(std::uint32_t count) {
  std::vector<std::uint32_t> blocks;
  if (count == 0) {
    return blocks;
  }
  if (header_.free_count < count) {
    return std::unexpected(DatError::free_list_exhausted());
  }
  blocks.reserve(count);
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t current = header_.free_head;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (current == 0) {
      return std::unexpected(DatError::free_list_exhausted());
    }
    if (!is_block(current)) {
      return std::unexpected(DatError::block_outside(current));
    }
    auto pointer = OSTREL_TRY(read_pointer(current));
    // A block in use on the free list (or one met twice) would hand a live record's
    // blocks to a new chain; the damage is refused, never spread.
    if ((pointer & kFreeBit) == 0 || !seen.insert(current).second) {
      return std::unexpected(DatError::free_list_damaged(current));
    }
    blocks.push_back(current);
    current = pointer & ~kFreeBit;
  }
  header_.free_count -= count;
  if (header_.free_count == 0) {
    // An empty list names no block: the next freed or grown chain becomes head and tail.
    header_.free_head = 0;
    header_.free_tail = 0;
  } else {
    if (current == 0) {
      return std::unexpected(DatError::free_list_exhausted());
    }
    header_.free_head = current;
  }
  return blocks;
}

DatResult<void> DatWriter::write_chain(std::span<const std::uint32_t> blocks,
                                       std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  std::vector<std::uint8_t> block;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t part = std::min<std::size_t>(payload(), bytes.size() - at);
    block.assign(4 + part, 0);
    primitives::le::put_u32(block, 0, i + 1 < blocks.size() ? blocks[i + 1] : 0);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), part, block.begin() + 4);
    if (auto ok = write(blocks[i], block); !ok) {
      return ok;
    }
    at += part;
  }
  return {};
}

DatResult<std::uint32_t> DatWriter::store_data(std::span<const std::uint8_t> bytes,
                                               std::uint32_t first) {
  if (bytes.empty()) {
    return 0;
  }
  if (!is_block(first)) {
    return std::unexpected(DatError::block_outside(first));
  }
  if (first != header_.free_head) {
    return std::unexpected(DatError::free_list_damaged(first));
  }
  const DiskFileInfo before = header_;
  auto blocks = take_blocks(blocks_for(bytes.size()));
  if (!blocks) {
    header_ = before;
    return std::unexpected(blocks.error());
  }
  // The header moves the free list past the chain before the chain is written, so that a
  // crash in between loses those blocks rather than leaving used blocks on the free list.
  OSTREL_TRY_VOID(save_file_info());
  OSTREL_TRY_VOID(write_chain(*blocks, bytes));
  return static_cast<std::uint32_t>(blocks->size());
}

DatResult<std::vector<std::uint8_t>> DatWriter::load_data(DataId id, std::uint32_t first,
                                                          std::uint64_t length) {
  const std::uint64_t blocks = (header_.file_size - kPrologueBytes) / header_.block_size;
  if (length > std::uint64_t{payload()} * blocks) {
    return std::unexpected(DatError::too_large(length, id));
  }
  std::vector<std::uint8_t> out;
  if (length == 0) {
    return out;
  }
  if (first == 0) {
    return std::unexpected(DatError::chain_short(length, id));
  }
  out.resize(length);
  std::uint64_t at = 0;
  std::uint32_t block = first;
  std::vector<std::uint8_t> buffer;
  while (true) {
    if (!is_block(block)) {
      return std::unexpected(DatError::block_outside(block));
    }
    const std::uint64_t part = std::min<std::uint64_t>(payload(), length - at);
    buffer.resize(4 + part);
    OSTREL_TRY_VOID(read_at(block, buffer));
    const std::uint32_t next = primitives::le::u32(buffer, 0);
    std::copy_n(buffer.begin() + 4, part, out.begin() + static_cast<std::ptrdiff_t>(at));
    at += part;
    if (at == length) {
      return out;
    }
    if ((next & kFreeBit) != 0) {
      return std::unexpected(DatError::free_block_in_chain(id, block));
    }
    if (next == block) {
      return std::unexpected(DatError::node_loop(block));
    }
    if (next == 0) {
      return std::unexpected(DatError::chain_short(length - at, id));
    }
    block = next;
  }
}

DatResult<std::uint32_t> DatWriter::delete_blocks(std::uint32_t first, std::uint64_t size) {
  if (first == 0 || size == 0) {
    return 0;
  }
  const std::uint32_t count = blocks_for(size);
  // Every block is checked before anything is written, so that a damaged chain frees
  // nothing at all.
  std::vector<std::uint32_t> chain;
  chain.reserve(count);
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t block = first;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!is_block(block)) {
      return std::unexpected(DatError::block_outside(block));
    }
    auto pointer = OSTREL_TRY(read_pointer(block));
    if ((pointer & kFreeBit) != 0 || !seen.insert(block).second) {
      return std::unexpected(DatError::double_free(block));
    }
    chain.push_back(block);
    if (i + 1 < count) {
      if (pointer == 0) {
        return std::unexpected(DatError::chain_short((count - i - 1) * payload(), DataId{0}));
      }
      block = pointer;
    } else if (pointer != 0) {
      return std::unexpected(DatError::node_blocks(first, count + 1, count));
    }
  }
  if (header_.free_count != 0 && !is_block(header_.free_tail)) {
    return std::unexpected(DatError::block_outside(header_.free_tail));
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::uint32_t next = i + 1 < chain.size() ? chain[i + 1] | kFreeBit : kFreeBit;
    OSTREL_TRY_VOID(write_pointer(chain[i], next));
  }
  if (header_.free_count == 0) {
    header_.free_head = first;
  } else
    OSTREL_TRY_VOID(write_pointer(header_.free_tail, first | kFreeBit));
  header_.free_tail = chain.back();
  header_.free_count += count;
  OSTREL_TRY_VOID(save_file_info());
  return count;
}

DatResult<std::uint32_t> DatWriter::allocate_empty_node() {
  if (header_.free_count == 0) {
    OSTREL_TRY_VOID(ensure_free(blocks_for(layout_.node_bytes())));
  }
  if (!is_block(header_.free_head)) {
    return std::unexpected(DatError::block_outside(header_.free_head));
  }
  const std::uint32_t at = header_.free_head;
  const std::vector<std::uint8_t> node(layout_.node_bytes(), 0);
  OSTREL_TRY_VOID(store_data(node, at));
  return at;
}

DatResult<void> DatWriter::grow_once() {
  const std::uint32_t block_size = header_.block_size;
  const std::uint32_t room =
      header_.file_size >= kMaxFileSize ? 0 : (kMaxFileSize - header_.file_size) / block_size;
  // Blocks larger than a mebibyte still grow by one block at a time.
  const std::uint32_t step = std::max<std::uint32_t>(1, kGrowBytes / block_size);
  const std::uint32_t k = std::min(room, step);
  if (k == 0) {
    return std::unexpected(DatError::full(header_.file_size));
  }
  if (header_.free_count != 0) {
    if (!is_block(header_.free_tail)) {
      return std::unexpected(DatError::block_outside(header_.free_tail));
    }
    auto tail = OSTREL_TRY(read_pointer(header_.free_tail));
    if ((tail & kFreeBit) == 0) {
      return std::unexpected(DatError::free_list_damaged(header_.free_tail));
    }
  }
  const std::uint64_t first = header_.file_size;
  const std::uint64_t end = first + std::uint64_t{k} * block_size;
  if (end > kMaxFileSize) {
    return std::unexpected(DatError::bad_file_size(static_cast<std::uint32_t>(first), block_size));
  }
  std::vector<std::uint8_t> block(block_size, 0);
  for (std::uint32_t i = 0; i < k; ++i) {
    const std::uint64_t at = first + std::uint64_t{i} * block_size;
    const std::uint32_t next =
        i + 1 < k ? static_cast<std::uint32_t>(at + block_size) | kFreeBit : kFreeBit;
    primitives::le::put_u32(block, 0, next);
    if (auto ok = write(at, block); !ok) {
      return ok;
    }
  }
  const auto first_block = static_cast<std::uint32_t>(first);
  const auto last_block = static_cast<std::uint32_t>(end - block_size);
  header_.file_size = static_cast<std::uint32_t>(end);
  if (header_.free_count == 0) {
    header_.free_head = first_block;
  } else if (auto ok = write_pointer(header_.free_tail, first_block | kFreeBit); !ok) {
    return ok;
  }
  header_.free_tail = last_block;
  header_.free_count += k;
  return save_file_info();
}

DatResult<void> DatWriter::ensure_free(std::uint64_t blocks) {
  while (blocks >= header_.free_count) {
    if (auto ok = grow_once(); !ok) {
      return ok;
    }
  }
  return {};
}

DatResult<void> DatWriter::release_retired() {
  while (!retired_.empty()) {
    const auto [first, size] = retired_.back();
    if (auto freed = delete_blocks(first, size); !freed) {
      // A chain that cannot be freed is left out of the free list: lost space, never a
      // block handed out twice.
      primitives::log::warn(log_targets::kDat, "{}: the retired chain at {:#x} was not freed: {}",
                            path_.string(), first, freed.error().message());
    }
    retired_.pop_back();
  }
  return {};
}

// ---- nodes ----

DatResult<BtNode> DatWriter::read_node(std::uint32_t offset) {
  if (!is_block(offset)) {
    return std::unexpected(DatError::block_outside(offset));
  }
  const auto bytes = OSTREL_TRY(load_data(DataId{0}, offset, layout_.node_bytes()));
  return BtNode::parse_as(bytes, layout_.entry, offset);
}

namespace {

std::size_t lower_index(const std::vector<BtEntry>& entries, DataId id) {
  return static_cast<std::size_t>(
      std::lower_bound(entries.begin(), entries.end(), id,
                       [](const BtEntry& entry, DataId key) { return entry.id < key; }) -
      entries.begin());
}

}  // namespace

// One change of the directory, built in memory over the nodes it reads, then written as new
// nodes bottom-up and published by the header.
class TreeEdit {
 public:
  struct Node {
    std::uint32_t origin = 0;  // the offset it was read from; 0 for a new node
    bool dirty = false;
    std::vector<std::uint64_t> branches;  // empty in a leaf
    std::vector<BtEntry> entries;
    bool leaf() const { return branches.empty(); }
  };

  explicit TreeEdit(DatWriter& writer) : w_(writer), root_(writer.header_.btree_root) {}

  DatResult<Node*> get(std::uint64_t key) {
    if (auto found = nodes_.find(key); found != nodes_.end()) {
      return &found->second;
    }
    if (key >= kNewNode) {
      return std::unexpected(DatError::block_outside(0));
    }
    const auto offset = static_cast<std::uint32_t>(key);
    auto parsed = OSTREL_TRY(w_.read_node(offset));
    Node node;
    node.origin = offset;
    node.entries = std::move(parsed.entries);
    if (!parsed.is_leaf()) {
      node.branches.assign(
          parsed.branches.begin(),
          parsed.branches.begin() + static_cast<std::ptrdiff_t>(node.entries.size() + 1));
    }
    return &nodes_.emplace(key, std::move(node)).first->second;
  }

  std::uint64_t make_node() {
    const std::uint64_t key = next_new_++;
    Node node;
    node.dirty = true;
    nodes_.emplace(key, std::move(node));
    return key;
  }

  static std::uint32_t offset_of(std::uint64_t key) {
    return key >= kNewNode ? 0 : static_cast<std::uint32_t>(key);
  }

  // ---- insertion ----

  DatResult<void> split(std::uint64_t parent_key, std::size_t index) {
    auto parent = OSTREL_TRY(get(parent_key));
    const std::uint64_t child_key = parent->branches[index];
    auto child = OSTREL_TRY(get(child_key));
    if (child->entries.size() != kMaxEntries) {
      return std::unexpected(DatError::not_a_split(offset_of(child_key), child->entries.size()));
    }
    const std::uint64_t sibling_key = make_node();
    Node& sibling = nodes_.at(sibling_key);
    Node& c = *child;
    sibling.entries.assign(c.entries.begin() + 31, c.entries.end());
    if (!c.leaf()) {
      sibling.branches.assign(c.branches.begin() + 31, c.branches.end());
      c.branches.resize(31);
    }
    const BtEntry middle = c.entries[30];
    c.entries.resize(30);
    c.dirty = true;
    Node& p = *parent;
    p.entries.insert(p.entries.begin() + static_cast<std::ptrdiff_t>(index), middle);
    p.branches.insert(p.branches.begin() + static_cast<std::ptrdiff_t>(index) + 1, sibling_key);
    p.dirty = true;
    return {};
  }

  DatResult<void> insert(const BtEntry& entry) {
    auto root = OSTREL_TRY(get(root_));
    if (root->entries.size() >= kMaxEntries) {
      const std::uint64_t top = make_node();
      nodes_.at(top).branches.push_back(root_);
      root_ = top;
      if (auto ok = split(top, 0); !ok) {
        return ok;
      }
    }
    std::uint64_t key = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      auto node = OSTREL_TRY(get(key));
      std::size_t i = lower_index(node->entries, entry.id);
      if (node->leaf()) {
        node->entries.insert(node->entries.begin() + static_cast<std::ptrdiff_t>(i), entry);
        node->dirty = true;
        slot_ = {key, i};
        return {};
      }
      auto child = OSTREL_TRY(get(node->branches[i]));
      if (child->entries.size() >= kMaxEntries) {
        if (auto ok = split(key, i); !ok) {
          return ok;
        }
        if (node->entries[i].id < entry.id) {
          ++i;
        }
      }
      key = node->branches[i];
    }
    return std::unexpected(DatError::walk_cycle(offset_of(key)));
  }

  // Sets the entry of an id already in the tree; the old entry is returned.
  DatResult<BtEntry> replace(const BtEntry& entry) {
    std::uint64_t key = root_;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      auto node = OSTREL_TRY(get(key));
      const std::size_t i = lower_index(node->entries, entry.id);
      if (i < node->entries.size() && node->entries[i].id == entry.id) {
        const BtEntry old = node->entries[i];
        node->entries[i] = entry;
        node->dirty = true;
        slot_ = {key, i};
        return old;
      }
      if (node->leaf()) {
        return std::unexpected(DatError::not_found(entry.id));
      }
      key = node->branches[i];
    }
    return std::unexpected(DatError::walk_cycle(offset_of(key)));
  }

  // ---- deletion ----

  DatResult<BtEntry> extreme(std::uint64_t key, bool largest) {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      auto node = OSTREL_TRY(get(key));
      if (node->leaf()) {
        if (node->entries.empty()) {
          return std::unexpected(DatError::donor_vanished(offset_of(key)));
        }
        return largest ? node->entries.back() : node->entries.front();
      }
      key = largest ? node->branches.back() : node->branches.front();
    }
    return std::unexpected(DatError::walk_cycle(offset_of(key)));
  }

  DatResult<void> same_depth(const Node& a, const Node& b, std::uint64_t key) {
    if (a.leaf() != b.leaf()) {
      return std::unexpected(DatError::tree_shape(offset_of(key)));
    }
    return {};
  }

  // Joins branch e, the separator e and branch e + 1 into branch e.
  DatResult<std::uint64_t> merge(Node& parent, std::size_t e) {
    if (e >= parent.entries.size()) {
      return std::unexpected(DatError::entry_index(0, e, parent.entries.size()));
    }
    const std::uint64_t left_key = parent.branches[e];
    const std::uint64_t right_key = parent.branches[e + 1];
    auto left = OSTREL_TRY(get(left_key));
    auto right = OSTREL_TRY(get(right_key));
    Node& l = *left;
    Node& r = *right;
    if (l.entries.size() + r.entries.size() >= kMaxEntries) {
      return std::unexpected(DatError::merge_overflow(l.entries.size(), r.entries.size()));
    }
    OSTREL_TRY_VOID(same_depth(l, r, right_key));
    l.entries.push_back(parent.entries[e]);
    l.entries.insert(l.entries.end(), r.entries.begin(), r.entries.end());
    l.branches.insert(l.branches.end(), r.branches.begin(), r.branches.end());
    l.dirty = true;
    parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(e));
    parent.branches.erase(parent.branches.begin() + static_cast<std::ptrdiff_t>(e) + 1);
    parent.dirty = true;
    dropped_.push_back(r.origin);
    return left_key;
  }

  DatResult<void> rotate(Node& parent, std::size_t i, bool from_left) {
    const std::uint64_t child_key = parent.branches[i];
    const std::uint64_t sibling_key = parent.branches[from_left ? i - 1 : i + 1];
    auto child = OSTREL_TRY(get(child_key));
    auto sibling = OSTREL_TRY(get(sibling_key));
    Node& k = *child;
    Node& s = *sibling;
    if (auto ok = same_depth(k, s, sibling_key); !ok) {
      return ok;
    }
    if (from_left) {
      k.entries.insert(k.entries.begin(), parent.entries[i - 1]);
      if (!k.leaf()) {
        k.branches.insert(k.branches.begin(), s.branches.back());
        s.branches.pop_back();
      }
      parent.entries[i - 1] = s.entries.back();
      s.entries.pop_back();
    } else {
      k.entries.push_back(parent.entries[i]);
      if (!k.leaf()) {
        k.branches.push_back(s.branches.front());
        s.branches.erase(s.branches.begin());
      }
      parent.entries[i] = s.entries.front();
      s.entries.erase(s.entries.begin());
    }
    k.dirty = s.dirty = parent.dirty = true;
    return {};
  }

  // Removes the id from the subtree at `key`, whose node (unless it is the root) holds more
  // than the minimum; the removed entry, or none.
  DatResult<std::optional<BtEntry>> remove(std::uint64_t key, DataId id, int depth) {
    if (depth >= kMaxDepth) {
      return std::unexpected(DatError::walk_cycle(offset_of(key)));
    }
    auto found_node = OSTREL_TRY(get(key));
    Node& node = *found_node;
    const std::size_t i = lower_index(node.entries, id);
    const bool here = i < node.entries.size() && node.entries[i].id == id;
    if (node.leaf()) {
      if (!here) {
        return std::optional<BtEntry>();
      }
      const BtEntry removed = node.entries[i];
      node.entries.erase(node.entries.begin() + static_cast<std::ptrdiff_t>(i));
      node.dirty = true;
      return std::optional<BtEntry>(removed);
    }
    if (here) {
      auto left = OSTREL_TRY(get(node.branches[i]));
      auto right = OSTREL_TRY(get(node.branches[i + 1]));
      const BtEntry removed = node.entries[i];
      const bool use_left = left->entries.size() > kMinEntries;
      if (use_left || right->entries.size() > kMinEntries) {
        const std::uint64_t donor_side = node.branches[use_left ? i : i + 1];
        auto donor = OSTREL_TRY(extreme(donor_side, use_left));
        node.entries[i] = donor;
        node.dirty = true;
        auto taken = OSTREL_TRY(remove(donor_side, donor.id, depth + 1));
        if (!taken) {
          return std::unexpected(DatError::donor_vanished(donor.id.value));
        }
        return std::optional<BtEntry>(removed);
      }
      auto merged = OSTREL_TRY(merge(node, i));
      return remove(merged, id, depth + 1);
    }
    std::size_t child_index = i;
    auto child = OSTREL_TRY(get(node.branches[child_index]));
    if (child->entries.size() <= kMinEntries) {
      std::optional<std::size_t> left_count;
      std::optional<std::size_t> right_count;
      if (child_index > 0) {
        auto left = OSTREL_TRY(get(node.branches[child_index - 1]));
        left_count = left->entries.size();
      }
      if (child_index < node.entries.size()) {
        auto right = OSTREL_TRY(get(node.branches[child_index + 1]));
        right_count = right->entries.size();
      }
      if (left_count && *left_count > kMinEntries) {
        OSTREL_TRY_VOID(rotate(node, child_index, true));
      } else if (right_count && *right_count > kMinEntries) {
        OSTREL_TRY_VOID(rotate(node, child_index, false));
      } else if (right_count) {
        OSTREL_TRY_VOID(merge(node, child_index));
      } else if (left_count) {
        OSTREL_TRY_VOID(merge(node, child_index - 1));
        --child_index;
      }
    }
    return remove(node.branches[child_index], id, depth + 1);
  }

  DatResult<std::optional<BtEntry>> remove(DataId id) {
    auto removed = remove(root_, id, 0);
    if (!removed) {
      return removed;
    }
    auto root = OSTREL_TRY(get(root_));
    if (root->entries.empty() && !root->leaf()) {
      dropped_.push_back(root->origin);
      root_ = root->branches.front();
    }
    return removed;
  }

  // ---- writing ----

  // Writes the record bytes (if any) into the entry at the slot, then every changed node,
  // children before parents, then the header naming the new root.
  DatResult<void> commit(std::span<const std::uint8_t> record) {
    std::set<std::uint64_t> visited;
    std::vector<std::uint64_t> order;
    if (auto ok = mark(root_, 0, visited, order); !ok) {
      return ok;
    }
    const std::uint32_t node_blocks = w_.blocks_for(w_.layout_.node_bytes());
    const std::uint32_t data_blocks = record.empty() ? 0 : w_.blocks_for(record.size());
    const std::uint64_t needed = data_blocks + std::uint64_t{node_blocks} * order.size();
    const DiskFileInfo before = w_.header_;
    if (auto ok = w_.ensure_free(needed); !ok) {
      return ok;
    }
    auto blocks = w_.take_blocks(static_cast<std::uint32_t>(needed));
    if (!blocks) {
      w_.header_.free_head = before.free_head;
      w_.header_.free_tail = before.free_tail;
      w_.header_.free_count = before.free_count;
      return std::unexpected(blocks.error());
    }
    // The free list moves past the taken blocks first: a crash from here on loses them but
    // never leaves a block both free and in use.
    if (auto ok = w_.save_file_info(); !ok) {
      return ok;
    }
    std::size_t next = 0;
    if (data_blocks != 0) {
      std::span<const std::uint32_t> chain(blocks->data(), data_blocks);
      if (auto ok = w_.write_chain(chain, record); !ok) {
        return ok;
      }
      nodes_.at(slot_->first).entries[slot_->second].offset = chain.front();
      next = data_blocks;
    }
    std::map<std::uint64_t, std::uint32_t> placed;
    for (std::uint64_t key : order) {
      Node& node = nodes_.at(key);
      BtNode out;
      out.entries = node.entries;
      for (std::size_t b = 0; b < node.branches.size(); ++b) {
        const std::uint64_t child = node.branches[b];
        auto moved = placed.find(child);
        out.branches[b] = moved != placed.end() ? moved->second : offset_of(child);
      }
      const std::vector<std::uint8_t> bytes = out.write_as(w_.layout_.entry);
      std::span<const std::uint32_t> chain(blocks->data() + next, node_blocks);
      next += node_blocks;
      if (auto ok = w_.write_chain(chain, bytes); !ok) {
        return ok;
      }
      placed[key] = chain.front();
      if (node.origin != 0) {
        w_.retired_.emplace_back(node.origin, w_.layout_.node_bytes());
      }
    }
    w_.header_.btree_root = placed.contains(root_) ? placed[root_] : offset_of(root_);
    for (std::uint32_t origin : dropped_) {
      if (origin != 0) {
        w_.retired_.emplace_back(origin, w_.layout_.node_bytes());
      }
    }
    return w_.save_file_info();
  }

 private:
  // Post-order: a node is written when it or any child it reaches changed.
  DatResult<void> mark(std::uint64_t key, int depth, std::set<std::uint64_t>& visited,
                       std::vector<std::uint64_t>& order) {
    if (depth >= kMaxDepth) {
      return std::unexpected(DatError::walk_cycle(offset_of(key)));
    }
    auto found = nodes_.find(key);
    if (found == nodes_.end() || !visited.insert(key).second) {
      return {};
    }
    Node& node = found->second;
    for (std::uint64_t child : node.branches) {
      if (auto ok = mark(child, depth + 1, visited, order); !ok) {
        return ok;
      }
      if (std::find(order.begin(), order.end(), child) != order.end()) {
        node.dirty = true;
      }
    }
    if (node.dirty) {
      order.push_back(key);
    }
    return {};
  }

  DatWriter& w_;
  std::map<std::uint64_t, Node> nodes_;
  std::uint64_t next_new_ = kNewNode;
  std::uint64_t root_;
  std::optional<std::pair<std::uint64_t, std::size_t>> slot_;
  std::vector<std::uint32_t> dropped_;
};

// ---- records ----

DatResult<std::optional<FoundEntry>> DatWriter::find(DataId id) {
  if (id.value == 0) {
    return std::optional<FoundEntry>();
  }
  std::uint32_t offset = header_.btree_root;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    auto node = OSTREL_TRY(read_node(offset));
    const std::size_t i = lower_index(node.entries, id);
    if (i < node.entries.size() && node.entries[i].id == id) {
      return std::optional<FoundEntry>(FoundEntry{offset, i, node.entries[i]});
    }
    if (node.is_leaf()) {
      return std::optional<FoundEntry>();
    }
    offset = node.branches[i];
  }
  return std::unexpected(DatError::walk_cycle(offset));
}

DatResult<std::vector<std::uint8_t>> DatWriter::read(DataId id) {
  auto found = OSTREL_TRY(find(id));
  if (!found) {
    return std::unexpected(DatError::not_found(id));
  }
  if (found->entry.compressed()) {
    return std::unexpected(DatError::compressed(id));
  }
  return load_data(id, found->entry.offset, found->entry.size);
}

DatResult<SaveOutcome> DatWriter::save(DataId id, std::span<const std::uint8_t> bytes,
                                       std::uint32_t version, std::uint32_t iteration,
                                       std::uint32_t date, SaveRule rule) {
  if (id.value == 0) {
    return std::unexpected(DatError::not_found(id));
  }
  if ((version & 0xFFFF) == 0) {
    return std::unexpected(DatError::version_zero(id));
  }
  if (bytes.empty()) {
    return std::unexpected(DatError::empty_payload(id));
  }
  auto run = [&]() -> DatResult<SaveOutcome> {
    // No margin is reserved up front: the edit counts the blocks its record chain and its
    // new nodes take, whatever the block size, and grows the file by exactly that need.
    auto found = OSTREL_TRY(find(id));
    const BtEntry entry{.bits = (version & 0xFFFF) << 16,
                        .id = id,
                        .offset = 0,
                        .size = static_cast<std::uint32_t>(bytes.size()),
                        .date = date,
                        .iteration = iteration};
    TreeEdit edit(*this);
    SaveOutcome outcome = SaveOutcome::Added;
    std::optional<BtEntry> old;
    if (found) {
      if (rule == SaveRule::UnlessOlder && iteration != 0 && iteration < found->entry.iteration) {
        return SaveOutcome::RefusedOlderIteration;
      }
      auto replaced = OSTREL_TRY(edit.replace(entry));
      old = replaced;
      outcome = SaveOutcome::Replaced;
    } else
      OSTREL_TRY_VOID(edit.insert(entry));
    OSTREL_TRY_VOID(edit.commit(bytes));
    if (old && old->size != 0 && old->offset != 0) {
      retired_.emplace_back(old->offset, old->size);
    }
    return outcome;
  };
  return finish(run());
}

DatResult<bool> DatWriter::delete_data(DataId id, std::uint32_t iteration) {
  if (id.value == 0) {
    return false;
  }
  auto run = [&]() -> DatResult<bool> {
    auto found = OSTREL_TRY(find(id));
    if (!found) {
      return false;
    }
    if (iteration != 0 && iteration < found->entry.iteration) {
      return false;
    }
    TreeEdit edit(*this);
    auto removed = OSTREL_TRY(edit.remove(id));
    if (!removed) {
      return std::unexpected(DatError::donor_vanished(id.value));
    }
    OSTREL_TRY_VOID(edit.commit({}));
    if (removed->size != 0 && removed->offset != 0) {
      retired_.emplace_back(removed->offset, removed->size);
    }
    return true;
  };
  return finish(run());
}

DatResult<std::vector<DataId>> DatWriter::ids_in_range(std::uint32_t low, std::uint32_t high) {
  std::vector<DataId> out;
  std::vector<std::pair<std::uint32_t, int>> stack{{header_.btree_root, 0}};
  std::unordered_set<std::uint32_t> seen;
  while (!stack.empty()) {
    const auto [offset, depth] = stack.back();
    stack.pop_back();
    if (depth >= kMaxDepth || !seen.insert(offset).second) {
      return std::unexpected(DatError::walk_cycle(offset));
    }
    auto node = OSTREL_TRY(read_node(offset));
    const auto& entries = node.entries;
    for (const BtEntry& entry : entries) {
      if (entry.id.value >= low && entry.id.value <= high) {
        out.push_back(entry.id);
      }
    }
    if (node.is_leaf()) {
      continue;
    }
    for (std::size_t v = 0; v <= entries.size(); ++v) {
      const bool after_low = v == entries.size() || entries[v].id.value > low;
      const bool before_high = v == 0 || entries[v - 1].id.value < high;
      if (after_low && before_high) {
        stack.emplace_back(node.branches[v], depth + 1);
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

DatResult<std::vector<std::int32_t>> DatWriter::iteration_list() {
  auto bytes = OSTREL_TRY(read(kIterationListId));
  return iteration::decode(bytes);
}

DatResult<void> DatWriter::add_iteration(std::uint32_t number, std::uint32_t date) {
  auto list = OSTREL_TRY(iteration_list());
  list.push_back(static_cast<std::int32_t>(number));
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  const auto bytes = iteration::encode(list);
  OSTREL_TRY_VOID(save(kIterationListId, bytes, 1, 0, date));
  return {};
}

}  // namespace ostrel::dat
