#include <ostrel/assets/material.hpp>

#include "read.hpp"

#include <ostrel/assets/form.hpp>
#include <ostrel/primitives/pixel.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<DataId>> read_counted_ids(dat::Cursor& cursor) {
  TRY(auto count, cursor.u32());
  std::vector<DataId> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    TRY(auto id, cursor.data_id());
    out.push_back(id);
  }
  return out;
}

// Pixel counts and byte counts come from the payload; both must fit in 32 bits before the
// pixel bytes are stepped over.
std::optional<std::uint32_t> picture_bytes(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t bytes_per_pixel) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > 0xFFFFFFFFU) {
    return std::nullopt;
  }
  const std::uint64_t bytes = pixels * bytes_per_pixel;
  if (bytes > 0xFFFFFFFFU) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(bytes);
}

struct ClassicTextureType {
  std::uint32_t type;
  std::uint32_t format;
  std::uint32_t bytes_per_pixel;
};

constexpr ClassicTextureType kClassicTextureTypes[] = {
    {2, primitives::pixel::kP8, 1},
    {3, primitives::pixel::kA1R5G5B5, 2},
    {4, primitives::pixel::kA4R4G4B4, 2},
    {7, primitives::pixel::kR5G6B5, 2},
    {10, primitives::pixel::kCustomLscapeR8G8B8, 3},
    {11, primitives::pixel::kCustomLscapeAlpha, 1},
};

constexpr std::uint32_t kPalettedClassicType = 2;

AssetResult<Surface> read_surface_body(dat::Cursor& cursor) {
  Surface surface;
  TRY(surface.surface_type, cursor.u32());
  if (surface.is_textured()) {
    TRY(surface.orig_texture_id, cursor.data_id());
    TRY(surface.orig_palette_id, cursor.data_id());
  } else {
    TRY(surface.color_value, cursor.u32());
  }
  TRY(surface.translucency, cursor.f32());
  TRY(surface.luminosity, cursor.f32());
  TRY(surface.diffuse, cursor.f32());
  return surface;
}

AssetResult<std::pair<DataId, std::pair<std::uint32_t, std::uint8_t>>> read_texture_head(
    dat::Cursor& cursor) {
  TRY(auto id, cursor.data_id());
  TRY(auto category, cursor.u32());
  TRY(auto byte, cursor.u8());
  return std::pair{id, std::pair{category, byte}};
}

AssetResult<std::vector<PaletteEffect>> read_palette_effects(dat::Cursor& cursor) {
  TRY(auto count, cursor.u32());
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<PaletteEffect> {
    PaletteEffect effect;
    TRY(auto range_count, c.u32());
    for (std::uint32_t i = 0; i < range_count; ++i) {
      PaletteRange range;
      TRY(range.offset, c.u32());
      TRY(range.length, c.u32());
      effect.ranges.push_back(range);
    }
    TRY(effect.palette_set, c.data_id());
    return effect;
  });
}

AssetResult<ObjectEffect> read_object_effect(dat::Cursor& cursor) {
  ObjectEffect effect;
  TRY(effect.part_num, cursor.u32());
  TRY(effect.object_id, cursor.data_id());
  TRY(auto count, cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    TextureEffect texture;
    TRY(texture.old_texture, cursor.data_id());
    TRY(texture.new_texture, cursor.data_id());
    effect.texture_effects.push_back(texture);
  }
  return effect;
}

// A value of classic palette-range groups, in palette entries.
AssetResult<std::uint32_t> scale_classic_range(std::uint32_t groups) {
  if (groups >= 0x20000000U) {
    return std::unexpected(AssetError::unsupported("sub-palette range", groups));
  }
  return groups * 8U;
}

}  // namespace

AssetResult<Surface> Surface::decode(dat::Cursor& cursor) {
  return read_surface_body(cursor);
}

AssetResult<Surface> Surface::decode_classic(dat::Cursor& cursor) {
  TRY_VOID(cursor.skip(4));
  return read_surface_body(cursor);
}

AssetResult<SurfaceTexture> SurfaceTexture::decode(dat::Cursor& cursor) {
  TRY(auto head, read_texture_head(cursor));
  SurfaceTexture texture;
  texture.id = head.first;
  texture.data_category = head.second.first;
  texture.unknown_byte = head.second.second;
  TRY(texture.source_levels, read_counted_ids(cursor));
  return texture;
}

