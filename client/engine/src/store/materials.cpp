#include <ostrel/engine/store/materials.hpp>

#include <ostrel/engine/render/frame_work.hpp>

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace ostrel::engine {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr float kMostLevelOfDetail = 32.0f;
constexpr std::uint16_t kAnisotropy = 8;

struct FormatRow {
  gpu::TextureFormat format;
  // 1 for pixels, 4 for 4 × 4 blocks.
  std::uint32_t block = 1;
  // Bytes of one pixel or one block.
  std::uint32_t bytes = 4;
};

std::optional<FormatRow> format_row(const TexturePixels& pixels) {
  using F = gpu::TextureFormat;
  switch (pixels.format) {
    case kPixelsBgra8:
      return FormatRow{F::Bgra8UnormSrgb, 1, 4};
    case kPixelsBc1:
      return FormatRow{F::Bc1RgbaUnormSrgb, 4, 8};
    case kPixelsBc2:
      return FormatRow{F::Bc2RgbaUnormSrgb, 4, 16};
    case kPixelsBc3:
      return FormatRow{F::Bc3RgbaUnormSrgb, 4, 16};
    case kPixelsRgba8:
      return FormatRow{pixels.srgb ? F::Rgba8UnormSrgb : F::Rgba8Unorm, 1, 4};
    case kPixelsBc4:
      return FormatRow{F::Bc4RUnorm, 4, 8};
    case kPixelsBc5:
      return FormatRow{F::Bc5RgUnorm, 4, 16};
    case kPixelsBc7:
      return FormatRow{pixels.srgb ? F::Bc7RgbaUnormSrgb : F::Bc7RgbaUnorm, 4, 16};
    default:
      return std::nullopt;
  }
}

// How one level is laid out for its queue write.
struct LevelLayout {
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows = 0;
  gpu::Extent3d extent;
  std::uint64_t bytes() const { return std::uint64_t{bytes_per_row} * rows; }
};

LevelLayout level_layout(const FormatRow& row, std::uint32_t width, std::uint32_t height,
                         std::uint32_t level) {
  const std::uint32_t w = std::max(width >> level, 1u);
  const std::uint32_t h = std::max(height >> level, 1u);
  const std::uint32_t across = (w + row.block - 1) / row.block;
  const std::uint32_t down = (h + row.block - 1) / row.block;
  // The extent is the level's own: the GPU refuses one past the level, and a level smaller
  // than a block is written as the block that holds it.
  return {across * row.bytes, down, {w, h, 1}};
}

// The levels a picture of that size can have: halving down to 1 × 1.
std::uint32_t levels_allowed(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint32_t>(std::bit_width(std::max(width, height)));
}

// Outside pictures (art packs, worlds' own) are checked before anything is made, so that one
// bad picture never makes the whole bind group unusable.
std::expected<void, EngineError> check_pixels(const Gpu& gpu, const TexturePixels& pixels,
                                              const FormatRow& row) {
  const std::uint32_t limit = gpu.limits.max_texture_dimension_2d;
  if (pixels.width == 0 || pixels.height == 0) {
    return std::unexpected(EngineError::device(
        fmt::format("picture of {} × {} texels is empty", pixels.width, pixels.height)));
  }
  if (pixels.width > limit || pixels.height > limit) {
    return std::unexpected(EngineError::device(fmt::format(
        "picture of {} × {} texels is over the device's limit", pixels.width, pixels.height)));
  }
  const std::uint32_t allowed = levels_allowed(pixels.width, pixels.height);
  if (pixels.levels.empty() || pixels.levels.size() > allowed) {
    return std::unexpected(EngineError::device(fmt::format(
        "picture of {} levels where its size allows {}", pixels.levels.size(), allowed)));
  }
  for (std::uint32_t level = 0; level < pixels.levels.size(); ++level) {
    const std::uint64_t needed = level_layout(row, pixels.width, pixels.height, level).bytes();
    if (pixels.levels[level].size() < needed) {
      return std::unexpected(
          EngineError::device(fmt::format("picture level {} holds {} bytes where {} are needed",
                                          level, pixels.levels[level].size(), needed)));
    }
  }
  return {};
}

gpu::SamplerDescriptor sampler(std::string label, gpu::AddressMode u, gpu::AddressMode v) {
  gpu::SamplerDescriptor d;
  d.label = std::move(label);
  d.address_mode_u = u;
  d.address_mode_v = v;
  d.address_mode_w = gpu::AddressMode::ClampToEdge;
  d.mag_filter = gpu::FilterMode::Linear;
  d.min_filter = gpu::FilterMode::Linear;
  d.mipmap_filter = gpu::FilterMode::Linear;
  d.lod_min_clamp = 0.0f;
  d.lod_max_clamp = kMostLevelOfDetail;
  d.max_anisotropy = kAnisotropy;
  return d;
}

}  // namespace

