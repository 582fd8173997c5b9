#pragma once

// The renderer's slice of the land: the land-field texture (Rgba32Uint, one texel of four u32
// per landscape vertex), the shore-field texture (Rgba16Float, a texel every 3 m), the shore
// field the shore texture was made from (compared by identity), a copy of the land field and
// the frame block's `land` field. At construction both textures are 1 × 1 and zero and there
// is no field; only `set_land` changes the slice afterwards.

#include <ostrel/engine/environment/land_field.hpp>
#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/linear.hpp>

#include <ostrel/gpu/objects.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

namespace ostrel::engine {

struct Gpu;
struct FrameResources;
class WaterGpu;
class Cover;

struct LandSlice {
  gpu::Texture land;
  gpu::Texture shore;
  std::shared_ptr<const ShoreField> kept_shore;
  std::optional<LandField> field;
  // The first vertex (x, y, render space) and the vertices across and along; zero: no field.
  Vec4 frame_land{};
};

namespace renderer {

// "land field": width × height texels of 16 bytes written through the queue, rows of
// width × 16 bytes. Fails when the bytes are fewer than the texels need.
std::expected<gpu::Texture, EngineError> land_texture(const Gpu& gpu, std::uint32_t width,
                                                      std::uint32_t height,
                                                      std::span<const std::uint8_t> texels);
// "shore field": the same with texels of 8 bytes.
std::expected<gpu::Texture, EngineError> shore_texture(const Gpu& gpu, std::uint32_t width,
                                                       std::uint32_t height,
                                                       std::span<const std::uint8_t> texels);

// A size of a field in vertices or texels as the textures take it: one that does not fit 32
// bits counts as 1.
std::uint32_t texture_side(std::uint64_t size);

}  // namespace renderer

// The slice as construction leaves it: both textures 1 × 1 and zero, no field.
std::expected<LandSlice, EngineError> land_slice(const Gpu& gpu);

// The new land field: its texture, the shore texture (kept when the field's shore field is the
// one kept, remade from a different one, a 1 × 1 zero texture when it goes away), the frame
// block's `land`, the frame group remade over the new textures, the field handed to the water
// and (when there is ground cover) to the cover, and the field kept.
std::expected<void, EngineError> set_land(LandSlice& slice, const Gpu& gpu, const LandField& field,
                                          const FrameResources& frame, gpu::BindGroup& frame_group,
                                          WaterGpu& water, Cover* cover);

}  // namespace ostrel::engine
