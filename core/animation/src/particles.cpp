#include <ostrel/animation/particles.hpp>
#include <ostrel/primitives/math.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel::animation {

namespace {

using primitives::roll_f32;
namespace math = primitives::math;

constexpr float kPi = 3.14159265F;

// v turned by the rotation q.
Vec3 turn(const primitives::Quat& q, const Vec3& v) {
  return primitives::localtoglobal(Frame{Vec3{}, q}, v);
}

Vec3 times(const Vec3& a, const Vec3& b) {
  return Vec3{a.x * b.x, a.y * b.y, a.z * b.z};
}

float clamp_between(float v, float lo, float hi) {
  v = std::max(v, lo);
  return std::min(v, hi);
}

constexpr std::array<std::string_view, 14> kParticleTypeNames{
    "Unknown",       "Still",           "LocalVelocity",  "ParabolicLVGA",   "ParabolicLVGAGR",
    "Swarm",         "Explode",         "Implode",        "ParabolicLVLA",   "ParabolicLVLALR",
    "ParabolicGVGA", "ParabolicGVGAGR", "GlobalVelocity", "NumParticleType",
};

}  // namespace

std::string_view emitter_type_name(EmitterType type) {
  switch (type) {
    case EmitterType::Unknown:
      return "Unknown";
    case EmitterType::BirthratePerSec:
      return "BirthratePerSec";
    case EmitterType::BirthratePerMeter:
      return "BirthratePerMeter";
  }
  return "Unknown";
}

std::string_view particle_type_name(ParticleType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < kParticleTypeNames.size() ? kParticleTypeNames[i] : "Unknown";
}

Vec3 get_random_offset(const ParticleEmitterInfo& info, Ran2& rng) {
  const float u1 = roll_f32(rng, -1.0F, 1.0F);
  const float u2 = roll_f32(rng, -1.0F, 1.0F);
  const float u3 = roll_f32(rng, -1.0F, 1.0F);
  Vec3 v{u3, u2, u1};
  const Vec3& dir = info.offset_dir;
  const float d = (v.x * dir.x + v.y * dir.y) + v.z * dir.z;
  v = v - dir * d;
  const float len = std::sqrt(v.z * v.z + (v.x * v.x + v.y * v.y));
  if (len < kAnimEpsilon) {
    return Vec3{};
  }
  const float u4 = roll_f32(rng, 0.0F, 1.0F);
  const float length = info.min_offset + u4 * (info.max_offset - info.min_offset);
  const float inverse = 1.0F / len;
  return Vec3{v.x * inverse * length, v.y * inverse * length, v.z * inverse * length};
}

BirthParams draw_birth_params(const ParticleEmitterInfo& info, Ran2& rng) {
  BirthParams p;
  const float u1 = roll_f32(rng, -1.0F, 1.0F);
  p.lifespan = std::max(info.lifespan + info.lifespan_rand * static_cast<double>(u1), 0.0);
  const float u2 = roll_f32(rng, -1.0F, 1.0F);
  const float u3 = roll_f32(rng, -1.0F, 1.0F);
  const float u4 = roll_f32(rng, -1.0F, 1.0F);
  const float u5 = roll_f32(rng, -1.0F, 1.0F);
  p.final_trans = clamp_between(info.final_trans + u2 * info.trans_rand, 0.0F, 1.0F);
  p.start_trans = clamp_between(info.start_trans + u3 * info.trans_rand, 0.0F, 1.0F);
  p.final_scale = clamp_between(info.final_scale + u4 * info.scale_rand, 0.1F, 10.0F);
  p.start_scale = clamp_between(info.start_scale + u5 * info.scale_rand, 0.1F, 10.0F);
  const float u6 = roll_f32(rng, 0.0F, 1.0F);
  const float u7 = roll_f32(rng, 0.0F, 1.0F);
  const float u8 = roll_f32(rng, 0.0F, 1.0F);
  const float fc = info.min_c + u6 * (info.max_c - info.min_c);
  const float fb = info.min_b + u7 * (info.max_b - info.min_b);
  const float fa = info.min_a + u8 * (info.max_a - info.min_a);
  p.c = info.c * fc;
  p.b = info.b * fb;
  p.a = info.a * fa;
  p.offset = get_random_offset(info, rng);
  return p;
}