std::expected<MaterialTable, EngineError> MaterialTable::create(const Gpu& gpu) {
  MaterialTable table;
  const gpu::ShaderStage all =
      gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment | gpu::ShaderStage::Compute;
  const gpu::BufferBindingLayout records{gpu::BufferBindingType::ReadOnlyStorage, 0};
  gpu::BindGroupLayoutDescriptor layout{"material table", {}};
  layout.entries.push_back({0, all, gpu::TextureBindingLayout{}, kTextureSlots});
  layout.entries.push_back({1, all, gpu::SamplerBindingLayout{}, std::nullopt});
  layout.entries.push_back({2, all, gpu::SamplerBindingLayout{}, std::nullopt});
  layout.entries.push_back({3, all, records, std::nullopt});
  layout.entries.push_back({4, all, records, std::nullopt});
  layout.entries.push_back({5, all, gpu::SamplerBindingLayout{}, std::nullopt});
  layout.entries.push_back({6, all, gpu::SamplerBindingLayout{}, std::nullopt});
  table.layout_ = OSTREL_TRY(device_result(gpu.device.create_bind_group_layout(layout)));

  const gpu::BufferUsage usage = gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst;
  table.materials_buffer_ = OSTREL_TRY(
      device_result(gpu.device.create_buffer({"materials", kMaterialsBytes, usage, false})));
  table.companions_buffer_ = OSTREL_TRY(device_result(
      gpu.device.create_buffer({"texture companions", kCompanionsBytes, usage, false})));

  using A = gpu::AddressMode;
  table.samplers_.repeat =
      OSTREL_TRY(device_result(gpu.device.create_sampler(sampler("repeat", A::Repeat, A::Repeat))));
  table.samplers_.clamp = OSTREL_TRY(
      device_result(gpu.device.create_sampler(sampler("clamp", A::ClampToEdge, A::ClampToEdge))));
  table.samplers_.clamp_across = OSTREL_TRY(
      device_result(gpu.device.create_sampler(sampler("clamp across", A::ClampToEdge, A::Repeat))));
  table.samplers_.clamp_down = OSTREL_TRY(
      device_result(gpu.device.create_sampler(sampler("clamp down", A::Repeat, A::ClampToEdge))));

  OSTREL_TRY(table.add_texture(gpu, TexturePixels::solid(kWhite)));
  table.pin_texture(0);
  return table;
}

std::expected<std::uint32_t, EngineError> MaterialTable::add_texture(const Gpu& gpu,
                                                                     const TexturePixels& pixels) {
  const auto row = format_row(pixels);
  if (!row) {
    return std::unexpected(
        EngineError::device(fmt::format("picture format {} is unknown", pixels.format)));
  }
  OSTREL_TRY_VOID(check_pixels(gpu, pixels, *row));

  // 1. The slot.
  const bool reused = !free_textures_.empty();
  const std::uint32_t slot =
      reused ? free_textures_.back() : static_cast<std::uint32_t>(views_.size());
  if (slot >= kTextureSlots) {
    return std::unexpected(EngineError::full("texture", 1));
  }

  // 2. The texture.
  gpu::TextureDescriptor descriptor;
  descriptor.size = {pixels.width, pixels.height, 1};
  descriptor.mip_level_count = static_cast<std::uint32_t>(pixels.levels.size());
  descriptor.sample_count = 1;
  descriptor.dimension = gpu::TextureDimension::D2;
  descriptor.format = row->format;
  descriptor.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
  gpu::Texture texture = OSTREL_TRY(device_result(gpu.device.create_texture(descriptor)));

  // 3. Each level in one queue write.
  gpu::Queue queue = gpu.queue;
  std::uint64_t size = 0;
  for (std::uint32_t level = 0; level < pixels.levels.size(); ++level) {
    const LevelLayout layout = level_layout(*row, pixels.width, pixels.height, level);
    const std::span<const std::uint8_t> bytes =
        std::span(pixels.levels[level]).first(static_cast<std::size_t>(layout.bytes()));
    OSTREL_TRY_VOID(
        device_result("writing a picture level",
                      queue.write_texture({texture, level, {0, 0, 0}}, std::as_bytes(bytes),
                                          {0, layout.bytes_per_row, layout.rows}, layout.extent)));
    if (texture_log_ != nullptr) {
      texture_log_->push_back(
          {slot, level, layout.bytes_per_row, layout.rows, layout.extent, bytes.size()});
    }
    size += pixels.levels[level].size();
  }

  // 5. The view (made before anything is counted, so that a failure changes nothing).
  gpu::TextureView view = OSTREL_TRY(device_result(texture.create_view()));

  // 4. Sizes and the frame's work.
  texture_bytes_ += size;
  FrameWork& work = frame_work::current();
  work.texture_bytes += size;
  work.textures += 1;

  if (reused) {
    free_textures_.pop_back();
    views_[slot] = std::move(view);
    textures_[slot] = std::move(texture);
    texture_sizes_[slot] = size;
    companions_[slot] = TextureCompanions{};
  } else {
    views_.push_back(std::move(view));
    textures_.push_back(std::move(texture));
    texture_sizes_.push_back(size);
    companions_.push_back(TextureCompanions{});
  }

  // 6. The bind group shows the new set from the next upload on.
  companions_stale_ = true;
  bind_group_.reset();
  return slot;
}

