#pragma once

// The material table every mesh pass binds (group 2): up to 16,384 pictures addressed by slot
// ("bindless"), four samplers, the buffer of 80-byte material records and the buffer of
// per-picture companions. The table hands out texture and material slots, frees texture slots
// under memory pressure (a freed slot shows a second view of slot 0's white picture, so the
// array never has holes), and once a frame writes what changed and rebuilds its bind group
// only when the set of pictures changed.
//
// Bind group layout "material table", visible to every stage:
//   0 textures      array of 16384 2D float textures (partially bound)
//   1 samp_repeat   "repeat"        2 samp_clamp   "clamp"
//   3 materials     read-only storage, "materials" (65536 × 80 bytes)
//   4 companions    read-only storage, "texture companions" (16384 × 32 bytes)
//   5 samp_clamp_u  "clamp across"  6 samp_clamp_v "clamp down"
//
// Threads: the main thread only.

#include <ostrel/engine/render/error.hpp>
#include <ostrel/engine/render/gpu.hpp>
#include <ostrel/engine/store/asset/material.hpp>
#include <ostrel/engine/store/asset/texture.hpp>
#include <ostrel/engine/store/upload.hpp>

#include <ostrel/gpu/objects.hpp>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace ostrel::engine {

inline constexpr std::uint32_t kTextureSlots = 16384;
inline constexpr std::uint32_t kMaterialSlots = 65536;
inline constexpr std::uint64_t kMaterialsBytes = std::uint64_t{kMaterialSlots} * 80;
inline constexpr std::uint64_t kCompanionBytes = 32;
inline constexpr std::uint64_t kCompanionsBytes = std::uint64_t{kTextureSlots} * kCompanionBytes;

// Where a ground picture keeps its height (`TextureCompanions::more[0]`).
inline constexpr std::uint32_t H_IN_ALPHA = 1;
inline constexpr std::uint32_t H_IN_SURFACE = 2;

// The companions of one texture slot, as the shaders declare them: `maps` = the slots of the
// ground picture's normal map, surface map and steep slopes' picture, then that picture's
// metres per repeat (f32 bits); `more` = where the height is kept, the detail grain's slot,
// its metres per repeat and its strength (f32 bits).
struct TextureCompanions {
  std::array<std::uint32_t, 4> maps{kNoTextureSlot, kNoTextureSlot, kNoTextureSlot, 0};
  std::array<std::uint32_t, 4> more{0, 0, 0, 0};
  friend bool operator==(const TextureCompanions&, const TextureCompanions&) = default;
};

// What a test keeps of one level written into a texture.
struct TextureWriteNote {
  std::uint32_t slot = 0;
  std::uint32_t level = 0;
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows_per_image = 0;
  gpu::Extent3d extent;
  std::uint64_t bytes = 0;
  friend bool operator==(const TextureWriteNote&, const TextureWriteNote&) = default;
};

struct MaterialSamplers {
  gpu::Sampler repeat;
  gpu::Sampler clamp;
  gpu::Sampler clamp_across;
  gpu::Sampler clamp_down;
};

class MaterialTable {
 public:
  // The layout, the two buffers and the four samplers, then the 1 × 1 white picture as texture
  // slot 0, pinned.
  static std::expected<MaterialTable, EngineError> create(const Gpu& gpu);

  // A texture slot for the pixels: freed slots first, last freed first. Full at 16384 slots
  // ("the texture is full (1 more wanted)"). Pixels whose levels are shorter than their sizes
  // need, that have more levels than halving allows, or whose sides pass the device's limit
  // are refused with the device form and change nothing.
  std::expected<std::uint32_t, EngineError> add_texture(const Gpu& gpu,
                                                        const TexturePixels& pixels);
  // Nothing for slot 0, a pinned slot, a slot past the end or one already free.
  void free_texture(std::uint32_t slot);
  void pin_texture(std::uint32_t slot);
  void pin_material(std::uint32_t slot);
  // Pinned texture slots and pinned material slots, each ascending.
  std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> pinned() const;

  // A material slot: freed slots first, last freed first. Full at 65536 records ("the material
  // is full (1 more wanted)").
  std::expected<std::uint32_t, EngineError> add_material(const MaterialRecord& record);
  // Eviction's release of a material: its live flag cleared and its slot kept for reuse. A
  // slot past the end or already free is left alone.
  void release_material(std::uint32_t slot);

  // Once a frame: changed records one by one, new records in one write, the companions when
  // stale, and the bind group when there is none.
  std::expected<void, EngineError> upload(const Gpu& gpu);

  // The companions of every slot, for the ground-texture provider; `mark_companions_stale`
  // after writing them.
  std::span<TextureCompanions> companions() { return companions_; }
  void mark_companions_stale() { companions_stale_ = true; }

  std::uint64_t texture_bytes() const { return texture_bytes_; }
  std::span<const std::uint64_t> texture_sizes() const { return texture_sizes_; }
  std::span<const gpu::TextureView> views() const { return views_; }
  std::size_t material_count() const { return materials_.size(); }
  std::span<const MaterialRecord> materials() const { return materials_; }
  std::span<const std::uint8_t> material_live() const { return material_live_; }
  std::uint32_t uploaded_materials() const { return uploaded_; }
  // Absent until the first upload and after every change of the pictures.
  const std::optional<gpu::BindGroup>& bind_group() const { return bind_group_; }
  const gpu::BindGroupLayout& layout() const { return layout_; }
  const gpu::Buffer& materials_buffer() const { return materials_buffer_; }
  const gpu::Buffer& companions_buffer() const { return companions_buffer_; }

  // Tests: every buffer write of `upload` and every level written by `add_texture`.
  void set_write_log(WriteLog* log) { log_ = log; }
  void set_texture_log(std::vector<TextureWriteNote>* log) { texture_log_ = log; }

 private:
  MaterialTable() = default;

  gpu::BindGroupLayout layout_;
  gpu::Buffer materials_buffer_;
  gpu::Buffer companions_buffer_;
  MaterialSamplers samplers_;
  std::vector<gpu::TextureView> views_;
  std::vector<gpu::Texture> textures_;
  std::vector<std::uint64_t> texture_sizes_;
  std::uint64_t texture_bytes_ = 0;
  std::vector<std::uint32_t> free_textures_;
  std::vector<TextureCompanions> companions_;
  std::vector<MaterialRecord> materials_;
  std::vector<std::uint8_t> material_live_;
  std::vector<std::uint32_t> free_materials_;
  std::vector<std::uint32_t> dirty_;
  std::uint32_t uploaded_ = 0;
  bool companions_stale_ = true;
  std::set<std::uint32_t> pinned_textures_;
  std::set<std::uint32_t> pinned_materials_;
  std::optional<gpu::BindGroup> bind_group_;
  WriteList writes_;
  WriteLog* log_ = nullptr;
  std::vector<TextureWriteNote>* texture_log_ = nullptr;
};

}  // namespace ostrel::engine
