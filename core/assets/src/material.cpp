#include <ostrel/assets/material.hpp>

#include "read.hpp"

#include <ostrel/assets/form.hpp>
#include <ostrel/primitives/pixel.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<DataId>> read_counted_ids(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  std::vector<DataId> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto id = OSTREL_TRY(cursor.data_id());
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
  surface.surface_type = OSTREL_TRY(cursor.u32());
  if (surface.is_textured()) {
    surface.orig_texture_id = OSTREL_TRY(cursor.data_id());
    surface.orig_palette_id = OSTREL_TRY(cursor.data_id());
  } else {
    surface.color_value = OSTREL_TRY(cursor.u32());
  }
  surface.translucency = OSTREL_TRY(cursor.f32());
  surface.luminosity = OSTREL_TRY(cursor.f32());
  surface.diffuse = OSTREL_TRY(cursor.f32());
  return surface;
}

AssetResult<std::pair<DataId, std::pair<std::uint32_t, std::uint8_t>>> read_texture_head(
    dat::Cursor& cursor) {
  auto id = OSTREL_TRY(cursor.data_id());
  auto category = OSTREL_TRY(cursor.u32());
  auto byte = OSTREL_TRY(cursor.u8());
  return std::pair{id, std::pair{category, byte}};
}

AssetResult<std::vector<PaletteEffect>> read_palette_effects(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<PaletteEffect> {
    PaletteEffect effect;
    auto range_count = OSTREL_TRY(c.u32());
    for (std::uint32_t i = 0; i < range_count; ++i) {
      PaletteRange range;
      range.offset = OSTREL_TRY(c.u32());
      range.length = OSTREL_TRY(c.u32());
      effect.ranges.push_back(range);
    }
    effect.palette_set = OSTREL_TRY(c.data_id());
    return effect;
  });
}

AssetResult<ObjectEffect> read_object_effect(dat::Cursor& cursor) {
  ObjectEffect effect;
  effect.part_num = OSTREL_TRY(cursor.u32());
  effect.object_id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    TextureEffect texture;
    texture.old_texture = OSTREL_TRY(cursor.data_id());
    texture.new_texture = OSTREL_TRY(cursor.data_id());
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
  OSTREL_TRY_VOID(cursor.skip(4));
  return read_surface_body(cursor);
}

AssetResult<SurfaceTexture> SurfaceTexture::decode(dat::Cursor& cursor) {
  auto head = OSTREL_TRY(read_texture_head(cursor));
  SurfaceTexture texture;
  texture.id = head.first;
  texture.data_category = head.second.first;
  texture.unknown_byte = head.second.second;
  texture.source_levels = OSTREL_TRY(read_counted_ids(cursor));
  return texture;
}

AssetResult<SurfaceTexture> SurfaceTexture::decode_classic(dat::Cursor& cursor) {
  auto picture = OSTREL_TRY(pre_qorin_image(cursor));
  SurfaceTexture texture;
  texture.id = picture.first;
  texture.source_levels.push_back(picture.first);
  return texture;
}

AssetResult<RenderTexture> RenderTexture::decode(dat::Cursor& cursor) {
  auto head = OSTREL_TRY(read_texture_head(cursor));
  RenderTexture texture;
  texture.id = head.first;
  texture.data_category = head.second.first;
  texture.texture_type = head.second.second;
  texture.source_levels = OSTREL_TRY(read_counted_ids(cursor));
  return texture;
}

AssetResult<RenderSurface> RenderSurface::decode(dat::Cursor& cursor) {
  RenderSurface picture;
  picture.id = OSTREL_TRY(cursor.data_id());
  picture.data_category = OSTREL_TRY(cursor.u32());
  picture.width = OSTREL_TRY(cursor.u32());
  picture.height = OSTREL_TRY(cursor.u32());
  picture.format = OSTREL_TRY(cursor.u32());
  picture.image_size = OSTREL_TRY(cursor.u32());
  const auto implied =
      primitives::pixel::image_bytes(picture.format, picture.width, picture.height);
  if (implied && *implied != picture.image_size) {
    return std::unexpected(AssetError::unsupported("image byte count", picture.image_size));
  }
  picture.data_offset = cursor.pos;
  OSTREL_TRY_VOID(cursor.skip(picture.image_size));
  if (picture.format == primitives::pixel::kIndex16 || picture.format == primitives::pixel::kP8) {
    picture.default_palette_id = OSTREL_TRY(cursor.data_id());
  }
  return picture;
}