Particle Particle::init(const Frame& parent, const Frame& emitter_offset, const BirthParams& params,
                        std::int32_t particle_type, Ran2& rng, LocalTime time) {
  Particle p;
  const auto& q = parent.rotation;
  p.offset = turn(q, emitter_offset.origin + params.offset);
  const auto rot = [&](const Vec3& v) { return turn(q, v); };
  switch (static_cast<ParticleType>(particle_type)) {
    case ParticleType::LocalVelocity:
      p.a = rot(params.a);
      break;
    case ParticleType::ParabolicLVGA:
      p.a = rot(params.a);
      p.b = params.b;
      break;
    case ParticleType::ParabolicLVGAGR:
    case ParticleType::Swarm:
      p.a = rot(params.a);
      p.b = params.b;
      p.c = params.c;
      break;
    case ParticleType::Explode: {
      p.a = params.a;
      p.b = params.b;
      const float t1 = roll_f32(rng, -kPi, kPi);
      const float t2 = roll_f32(rng, -kPi, kPi);
      const float cos2 = math::cosf(t2);
      const Vec3 w{params.c.x * math::cosf(t1) * cos2, params.c.y * math::sinf(t1) * cos2,
                   params.c.z * math::sinf(t2)};
      const float len = std::sqrt((w.x * w.x + w.y * w.y) + w.z * w.z);
      p.c = len < kAnimEpsilon ? Vec3{} : Vec3{w.x / len, w.y / len, w.z / len};
      break;
    }
    case ParticleType::Implode:
      p.a = params.a;
      p.b = params.b;
      p.offset = times(p.offset, params.c);
      p.c = p.offset;
      break;
    case ParticleType::ParabolicLVLA:
      p.a = rot(params.a);
      p.b = rot(params.b);
      break;
    case ParticleType::ParabolicLVLALR:
      p.a = rot(params.a);
      p.b = rot(params.b);
      p.c = rot(params.c);
      break;
    case ParticleType::ParabolicGVGA:
      p.a = params.a;
      p.b = params.b;
      break;
    case ParticleType::ParabolicGVGAGR:
      p.a = params.a;
      p.b = params.b;
      p.c = params.c;
      break;
    case ParticleType::GlobalVelocity:
      p.a = params.a;
      break;
    default:
      break;
  }
  p.birth_time = time;
  p.lifespan = params.lifespan;
  p.age = 0.0;
  p.start_frame = parent;
  p.start_scale = params.start_scale;
  p.final_scale = params.final_scale;
  p.start_trans = params.start_trans;
  p.final_trans = params.final_trans;
  p.frame = parent;
  p.update(particle_type, false, parent, time);
  return p;
}

