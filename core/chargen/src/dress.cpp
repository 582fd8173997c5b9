#include <ostrel/chargen/dress.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::chargen {

using primitives::RecordForm;

namespace {

constexpr std::uint32_t kFullOffset = 0;
constexpr std::uint32_t kFullLength = 256;  // 2048 colours in units of 8

bool full(const PaletteRange& entry) {
  return entry.offset == kFullOffset && entry.length == kFullLength;
}

void add_texture_change(ObjDesc& target, TextureMapChange change) {
  const auto same = std::find_if(
      target.texture_changes.begin(), target.texture_changes.end(), [&](const TextureMapChange& e) {
        return e.part == change.part && e.old_texture == change.old_texture;
      });
  if (same != target.texture_changes.end()) {
    target.texture_changes.erase(same);
  }
  if (target.texture_changes.size() < kMaxObjDescEntries) {
    target.texture_changes.push_back(change);
  }
}

void add_part_change(ObjDesc& target, PartChange change) {
  const auto same = std::find_if(target.part_changes.begin(), target.part_changes.end(),
                                 [&](const PartChange& e) { return e.part == change.part; });
  if (same != target.part_changes.end()) {
    target.part_changes.erase(same);
  }
  if (target.part_changes.size() < kMaxObjDescEntries) {
    target.part_changes.push_back(change);
  }
}

// The palette of a set at a shade: 0 for an empty set or a shade outside 0..1.
std::uint32_t palette_at(const std::vector<std::uint32_t>& palettes, double shade) {
  if (palettes.empty() || !(shade >= 0.0 && shade <= 1.0)) {
    return 0;
  }
  // Just under the count, so a shade of exactly 1.0 still lands on the last palette.
  const double index = std::floor(shade * (static_cast<double>(palettes.size()) - 0.000001));
  if (index < 0.0 || index >= static_cast<double>(palettes.size())) {
    return 0;
  }
  return palettes[static_cast<std::size_t>(index)];
}

bool valid_index(std::int32_t index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

void add_subpalette(ObjDesc& target, PaletteRange entry) {
  auto& list = target.subpalettes;
  if (full(entry)) {
    list.clear();
    list.push_back(entry);
    return;
  }
  if (std::any_of(list.begin(), list.end(), full)) {
    return;
  }
  std::erase_if(list, [&](const PaletteRange& e) {
    return e.offset == entry.offset && e.length == entry.length;
  });
  if (list.size() < kMaxObjDescEntries) {
    list.push_back(entry);
  }
}

void merge_objdesc(ObjDesc& target, const assets::tables::ObjDesc& source) {
  for (const assets::tables::SubPalette& sub : source.subpalettes) {
    add_subpalette(target, {sub.subpalette.value, sub.offset / 8, sub.num_colors / 8});
  }
  for (const assets::tables::TextureChange& change : source.texture_changes) {
    add_texture_change(target,
                       {change.part_index, change.old_texture.value, change.new_texture.value});
  }
  for (const auto& [part, model] : source.anim_part_changes) {
    add_part_change(target, {part, model.value});
  }
}

bool build_obj_desc(const assets::ClothingTable& table, primitives::DataId setup,
                    std::uint32_t palette_template, const PaletteSetReader& reader, ObjDesc& target,
                    double shade) {
  const auto base = table.clothing_bases.find(setup);
  if (base == table.clothing_bases.end()) {
    return false;
  }
  for (const assets::ObjectEffect& effect : base->second) {
    add_part_change(target, {effect.part_num, effect.object_id.value});
    for (const assets::TextureEffect& texture : effect.texture_effects) {
      add_texture_change(target,
                         {effect.part_num, texture.old_texture.value, texture.new_texture.value});
    }
  }
  if (palette_template == 0) {
    return true;
  }
  const auto found = table.palette_templates.find(palette_template);
  if (found == table.palette_templates.end()) {
    return false;
  }
  bool every_set = true;
  for (const assets::PaletteEffect& effect : found->second.subpalette_effects) {
    const std::vector<std::uint32_t> palettes =
        reader ? reader(effect.palette_set) : std::vector<std::uint32_t>{};
    if (palettes.empty()) {
      every_set = false;
      continue;
    }
    const std::uint32_t palette = palette_at(palettes, shade);
    for (const assets::PaletteRange& range : effect.ranges) {
      add_subpalette(target, {palette, range.offset / 8, range.length / 8});
    }
  }
  return every_set;
}

ChargenObjDesc chargen_objdesc(const CreationTables& tables, const CharGenState& state,
                               const ClothingMap* clothing, primitives::DataId setup,
                               const PaletteSetReader& reader) {
  ChargenObjDesc out;
  const assets::SexCg* sex = state.sex(tables);
  if (sex == nullptr) {
    return out;
  }
  ObjDesc& desc = out.objdesc;
  desc.palette = sex->base_palette.value;
  merge_objdesc(desc, sex->base_objdesc);

  const bool hair_valid = valid_index(state.hair_style, sex->hair_styles.size());
  if (hair_valid) {
    merge_objdesc(desc, sex->hair_styles[static_cast<std::size_t>(state.hair_style)].objdesc);
    ++out.face_parts;
  }

  struct Worn {
    GearKind kind;
    const std::vector<assets::GearItem>* items;
  };
  // The game layers trousers before the shirt; the order decides whose parts win.
  const Worn order[] = {{GearKind::Headgear, &sex->headgear},
                        {GearKind::Trousers, &sex->pants},
                        {GearKind::Shirt, &sex->shirts},
                        {GearKind::Footwear, &sex->footwear}};
  for (const Worn& worn : order) {
    const std::int32_t style = state.style_of(worn.kind);
    if (!valid_index(style, worn.items->size())) {
      continue;
    }
    ++out.clothing_asked;
    const assets::GearItem& item = (*worn.items)[static_cast<std::size_t>(style)];
    if (clothing == nullptr) {
      ++out.clothing_missing;
      continue;
    }
    const auto table = clothing->find(item.clothing_table);
    if (table == clothing->end() || !table->second.clothing_bases.contains(setup)) {
      ++out.clothing_missing;
      continue;
    }
    const std::int32_t index = state.color_of(worn.kind);
    const auto& colors = state.colors_of(worn.kind);
    const std::uint32_t palette_template = index >= 0 && index < state.color_count_of(worn.kind) &&
                                                   static_cast<std::size_t>(index) < colors.size()
                                               ? colors[static_cast<std::size_t>(index)]
                                               : 0;
    if (build_obj_desc(table->second, setup, palette_template, reader, desc,
                       state.shade_of(worn.kind))) {
      ++out.clothing_built;
    }
  }

  if (valid_index(state.eyes_strip, sex->eye_strips.size())) {
    const assets::EyeStrip& strip = sex->eye_strips[static_cast<std::size_t>(state.eyes_strip)];
    const bool bald =
        hair_valid && sex->hair_styles[static_cast<std::size_t>(state.hair_style)].bald != 0;
    merge_objdesc(desc, bald ? strip.objdesc_bald : strip.objdesc);
    ++out.face_parts;
  }
  if (valid_index(state.nose_strip, sex->nose_strips.size())) {
    merge_objdesc(desc, sex->nose_strips[static_cast<std::size_t>(state.nose_strip)].second);
    ++out.face_parts;
  }
  if (valid_index(state.mouth_strip, sex->mouth_strips.size())) {
    merge_objdesc(desc, sex->mouth_strips[static_cast<std::size_t>(state.mouth_strip)].second);
    ++out.face_parts;
  }

  auto read = [&](primitives::DataId id) {
    return reader ? reader(id) : std::vector<std::uint32_t>{};
  };
  auto add = [&](std::uint32_t palette, std::uint32_t offset, std::uint32_t length) {
    ++out.palettes_asked;
    add_subpalette(desc, {palette, offset, length});
    if (palette == 0) {
      ++out.palettes_missing;
    }
  };
  add(palette_at(read(sex->skin_palset), state.skin_shade), 0, 24);
  if (valid_index(state.hair_color, sex->hair_colors.size())) {
    const primitives::DataId set{sex->hair_colors[static_cast<std::size_t>(state.hair_color)]};
    add(palette_at(read(set), state.hair_shade), 24, 8);
  }
  if (valid_index(state.eye_color, sex->eye_colors.size())) {
    add(sex->eye_colors[static_cast<std::size_t>(state.eye_color)], 32, 8);
  }
  return out;
}

void write_form(std::string& out, const PaletteRange& value) {
  RecordForm(out, "PaletteRange")
      .raw_field("palette", primitives::hex(value.palette, 8))
      .field("offset", value.offset)
      .field("length", value.length)
      .end();
}

void write_form(std::string& out, const TextureMapChange& value) {
  RecordForm(out, "TextureMapChange")
      .field("part", value.part)
      .raw_field("old_texture", primitives::hex(value.old_texture, 8))
      .raw_field("new_texture", primitives::hex(value.new_texture, 8))
      .end();
}

void write_form(std::string& out, const PartChange& value) {
  RecordForm(out, "PartChange")
      .field("part", value.part)
      .raw_field("model", primitives::hex(value.model, 8))
      .end();
}

void write_form(std::string& out, const ObjDesc& value) {
  RecordForm(out, "ObjDesc")
      .raw_field("palette", primitives::hex(value.palette, 8))
      .field("subpalettes", value.subpalettes)
      .field("texture_changes", value.texture_changes)
      .field("part_changes", value.part_changes)
      .end();
}

void write_form(std::string& out, const ChargenObjDesc& value) {
  RecordForm(out, "ChargenObjDesc")
      .field("objdesc", value.objdesc)
      .field("face_parts", value.face_parts)
      .field("clothing_asked", value.clothing_asked)
      .field("clothing_built", value.clothing_built)
      .field("clothing_missing", value.clothing_missing)
      .field("palettes_asked", value.palettes_asked)
      .field("palettes_missing", value.palettes_missing)
      .end();
}

}  // namespace ostrel::chargen
