#pragma once

// The interface through which every decoder reads the game's data files, and its error.
// The data-file store implements `AssetSource` over the real containers; `MemoryAssetSource`
// serves tests and tools from records held in memory.

#include <ostrel/primitives/ids.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel::primitives {

// The layout of the data containers: the older portal and cell containers, or the later set
// with local-language and high-resolution containers.
enum class ContainerEra : std::uint8_t { Classic = 0, Modern = 1 };

void write_form(std::string& out, ContainerEra era);

// A failed read from an `AssetSource`. The data-file store converts its own errors into
// this one.
struct AssetSourceError {
  enum class Kind : std::uint8_t { NotFound, Malformed, Io };

  Kind kind = Kind::NotFound;
  DataId id;
  std::string reason;     // Malformed: why the record could not be used
  std::error_code error;  // Io: the operating system's error

  static AssetSourceError not_found(DataId id) {
    return AssetSourceError{Kind::NotFound, id, {}, {}};
  }
  static AssetSourceError malformed(DataId id, std::string reason) {
    return AssetSourceError{Kind::Malformed, id, std::move(reason), {}};
  }
  static AssetSourceError io(DataId id, std::error_code error) {
    return AssetSourceError{Kind::Io, id, {}, error};
  }

  // "no such object: 0x06020027", "object 0x06020027 is malformed: <reason>",
  // "i/o error reading 0x06020027: <system text>".
  std::string message() const;

  friend bool operator==(const AssetSourceError&, const AssetSourceError&) = default;
};

// Diagnostic form: NotFound(DataId(0x06020027)),
// Malformed { id: DataId(0x06020027), reason: "..." }, Io { id: DataId(...), error: "..." }.
void write_form(std::string& out, const AssetSourceError& error);

// The record family `iter_type` asks for, as a number; the values are those of AssetKind.
using RecordKind = std::uint32_t;

// The record families, numbered as `iter_type` takes them; the store maps each to one kind
// of record.
enum class AssetKind : RecordKind {
  Models = 0,
  Setups = 1,
  Animations = 2,
  Palettes = 3,
  SurfaceTextures = 4,
  RenderSurfaces = 5,
  Surfaces = 6,
  MotionTables = 7,
  Waves = 8,
  Environments = 9,
  PaletteSets = 10,
  ClothingTables = 11,
  DegradeTables = 12,
  Scenes = 13,
  Regions = 14,
  SoundTables = 15,
  ParticleEmitters = 16,
  PhysicsScripts = 17,
  PhysicsScriptTables = 18,
  Landblocks = 19,
  LandblockInfos = 20,
  Cells = 21,
};

inline constexpr std::size_t kAssetKindCount = 22;

constexpr RecordKind record_kind(AssetKind kind) {
  return static_cast<RecordKind>(kind);
}

// Holders share one source and call it from any thread, so implementations must be safe
// to call concurrently.
class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The record's bytes as the container stores them; NotFound when no container of the
  // data set holds the id.
  virtual std::expected<std::vector<std::uint8_t>, AssetSourceError> read(DataId id) const = 0;
  // True exactly when `read` would not answer NotFound.
  virtual bool exists(DataId id) const = 0;
  // Every id of that kind in the data set, in ascending numeric order.
  virtual std::vector<DataId> iter_type(RecordKind kind) const = 0;
  // The same by family. (A class that overrides iter_type hides this overload; call it
  // through AssetSource& or add `using AssetSource::iter_type;`.)
  std::vector<DataId> iter_type(AssetKind kind) const { return iter_type(record_kind(kind)); }
  // The layout of the data set's main container.
  virtual ContainerEra container_era() const = 0;
  // The layout of the container holding the id; the main container's when no container
  // holds it.
  virtual ContainerEra container_era_of(DataId id) const = 0;
};

// An `AssetSource` over records held in memory.
class MemoryAssetSource final : public AssetSource {
 public:
  explicit MemoryAssetSource(ContainerEra main_era = ContainerEra::Classic) : main_era_(main_era) {}

  // Adds or replaces a record; `era` is the layout of the container it is said to be in.
  void add(DataId id, RecordKind kind, std::vector<std::uint8_t> bytes);
  void add(DataId id, RecordKind kind, std::vector<std::uint8_t> bytes, ContainerEra era);
  // Makes every later read of the id fail with this error (an unreadable record).
  void fail(DataId id, RecordKind kind, AssetSourceError error);

  std::expected<std::vector<std::uint8_t>, AssetSourceError> read(DataId id) const override;
  bool exists(DataId id) const override;
  using AssetSource::iter_type;
  std::vector<DataId> iter_type(RecordKind kind) const override;
  ContainerEra container_era() const override { return main_era_; }
  ContainerEra container_era_of(DataId id) const override;

 private:
  struct Entry {
    RecordKind kind = 0;
    ContainerEra era = ContainerEra::Classic;
    std::expected<std::vector<std::uint8_t>, AssetSourceError> bytes;
  };

  ContainerEra main_era_;
  std::map<DataId, Entry> entries_;
};

}  // namespace ostrel::primitives
