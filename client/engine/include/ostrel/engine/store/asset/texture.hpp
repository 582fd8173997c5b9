#pragma once

// Every picture the renderer takes from the game's data goes through a `TextureSource`: a
// surface, surface-texture or picture id is resolved to its picture record, decoded with its
// palette (or one composed from an object's palette swaps), decompressed where the caller needs
// pixels, changed by a pixel function, and given its mip chain as a `TexturePixels` for the
// material table. The same source answers what other parts ask of a picture without uploading
// it: its mean colour (stored or in linear light), its alpha plane, its BGRA pixels, whether it
// is palettised.
//
// Threads: a source holds no state beyond the shared store and the high-resolution choice made
// when it was made, and its operations run on any thread at once. `HIGH_RES` is one atomic byte.

#include <ostrel/assets/texture_lookup.hpp>
#include <ostrel/codecs/palette.hpp>
#include <ostrel/codecs/render_error.hpp>
#include <ostrel/codecs/texture_data.hpp>
#include <ostrel/dat/store.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::engine {

// Whether the game's high-resolution pictures are consulted: on at start. A source reads it
// once, when it is made.
void set_high_res_textures(bool on);
// 0 while the high-resolution pictures are on, 1 while they are off.
std::uint32_t texture_detail();

// What the material table uploads. Format bytes: 0 BGRA8 (sRGB), 1 BC1, 2 BC2, 3 BC3 (sRGB),
// 4 RGBA8 (sRGB with the flag, else linear), 5 BC4 and 6 BC5 (linear), 7 BC7 (sRGB with the
// flag). The game's pictures give 0 to 3 only.
struct TexturePixels {
  std::vector<std::vector<std::uint8_t>> levels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t format = 0;
  bool srgb = true;

  // A 1 × 1 BGRA8 picture whose bytes are the colour's little-endian bytes (0xAARRGGBB).
  static TexturePixels solid(std::uint32_t colour);
  friend bool operator==(const TexturePixels&, const TexturePixels&) = default;
};

inline constexpr std::uint8_t kPixelsBgra8 = 0;
inline constexpr std::uint8_t kPixelsBc1 = 1;
inline constexpr std::uint8_t kPixelsBc2 = 2;
inline constexpr std::uint8_t kPixelsBc3 = 3;
inline constexpr std::uint8_t kPixelsRgba8 = 4;
inline constexpr std::uint8_t kPixelsBc4 = 5;
inline constexpr std::uint8_t kPixelsBc5 = 6;
inline constexpr std::uint8_t kPixelsBc7 = 7;

// Why no picture is delivered, with the id asked for.
struct TextureError {
  enum class Kind : std::uint8_t { Read, Codec, Empty };
  Kind kind = Kind::Empty;
  std::uint32_t id = 0;
  // Read: the lookup's failure.
  std::optional<assets::AssetError> read;
  // Codec: the codec's refusal.
  std::optional<codecs::RenderError> codec;

  static TextureError read_failed(std::uint32_t id, assets::AssetError error);
  static TextureError codec_refused(std::uint32_t id, codecs::RenderError error);
  static TextureError empty(std::uint32_t id);

  // "picture 0x05000001 could not be read: {}", "picture 0x05000001 was refused by its codec:
  // {}", "picture 0x05000001 is empty".
  std::string display() const;
  friend bool operator==(const TextureError&, const TextureError&) = default;
};

template <class T>
using TextureResult = std::expected<T, TextureError>;

// One recolouring of an object: swaps laid over a base palette in order. With `eighths`,
// offsets and lengths count groups of 8 entries (as the object descriptions give them).
struct PaletteSwapEntry {
  std::uint32_t palette = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  friend bool operator==(const PaletteSwapEntry&, const PaletteSwapEntry&) = default;
};

struct PaletteSwap {
  std::uint32_t base = 0;
  std::vector<PaletteSwapEntry> swaps;
  bool eighths = false;
  friend bool operator==(const PaletteSwap&, const PaletteSwap&) = default;
};

// Over the base id, the swap count, each swap's three numbers, then the flag.
std::size_t hash_of(const PaletteSwap& swap);
struct PaletteSwapHash {
  std::size_t operator()(const PaletteSwap& swap) const { return hash_of(swap); }
};

