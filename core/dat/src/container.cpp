#include <ostrel/dat/container.hpp>

#include <ostrel/dat/iteration.hpp>
#include <ostrel/dat/log_targets.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <unordered_set>

namespace ostrel::dat {

namespace {

// A storage read batches at most this many bytes of contiguous blocks.
constexpr std::uint32_t kBatchBytes = 32768;
// iterations_of answers from at most this many nodes.
constexpr int kIterationWalkNodes = 16;
constexpr std::uint32_t kIterationRecordLimit = 65536;

template <class T>
std::uint64_t ceil_div(std::uint64_t a, T b) {
  return (a + b - 1) / b;
}

}  // namespace

const BtEntry* Directory::find(DataId id) const {
  auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                [](const BtEntry& entry, DataId key) { return entry.id < key; });
  if (found == entries.end() || found->id != id) {
    return nullptr;
  }
  return &*found;
}

std::optional<Digest> DigestCell::get() const {
  const std::lock_guard guard(lock_);
  return value_;
}

DatResult<Digest> DigestCell::get_or_fill(const std::function<DatResult<Digest>()>& compute) {
  const std::lock_guard guard(lock_);
  if (value_) {
    return *value_;
  }
  auto computed = compute();
  if (computed) {
    value_ = *computed;
  }
  return computed;
}

void write_form(std::string& out, const IterationSummary& summary) {
  primitives::RecordForm(out, "IterationSummary")
      .field("data_set", summary.data_set)
      .raw_field("data_subset", primitives::hex(summary.data_subset, 8))
      .field("count", summary.count)
      .field("latest", summary.latest)
      .field("era", summary.era)
      .end();
}

bool Layer::hides(DataId id) const {
  if (std::binary_search(tombstones.begin(), tombstones.end(), id)) {
    return true;
  }
  for (const auto& [mask, values] : families) {
    if (values.contains(id.value & mask)) {
      return true;
    }
  }
  return false;
}

std::string Layer::base_text() const {
  return std::to_string(base ? base->dir().entries.size() : 0) + " base records";
}

// ---- opening ----

DatResult<DatFile> DatFile::open(const std::filesystem::path& path) {
  auto storage = FileStorage::open(path);
  if (!storage) {
    return std::unexpected(DatError::io_error(storage.error()));
  }
  return from_storage(path, std::shared_ptr<const DatStorage>(std::move(*storage)));
}

DatResult<DatFile> DatFile::from_storage(std::filesystem::path path,
                                         std::shared_ptr<const DatStorage> storage) {
  auto file = header_only(std::move(path), std::move(storage));
  if (!file) {
    return file;
  }
  OSTREL_TRY_VOID(file->load_directory());
  primitives::log::debug(log_targets::kDat, "opened {}: {} records in {} directory nodes",
                         file->path_.string(), file->dir_->entries.size(),
                         file->node_offsets_->size());
  return file;
}

DatResult<DatFile> DatFile::header_only(std::filesystem::path path,
                                        std::shared_ptr<const DatStorage> storage,
                                        std::optional<ContainerLayout> layout) {
  DatFile file;
  file.path_ = std::move(path);
  file.storage_ = std::move(storage);
  file.storage_length_ = file.storage_->length();
  file.dir_ = std::make_shared<const Directory>();
  file.node_offsets_ = std::make_shared<const std::vector<std::uint32_t>>();
  file.identity_ = std::make_shared<FileIdentity>();
  if (layout) {
    OSTREL_TRY_VOID(file.read_header(*layout));
    return file;
  }
  auto modern = file.read_header(MODERN);
  if (modern) {
    return file;
  }
  if (modern.error().kind != DatError::Kind::BadMagic) {
    return std::unexpected(modern.error());
  }
  auto classic = file.read_header(CLASSIC);
  if (classic) {
    return file;
  }
  if (classic.error().kind == DatError::Kind::BadMagic) {
    return std::unexpected(modern.error());
  }
  return std::unexpected(classic.error());
}

