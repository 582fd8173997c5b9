#pragma once

// The animation data an object's driver reads, by data id, already converted into the
// animation's own shared, immutable records. The animation never reads the data store
// itself: `DatAnimAssets` (world data) serves this interface over a store.
//
// Implementations may be called from any thread (the travel planner runs on its own). A
// shared result is the same pointer for every caller of an id and stays valid after the
// source is gone. A null result means the record is absent or unusable.

#include <ostrel/animation/records.hpp>
#include <ostrel/animation/script.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::animation {

template <class T>
using Shared = std::shared_ptr<const T>;

// One level of detail of a mesh.
struct GfxObjInfo {
  DataId gfxobj_id;
  std::int32_t degrade_mode = 0;
  float min_dist = 0.0F;
  float ideal_dist = 0.0F;
  float max_dist = 0.0F;
  friend constexpr bool operator==(const GfxObjInfo&, const GfxObjInfo&) = default;
};

struct DegradeInfo {
  std::vector<GfxObjInfo> degrades;
  friend bool operator==(const DegradeInfo&, const DegradeInfo&) = default;
};

// What a part array needs to know of a mesh: whether it is there, its degrade table and
// the palette of its first surface that has one.
struct GfxObjLookup {
  enum class Outcome : std::uint8_t { Found, Missing, NoAnswer };

  Outcome outcome = Outcome::NoAnswer;
  std::optional<DataId> did_degrade;  // Found only
  std::optional<DataId> palette;      // Found only

  static GfxObjLookup found(std::optional<DataId> did_degrade, std::optional<DataId> palette) {
    return GfxObjLookup{Outcome::Found, did_degrade, palette};
  }
  static GfxObjLookup missing() { return GfxObjLookup{Outcome::Missing, {}, {}}; }
  static GfxObjLookup no_answer() { return GfxObjLookup{Outcome::NoAnswer, {}, {}}; }

  friend bool operator==(const GfxObjLookup&, const GfxObjLookup&) = default;
};

// One surface of a mesh; a surface that cannot be read has no texture and type 0.
struct SurfaceFacts {
  std::optional<DataId> orig_texture_id;
  DataId surface_id;
  std::uint32_t surface_type = 0;
  friend bool operator==(const SurfaceFacts&, const SurfaceFacts&) = default;
};

// A script choice of a script table: the first entry whose modifier reaches the asked
// intensity is played.
struct ScriptAndMod {
  float modifier = 0.0F;
  DataId script_id;
  friend constexpr bool operator==(const ScriptAndMod&, const ScriptAndMod&) = default;
};

struct PhysicsScriptTableData {
  std::map<std::uint32_t, std::vector<ScriptAndMod>> script_table;
  friend bool operator==(const PhysicsScriptTableData&, const PhysicsScriptTableData&) = default;
};

// The particle types an emitter can give its particles; other values become 0.
inline constexpr std::int32_t kFirstParticleType = 1;
inline constexpr std::int32_t kLastParticleType = 12;

// How to emit particles: every field of the data record, with the particle type checked,
// the particle counts bounded, and the emitter's reach added.
struct ParticleEmitterInfo {
  std::int32_t emitter_type = 0;
  std::int32_t particle_type = 0;
  DataId gfxobj_id;
  DataId hw_gfxobj_id;
  double birthrate = 0.0;
  std::int32_t max_particles = 0;
  std::int32_t initial_particles = 0;
  std::int32_t total_particles = 0;
  double total_seconds = 0.0;
  double lifespan = 0.0;
  double lifespan_rand = 0.0;
  Vec3 offset_dir;
  float min_offset = 0.0F;
  float max_offset = 0.0F;
  Vec3 a;
  float min_a = 0.0F;
  float max_a = 0.0F;
  Vec3 b;
  float min_b = 0.0F;
  float max_b = 0.0F;
  Vec3 c;
  float min_c = 0.0F;
  float max_c = 0.0F;
  float start_scale = 0.0F;
  float final_scale = 0.0F;
  float scale_rand = 0.0F;
  float start_trans = 0.0F;
  float final_trans = 0.0F;
  float trans_rand = 0.0F;
  std::int32_t is_parent_local = 0;
  // How far from its origin a particle can get: the larger of max_offset and
  // max_a x lifespan.
  float reach = 0.0F;
  friend bool operator==(const ParticleEmitterInfo&, const ParticleEmitterInfo&) = default;
};

class AnimAssets {
 public:
  virtual ~AnimAssets() = default;

  virtual Shared<MotionTableData> motion_table(DataId id) const = 0;
  virtual Shared<AnimationData> animation(DataId id) const = 0;
  virtual Shared<SetupData> setup(DataId id) const = 0;
  virtual Shared<PhysicsScriptData> script(DataId id) const = 0;
  virtual Shared<PhysicsScriptTableData> script_table(DataId id) const = 0;
  virtual Shared<ParticleEmitterInfo> emitter_info(DataId id) const = 0;
  virtual Shared<DegradeInfo> degrade_info(DataId id) const = 0;
  virtual GfxObjLookup gfxobj(DataId id) const = 0;
  virtual Shared<std::vector<SurfaceFacts>> gfxobj_surfaces(DataId id) const = 0;
  // Whether the picture is palette-indexed; empty when it does not resolve.
  virtual std::optional<bool> picture_indexed(DataId id) const = 0;
};

}  // namespace ostrel::animation
