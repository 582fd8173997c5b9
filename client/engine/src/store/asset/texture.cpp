#include <ostrel/engine/store/asset/texture.hpp>

#include <ostrel/codecs/mip.hpp>
#include <ostrel/codecs/texture.hpp>
#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace ostrel::engine {

namespace {

// The links one resolve may follow: surface → surface texture → picture, and one more.
constexpr std::uint32_t kResolveLinks = 4;
constexpr std::uint32_t kP8 = 41;
constexpr std::uint32_t kIndex16 = 101;
// A keyed pixel below this alpha is not counted in a dressed mean.
constexpr std::uint8_t kKeyedLeastAlpha = 128;

std::atomic<std::uint8_t> high_res_on{1};

bool is_block(codecs::TextureFormat format) {
  return format != codecs::TextureFormat::Bgra8;
}

std::uint8_t format_byte(codecs::TextureFormat format) {
  switch (format) {
    case codecs::TextureFormat::Bgra8:
      return kPixelsBgra8;
    case codecs::TextureFormat::Bc1:
      return kPixelsBc1;
    case codecs::TextureFormat::Bc2:
    case codecs::TextureFormat::Bc2Premultiplied:
      return kPixelsBc2;
    case codecs::TextureFormat::Bc3:
    case codecs::TextureFormat::Bc3Premultiplied:
      return kPixelsBc3;
  }
  return kPixelsBgra8;
}

std::size_t mix(std::size_t h, std::uint64_t value) {
  h ^= value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// A BGRA8 level 0 filtered down to 1 × 1.
TextureResult<TexturePixels> bgra_chain(std::uint32_t id, std::vector<std::uint8_t> level0,
                                        std::uint32_t width, std::uint32_t height) {
  TexturePixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.format = kPixelsBgra8;
  pixels.levels.push_back(std::move(level0));
  std::uint32_t w = width;
  std::uint32_t h = height;
  while (w > 1 || h > 1) {
    auto next = codecs::mip::box_filter_bgra8(pixels.levels.back(), w, h);
    if (!next) {
      return std::unexpected(TextureError::codec_refused(id, next.error()));
    }
    w = next->width;
    h = next->height;
    pixels.levels.push_back(std::move(next->pixels));
  }
  return pixels;
}

}  // namespace

void set_high_res_textures(bool on) {
  high_res_on.store(on ? 1 : 0, std::memory_order_relaxed);
}

std::uint32_t texture_detail() {
  return high_res_on.load(std::memory_order_relaxed) != 0 ? 0 : 1;
}

TexturePixels TexturePixels::solid(std::uint32_t colour) {
  TexturePixels pixels;
  pixels.width = 1;
  pixels.height = 1;
  pixels.format = kPixelsBgra8;
  pixels.levels.push_back(
      {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
       static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)});
  return pixels;
}

TextureError TextureError::read_failed(std::uint32_t id, assets::AssetError error) {
  return {Kind::Read, id, std::move(error), std::nullopt};
}

TextureError TextureError::codec_refused(std::uint32_t id, codecs::RenderError error) {
  return {Kind::Codec, id, std::nullopt, std::move(error)};
}

TextureError TextureError::empty(std::uint32_t id) {
  return {Kind::Empty, id, std::nullopt, std::nullopt};
}

std::string TextureError::display() const {
  switch (kind) {
    case Kind::Read:
      return fmt::format("picture 0x{:08X} could not be read: {}", id,
                         read ? read->message() : std::string("no detail"));
    case Kind::Codec:
      return fmt::format("picture 0x{:08X} was refused by its codec: {}", id,
                         codec ? codec->message() : std::string("no detail"));
    case Kind::Empty:
      break;
  }
  return fmt::format("picture 0x{:08X} is empty", id);
}

std::size_t hash_of(const PaletteSwap& swap) {
  std::size_t h = mix(0, swap.base);
  h = mix(h, swap.swaps.size());
  for (const PaletteSwapEntry& entry : swap.swaps) {
    h = mix(h, entry.palette);
    h = mix(h, entry.offset);
    h = mix(h, entry.length);
  }
  return mix(h, swap.eighths ? 1 : 0);
}

