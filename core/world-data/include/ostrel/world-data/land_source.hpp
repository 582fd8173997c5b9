#pragma once

// The world as collision physics, navigation, the player's body and the travel planner read
// it from the data files: landblock collision records, interior cells, buildings and the
// cells behind their doors, and the ground height at a point. Everything built is kept in
// caches until its block is released or forgotten.
//
// Shared by reference count between the main thread, which loads and releases blocks, and the
// travel planner's thread, which reads them; any operation may be called from either. Every
// cache, the resident set, the missing set, the cell loader and the replacement store slot
// sit behind a lock of their own; an operation holds at most one of them at a time, except
// that the replacement slot's lock, held only to copy a pointer, may be taken inside another.
// Records are read and decoded outside the landblock cache's lock, so two threads may build
// the same block and the later store wins; geometry handed out stays valid after its entry
// is removed.
//
// No operation fails: what does not read or decode becomes an absent result.

#include <ostrel/assets/region.hpp>
#include <ostrel/data-sets/missed_records.hpp>
#include <ostrel/physics/land_source.hpp>
#include <ostrel/world-data/env_cells.hpp>
#include <ostrel/world-data/error.hpp>
#include <ostrel/world-data/guarded.hpp>
#include <ostrel/world-data/setup_stats.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data {

using primitives::LandblockId;

// What releasing a block's interiors removed.
struct ReleasedCells {
  std::uint64_t cells = 0;
  std::uint64_t buildings = 0;

  friend bool operator==(const ReleasedCells&, const ReleasedCells&) = default;
};

// The record kind of a missing landblock record in the missing set.
inline constexpr std::uint32_t kMissedLandblock = 1;

class DatLandSource final : public physics::LandSource, public data_sets::MissedRecords {
 public:
  using Store = std::shared_ptr<const dat::RetailDatStore>;

  // Fails when the region's height table has fewer than 256 entries or one of the first 256
  // is not a number from 0 to 800 (a HeightTable error).
  static std::expected<std::shared_ptr<DatLandSource>, WorldError> create(
      Store store, const assets::Region& region);

  // The replacement store when one is set, else the store the source was made with.
  Store store() const;
  // Reads from `store` from now on and forgets the landblocks of the listed record ids.
  void resupply(Store store, std::span<const std::uint32_t> ids);
  // Removes landblock id >> 16 of each id from the landblock cache.
  void forget_blocks(std::span<const std::uint32_t> ids);

  // The cached entry, or the block read and built on a miss (an absent block is remembered).
  std::shared_ptr<const physics::LandblockCollision> landblock(LandblockId block) const override;
  bool landblock_resident(LandblockId block) const override;
  std::array<float, 256> height_table() const override { return heights_; }
  std::shared_ptr<const physics::EnvCellGeometry> env_cell(CellId cell) const override;
  std::vector<std::uint32_t> building_cells(CellId landcell) const override;
  std::shared_ptr<const physics::BuildingGeometry> building(CellId landcell) const override;

  // Loads the block's interior cells and buildings, once until the block is released.
  void load_block_cells(LandblockId block);
  ReleasedCells release_visible_cells(LandblockId block);
  // The ground height at the block-local point, or none.
  std::optional<float> ground_height(LandblockId block, float x, float y) const;

  // Every record missed since the last call, ascending; the set is emptied.
  std::vector<data_sets::MissedRecord> take_missing() override;
  CellLoadStats cell_stats() const;
  // The counters of the building and cell trees' conversion (damaged children cut).
  SetupPartStats part_stats() const;
  std::size_t resident_cells() const;
  std::size_t cached_block_count() const;

 private:
  struct LoaderState {
    EnvCellLoader loader;
    SetupPartStats part_stats;
  };

  DatLandSource(Store store, const std::array<float, 256>& heights);

  Store base_;
  std::array<float, 256> heights_{};
  Guarded<Store> replacement_;
  mutable Guarded<std::map<std::uint16_t, std::shared_ptr<const physics::LandblockCollision>>>
      blocks_;
  Guarded<std::map<std::uint32_t, std::shared_ptr<const physics::EnvCellGeometry>>> cells_;
  Guarded<std::map<std::uint32_t, std::vector<std::uint32_t>>> door_cells_;
  Guarded<std::map<std::uint32_t, std::shared_ptr<const physics::BuildingGeometry>>> buildings_;
  Guarded<LoaderState> loader_;
  Guarded<std::set<std::uint16_t>> resident_;
  mutable Guarded<std::set<data_sets::MissedRecord>> missing_;
};

}  // namespace ostrel::world_data
