#pragma once

// The dressed body model the creation screen shows: the state's body, face, hair and
// clothing layered into one object description for the renderer.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/chargen/state.hpp>
#include <ostrel/chargen/tables.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::chargen {

// Offset and length in units of 8 palette colours.
struct PaletteRange {
  std::uint32_t palette = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  friend bool operator==(const PaletteRange&, const PaletteRange&) = default;
};

struct TextureMapChange {
  std::uint32_t part = 0;
  std::uint32_t old_texture = 0;
  std::uint32_t new_texture = 0;
  friend bool operator==(const TextureMapChange&, const TextureMapChange&) = default;
};

struct PartChange {
  std::uint32_t part = 0;
  std::uint32_t model = 0;
  friend bool operator==(const PartChange&, const PartChange&) = default;
};

// Each list holds at most this many entries, as the model description does on the wire.
inline constexpr std::size_t kMaxObjDescEntries = 255;

struct ObjDesc {
  std::uint32_t palette = 0;
  std::vector<PaletteRange> subpalettes;
  std::vector<TextureMapChange> texture_changes;
  std::vector<PartChange> part_changes;
  friend bool operator==(const ObjDesc&, const ObjDesc&) = default;
};

void write_form(std::string& out, const PaletteRange& value);
void write_form(std::string& out, const TextureMapChange& value);
void write_form(std::string& out, const PartChange& value);
void write_form(std::string& out, const ObjDesc& value);

// Palette set id to the palettes of that set; empty when the set cannot be read.
using PaletteSetReader = std::function<std::vector<std::uint32_t>(primitives::DataId)>;

struct ChargenObjDesc {
  ObjDesc objdesc;
  std::uint32_t face_parts = 0;
  std::uint32_t clothing_asked = 0;
  std::uint32_t clothing_built = 0;
  std::uint32_t clothing_missing = 0;
  std::uint32_t palettes_asked = 0;
  std::uint32_t palettes_missing = 0;
  friend bool operator==(const ChargenObjDesc&, const ChargenObjDesc&) = default;
};

void write_form(std::string& out, const ChargenObjDesc& value);

// Adds one subpalette by the layering rule: a full palette replaces every entry, and while
// one is held nothing partial is added; otherwise an entry of the same place is replaced.
void add_subpalette(ObjDesc& target, PaletteRange entry);
// Layers one of the creation table's descriptions over the target.
void merge_objdesc(ObjDesc& target, const assets::tables::ObjDesc& source);
// Layers one garment; false when the table has no base for the setup, lacks the palette
// template, or a palette set it needs cannot be read.
bool build_obj_desc(const assets::ClothingTable& table, primitives::DataId setup,
                    std::uint32_t palette_template, const PaletteSetReader& reader, ObjDesc& target,
                    double shade);
// The preview of the state; `clothing` may be null (no clothing tables at all).
ChargenObjDesc chargen_objdesc(const CreationTables& tables, const CharGenState& state,
                               const ClothingMap* clothing, primitives::DataId setup,
                               const PaletteSetReader& reader);

}  // namespace ostrel::chargen