std::uint8_t grade_channel(std::uint8_t value, std::int16_t scale, std::int16_t offset) {
  const float v = static_cast<float>(value) / 255.0f;
  const float x = static_cast<float>(offset) / 1024.0f + static_cast<float>(scale) / 1024.0f * v;
  return static_cast<std::uint8_t>(std::round(255.0f * std::clamp(x, 0.0f, 1.0f)));
}

void grade_pixels(const ColourGrade& grade, std::span<std::uint8_t> bgra) {
  for (std::size_t at = 0; at + 4 <= bgra.size(); at += 4) {
    bgra[at] = grade_channel(bgra[at], grade.blue_scale, grade.blue_offset);
    bgra[at + 1] = grade_channel(bgra[at + 1], grade.green_scale, grade.green_offset);
    bgra[at + 2] = grade_channel(bgra[at + 2], grade.red_scale, grade.red_offset);
  }
}

float srgb_to_linear(std::uint8_t byte) {
  const float c = static_cast<float>(byte) / 255.0f;
  if (c <= 0.04045f) {
    return c / 12.92f;
  }
  return primitives::math::powf((c + 0.055f) / 1.055f, 2.4f);
}

std::optional<std::array<float, 3>> mean_linear(std::span<const std::uint8_t> pixels,
                                                std::uint8_t least_alpha) {
  std::array<double, 3> sums{};
  std::uint64_t count = 0;
  for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4) {
    if (pixels[at + 3] < least_alpha) {
      continue;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      sums[c] += srgb_to_linear(pixels[at + c]);
    }
    ++count;
  }
  if (count == 0) {
    return std::nullopt;
  }
  return std::array<float, 3>{static_cast<float>(sums[0] / static_cast<double>(count)),
                              static_cast<float>(sums[1] / static_cast<double>(count)),
                              static_cast<float>(sums[2] / static_cast<double>(count))};
}

TextureSource::TextureSource(std::shared_ptr<const dat::RetailDatStore> store)
    : store_(std::move(store)),
      reader_(std::make_shared<const assets::StoreTextureSource>(*store_)),
      high_res_(texture_detail() == 0 && store_->highres_granted()) {}

assets::TextureLookup TextureSource::lookup() const {
  return assets::TextureLookup(*reader_,
                               high_res_ ? assets::HighRes::Allowed : assets::HighRes::Forbidden);
}

