#pragma once

// The chain a textured face is drawn through: Surface, then a texture record
// (SurfaceTexture or RenderTexture), then picture records (RenderSurface) and their
// Palette; palette sets; and clothing tables, which swap parts, textures and palette
// ranges of a body setup. No pixel bytes are copied: a picture keeps the offset of its
// pixels inside the payload the caller holds.

#include <ostrel/assets/decode.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

// A surface is textured when either bit is set.
inline constexpr std::uint32_t kSurfaceTexturedBits = 0x2 | 0x4;

struct Surface : Decode<Surface> {
  std::uint32_t surface_type = 0;
  std::optional<DataId> orig_texture_id;
  std::optional<DataId> orig_palette_id;
  std::optional<std::uint32_t> color_value;
  float translucency = 0.0F;
  float luminosity = 0.0F;
  float diffuse = 0.0F;

  bool is_textured() const { return (surface_type & kSurfaceTexturedBits) != 0; }

  static AssetResult<Surface> decode(dat::Cursor& cursor);
  // One leading word, not checked, then the modern layout.
  static AssetResult<Surface> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const Surface&, const Surface&) = default;
};

struct SurfaceTexture : Decode<SurfaceTexture> {
  DataId id;
  std::uint32_t data_category = 0;
  std::uint8_t unknown_byte = 0;
  // Modern data: one or two entries; with two, entry 1 is the regular picture and entry 0
  // the high-resolution one.
  std::vector<DataId> source_levels;

  static AssetResult<SurfaceTexture> decode(dat::Cursor& cursor);
  // A classic texture record is a picture, and its own only level.
  static AssetResult<SurfaceTexture> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const SurfaceTexture&, const SurfaceTexture&) = default;
};

struct RenderTexture : Decode<RenderTexture> {
  DataId id;
  std::uint32_t data_category = 0;
  std::uint8_t texture_type = 0;
  std::vector<DataId> source_levels;

  static AssetResult<RenderTexture> decode(dat::Cursor& cursor);
  friend bool operator==(const RenderTexture&, const RenderTexture&) = default;
};

// A picture's header. After a successful decode `data_offset + image_size` lies within the
// payload it was read from.
struct RenderSurface : Decode<RenderSurface> {
  DataId id;
  std::uint32_t data_category = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
  std::uint32_t image_size = 0;
  std::size_t data_offset = 0;
  std::optional<DataId> default_palette_id;

  static AssetResult<RenderSurface> decode(dat::Cursor& cursor);
  // The classic 24-bit picture: id, width, height, then three bytes a pixel.
  static AssetResult<RenderSurface> decode_classic(dat::Cursor& cursor);
  // A whole classic SurfaceTexture payload read as its picture, consumed exactly, of the
  // given id.
  static AssetResult<RenderSurface> from_classic_texture(DataId id,
                                                         std::span<const std::uint8_t> payload);
  friend bool operator==(const RenderSurface&, const RenderSurface&) = default;
};

// A classic picture at the cursor (the payload of a classic SurfaceTexture): the id read and
// its header; the cursor ends after the padding to 4.
AssetResult<std::pair<DataId, RenderSurface>> pre_qorin_image(dat::Cursor& cursor);

struct Palette : Decode<Palette> {
  DataId id;
  std::vector<std::uint32_t> colors_argb;

  static AssetResult<Palette> decode(dat::Cursor& cursor);
  friend bool operator==(const Palette&, const Palette&) = default;
};

struct PaletteSet : Decode<PaletteSet> {
  DataId id;
  std::vector<DataId> palette_ids;

  static AssetResult<PaletteSet> decode(dat::Cursor& cursor);
  friend bool operator==(const PaletteSet&, const PaletteSet&) = default;
};

struct TextureEffect {
  DataId old_texture;
  DataId new_texture;
  friend bool operator==(const TextureEffect&, const TextureEffect&) = default;
};

struct ObjectEffect {
  std::uint32_t part_num = 0;
  DataId object_id;
  std::vector<TextureEffect> texture_effects;
  friend bool operator==(const ObjectEffect&, const ObjectEffect&) = default;
};

// Counted in palette entries (the classic data count groups of 8; decoding scales them).
struct PaletteRange {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  friend bool operator==(const PaletteRange&, const PaletteRange&) = default;
};

struct PaletteEffect {
  std::vector<PaletteRange> ranges;
  DataId palette_set;
  friend bool operator==(const PaletteEffect&, const PaletteEffect&) = default;
};

struct PaletteTemplate {
  DataId icon;
  std::vector<PaletteEffect> subpalette_effects;
  friend bool operator==(const PaletteTemplate&, const PaletteTemplate&) = default;
};

struct ClothingTable : Decode<ClothingTable> {
  DataId id;
  std::uint32_t clothing_base_buckets = 0;
  std::map<DataId, std::vector<ObjectEffect>> clothing_bases;
  std::uint32_t palette_template_buckets = 0;
  std::map<std::uint32_t, PaletteTemplate> palette_templates;

  static AssetResult<ClothingTable> decode(dat::Cursor& cursor);
  // The modern reading with every palette range scaled from groups of 8 entries.
  static AssetResult<ClothingTable> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const ClothingTable&, const ClothingTable&) = default;
};

void write_form(std::string& out, const Surface& value);
void write_form(std::string& out, const SurfaceTexture& value);
void write_form(std::string& out, const RenderTexture& value);
void write_form(std::string& out, const RenderSurface& value);
void write_form(std::string& out, const Palette& value);
void write_form(std::string& out, const PaletteSet& value);
void write_form(std::string& out, const TextureEffect& value);
void write_form(std::string& out, const ObjectEffect& value);
void write_form(std::string& out, const PaletteRange& value);
void write_form(std::string& out, const PaletteEffect& value);
void write_form(std::string& out, const PaletteTemplate& value);
void write_form(std::string& out, const ClothingTable& value);

}  // namespace ostrel::assets
