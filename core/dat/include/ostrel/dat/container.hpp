#pragma once

// One opened data container: its header, its whole directory held in memory as a sorted
// list, and the storage its record bytes are read from. A `DatFile` never changes once it is
// built; copies share the directory, the storage and the cached digests, and any number of
// threads may read through one at once.

#include <ostrel/dat/btree.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/dat/folder.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/manifest.hpp>
#include <ostrel/dat/storage.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::dat {

struct Layer;
struct OverlayError;

// Every entry of a container, strictly ascending by id.
struct Directory {
  std::vector<BtEntry> entries;

  const BtEntry* find(DataId id) const;
  bool contains(DataId id) const { return find(id) != nullptr; }
};

// A cell filled at most once; a reader that asks while another thread fills it waits for
// that value.
class DigestCell {
 public:
  std::optional<Digest> get() const;
  // The value, computing it with `compute` when the cell is empty. A failed computation
  // leaves the cell empty.
  DatResult<Digest> get_or_fill(const std::function<DatResult<Digest>()>& compute);

 private:
  mutable std::mutex lock_;
  std::optional<Digest> value_;
};

// The container's layout and records digests, computed on first use and seen by every copy.
struct FileIdentity {
  DigestCell layout;
  DigestCell records;
};

struct IterationSummary {
  std::uint32_t data_set = 0;
  std::uint32_t data_subset = 0;
  std::uint32_t count = 0;
  std::int32_t latest = 0;
  ContainerEra era = ContainerEra::Classic;
  friend bool operator==(const IterationSummary&, const IterationSummary&) = default;
};

void write_form(std::string& out, const IterationSummary& summary);

class EntryStream;

class DatFile {
 public:
  // Opens the file read-only and loads its header (modern layout first, then classic) and
  // its whole directory.
  static DatResult<DatFile> open(const std::filesystem::path& path);
  static DatResult<DatFile> from_storage(std::filesystem::path path,
                                         std::shared_ptr<const DatStorage> storage);
  // The header only, with an empty directory; without a layout the modern one is tried
  // first and the classic one only when the modern magic is wrong.
  static DatResult<DatFile> header_only(std::filesystem::path path,
                                        std::shared_ptr<const DatStorage> storage,
                                        std::optional<ContainerLayout> layout = std::nullopt);

  // Steps of building a `DatFile`; used by the operations above and by the layers that
  // load a directory themselves.
  DatResult<void> read_header(const ContainerLayout& layout);
  DatResult<void> load_directory();

