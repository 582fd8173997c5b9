#pragma once

// ObjDesc: how an object's look differs from its setup (a base palette with palette ranges
// swapped in, textures replaced on parts, parts replaced by other models), kept as received.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::DataId;

// Known types the description's data ids are packed against.
inline constexpr std::uint32_t kPaletteIdBase = 0x04000000;
inline constexpr std::uint32_t kTextureIdBase = 0x05000000;
inline constexpr std::uint32_t kModelIdBase = 0x01000000;
inline constexpr std::uint8_t kObjDescVersion = 0x11;

struct Subpalette {
  DataId sub_id;
  std::uint8_t offset = 0;
  std::uint8_t num_colors = 0;

  bool operator==(const Subpalette&) const = default;
};

struct TextureMapChange {
  std::uint8_t part_index = 0;
  DataId old_tex_id;
  DataId new_tex_id;

  bool operator==(const TextureMapChange&) const = default;
};

struct AnimPartChange {
  std::uint8_t part_index = 0;
  DataId part_id;

  bool operator==(const AnimPartChange&) const = default;
};

// Wire form: version 0x11, three one-byte counts, the palette id (only with palette
// ranges), the three lists, then padding to the next 4-byte boundary of the message.
struct ObjDesc {
  DataId palette_id;
  std::vector<Subpalette> subpalettes;
  std::vector<TextureMapChange> texture_changes;
  std::vector<AnimPartChange> anim_part_changes;

  static Result<ObjDesc> read(Reader& reader);
  // Each list travels with a one-byte count, so more than 255 entries are refused before
  // anything is written.
  Result<void> write(Writer& writer) const;

  bool operator==(const ObjDesc&) const = default;
};

void write_form(std::string& out, const Subpalette& value);
void write_form(std::string& out, const TextureMapChange& value);
void write_form(std::string& out, const AnimPartChange& value);
void write_form(std::string& out, const ObjDesc& value);

}  // namespace ostrel::protocol