DatResult<void> DatFile::read_header(const ContainerLayout& layout) {
  if (!layout.fits()) {
    return std::unexpected(DatError::layout_misfit());
  }
  std::vector<std::uint8_t> bytes(layout.header.bytes, 0);
  if (auto read = storage_->read_exact_at(layout.header.at, bytes); !read) {
    return std::unexpected(DatError::io_error(read.error()));
  }
  auto parsed = OSTREL_TRY(DiskFileInfo::parse_as(bytes, layout));
  header_ = parsed.info;
  header_iteration_ = parsed.iteration;
  layout_ = layout;
  return {};
}

std::uint64_t DatFile::real_size() const {
  std::uint64_t size = header_.file_size;
  if (storage_length_) {
    size = std::min(size, *storage_length_);
  }
  return size;
}

std::uint64_t DatFile::capacity() const {
  const std::uint64_t size = real_size();
  const std::uint64_t blocks =
      size > kPrologueBytes ? (size - kPrologueBytes) / header_.block_size : 0;
  return (header_.block_size - 4ULL) * blocks;
}

bool DatFile::block_in_file(std::uint32_t offset) const {
  return offset >= kPrologueBytes && offset < header_.file_size &&
         (offset - kPrologueBytes) % header_.block_size == 0;
}

// ---- directory ----

DatResult<void> DatFile::load_directory() {
  struct Step {
    bool visit;
    std::uint32_t offset;  // visit: the node
    BtEntry entry;         // emit: the entry
  };
  // In a sound file every node owns its blocks, so no walk can pass more nodes than the
  // file's blocks can hold; a damaged tree that shares blocks between nodes is stopped
  // there rather than left to multiply entries.
  const std::uint64_t payload = header_.block_size - 4ULL;
  const std::uint64_t blocks_per_node = ceil_div(layout_.node_bytes(), payload);
  const std::uint64_t blocks = capacity() / payload;
  const std::uint64_t max_nodes = blocks / blocks_per_node;

  std::vector<BtEntry> entries;
  std::vector<std::uint32_t> nodes;
  std::unordered_set<std::uint32_t> visited;
  std::vector<Step> stack;
  stack.push_back(Step{true, header_.btree_root, {}});
  while (!stack.empty()) {
    Step step = stack.back();
    stack.pop_back();
    if (!step.visit) {
      entries.push_back(step.entry);
      continue;
    }
    const std::uint32_t offset = step.offset;
    if (visited.contains(offset)) {
      return std::unexpected(DatError::node_loop(offset));
    }
    if (!visited.empty() && visited.size() >= max_nodes) {
      if (!block_in_file(offset)) {
        return std::unexpected(DatError::block_outside(offset));
      }
      return std::unexpected(DatError::node_loop(offset));
    }
    visited.insert(offset);
    auto node = OSTREL_TRY(load_node(offset));
    nodes.push_back(offset);
    const std::size_t count = node.entries.size();
    if (!node.is_leaf()) {
      stack.push_back(Step{true, node.branches[count], {}});
      for (std::size_t i = count; i-- > 0;) {
        stack.push_back(Step{false, 0, node.entries[i]});
        stack.push_back(Step{true, node.branches[i], {}});
      }
    } else {
      for (std::size_t i = count; i-- > 0;) {
        stack.push_back(Step{false, 0, node.entries[i]});
      }
    }
  }
  const bool ascending =
      std::adjacent_find(entries.begin(), entries.end(), [](const BtEntry& a, const BtEntry& b) {
        return !(a.id < b.id);
      }) == entries.end();
  if (!ascending) {
    // Of an id met twice, the entry the walk met last wins.
    std::reverse(entries.begin(), entries.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BtEntry& a, const BtEntry& b) { return a.id < b.id; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const BtEntry& a, const BtEntry& b) { return a.id == b.id; }),
                  entries.end());
  }
  dir_ = std::make_shared<const Directory>(Directory{std::move(entries)});
  node_offsets_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(nodes));
  return {};
}

DatResult<BtNode> DatFile::load_node(std::uint32_t offset) const {
  if (!block_in_file(offset)) {
    return std::unexpected(DatError::block_outside(offset));
  }
  const auto bytes = OSTREL_TRY(read_chain(DataId{0}, offset, layout_.node_bytes()));
  return BtNode::parse_as(bytes, layout_.entry, offset);
}

