#pragma once

// Particle emitters, the data side of an object's particle effects: each emitter follows a
// shared emitter info, rides on the object or one of its parts, gives birth to particles by
// time or by distance, moves each along one of twelve closed-form paths and fades its scale
// and translucency over its life. Every random draw comes from the caller's generator in a
// fixed order, so a seed and a call order give the same particles, to the bit, everywhere.
// Nothing here draws.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/part_array.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/rng.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::animation {

using primitives::LocalTime;
using primitives::Ran2;

enum class EmitterType : std::uint32_t {
  Unknown = 0,
  BirthratePerSec = 1,
  BirthratePerMeter = 2,
};

enum class ParticleType : std::uint32_t {
  Unknown = 0,
  Still = 1,
  LocalVelocity = 2,
  ParabolicLVGA = 3,
  ParabolicLVGAGR = 4,
  Swarm = 5,
  Explode = 6,
  Implode = 7,
  ParabolicLVLA = 8,
  ParabolicLVLALR = 9,
  ParabolicGVGA = 10,
  ParabolicGVGAGR = 11,
  GlobalVelocity = 12,
  NumParticleType = 13,  // the count, never a type
};

std::string_view emitter_type_name(EmitterType type);
std::string_view particle_type_name(ParticleType type);

// Where an emitter's parent is, given at creation and at every update.
struct EmitterPlacement {
  bool has_part = false;  // part_frame holds the frame of the emitter's part
  Frame part_frame;
  LocalTime time;
  Frame parent_frame;  // the object's frame
  Vec3 position;       // the point distance-based births measure from
  bool active = true;  // false: the object is not simulated this step and the emitter pauses
};

struct BirthParams {
  double lifespan = 0.0;
  float start_scale = 0.0F;
  float final_scale = 0.0F;
  float start_trans = 0.0F;
  float final_trans = 0.0F;
  Vec3 a;
  Vec3 b;
  Vec3 c;
  Vec3 offset;
  friend constexpr bool operator==(const BirthParams&, const BirthParams&) = default;
};

// Three draws, and a fourth unless the offset left after taking out its part along
// `offset_dir` is shorter than the tolerance.
Vec3 get_random_offset(const ParticleEmitterInfo& info, Ran2& rng);
// Eight draws, then the offset's.
BirthParams draw_birth_params(const ParticleEmitterInfo& info, Ran2& rng);

struct Particle {
  LocalTime birth_time;  // for emitters without limits, the last update instead
  double lifespan = 0.0;
  double age = 0.0;
  Frame start_frame;  // the parent's frame at birth
  Vec3 offset;        // from the parent, in the parent's birth axes
  Vec3 a;
  Vec3 b;
  Vec3 c;
  float start_scale = 0.0F;
  float final_scale = 0.0F;
  float start_trans = 0.0F;
  float final_trans = 0.0F;
  Frame frame;  // where the particle is now
  float scale = 0.0F;
  float trans = 0.0F;

  // Explode draws two angles.
  static Particle init(const Frame& parent, const Frame& emitter_offset, const BirthParams& params,
                       std::int32_t particle_type, Ran2& rng, LocalTime time);
  void update(std::int32_t particle_type, bool accumulate, const Frame& parent, LocalTime time);
};

class ParticleEmitter {
 public:
  std::vector<std::optional<Particle>> particles;  // max(max_particles, 0) slots
  Shared<ParticleEmitterInfo> info;
  LocalTime last_emit_time;
  LocalTime created_time;
  LocalTime last_update_time;
  std::uint32_t id = 0;
  std::int32_t part_index = -1;  // -1: the object itself
  Frame offset;                  // only its origin is used
  std::int32_t num_particles = 0;
  std::int32_t total_emitted = 0;
  Vec3 last_emit_position;
  float draw_distance = 100.0F;  // kept for the drawing side
  Vec3 position;                 // the emitter's point in the world
  bool stopped = false;
  bool paused = false;

  // None when the info has no hardware mesh. The initial births are made here.
  static std::optional<ParticleEmitter> create(std::uint32_t id, Shared<ParticleEmitterInfo> info,
                                               std::int32_t part_index, const Frame& offset,
                                               const EmitterPlacement& placement, Ran2& rng);
  // False when the emitter is finished.
  bool update_particles(const EmitterPlacement& placement, Ran2& rng);

 private:
  const Frame& parent_of(const EmitterPlacement& placement) const;
  bool birth_due(const EmitterPlacement& placement) const;
  void stop_if_done(const EmitterPlacement& placement);
  void give_birth(const Frame& parent, LocalTime time, Ran2& rng);
};

struct CreatedEmitter {
  bool created = false;
  std::uint32_t id = 0;
  friend constexpr bool operator==(const CreatedEmitter&, const CreatedEmitter&) = default;
};

class ParticleManager {
 public:
  static constexpr std::uint32_t kFirstAutomaticId = 0x80000000;

  std::map<std::uint32_t, ParticleEmitter> emitters;  // updated in ascending id
  std::uint32_t next_id = 0;                          // the last automatic id given

  // An emitter id of 0 asks for an automatic id; an id in use is replaced, even when the
  // new emitter cannot be made.
  CreatedEmitter create_particle_emitter(Shared<ParticleEmitterInfo> info, std::int32_t part_index,
                                         const Frame& offset, std::uint32_t emitter_id,
                                         const EmitterPlacement& placement, Ran2& rng);
  bool destroy_particle_emitter(std::uint32_t emitter_id);
  void stop_all();
  void translate(const Vec3& delta);
  // Updates every emitter on its part's frame and removes the finished ones.
  void update_particles_with_part_frames(const EmitterPlacement& placement,
                                         std::span<const PhysicsPart> parts, Ran2& rng);
};

}  // namespace ostrel::animation