AssetResult<SurfaceTexture> SurfaceTexture::decode_classic(dat::Cursor& cursor) {
  TRY(auto picture, pre_qorin_image(cursor));
  SurfaceTexture texture;
  texture.id = picture.first;
  texture.source_levels.push_back(picture.first);
  return texture;
}

AssetResult<RenderTexture> RenderTexture::decode(dat::Cursor& cursor) {
  TRY(auto head, read_texture_head(cursor));
  RenderTexture texture;
  texture.id = head.first;
  texture.data_category = head.second.first;
  texture.texture_type = head.second.second;
  TRY(texture.source_levels, read_counted_ids(cursor));
  return texture;
}

AssetResult<RenderSurface> RenderSurface::decode(dat::Cursor& cursor) {
  RenderSurface picture;
  TRY(picture.id, cursor.data_id());
  TRY(picture.data_category, cursor.u32());
  TRY(picture.width, cursor.u32());
  TRY(picture.height, cursor.u32());
  TRY(picture.format, cursor.u32());
  TRY(picture.image_size, cursor.u32());
  const auto implied =
      primitives::pixel::image_bytes(picture.format, picture.width, picture.height);
  if (implied && *implied != picture.image_size) {
    return std::unexpected(AssetError::unsupported("image byte count", picture.image_size));
  }
  picture.data_offset = cursor.pos;
  TRY_VOID(cursor.skip(picture.image_size));
  if (picture.format == primitives::pixel::kIndex16 || picture.format == primitives::pixel::kP8) {
    TRY(picture.default_palette_id, cursor.data_id());
  }
  return picture;
}

AssetResult<RenderSurface> RenderSurface::decode_classic(dat::Cursor& cursor) {
  RenderSurface picture;
  TRY(picture.id, cursor.data_id());
  TRY(picture.width, cursor.u32());
  TRY(picture.height, cursor.u32());
  const auto bytes = picture_bytes(picture.width, picture.height, 3);
  if (!bytes) {
    return std::unexpected(AssetError::unsupported("image size", picture.width));
  }
  picture.format = primitives::pixel::kCustomB8G8R8;
  picture.image_size = *bytes;
  picture.data_offset = cursor.pos;
  TRY_VOID(cursor.skip(*bytes));
  return picture;
}

AssetResult<std::pair<DataId, RenderSurface>> pre_qorin_image(dat::Cursor& cursor) {
  RenderSurface picture;
  TRY(picture.id, cursor.data_id());
  TRY(auto type, cursor.u32());
  TRY(picture.width, cursor.u32());
  TRY(picture.height, cursor.u32());
  const ClassicTextureType* known = nullptr;
  for (const auto& entry : kClassicTextureTypes) {
    if (entry.type == type) {
      known = &entry;
    }
  }
  if (known == nullptr) {
    return std::unexpected(AssetError::unsupported("image texture type", type));
  }
  const auto bytes = picture_bytes(picture.width, picture.height, known->bytes_per_pixel);
  if (!bytes) {
    return std::unexpected(AssetError::unsupported("image texture size", picture.width));
  }
  picture.format = known->format;
  picture.image_size = *bytes;
  picture.data_offset = cursor.pos;
  TRY_VOID(cursor.skip(*bytes));
  if (type == kPalettedClassicType) {
    TRY(picture.default_palette_id, cursor.data_id());
  }
  cursor.align4();
  return std::pair{picture.id, picture};
}

AssetResult<RenderSurface> RenderSurface::from_classic_texture(
    DataId id, std::span<const std::uint8_t> payload) {
  dat::Cursor cursor(payload);
  TRY(auto picture, pre_qorin_image(cursor));
  TRY_VOID(check_consumed(cursor));
  if (picture.first != id) {
    return std::unexpected(AssetError::id_mismatch(id, picture.first));
  }
  return picture.second;
}

AssetResult<Palette> Palette::decode(dat::Cursor& cursor) {
  Palette palette;
  TRY(palette.id, cursor.data_id());
  TRY(auto count, cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    TRY(auto color, cursor.u32());
    palette.colors_argb.push_back(color);
  }
  return palette;
}

AssetResult<PaletteSet> PaletteSet::decode(dat::Cursor& cursor) {
  PaletteSet set;
  TRY(set.id, cursor.data_id());
  TRY(set.palette_ids, read_counted_ids(cursor));
  return set;
}