void Particle::update(std::int32_t particle_type, bool accumulate, const Frame& parent,
                      LocalTime time) {
  if (accumulate) {
    age += time.value - birth_time.value;
    birth_time = time;
  } else {
    age = time.value - birth_time.value;
  }
  const float t = static_cast<float>(age);
  const Vec3& p = parent.origin;
  const Vec3& o = offset;
  frame.rotation = parent.rotation;
  switch (static_cast<ParticleType>(particle_type)) {
    case ParticleType::LocalVelocity:
    case ParticleType::GlobalVelocity:
      frame.origin = p + o + a * t;
      break;
    case ParticleType::ParabolicLVGA:
    case ParticleType::ParabolicLVLA:
    case ParticleType::ParabolicGVGA:
      frame.origin = p + o + a * t + b * (0.5F * t * t);
      break;
    case ParticleType::ParabolicLVGAGR:
    case ParticleType::ParabolicLVLALR:
    case ParticleType::ParabolicGVGAGR: {
      frame.origin = p + o + a * t + b * (0.5F * t * t);
      Frame turned{Vec3{}, parent.rotation};
      primitives::rotate(turned, c * t);
      frame.rotation = turned.rotation;
      break;
    }
    case ParticleType::Swarm:
      frame.origin = Vec3{p.x + o.x + a.x * t + c.x * math::cosf(b.x * t),
                          p.y + o.y + a.y * t + c.y * math::sinf(b.y * t),
                          p.z + o.z + a.z * t + c.z * math::cosf(b.z * t)};
      break;
    case ParticleType::Explode:
      frame.origin =
          Vec3{p.x + o.x + (b.x * t + c.x * a.x) * t, p.y + o.y + (b.y * t + c.y * a.x) * t,
               p.z + o.z + (a.z + b.z * t + c.z * a.x) * t};
      break;
    case ParticleType::Implode:
      frame.origin = p + o + b * t * t + c * math::cosf(a.x * t);
      break;
    default:
      frame.origin = p + o;
      break;
  }
  const float frac = age < lifespan ? static_cast<float>(age / lifespan) : 1.0F;
  scale = start_scale + (final_scale - start_scale) * frac;
  trans = start_trans + (final_trans - start_trans) * frac;
}

const Frame& ParticleEmitter::parent_of(const EmitterPlacement& placement) const {
  return part_index != -1 && placement.has_part ? placement.part_frame : placement.parent_frame;
}

void ParticleEmitter::give_birth(const Frame& parent, LocalTime time, Ran2& rng) {
  const auto slot = std::ranges::find_if(particles, [](const auto& s) { return !s; });
  if (slot == particles.end()) {
    return;  // no free slot: nothing is drawn
  }
  const BirthParams params = draw_birth_params(*info, rng);
  *slot = Particle::init(parent, offset, params, info->particle_type, rng, time);
  ++num_particles;
  ++total_emitted;
}

std::optional<ParticleEmitter> ParticleEmitter::create(std::uint32_t id,
                                                       Shared<ParticleEmitterInfo> info,
                                                       std::int32_t part_index, const Frame& offset,
                                                       const EmitterPlacement& placement,
                                                       Ran2& rng) {
  if (!info || info->hw_gfxobj_id.value == 0) {
    return std::nullopt;
  }
  ParticleEmitter e;
  e.particles.resize(static_cast<std::size_t>(std::max(info->max_particles, 0)));
  e.info = std::move(info);
  e.id = id;
  e.part_index = part_index;
  e.offset = offset;
  e.last_emit_time = e.created_time = e.last_update_time = placement.time;
  e.last_emit_position = placement.position;
  const Frame& parent = e.parent_of(placement);
  e.position = parent.origin + turn(parent.rotation, offset.origin);
  if (e.info->initial_particles > 0 && e.info->max_particles > 0) {
    // A birth that finds no free slot draws nothing, so births past the slot count change
    // nothing: the loop stops there.
    const std::int32_t births = std::min(e.info->initial_particles, e.info->max_particles);
    for (std::int32_t i = 0; i < births; ++i) {
      e.give_birth(parent, placement.time, rng);
    }
  }
  return e;
}

bool ParticleEmitter::birth_due(const EmitterPlacement& placement) const {
  if (!(total_emitted < info->total_particles || info->total_particles <= 0) ||
      num_particles >= info->max_particles) {
    return false;
  }
  if ((info->emitter_type & 0x1) != 0) {
    return info->birthrate < placement.time.value - last_emit_time.value;
  }
  if ((info->emitter_type & 0x2) != 0) {
    const Vec3 d = placement.position - last_emit_position;
    const float d2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
    return info->birthrate * info->birthrate < static_cast<double>(d2);
  }
  return false;
}

void ParticleEmitter::stop_if_done(const EmitterPlacement& placement) {
  if ((info->total_seconds > 0.0 &&
       placement.time.value > created_time.value + info->total_seconds) ||
      (info->total_particles != 0 && total_emitted >= info->total_particles)) {
    stopped = true;
  }
}

