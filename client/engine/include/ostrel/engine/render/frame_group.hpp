#pragma once

// The frame bind group (group 0 of every world pass), layout "frame", every entry visible to the
// vertex, fragment and compute stages:
//   0 frame              uniform, the "frame" buffer (1,408 bytes)
//   1 exposure_in        read-only storage, the post-processing's exposure (array<f32, 4>)
//   2 sky_view_table     2D float texture, the atmosphere's sky-view table
//   3 transmittance_lut  2D float texture, the atmosphere's transmittance table
//   4 air_sampler        filtering sampler, the atmosphere's
//   5 air                uniform, the atmosphere's `Air`
//   6 land_field         2D unsigned-integer texture, the land field
//   7 far_land           2D unsigned-integer texture, the far terrain's water records
//   8 far_rings          uniform, the far terrain's `FarParams`
//   9 shore_field        2D float texture, the shore field
// The group is made at construction, whenever the land field is set, and when the far terrain
// the frame draws changes identity; it is replaced, never changed.

#include <ostrel/engine/environment/atmosphere.hpp>
#include <ostrel/engine/environment/far_terrain.hpp>
#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/land.hpp>

#include <ostrel/gpu/objects.hpp>

#include <cstdint>
#include <expected>
#include <memory>

namespace ostrel::engine {

struct Gpu;

inline constexpr std::uint64_t kFrameBufferBytes = 1408;
inline constexpr std::uint64_t kNoFarTerrainBytes = 64;
inline constexpr std::uint64_t kExposureBytes = 16;

// What the frame binds while there is no far terrain: the uniform "no far terrain" (64 bytes,
// zero) and "no far water", a 1 × 1 Rgba32Uint zero texture.
struct FarFallback {
  gpu::Buffer params;
  gpu::TextureView water;
};

// Everything the frame group binds besides the land slice.
struct FrameResources {
  gpu::BindGroupLayout layout;
  gpu::Buffer frame;
  // The post-processing's exposure buffer: [0] the exposure the HDR target is drawn at.
  gpu::Buffer exposure;
  AtmosphereBindings atmosphere;
  FarFallback no_far;
  // The far terrain the frame draws, none without one.
  std::shared_ptr<const FarTerrain> far;
};

std::expected<gpu::BindGroupLayout, EngineError> frame_layout(const Gpu& gpu);
// "frame": 1,408 bytes, uniform and copy destination.
std::expected<gpu::Buffer, EngineError> frame_buffer(const Gpu& gpu);
std::expected<FarFallback, EngineError> far_fallback(const Gpu& gpu);
// The exposure buffer's stand-in until post-processing exists: "exposure", 16 bytes of storage
// holding (1, 0, 1, 0), so that every pass draws at pre-exposure 1.
std::expected<gpu::Buffer, EngineError> exposure_stand_in(const Gpu& gpu);
// The layout, the frame buffer, the stand-ins for the exposure and the atmosphere, no far
// terrain.
std::expected<FrameResources, EngineError> frame_resources(const Gpu& gpu);

// The group "frame" over the resources and the slice's two textures (of which it makes views).
std::expected<gpu::BindGroup, EngineError> frame_group(const Gpu& gpu, const FrameResources& frame,
                                                       const LandSlice& land);

// Takes the far terrain the frame draws (none: the fallback) and remakes the group when it is
// not the one bound, by identity; true when the group was remade.
std::expected<bool, EngineError> draw_far_terrain(FrameResources& frame, gpu::BindGroup& group,
                                                  const Gpu& gpu, const LandSlice& land,
                                                  std::shared_ptr<const FarTerrain> far);

}  // namespace ostrel::engine