AssetResult<RenderSurface> RenderSurface::decode_classic(dat::Cursor& cursor) {
  RenderSurface picture;
  picture.id = OSTREL_TRY(cursor.data_id());
  picture.width = OSTREL_TRY(cursor.u32());
  picture.height = OSTREL_TRY(cursor.u32());
  const auto bytes = picture_bytes(picture.width, picture.height, 3);
  if (!bytes) {
    return std::unexpected(AssetError::unsupported("image size", picture.width));
  }
  picture.format = primitives::pixel::kCustomB8G8R8;
  picture.image_size = *bytes;
  picture.data_offset = cursor.pos;
  OSTREL_TRY_VOID(cursor.skip(*bytes));
  return picture;
}

AssetResult<std::pair<DataId, RenderSurface>> pre_qorin_image(dat::Cursor& cursor) {
  RenderSurface picture;
  picture.id = OSTREL_TRY(cursor.data_id());
  auto type = OSTREL_TRY(cursor.u32());
  picture.width = OSTREL_TRY(cursor.u32());
  picture.height = OSTREL_TRY(cursor.u32());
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
  OSTREL_TRY_VOID(cursor.skip(*bytes));
  if (type == kPalettedClassicType) {
    picture.default_palette_id = OSTREL_TRY(cursor.data_id());
  }
  cursor.align4();
  return std::pair{picture.id, picture};
}

AssetResult<RenderSurface> RenderSurface::from_classic_texture(
    DataId id, std::span<const std::uint8_t> payload) {
  dat::Cursor cursor(payload);
  auto picture = OSTREL_TRY(pre_qorin_image(cursor));
  OSTREL_TRY_VOID(check_consumed(cursor));
  if (picture.first != id) {
    return std::unexpected(AssetError::id_mismatch(id, picture.first));
  }
  return picture.second;
}

AssetResult<Palette> Palette::decode(dat::Cursor& cursor) {
  Palette palette;
  palette.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    auto color = OSTREL_TRY(cursor.u32());
    palette.colors_argb.push_back(color);
  }
  return palette;
}

AssetResult<PaletteSet> PaletteSet::decode(dat::Cursor& cursor) {
  PaletteSet set;
  set.id = OSTREL_TRY(cursor.data_id());
  set.palette_ids = OSTREL_TRY(read_counted_ids(cursor));
  return set;
}

AssetResult<ClothingTable> ClothingTable::decode(dat::Cursor& cursor) {
  ClothingTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto bases = OSTREL_TRY(dat::packobj::packable_hash_table_header(cursor));
  table.clothing_base_buckets = bases.buckets;
  for (std::uint32_t i = 0; i < bases.count; ++i) {
    auto setup = OSTREL_TRY(cursor.data_id());
    auto count = OSTREL_TRY(cursor.u32());
    auto effects = OSTREL_TRY(detail::read_list(cursor, count, read_object_effect));
    table.clothing_bases.insert_or_assign(setup, std::move(effects));
  }
  auto templates = OSTREL_TRY(dat::packobj::packable_hash_table_header(cursor));
  table.palette_template_buckets = templates.buckets;
  for (std::uint32_t i = 0; i < templates.count; ++i) {
    auto number = OSTREL_TRY(cursor.u32());
    PaletteTemplate entry;
    entry.icon = OSTREL_TRY(cursor.data_id());
    entry.subpalette_effects = OSTREL_TRY(read_palette_effects(cursor));
    table.palette_templates.insert_or_assign(number, std::move(entry));
  }
  return table;
}

AssetResult<ClothingTable> ClothingTable::decode_classic(dat::Cursor& cursor) {
  auto table = OSTREL_TRY(decode(cursor));
  for (auto& [number, entry] : table.palette_templates) {
    for (auto& effect : entry.subpalette_effects) {
      for (auto& range : effect.ranges) {
        range.offset = OSTREL_TRY(scale_classic_range(range.offset));
        range.length = OSTREL_TRY(scale_classic_range(range.length));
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