// ---- block chains ----

DatResult<void> DatFile::check_chain_start(DataId id, std::uint32_t first,
                                           std::uint32_t size) const {
  if (size > capacity()) {
    return std::unexpected(DatError::too_large(size, id));
  }
  if (size == 0) {
    return {};
  }
  if (first == 0) {
    return std::unexpected(DatError::chain_short(size, id));
  }
  if (!block_in_file(first)) {
    return std::unexpected(DatError::block_outside(first));
  }
  return {};
}

DatResult<void> DatFile::check_chain_step(DataId id, std::uint32_t block, std::uint32_t pointer,
                                          std::uint64_t missing) const {
  if ((pointer & kFreeBit) != 0) {
    return std::unexpected(DatError::free_block_in_chain(id, block));
  }
  if (missing == 0) {
    return {};
  }
  if (pointer == 0) {
    return std::unexpected(DatError::chain_short(missing, id));
  }
  // A pointer must name a whole block inside the file: anything else would send the walk
  // into the prologue, past the end or into the middle of a block.
  if (!block_in_file(pointer)) {
    return std::unexpected(DatError::block_outside(pointer));
  }
  return {};
}

DatResult<std::vector<std::uint8_t>> DatFile::read_chain(DataId id, std::uint32_t first,
                                                         std::uint32_t size) const {
  const std::uint32_t block = header_.block_size;
  const std::uint32_t payload = block - 4;
  OSTREL_TRY_VOID(check_chain_start(id, first, size));
  std::vector<std::uint8_t> out;
  if (size == 0) {
    return out;
  }
  // `size` is bounded by the bytes the storage holds, so allocating it is safe.
  out.resize(size);
  const std::uint64_t batch_blocks = std::max<std::uint32_t>(kBatchBytes / block, 1);
  // Each block is read as its pointer, into `pointers`, and its payload, straight into
  // `out`; one vectored read covers a run of blocks that lie one after another.
  const auto most = static_cast<std::size_t>(std::min(ceil_div(size, payload), batch_blocks));
  std::vector<std::uint8_t> pointers(4 * most);
  std::vector<std::span<std::uint8_t>> parts;
  parts.reserve(2 * most);
  std::uint32_t cur = first;
  std::uint64_t done = 0;
  // The first read takes a whole batch, as a record's chain is usually contiguous. After a
  // break the next read takes one block and the batch doubles while the blocks stay
  // contiguous, so that a scattered chain reads each block once.
  std::uint64_t run = batch_blocks;
  while (true) {
    const std::uint64_t remaining = size - done;
    std::uint64_t blocks = std::max<std::uint64_t>(std::min(ceil_div(remaining, payload), run), 1);
    auto read_blocks = [&](std::uint64_t count) {
      parts.clear();
      for (std::uint64_t i = 0; i < count; ++i) {
        parts.emplace_back(pointers.data() + 4 * i, 4);
        const std::uint64_t from = done + i * payload;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(payload, size - from));
        parts.emplace_back(out.data() + from, take);
      }
      return storage_->read_scattered_at(cur, parts);
    };
    auto read = read_blocks(blocks);
    if (!read && blocks > 1) {
      blocks = 1;
      read = read_blocks(1);
    }
    if (!read) {
      return std::unexpected(DatError::io_error(read.error()));
    }
    bool contiguous = true;
    for (std::uint64_t i = 0; i < blocks; ++i) {
      const std::uint32_t pointer = primitives::le::u32(pointers, static_cast<std::size_t>(4 * i));
      const std::uint64_t take = std::min<std::uint64_t>(payload, size - done);
      OSTREL_TRY_VOID(check_chain_step(id, cur, pointer, size - done - take));
      done += take;
      if (done == size) {
        return out;
      }
      contiguous = pointer == static_cast<std::uint64_t>(cur) + block;
      cur = pointer;
      if (!contiguous) {
        break;
      }
    }
    run = contiguous ? std::min(2 * blocks, batch_blocks) : 1;
  }
}

// ---- reading ----