void MaterialTable::free_texture(std::uint32_t slot) {
  if (slot == 0 || slot >= views_.size() || pinned_textures_.contains(slot) || !textures_[slot]) {
    return;
  }
  auto second_view = textures_[0].create_view();
  if (!second_view) {
    // Without a view to put in its place the slot keeps its picture.
    return;
  }
  textures_[slot] = gpu::Texture{};
  views_[slot] = std::move(*second_view);
  texture_bytes_ -= texture_sizes_[slot];
  texture_sizes_[slot] = 0;
  companions_[slot] = TextureCompanions{};
  free_textures_.push_back(slot);
  companions_stale_ = true;
  bind_group_.reset();
}

void MaterialTable::pin_texture(std::uint32_t slot) {
  pinned_textures_.insert(slot);
}

void MaterialTable::pin_material(std::uint32_t slot) {
  pinned_materials_.insert(slot);
}

std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> MaterialTable::pinned() const {
  return {{pinned_textures_.begin(), pinned_textures_.end()},
          {pinned_materials_.begin(), pinned_materials_.end()}};
}

std::expected<std::uint32_t, EngineError> MaterialTable::add_material(
    const MaterialRecord& record) {
  if (!free_materials_.empty()) {
    const std::uint32_t slot = free_materials_.back();
    free_materials_.pop_back();
    materials_[slot] = record;
    material_live_[slot] = 1;
    if (slot < uploaded_) {
      dirty_.push_back(slot);
    }
    return slot;
  }
  if (materials_.size() >= kMaterialSlots) {
    return std::unexpected(EngineError::full("material", 1));
  }
  materials_.push_back(record);
  material_live_.push_back(1);
  return static_cast<std::uint32_t>(materials_.size() - 1);
}

void MaterialTable::release_material(std::uint32_t slot) {
  if (slot >= materials_.size() || material_live_[slot] == 0) {
    return;
  }
  material_live_[slot] = 0;
  free_materials_.push_back(slot);
}

std::expected<void, EngineError> MaterialTable::upload(const Gpu& gpu) {
  writes_.stage_on(gpu.queue);
  // 1. Reused records, one write each.
  for (const std::uint32_t slot : dirty_) {
    std::byte* out = writes_.add(materials_buffer_, std::uint64_t{slot} * kMaterialRecordBytes,
                                 kMaterialRecordBytes);
    materials_[slot].write_at(
        std::span<std::byte, kMaterialRecordBytes>(out, kMaterialRecordBytes));
  }
  dirty_.clear();
  // 2. New records in one write.
  const auto count = static_cast<std::uint32_t>(materials_.size());
  if (uploaded_ < count) {
    std::byte* out = writes_.add(materials_buffer_, std::uint64_t{uploaded_} * kMaterialRecordBytes,
                                 std::size_t{count - uploaded_} * kMaterialRecordBytes);
    for (std::uint32_t slot = uploaded_; slot < count; ++slot) {
      materials_[slot].write_at(std::span<std::byte, kMaterialRecordBytes>(
          out + std::size_t{slot - uploaded_} * kMaterialRecordBytes, kMaterialRecordBytes));
    }
    uploaded_ = count;
  }
  // 3. The companions.
  if (companions_stale_) {
    std::byte* out = writes_.add(companions_buffer_, 0, companions_.size() * kCompanionBytes);
    for (const TextureCompanions& companion : companions_) {
      for (const std::uint32_t word : companion.maps) {
        std::memcpy(out, &word, 4);
        out += 4;
      }
      for (const std::uint32_t word : companion.more) {
        std::memcpy(out, &word, 4);
        out += 4;
      }
    }
    companions_stale_ = false;
  }
  OSTREL_TRY_VOID(writes_.send(log_));

  // 4. The bind group.
  if (!bind_group_) {
    const gpu::BindGroupEntry entries[] = {
        {0, gpu::TextureViewArray{views_}},
        {1, samplers_.repeat},
        {2, samplers_.clamp},
        {3, gpu::BufferBinding{materials_buffer_, 0, std::nullopt}},
        {4, gpu::BufferBinding{companions_buffer_, 0, std::nullopt}},
        {5, samplers_.clamp_across},
        {6, samplers_.clamp_down},
    };
    bind_group_ = OSTREL_TRY(device_result(
        gpu.device.create_bind_group({"material table", layout_, std::span(entries)})));
    frame_work::current().material_uploads += 1;
  }
  return {};
}

}  // namespace ostrel::engine