// A colour grade: a scale and an offset for red, green and blue, in 1/1024.
struct ColourGrade {
  std::int16_t red_scale = 1024;
  std::int16_t red_offset = 0;
  std::int16_t green_scale = 1024;
  std::int16_t green_offset = 0;
  std::int16_t blue_scale = 1024;
  std::int16_t blue_offset = 0;
  friend bool operator==(const ColourGrade&, const ColourGrade&) = default;
};

// One channel graded: the nearest integer (halves away from zero) to
// 255 · clamp(offset + scale · v / 255, 0, 1).
std::uint8_t grade_channel(std::uint8_t value, std::int16_t scale, std::int16_t offset);
// Grades every BGRA pixel's red, green and blue; alpha is kept.
void grade_pixels(const ColourGrade& grade, std::span<std::uint8_t> bgra);

// A byte of a stored colour in linear light: the sRGB curve with the deterministic power.
float srgb_to_linear(std::uint8_t byte);

// The means in linear light of the first three bytes of every 4-byte pixel whose fourth byte
// is at least `least_alpha`, in the pixels' own channel order; none when none counts.
std::optional<std::array<float, 3>> mean_linear(std::span<const std::uint8_t> pixels,
                                                std::uint8_t least_alpha);

// A picture's pixels with its size: one alpha byte a pixel, or BGRA bytes.
struct PicturePlane {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const PicturePlane&, const PicturePlane&) = default;
};

// Changes level 0's BGRA bytes in place, given its width and height.
using PixelFunction =
    std::function<void(std::span<std::uint8_t> bgra, std::uint32_t width, std::uint32_t height)>;

enum class Keyed : std::uint8_t { No, Yes };

class TextureSource {
 public:
  // High resolution is consulted only when `HIGH_RES` is on now and the store grants it.
  explicit TextureSource(std::shared_ptr<const dat::RetailDatStore> store);

  bool high_res() const { return high_res_; }

  // The picture's first level as decoded: through at most 4 links; with `keyed`, palette
  // indices 0 to 7 are transparent black; the caller's palette serves P8 and INDEX16 pictures
  // only, every other picture its own.
  TextureResult<codecs::TextureData> decode_level0(
      std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const;
  TextureResult<TexturePixels> decode(std::uint32_t id, Keyed keyed,
                                      const std::optional<codecs::ExpandedPalette>& palette) const;
  // Level 0 in BGRA, changed by `f`, then its chain.
  TextureResult<TexturePixels> decode_with(std::uint32_t id, const PixelFunction& f) const;
  TextureResult<TexturePixels> decode_keyed_with(std::uint32_t id, Keyed keyed,
                                                 const PixelFunction& f) const;
  // The chain the material table uploads: BGRA8 filtered down to 1 × 1; a block picture whose
  // sides are not multiples of 4 decompressed and filtered; other block pictures with the
  // codecs' chain.
  TextureResult<TexturePixels> with_mips(std::uint32_t id, const codecs::TextureData& data) const;

  bool is_palettised(std::uint32_t id) const;
  // Stored red, green and blue means (integer division).
  TextureResult<std::array<std::uint8_t, 3>> average(std::uint32_t id) const;
  // Means in linear light; keyed pixels below alpha 128 are not counted.
  TextureResult<std::array<float, 3>> average_dressed(
      std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const;
  TextureResult<PicturePlane> alpha(std::uint32_t id, Keyed keyed) const;
  // Level 0 in BGRA; a picture without levels gives its size and no bytes.
  TextureResult<PicturePlane> bgra_in(std::uint32_t id,
                                      const std::optional<codecs::ExpandedPalette>& palette) const;
  std::optional<codecs::ExpandedPalette> compose(const PaletteSwap& swap) const;

 private:
  assets::TextureLookup lookup() const;
  // Level 0 decoded, block formats decompressed; no level is the empty error.
  TextureResult<codecs::TextureData> bgra_level0(
      std::uint32_t id, Keyed keyed, const std::optional<codecs::ExpandedPalette>& palette) const;

  std::shared_ptr<const dat::RetailDatStore> store_;
  std::shared_ptr<const assets::StoreTextureSource> reader_;
  bool high_res_ = false;
};

}  // namespace ostrel::engine