AssetResult<ClothingTable> ClothingTable::decode(dat::Cursor& cursor) {
  ClothingTable table;
  TRY(table.id, cursor.data_id());
  TRY(auto bases, dat::packobj::packable_hash_table_header(cursor));
  table.clothing_base_buckets = bases.buckets;
  for (std::uint32_t i = 0; i < bases.count; ++i) {
    TRY(auto setup, cursor.data_id());
    TRY(auto count, cursor.u32());
    TRY(auto effects, detail::read_list(cursor, count, read_object_effect));
    table.clothing_bases.insert_or_assign(setup, std::move(effects));
  }
  TRY(auto templates, dat::packobj::packable_hash_table_header(cursor));
  table.palette_template_buckets = templates.buckets;
  for (std::uint32_t i = 0; i < templates.count; ++i) {
    TRY(auto number, cursor.u32());
    PaletteTemplate entry;
    TRY(entry.icon, cursor.data_id());
    TRY(entry.subpalette_effects, read_palette_effects(cursor));
    table.palette_templates.insert_or_assign(number, std::move(entry));
  }
  return table;
}

AssetResult<ClothingTable> ClothingTable::decode_classic(dat::Cursor& cursor) {
  TRY(auto table, decode(cursor));
  for (auto& [number, entry] : table.palette_templates) {
    for (auto& effect : entry.subpalette_effects) {
      for (auto& range : effect.ranges) {
        TRY(range.offset, scale_classic_range(range.offset));
        TRY(range.length, scale_classic_range(range.length));
      }
    }
  }
  return table;
}

void write_form(std::string& out, const Surface& value) {
  RecordForm(out, "Surface")
      .field("surface_type", value.surface_type)
      .field("orig_texture_id", value.orig_texture_id)
      .field("orig_palette_id", value.orig_palette_id)
      .field("color_value", value.color_value)
      .field("translucency", value.translucency)
      .field("luminosity", value.luminosity)
      .field("diffuse", value.diffuse)
      .end();
}

void write_form(std::string& out, const SurfaceTexture& value) {
  RecordForm(out, "SurfaceTexture")
      .field("id", value.id)
      .field("data_category", value.data_category)
      .field("unknown_byte", value.unknown_byte)
      .field("source_levels", value.source_levels)
      .end();
}

void write_form(std::string& out, const RenderTexture& value) {
  RecordForm(out, "RenderTexture")
      .field("id", value.id)
      .field("data_category", value.data_category)
      .field("texture_type", value.texture_type)
      .field("source_levels", value.source_levels)
      .end();
}

void write_form(std::string& out, const RenderSurface& value) {
  RecordForm(out, "RenderSurface")
      .field("id", value.id)
      .field("data_category", value.data_category)
      .field("width", value.width)
      .field("height", value.height)
      .field("format", value.format)
      .field("image_size", value.image_size)
      .field("data_offset", value.data_offset)
      .field("default_palette_id", value.default_palette_id)
      .end();
}

void write_form(std::string& out, const Palette& value) {
  RecordForm(out, "Palette").field("id", value.id).field("colors_argb", value.colors_argb).end();
}

void write_form(std::string& out, const PaletteSet& value) {
  RecordForm(out, "PaletteSet").field("id", value.id).field("palette_ids", value.palette_ids).end();
}

void write_form(std::string& out, const TextureEffect& value) {
  RecordForm(out, "TextureEffect")
      .field("old_texture", value.old_texture)
      .field("new_texture", value.new_texture)
      .end();
}

void write_form(std::string& out, const ObjectEffect& value) {
  RecordForm(out, "ObjectEffect")
      .field("part_num", value.part_num)
      .field("object_id", value.object_id)
      .field("texture_effects", value.texture_effects)
      .end();
}

void write_form(std::string& out, const PaletteRange& value) {
  RecordForm(out, "PaletteRange").field("offset", value.offset).field("length", value.length).end();
}

void write_form(std::string& out, const PaletteEffect& value) {
  RecordForm(out, "PaletteEffect")
      .field("ranges", value.ranges)
      .field("palette_set", value.palette_set)
      .end();
}

void write_form(std::string& out, const PaletteTemplate& value) {
  RecordForm(out, "PaletteTemplate")
      .field("icon", value.icon)
      .field("subpalette_effects", value.subpalette_effects)
      .end();
}

void write_form(std::string& out, const ClothingTable& value) {
  RecordForm(out, "ClothingTable")
      .field("id", value.id)
      .field("clothing_base_buckets", value.clothing_base_buckets)
      .field("clothing_bases", map_form(value.clothing_bases))
      .field("palette_template_buckets", value.palette_template_buckets)
      .field("palette_templates", map_form(value.palette_templates))
      .end();
}

}  // namespace ostrel::assets
