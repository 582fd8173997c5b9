#pragma once

// Applies a world's data patches to one overlay container: records stored and replaced,
// base records hidden by deletion markers, the iteration list, and the manifest that keeps
// the digest of every stored record and the identity of the base container.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/folder.hpp>
#include <ostrel/dat/manifest.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/writer.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::dat {

class OverlayWriter {
 public:
  static OverlayResult<OverlayWriter> open_or_create_in(SharedFolder folder, std::string_view name,
                                                        const DatFile& base,
                                                        std::string_view base_name,
                                                        std::string_view world_key,
                                                        std::uint32_t date);

  OverlayWriter(OverlayWriter&&) noexcept = default;
  OverlayWriter& operator=(OverlayWriter&&) = delete;
  OverlayWriter(const OverlayWriter&) = delete;
  OverlayWriter& operator=(const OverlayWriter&) = delete;
  // Flushes with date 0; a failure is logged.
  ~OverlayWriter();

  // Stores unconditionally, replacing the overlay's copy in one step.
  DatResult<SaveOutcome> put(DataId id, std::span<const std::uint8_t> bytes, std::uint32_t version,
                             std::uint32_t iteration, std::uint32_t date);
  // Stores unless a copy of a higher iteration wins.
  DatResult<SaveOutcome> save(const DatFile& base, DataId id, std::span<const std::uint8_t> bytes,
                              std::uint32_t version, std::uint32_t iteration, std::uint32_t date);
  // The number of overlay records deleted. The marker reaches the disk before the records
  // go, so that a crash never brings a deleted base record back.
  DatResult<std::size_t> tombstone(DataId id, std::uint32_t mask, std::uint32_t iter);
  bool lift_tombstone(DataId id, std::uint32_t mask);
  DatResult<bool> revert(DataId id);
  std::optional<Digest> hash_of(DataId id) const;
  DatResult<void> add_iteration(std::uint32_t iteration, std::uint32_t date);
  DatResult<void> set_exact_iterations(std::vector<std::uint32_t> list, std::uint32_t date);
  DatResult<std::vector<std::uint32_t>> iterations();
  std::vector<Tombstone> tombstones() const;
  // A key longer than the manifest can carry is refused.
  DatResult<void> set_world_key(std::string key);
  DatResult<void> flush(std::uint32_t date);

  const ContainerManifest& manifest() const { return manifest_; }
  bool dirty() const { return dirty_; }
  DatWriter& dat() { return *dat_; }

 private:
  OverlayWriter(DatWriter dat, ContainerManifest manifest, DatFile base)
      : dat_(std::move(dat)), manifest_(std::move(manifest)), base_(std::move(base)) {}
  bool hidden(DataId id) const;
  bool base_serves(const DatFile& base, DataId id) const;
  DatResult<void> write_markers(std::uint32_t date);

  std::optional<DatWriter> dat_;
  ContainerManifest manifest_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> tombstones_;
  std::set<std::uint32_t> masks_;
  bool dirty_ = false;
  DatFile base_;
  std::uint32_t date_ = 0;
};

}  // namespace ostrel::dat
