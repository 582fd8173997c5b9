#pragma once

// The animation assets of one data store. Each record is read once, converted into the
// animation's records and kept, successful or not, for as long as the source lives; a new
// store gets a new source. Any thread may call any operation: every cache sits behind its
// own mutex, held only to look up or to insert, and no two are ever held at once. Failures
// are not reported: they are remembered as absent results.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/world-data/command_numbering.hpp>
#include <ostrel/world-data/guarded_cache.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data {

class DatAnimAssets final : public animation::AnimAssets {
 public:
  explicit DatAnimAssets(std::shared_ptr<const dat::RetailDatStore> store);

  // Renumbered into the final numbering: with the store's own numbering, or with its modern
  // companion's when the store has one and its portal container does not hold the id.
  animation::Shared<animation::MotionTableData> motion_table(DataId id) const override;
  animation::Shared<animation::AnimationData> animation(DataId id) const override;
  animation::Shared<animation::SetupData> setup(DataId id) const override;
  animation::Shared<animation::PhysicsScriptData> script(DataId id) const override;
  animation::Shared<animation::PhysicsScriptTableData> script_table(DataId id) const override;
  animation::Shared<animation::ParticleEmitterInfo> emitter_info(DataId id) const override;
  animation::Shared<animation::DegradeInfo> degrade_info(DataId id) const override;
  // Found or missing; this source always has an answer.
  animation::GfxObjLookup gfxobj(DataId id) const override;
  animation::Shared<std::vector<animation::SurfaceFacts>> gfxobj_surfaces(DataId id) const override;
  std::optional<bool> picture_indexed(DataId id) const override;

  // The numbering of the store and its companion, worked out on first use.
  const StoreNumbering& numbering() const;
  // How many records this source has asked the store for on behalf of its operations (a
  // texture walk counts once; the numbering's own reads are not counted).
  std::uint64_t store_reads() const { return store_reads_.load(); }
  std::string_view debug_text() const { return "DatAnimAssets"; }

 private:
  template <class T>
  std::optional<T> read_decoded(dat::DbType kind, DataId id) const;
  std::optional<DataId> surface_palette(DataId surface) const;

  std::shared_ptr<const dat::RetailDatStore> store_;
  mutable std::once_flag numbering_once_;
  mutable std::optional<StoreNumbering> numbering_;
  mutable std::atomic<std::uint64_t> store_reads_{0};

  mutable GuardedCache<animation::Shared<animation::MotionTableData>> motion_tables_;
  mutable GuardedCache<animation::Shared<animation::AnimationData>> animations_;
  mutable GuardedCache<animation::Shared<animation::SetupData>> setups_;
  mutable GuardedCache<animation::Shared<animation::PhysicsScriptData>> scripts_;
  mutable GuardedCache<animation::Shared<animation::PhysicsScriptTableData>> script_tables_;
  mutable GuardedCache<animation::Shared<animation::ParticleEmitterInfo>> emitter_infos_;
  mutable GuardedCache<animation::Shared<animation::DegradeInfo>> degrade_infos_;
  mutable GuardedCache<animation::GfxObjLookup> gfxobjs_;
  mutable GuardedCache<std::optional<DataId>> surface_palettes_;
  mutable GuardedCache<animation::Shared<std::vector<animation::SurfaceFacts>>> gfxobj_surfaces_;
  mutable GuardedCache<std::optional<bool>> picture_indexed_;
};

}  // namespace ostrel::world_data