bool ParticleEmitter::update_particles(const EmitterPlacement& placement, Ran2& rng) {
  const bool accumulate = info->total_particles == 0 && info->total_seconds == 0.0;
  const Frame& parent = parent_of(placement);
  position = parent.origin + turn(parent.rotation, offset.origin);
  const LocalTime time = placement.time;
  const auto free_dead = [&](std::optional<Particle>& slot) {
    if (slot->lifespan <= slot->age) {
      slot.reset();
      --num_particles;
    }
  };
  if (placement.active) {
    paused = false;
    for (auto& slot : particles) {
      if (!slot) {
        continue;
      }
      const Frame& frame = info->is_parent_local != 0 ? parent : slot->start_frame;
      slot->update(info->particle_type, accumulate, frame, time);
      free_dead(slot);
    }
    if (stopped) {
      last_update_time = time;
      return num_particles > 0;
    }
    if (birth_due(placement)) {
      give_birth(parent, time, rng);
      last_emit_position = placement.position;
      last_emit_time = time;
    }
    stop_if_done(placement);
    last_update_time = time;
    return true;
  }

  paused = true;
  last_update_time = time;
  if (accumulate) {
    for (auto& slot : particles) {
      if (slot) {
        slot->birth_time = time;
      }
    }
    return true;
  }
  for (auto& slot : particles) {
    if (slot) {
      slot->age = time.value - slot->birth_time.value;
      free_dead(slot);
    }
  }
  if (stopped) {
    return num_particles > 0;
  }
  if (birth_due(placement)) {
    ++total_emitted;  // counted, not made
    last_emit_position = placement.position;
    last_emit_time = time;
  }
  stop_if_done(placement);
  return true;
}

CreatedEmitter ParticleManager::create_particle_emitter(
    Shared<ParticleEmitterInfo> info, std::int32_t part_index, const Frame& offset,
    std::uint32_t emitter_id, const EmitterPlacement& placement, Ran2& rng) {
  std::uint32_t id = emitter_id;
  if (id == 0) {
    next_id = std::max(next_id, kFirstAutomaticId - 1) + 1;
    id = next_id;
  } else {
    emitters.erase(id);
  }
  auto emitter = ParticleEmitter::create(id, std::move(info), part_index, offset, placement, rng);
  if (!emitter) {
    return CreatedEmitter{false, id};
  }
  emitters.insert_or_assign(id, std::move(*emitter));
  return CreatedEmitter{true, id};
}

bool ParticleManager::destroy_particle_emitter(std::uint32_t emitter_id) {
  if (emitter_id == 0) {
    return false;
  }
  return emitters.erase(emitter_id) > 0;
}

void ParticleManager::stop_all() {
  for (auto& [id, emitter] : emitters) {
    emitter.stopped = true;
  }
}

void ParticleManager::translate(const Vec3& delta) {
  for (auto& [id, emitter] : emitters) {
    for (auto& slot : emitter.particles) {
      if (slot) {
        slot->start_frame.origin = slot->start_frame.origin + delta;
        slot->frame.origin = slot->frame.origin + delta;
      }
    }
    emitter.last_emit_position = emitter.last_emit_position + delta;
    emitter.position = emitter.position + delta;
  }
}

void ParticleManager::update_particles_with_part_frames(const EmitterPlacement& placement,
                                                        std::span<const PhysicsPart> parts,
                                                        Ran2& rng) {
  // Emitters are independent of each other, so removing a finished one as it is met leaves
  // the same emitters as removing them after the pass.
  for (auto it = emitters.begin(); it != emitters.end();) {
    EmitterPlacement own = placement;
    ParticleEmitter& emitter = it->second;
    const bool on_part =
        emitter.part_index >= 0 && static_cast<std::size_t>(emitter.part_index) < parts.size();
    own.has_part = on_part;
    if (on_part) {
      own.part_frame = parts[static_cast<std::size_t>(emitter.part_index)].frame;
    }
    if (emitter.update_particles(own, rng)) {
      ++it;
    } else {
      it = emitters.erase(it);
    }
  }
}

}  // namespace ostrel::animation
