#pragma once

// An in-memory source of animation records for the tests: each test puts in the records it
// needs and the code under test reads them back through the asset interface, which counts
// the reads.

#include <ostrel/animation/anim_assets.hpp>

#include <map>
#include <memory>

namespace ostrel::animation::testing {

class MemoryAssets final : public AnimAssets {
 public:
  std::map<std::uint32_t, Shared<MotionTableData>> motion_tables;
  std::map<std::uint32_t, Shared<AnimationData>> animations;
  std::map<std::uint32_t, Shared<SetupData>> setups;
  std::map<std::uint32_t, Shared<ParticleEmitterInfo>> emitter_infos;
  std::map<std::uint32_t, Shared<DegradeInfo>> degrades;
  std::map<std::uint32_t, GfxObjLookup> gfxobjs;
  std::map<std::uint32_t, Shared<PhysicsScriptData>> scripts;
  std::map<std::uint32_t, Shared<PhysicsScriptTableData>> script_tables;
  std::map<std::uint32_t, Shared<std::vector<SurfaceFacts>>> surfaces;
  std::map<std::uint32_t, bool> indexed_pictures;
  mutable std::size_t animation_reads = 0;

  Shared<MotionTableData> motion_table(DataId id) const override { return find(motion_tables, id); }
  Shared<AnimationData> animation(DataId id) const override {
    ++animation_reads;
    return find(animations, id);
  }
  Shared<SetupData> setup(DataId id) const override { return find(setups, id); }
  Shared<PhysicsScriptData> script(DataId id) const override { return find(scripts, id); }
  Shared<PhysicsScriptTableData> script_table(DataId id) const override {
    return find(script_tables, id);
  }
  Shared<ParticleEmitterInfo> emitter_info(DataId id) const override {
    return find(emitter_infos, id);
  }
  Shared<DegradeInfo> degrade_info(DataId id) const override { return find(degrades, id); }
  GfxObjLookup gfxobj(DataId id) const override {
    const auto it = gfxobjs.find(id.value);
    return it == gfxobjs.end() ? GfxObjLookup::missing() : it->second;
  }
  Shared<std::vector<SurfaceFacts>> gfxobj_surfaces(DataId id) const override {
    return find(surfaces, id);
  }
  std::optional<bool> picture_indexed(DataId id) const override {
    const auto it = indexed_pictures.find(id.value);
    return it == indexed_pictures.end() ? std::nullopt : std::optional<bool>(it->second);
  }

 private:
  template <class T>
  static Shared<T> find(const std::map<std::uint32_t, Shared<T>>& records, DataId id) {
    const auto it = records.find(id.value);
    return it == records.end() ? nullptr : it->second;
  }
};

}  // namespace ostrel::animation::testing