TextureResult<codecs::TextureData> TextureSource::decode_level0(
    std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const {
  const assets::TextureLookup lookup = this->lookup();
  // 1. The picture record.
  auto resolved = lookup.resolve_within(assets::DataId{id}, kResolveLinks);
  if (!resolved) {
    return std::unexpected(TextureError::read_failed(id, std::move(resolved).error()));
  }
  const assets::RenderSurface& picture = resolved->picture;
  // 2. Its bytes lie within its record.
  const std::size_t offset = picture.data_offset;
  const std::size_t length = picture.image_size;
  if (offset > resolved->payload.size() || length > resolved->payload.size() - offset) {
    return std::unexpected(TextureError::empty(id));
  }
  // 3, 4. The palette: the caller's for indexed pictures, else the picture's own.
  std::optional<codecs::ExpandedPalette> used;
  if (palette && (picture.format == kP8 || picture.format == kIndex16)) {
    used = palette;
  } else if (picture.default_palette_id) {
    if (auto own = lookup.palette(*picture.default_palette_id)) {
      used = codecs::ExpandedPalette::from_dat(own->colors_argb);
    }
  }
  // 5. The codec, in the reading of the picture's container.
  const codecs::DatPicture source{
      codecs::pixel_format_from_raw(picture.format),
      std::span<const std::uint8_t>(resolved->payload).subspan(offset, length), picture.width,
      picture.height, lookup.era_of(resolved->id) == primitives::ContainerEra::Classic};
  auto decoded = codecs::texture::decode_dat_picture(source, used, keyed == Keyed::Yes);
  if (!decoded) {
    return std::unexpected(TextureError::empty(id));
  }
  if (!*decoded) {
    return std::unexpected(TextureError::codec_refused(id, decoded->error()));
  }
  return std::move(decoded)->value();
}

TextureResult<TexturePixels> TextureSource::with_mips(std::uint32_t id,
                                                      const codecs::TextureData& data) const {
  if (data.width == 0 || data.height == 0 || data.levels.empty()) {
    return std::unexpected(TextureError::empty(id));
  }
  if (data.format == codecs::TextureFormat::Bgra8) {
    return bgra_chain(id, data.levels.front(), data.width, data.height);
  }
  if (data.width % 4 != 0 || data.height % 4 != 0) {
    auto decompressed = codecs::texture::decode_block_chain(data);
    if (!decompressed) {
      return std::unexpected(TextureError::codec_refused(id, decompressed.error()));
    }
    if (decompressed->levels.empty()) {
      return std::unexpected(TextureError::empty(id));
    }
    return bgra_chain(id, std::move(decompressed->levels.front()), data.width, data.height);
  }
  TexturePixels pixels;
  pixels.width = data.width;
  pixels.height = data.height;
  pixels.format = format_byte(data.format);
  if (auto chain = codecs::mip::compressed_system_chain(data)) {
    if (!*chain) {
      return std::unexpected(TextureError::codec_refused(id, chain->error()));
    }
    pixels.levels = std::move(chain->value().levels);
  } else {
    pixels.levels = data.levels;
  }
  return pixels;
}

TextureResult<TexturePixels> TextureSource::decode(
    std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const {
  const codecs::TextureData data = OSTREL_TRY(decode_level0(id, keyed, palette));
  return with_mips(id, data);
}

TextureResult<codecs::TextureData> TextureSource::bgra_level0(
    std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const {
  codecs::TextureData data = OSTREL_TRY(decode_level0(id, keyed, palette));
  if (is_block(data.format)) {
    auto decompressed = codecs::texture::decode_block_chain(data);
    if (!decompressed) {
      return std::unexpected(TextureError::codec_refused(id, decompressed.error()));
    }
    data = std::move(*decompressed);
  }
  if (data.levels.empty()) {
    return std::unexpected(TextureError::empty(id));
  }
  data.levels.resize(1);
  return data;
}

TextureResult<TexturePixels> TextureSource::decode_with(std::uint32_t id,
                                                        const PixelFunction& f) const {
  return decode_keyed_with(id, Keyed::No, f);
}

TextureResult<TexturePixels> TextureSource::decode_keyed_with(std::uint32_t id, Keyed keyed,
                                                              const PixelFunction& f) const {
  codecs::TextureData data = OSTREL_TRY(bgra_level0(id, keyed, std::nullopt));
  f(data.levels.front(), data.width, data.height);
  return with_mips(id, data);
}

bool TextureSource::is_palettised(std::uint32_t id) const {
  auto resolved = lookup().resolve_within(assets::DataId{id}, kResolveLinks);
  if (!resolved) {
    return false;
  }
  const std::uint32_t format = resolved->picture.format;
  return format == kP8 || format == kIndex16;
}

TextureResult<std::array<std::uint8_t, 3>> TextureSource::average(std::uint32_t id) const {
  const codecs::TextureData data = OSTREL_TRY(bgra_level0(id, Keyed::No, std::nullopt));
  const std::vector<std::uint8_t>& level = data.levels.front();
  std::array<std::uint64_t, 3> sums{};
  for (std::size_t at = 0; at + 4 <= level.size(); at += 4) {
    // Stored blue, green, red: summed as red, green, blue.
    sums[0] += level[at + 2];
    sums[1] += level[at + 1];
    sums[2] += level[at];
  }
  const std::uint64_t count = level.size() < 8 ? 1 : level.size() / 4;
  std::array<std::uint8_t, 3> mean{};
  for (std::size_t c = 0; c < 3; ++c) {
    mean[c] = static_cast<std::uint8_t>(std::min<std::uint64_t>(sums[c] / count, 255));
  }
  return mean;
}

TextureResult<std::array<float, 3>> TextureSource::average_dressed(
    std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const {
  const codecs::TextureData data = OSTREL_TRY(bgra_level0(id, keyed, palette));
  const std::vector<std::uint8_t>& level = data.levels.front();
  std::array<double, 3> sums{};
  std::uint64_t count = 0;
  for (std::size_t at = 0; at + 4 <= level.size(); at += 4) {
    if (keyed == Keyed::Yes && level[at + 3] < kKeyedLeastAlpha) {
      continue;
    }
    sums[0] += srgb_to_linear(level[at + 2]);
    sums[1] += srgb_to_linear(level[at + 1]);
    sums[2] += srgb_to_linear(level[at]);
    ++count;
  }
  if (count == 0) {
    return std::unexpected(TextureError::empty(id));
  }
  const auto n = static_cast<double>(count);
  return std::array<float, 3>{static_cast<float>(sums[0] / n), static_cast<float>(sums[1] / n),
                              static_cast<float>(sums[2] / n)};
}

TextureResult<PicturePlane> TextureSource::alpha(std::uint32_t id, Keyed keyed) const {
  const codecs::TextureData data = OSTREL_TRY(bgra_level0(id, keyed, std::nullopt));
  const std::vector<std::uint8_t>& level = data.levels.front();
  PicturePlane plane{data.width, data.height, {}};
  plane.bytes.reserve(level.size() / 4);
  for (std::size_t at = 0; at + 4 <= level.size(); at += 4) {
    plane.bytes.push_back(level[at + 3]);
  }
  return plane;
}

TextureResult<PicturePlane> TextureSource::bgra_in(
    std::uint32_t id, const std::optional<codecs::ExpandedPalette>& palette) const {
  codecs::TextureData data = OSTREL_TRY(decode_level0(id, Keyed::No, palette));
  if (data.levels.empty()) {
    return PicturePlane{data.width, data.height, {}};
  }
  if (is_block(data.format)) {
    auto decompressed = codecs::texture::decode_block_chain(data);
    if (!decompressed) {
      return std::unexpected(TextureError::codec_refused(id, decompressed.error()));
    }
    data = std::move(*decompressed);
    if (data.levels.empty()) {
      return PicturePlane{data.width, data.height, {}};
    }
  }
  return PicturePlane{data.width, data.height, std::move(data.levels.front())};
}

std::optional<codecs::ExpandedPalette> TextureSource::compose(const PaletteSwap& swap) const {
  constexpr std::uint64_t kEntries = codecs::ExpandedPalette::kEntries;
  const assets::TextureLookup lookup = this->lookup();
  auto base = lookup.palette(assets::DataId{swap.base});
  if (!base) {
    return std::nullopt;
  }
  if (swap.eighths) {
    auto palette = codecs::ExpandedPalette::from_dat(base->colors_argb);
    if (!palette) {
      return std::nullopt;
    }
    for (const PaletteSwapEntry& entry : swap.swaps) {
      auto stored = lookup.palette(assets::DataId{entry.palette});
      if (!stored) {
        continue;
      }
      const auto source = codecs::ExpandedPalette::from_dat(stored->colors_argb);
      if (!source || entry.offset > 256 || entry.length >= 65536) {
        continue;
      }
      const std::uint64_t start = std::uint64_t{entry.offset} * 8;
      const std::uint64_t count = entry.length == 0 ? kEntries : std::uint64_t{entry.length} * 8;
      if (start + count > kEntries) {
        continue;
      }
      // Both runs start at the same entry.
      (void)palette->apply_subpalette(
          static_cast<std::uint16_t>(entry.offset), static_cast<std::uint16_t>(entry.length),
          std::span<const std::uint32_t>(source->colours).subspan(start));
    }
    return palette;
  }
  std::vector<std::uint32_t> colours = std::move(base->colors_argb);
  for (const PaletteSwapEntry& entry : swap.swaps) {
    auto stored = lookup.palette(assets::DataId{entry.palette});
    if (!stored) {
      continue;
    }
    const std::uint64_t end =
        std::min({std::uint64_t{entry.offset} + entry.length, std::uint64_t{colours.size()},
                  std::uint64_t{stored->colors_argb.size()}});
    for (std::uint64_t k = entry.offset; k < end; ++k) {
      colours[k] = stored->colors_argb[k];
    }
  }
  return codecs::ExpandedPalette::from_dat(colours);
}

}  // namespace ostrel::engine
