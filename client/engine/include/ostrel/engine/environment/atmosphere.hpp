#pragma once

// What the frame's bindings take of the atmosphere: its `Air` uniform (528 bytes), its linear
// clamping sampler, and its transmittance and sky-view tables. The atmosphere renderer that
// fills them belongs to the environment; until it is built the renderer binds the stand-in made
// here: a zeroed uniform and two 1 × 1 zero tables.

#include <ostrel/engine/render/error.hpp>

#include <ostrel/gpu/objects.hpp>

#include <cstdint>
#include <expected>

namespace ostrel::engine {

struct Gpu;

inline constexpr std::uint64_t kAirBytes = 528;

struct AtmosphereBindings {
  gpu::Buffer air;
  gpu::Sampler sampler;
  gpu::TextureView transmittance;
  gpu::TextureView sky_view;
};

// "air" (uniform, copy destination, zeroed), the sampler "air", and the 1 × 1 Rgba16Float
// "transmittance table" and "sky-view table" holding zeros.
std::expected<AtmosphereBindings, EngineError> atmosphere_stand_in(const Gpu& gpu);

}  // namespace ostrel::engine