  DatResult<BtNode> load_node(std::uint32_t offset) const;
  // The `size` bytes of the chain starting at `first`; `id` only names the chain in errors.
  DatResult<std::vector<std::uint8_t>> read_chain(DataId id, std::uint32_t first,
                                                  std::uint32_t size) const;
  // The bounds every walk of a record's chain keeps (a read and the records digest), so
  // that both refuse the same records with the same error. Before the walk: a size no
  // larger than the file can hold and, when there is anything to read, a first block
  // inside the file.
  DatResult<void> check_chain_start(DataId id, std::uint32_t first, std::uint32_t size) const;
  // At the block at `block`, whose pointer word is `pointer`, with `missing` bytes of the
  // record still unread after it: a block in use and, while bytes are missing, a next
  // block inside the file.
  DatResult<void> check_chain_step(DataId id, std::uint32_t block, std::uint32_t pointer,
                                   std::uint64_t missing) const;
  // The record's bytes, through the overlay, then the client layer, then this container.
  DatResult<std::vector<std::uint8_t>> read(DataId id) const;
  DatResult<void> read_raw(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

  std::optional<BtEntry> entry(DataId id) const;
  bool contains(DataId id) const { return entry(id).has_value(); }
  // Whether the id belongs to the world's data: the overlay and this container decide; the
  // client layer does not count.
  bool world_contains(DataId id) const;

  // Every (id, entry) served, ascending by id, each id once.
  EntryStream iter_entries() const;
  EntryStream iter_ids() const;
  // The ids of `iter_ids` gathered into a list.
  std::vector<DataId> ids() const;

  DatResult<std::vector<std::int32_t>> iteration_list() const;
  static DatResult<IterationSummary> iterations_of(DatFile file);
  // The summary of a file's iterations from its header and at most 16 directory nodes,
  // without loading the directory.
  static DatResult<IterationSummary> read_iterations(const std::filesystem::path& path);

  DatFile layered(std::shared_ptr<const Layer> layer) const;
  DatFile base() const;
  DatFile without_overlay() const;
  DatFile with_client_layer(std::shared_ptr<const Layer> layer) const;

  const std::filesystem::path& path() const { return path_; }
  const std::shared_ptr<const DatStorage>& storage() const { return storage_; }
  const DiskFileInfo& header() const { return header_; }
  const Directory& dir() const { return *dir_; }
  const std::vector<std::uint32_t>& node_offsets() const { return *node_offsets_; }
  const ContainerLayout& layout() const { return layout_; }
  ContainerEra era() const { return layout_.era; }
  std::optional<std::uint32_t> header_iteration() const { return header_iteration_; }
  const std::shared_ptr<const Layer>& layer() const { return layer_; }
  const std::shared_ptr<const Layer>& client() const { return client_; }
  FileIdentity& identity() const { return *identity_; }
  // Whether two handles share one opened file (one directory).
  bool shares_directory_with(const DatFile& other) const { return dir_ == other.dir_; }

  // The largest byte string the file's blocks can hold, bounded by the bytes the storage
  // actually has, so that no size taken from a damaged header can reach past them.
  std::uint64_t capacity() const;

 private:
  friend class EntryStream;
  DatFile() = default;
  bool block_in_file(std::uint32_t offset) const;
  std::uint64_t real_size() const;

  std::filesystem::path path_;
  std::shared_ptr<const DatStorage> storage_;
  DiskFileInfo header_;
  std::shared_ptr<const Directory> dir_;
  std::shared_ptr<const std::vector<std::uint32_t>> node_offsets_;
  ContainerLayout layout_ = MODERN;
  std::optional<std::uint32_t> header_iteration_;
  std::shared_ptr<const Layer> layer_;
  std::shared_ptr<const Layer> client_;
  std::shared_ptr<FileIdentity> identity_;
  std::optional<std::uint64_t> storage_length_;
};

// An overlay or client container laid over a base container and consulted before the base
// directory. Built once by the overlay code (`Layer::over`, `Layer::client`), then shared
// read-only by every copy of the layered container; only the two counters change.
struct Layer {
  explicit Layer(DatFile layer_file) : path(layer_file.path()), file(std::move(layer_file)) {}

  // An overlay layer over `base`, checked against its manifest, world key and identity.
  static std::expected<std::shared_ptr<Layer>, OverlayError> over(
      const DatFile& base, DatFile overlay, const std::optional<std::string>& world_key);
  // A client layer: its own records only, no markers and no iterations.
  static std::shared_ptr<Layer> client(DatFile file, ContainerManifest manifest);

  std::filesystem::path path;
  DatFile file;
  // Ids hidden one by one (markers with mask 0), ascending.
  std::vector<DataId> tombstones;
  // The deletion markers as stored.
  std::vector<Tombstone> markers;
  // For each nonzero mask, the values id AND mask that it hides.
  std::map<std::uint32_t, std::set<std::uint32_t>> families;
  ContainerManifest manifest;
  // The iteration list the layered container reports.
  std::vector<std::int32_t> iterations;
  // The layer container's own iteration list, as stored.
  std::vector<std::uint32_t> own_iterations;
  // Records of a client layer other than the reserved ids; unset for an overlay layer.
  std::optional<std::size_t> len;
  // The base container an overlay layer lies over (sharing its directory).
  std::optional<DatFile> base;
  mutable std::atomic<std::uint64_t> served{0};
  mutable std::atomic<std::uint64_t> hidden{0};
  // The folder and overlay file name the layer came from.
  std::optional<std::pair<SharedFolder, std::string>> source;

  bool hides(DataId id) const;
  std::pair<std::uint64_t, std::uint64_t> reads() const {
    return {served.load(std::memory_order_relaxed), hidden.load(std::memory_order_relaxed)};
  }
  // "{} base records".
  std::string base_text() const;
};

// The lazily merged listing of a `DatFile` and its layers.
class EntryStream {
 public:
  explicit EntryStream(const DatFile& file);
  std::optional<std::pair<DataId, BtEntry>> next();

 private:
  struct Source {
    const std::vector<BtEntry>* entries = nullptr;
    std::size_t at = 0;
  };
  bool keep_own(const BtEntry& entry) const;
  bool keep_client(const BtEntry& entry) const;
  bool keep_overlay(const BtEntry& entry) const;

  std::shared_ptr<const Layer> overlay_;
  std::shared_ptr<const Layer> client_;
  std::shared_ptr<const Directory> own_dir_;
  Source own_;
  Source client_source_;
  Source overlay_source_;
};

}  // namespace ostrel::dat