DatResult<std::vector<std::uint8_t>> DatFile::read(DataId id) const {
  const bool reserved = is_reserved(id);
  if (layer_ && id == kIterationListId) {
    return iteration::encode(layer_->iterations);
  }
  const DatFile* cur = this;
  if (layer_ && reserved) {
    if (layer_->hides(id)) {
      layer_->hidden.fetch_add(1, std::memory_order_relaxed);
      return std::unexpected(DatError::not_found(id));
    }
  } else if (!reserved) {
    while (true) {
      if (cur->layer_ && cur->layer_->file.dir().contains(id)) {
        cur->layer_->served.fetch_add(1, std::memory_order_relaxed);
        cur = &cur->layer_->file;
        continue;
      }
      if (cur->layer_ && cur->layer_->hides(id)) {
        cur->layer_->hidden.fetch_add(1, std::memory_order_relaxed);
        return std::unexpected(DatError::not_found(id));
      }
      if (cur->client_ && cur->client_->file.dir().contains(id)) {
        cur->client_->served.fetch_add(1, std::memory_order_relaxed);
        cur = &cur->client_->file;
        continue;
      }
      break;
    }
  }
  const BtEntry* found = cur->dir().find(id);
  if (found == nullptr) {
    return std::unexpected(DatError::not_found(id));
  }
  if (found->compressed()) {
    return std::unexpected(DatError::compressed(id));
  }
  return cur->read_chain(id, found->offset, found->size);
}

DatResult<void> DatFile::read_raw(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  if (auto read = storage_->read_exact_at(offset, buffer); !read) {
    return std::unexpected(DatError::io_error(read.error()));
  }
  return {};
}

std::optional<BtEntry> DatFile::entry(DataId id) const {
  const bool reserved = is_reserved(id);
  if (layer_) {
    if (!reserved) {
      if (const BtEntry* found = layer_->file.dir().find(id)) {
        return *found;
      }
    }
    if (layer_->hides(id)) {
      return std::nullopt;
    }
  }
  if (client_ && !reserved) {
    if (const BtEntry* found = client_->file.dir().find(id)) {
      return *found;
    }
  }
  if (const BtEntry* found = dir().find(id)) {
    return *found;
  }
  return std::nullopt;
}

bool DatFile::world_contains(DataId id) const {
  if (layer_) {
    if (!is_reserved(id) && layer_->file.dir().contains(id)) {
      return true;
    }
    if (layer_->hides(id)) {
      return false;
    }
  }
  return dir().contains(id);
}

// ---- listing ----

EntryStream::EntryStream(const DatFile& file)
    : overlay_(file.layer_), client_(file.client_), own_dir_(file.dir_) {
  own_.entries = &own_dir_->entries;
  if (client_) {
    client_source_.entries = &client_->file.dir().entries;
  }
  if (overlay_) {
    overlay_source_.entries = &overlay_->file.dir().entries;
  }
}

bool EntryStream::keep_own(const BtEntry& entry) const {
  const bool reserved = is_reserved(entry.id);
  if (client_ && !reserved && client_->file.dir().contains(entry.id)) {
    return false;
  }
  if (overlay_) {
    if (overlay_->hides(entry.id)) {
      return false;
    }
    if (!reserved && overlay_->file.dir().contains(entry.id)) {
      return false;
    }
  }
  return true;
}

bool EntryStream::keep_client(const BtEntry& entry) const {
  if (is_reserved(entry.id)) {
    return false;
  }
  if (overlay_ && (overlay_->hides(entry.id) || overlay_->file.dir().contains(entry.id))) {
    return false;
  }
  return true;
}

bool EntryStream::keep_overlay(const BtEntry& entry) const {
  return !is_reserved(entry.id);
}

