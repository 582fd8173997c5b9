#include <ostrel/protocol/object_description.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

Result<DataId> read_data_id(Reader& reader, std::uint32_t known_type) {
  auto id = OSTREL_TRY(reader.packed_data_id(known_type));
  return DataId{id};
}

}  // namespace

Result<ObjDesc> ObjDesc::read(Reader& reader) {
  std::uint8_t version = 0;
  version = OSTREL_TRY(reader.u8());
  if (version != kObjDescVersion) {
    return std::unexpected(MessageError::invalid_value("object-description version", version));
  }
  std::uint8_t palette_count = 0;
  std::uint8_t texture_count = 0;
  std::uint8_t part_count = 0;
  palette_count = OSTREL_TRY(reader.u8());
  texture_count = OSTREL_TRY(reader.u8());
  part_count = OSTREL_TRY(reader.u8());

  // The counts are single bytes, so no list can ask for more than 255 entries.
  ObjDesc desc;
  if (palette_count != 0) {
    desc.palette_id = OSTREL_TRY(read_data_id(reader, kPaletteIdBase));
    desc.subpalettes.reserve(reader.reservation<Subpalette>(palette_count, 4));
    for (unsigned i = 0; i < palette_count; ++i) {
      Subpalette entry;
      entry.sub_id = OSTREL_TRY(read_data_id(reader, kPaletteIdBase));
      entry.offset = OSTREL_TRY(reader.u8());
      entry.num_colors = OSTREL_TRY(reader.u8());
      desc.subpalettes.push_back(entry);
    }
  }
  desc.texture_changes.reserve(reader.reservation<TextureMapChange>(texture_count, 5));
  for (unsigned i = 0; i < texture_count; ++i) {
    TextureMapChange entry;
    entry.part_index = OSTREL_TRY(reader.u8());
    entry.old_tex_id = OSTREL_TRY(read_data_id(reader, kTextureIdBase));
    entry.new_tex_id = OSTREL_TRY(read_data_id(reader, kTextureIdBase));
    desc.texture_changes.push_back(entry);
  }
  desc.anim_part_changes.reserve(reader.reservation<AnimPartChange>(part_count, 3));
  for (unsigned i = 0; i < part_count; ++i) {
    AnimPartChange entry;
    entry.part_index = OSTREL_TRY(reader.u8());
    entry.part_id = OSTREL_TRY(read_data_id(reader, kModelIdBase));
    desc.anim_part_changes.push_back(entry);
  }
  OSTREL_TRY_VOID(reader.align4());
  return desc;
}

Result<void> ObjDesc::write(Writer& writer) const {
  constexpr std::string_view kReason = "the count is a single byte";
  if (subpalettes.size() > 0xFF) {
    return std::unexpected(MessageError::unencodable("object-description palette count", kReason));
  }
  if (texture_changes.size() > 0xFF) {
    return std::unexpected(
        MessageError::unencodable("object-description texture-map-change count", kReason));
  }
  if (anim_part_changes.size() > 0xFF) {
    return std::unexpected(
        MessageError::unencodable("object-description animation-part-change count", kReason));
  }
  writer.u8(kObjDescVersion);
  writer.u8(static_cast<std::uint8_t>(subpalettes.size()));
  writer.u8(static_cast<std::uint8_t>(texture_changes.size()));
  writer.u8(static_cast<std::uint8_t>(anim_part_changes.size()));
  // Without palette ranges the palette id has no place on the wire.
  if (!subpalettes.empty()) {
    OSTREL_TRY_VOID(writer.packed_data_id(kPaletteIdBase, palette_id.value));
    for (const Subpalette& entry : subpalettes) {
      OSTREL_TRY_VOID(writer.packed_data_id(kPaletteIdBase, entry.sub_id.value));
      writer.u8(entry.offset);
      writer.u8(entry.num_colors);
    }
  }
  for (const TextureMapChange& entry : texture_changes) {
    writer.u8(entry.part_index);
    OSTREL_TRY_VOID(writer.packed_data_id(kTextureIdBase, entry.old_tex_id.value));
    OSTREL_TRY_VOID(writer.packed_data_id(kTextureIdBase, entry.new_tex_id.value));
  }
  for (const AnimPartChange& entry : anim_part_changes) {
    writer.u8(entry.part_index);
    OSTREL_TRY_VOID(writer.packed_data_id(kModelIdBase, entry.part_id.value));
  }
  writer.align4();
  return {};
}

void write_form(std::string& out, const Subpalette& value) {
  RecordForm(out, "Subpalette")
      .field("sub_id", value.sub_id)
      .field("offset", value.offset)
      .field("num_colors", value.num_colors)
      .end();
}

void write_form(std::string& out, const TextureMapChange& value) {
  RecordForm(out, "TextureMapChange")
      .field("part_index", value.part_index)
      .field("old_tex_id", value.old_tex_id)
      .field("new_tex_id", value.new_tex_id)
      .end();
}

void write_form(std::string& out, const AnimPartChange& value) {
  RecordForm(out, "AnimPartChange")
      .field("part_index", value.part_index)
      .field("part_id", value.part_id)
      .end();
}

void write_form(std::string& out, const ObjDesc& value) {
  RecordForm(out, "ObjDesc")
      .field("palette_id", value.palette_id)
      .field("subpalettes", value.subpalettes)
      .field("texture_changes", value.texture_changes)
      .field("anim_part_changes", value.anim_part_changes)
      .end();
}

}  // namespace ostrel::protocol
