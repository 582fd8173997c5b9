#pragma once

// A small smoke emitter that the particle tests and the particle benchmark both start from.

#include <ostrel/animation/anim_assets.hpp>

#include <cstdint>
#include <memory>

namespace ostrel::animation {

inline std::shared_ptr<ParticleEmitterInfo> smoke(std::int32_t particle_type = 3) {
  auto info = std::make_shared<ParticleEmitterInfo>();
  info->emitter_type = 1;
  info->particle_type = particle_type;
  info->gfxobj_id = DataId{0x01000100};
  info->hw_gfxobj_id = DataId{0x01000101};
  info->birthrate = 0.5;
  info->max_particles = 8;
  info->lifespan = 3.0;
  info->lifespan_rand = 0.5;
  info->offset_dir = Vec3{0.0F, 0.0F, 1.0F};
  info->min_offset = 0.1F;
  info->max_offset = 0.4F;
  info->a = Vec3{0.0F, 1.0F, 2.0F};
  info->min_a = 0.5F;
  info->max_a = 1.5F;
  info->b = Vec3{0.0F, 0.0F, -9.8F};
  info->min_b = 1.0F;
  info->max_b = 1.0F;
  info->c = Vec3{0.3F, 0.2F, 0.1F};
  info->min_c = 0.5F;
  info->max_c = 2.0F;
  info->start_scale = 0.5F;
  info->final_scale = 2.0F;
  info->scale_rand = 0.2F;
  info->start_trans = 0.1F;
  info->final_trans = 0.9F;
  info->trans_rand = 0.05F;
  return info;
}

}  // namespace ostrel::animation