std::optional<std::pair<DataId, BtEntry>> EntryStream::next() {
  auto advance = [this](Source& source, auto keep) -> const BtEntry* {
    if (source.entries == nullptr) {
      return nullptr;
    }
    while (source.at < source.entries->size()) {
      const BtEntry& entry = (*source.entries)[source.at];
      if ((this->*keep)(entry)) {
        return &entry;
      }
      ++source.at;
    }
    return nullptr;
  };
  const BtEntry* own = advance(own_, &EntryStream::keep_own);
  const BtEntry* client = advance(client_source_, &EntryStream::keep_client);
  const BtEntry* overlay = advance(overlay_source_, &EntryStream::keep_overlay);
  Source* pick = nullptr;
  const BtEntry* best = nullptr;
  for (auto [source, candidate] : {std::pair{&own_, own}, std::pair{&client_source_, client},
                                   std::pair{&overlay_source_, overlay}}) {
    if (candidate != nullptr && (best == nullptr || candidate->id < best->id)) {
      best = candidate;
      pick = source;
    }
  }
  if (best == nullptr) {
    return std::nullopt;
  }
  ++pick->at;
  return std::pair{best->id, *best};
}

EntryStream DatFile::iter_entries() const {
  return EntryStream(*this);
}
EntryStream DatFile::iter_ids() const {
  return EntryStream(*this);
}

std::vector<DataId> DatFile::ids() const {
  std::vector<DataId> out;
  if (!layer_ && !client_) {
    out.reserve(dir_->entries.size());
    for (const auto& entry : dir_->entries) {
      out.push_back(entry.id);
    }
    return out;
  }
  auto stream = iter_ids();
  while (auto next = stream.next()) {
    out.push_back(next->first);
  }
  return out;
}

// ---- iterations ----

DatResult<std::vector<std::int32_t>> DatFile::iteration_list() const {
  auto bytes = OSTREL_TRY(read(kIterationListId));
  return iteration::decode(bytes);
}

DatResult<IterationSummary> DatFile::iterations_of(DatFile file) {
  IterationSummary summary;
  summary.data_set = file.header_.data_set;
  summary.data_subset = file.header_.data_subset;
  summary.era = file.era();
  if (file.era() == ContainerEra::Classic) {
    const std::uint32_t iteration = file.header_iteration_.value_or(0);
    summary.count = iteration;
    summary.latest = static_cast<std::int32_t>(iteration);
    return summary;
  }
  std::uint32_t offset = file.header_.btree_root;
  for (int visited = 0; visited < kIterationWalkNodes; ++visited) {
    auto node = OSTREL_TRY(file.load_node(offset));
    const auto& entries = node.entries;
    auto below = std::lower_bound(entries.begin(), entries.end(), kIterationListId,
                                  [](const BtEntry& entry, DataId key) { return entry.id < key; });
    if (below != entries.end() && below->id == kIterationListId) {
      if (below->compressed()) {
        return std::unexpected(DatError::compressed(kIterationListId));
      }
      if (below->size > kIterationRecordLimit) {
        return std::unexpected(DatError::overrun(below->size));
      }
      auto bytes = OSTREL_TRY(file.read_chain(kIterationListId, below->offset, below->size));
      auto counted = OSTREL_TRY(iteration::summarize(bytes));
      summary.count = counted.count;
      summary.latest = counted.latest;
      return summary;
    }
    if (node.is_leaf()) {
      return std::unexpected(DatError::not_found(kIterationListId));
    }
    offset = node.branches[static_cast<std::size_t>(below - entries.begin())];
  }
  return std::unexpected(DatError::walk_cycle(offset));
}

DatResult<IterationSummary> DatFile::read_iterations(const std::filesystem::path& path) {
  auto storage = FileStorage::open(path);
  if (!storage) {
    return std::unexpected(DatError::io_error(storage.error()));
  }
  auto file = OSTREL_TRY(header_only(path, std::shared_ptr<const DatStorage>(std::move(*storage))));
  return iterations_of(std::move(file));
}

// ---- copies with other layers ----

DatFile DatFile::layered(std::shared_ptr<const Layer> layer) const {
  DatFile copy = *this;
  copy.layer_ = std::move(layer);
  return copy;
}

DatFile DatFile::base() const {
  DatFile copy = *this;
  copy.layer_.reset();
  copy.client_.reset();
  return copy;
}

DatFile DatFile::without_overlay() const {
  DatFile copy = *this;
  copy.layer_.reset();
  return copy;
}

DatFile DatFile::with_client_layer(std::shared_ptr<const Layer> layer) const {
  DatFile copy = *this;
  copy.client_ = std::move(layer);
  return copy;
}

}  // namespace ostrel::dat
