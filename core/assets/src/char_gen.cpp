#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/form.hpp>

#include "read.hpp"

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <algorithm>

namespace ostrel::assets {

using primitives::CellId;
using primitives::RecordForm;

namespace {

enum class Counts : std::uint8_t { Compressed, Plain };

AssetResult<std::uint32_t> read_count(dat::Cursor& cursor, Counts counts) {
  if (counts == Counts::Compressed) {
    auto count = OSTREL_TRY(cursor.compressed_u32());
    return count;
  }
  auto count = OSTREL_TRY(cursor.u32());
  return count;
}

AssetResult<std::vector<std::uint32_t>> read_u32_list(dat::Cursor& cursor, Counts counts) {
  auto count = OSTREL_TRY(read_count(cursor, counts));
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<std::uint32_t> {
    auto value = OSTREL_TRY(c.u32());
    return value;
  });
}

AssetResult<std::vector<HeritageSkill>> read_skills(dat::Cursor& cursor, Counts counts) {
  auto count = OSTREL_TRY(read_count(cursor, counts));
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<HeritageSkill> {
    HeritageSkill skill;
    skill.skill = OSTREL_TRY(c.u32());
    skill.first = OSTREL_TRY(c.i32());
    skill.second = OSTREL_TRY(c.i32());
    return skill;
  });
}

AssetResult<std::array<std::uint32_t, 6>> read_attributes(dat::Cursor& cursor) {
  std::array<std::uint32_t, 6> attributes{};
  for (auto& attribute : attributes) {
    attribute = OSTREL_TRY(cursor.u32());
  }
  return attributes;
}

AssetResult<std::vector<FaceStrip>> read_face_strips(dat::Cursor& cursor, Counts counts) {
  auto count = OSTREL_TRY(read_count(cursor, counts));
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<FaceStrip> {
    auto icon = OSTREL_TRY(c.u32());
    auto objdesc = OSTREL_TRY(tables::read_objdesc(c));
    return FaceStrip{icon, std::move(objdesc)};
  });
}

AssetResult<std::vector<EyeStrip>> read_eye_strips(dat::Cursor& cursor, Counts counts) {
  auto count = OSTREL_TRY(read_count(cursor, counts));
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<EyeStrip> {
    EyeStrip strip;
    strip.icon = OSTREL_TRY(c.u32());
    strip.icon_bald = OSTREL_TRY(c.u32());
    strip.objdesc = OSTREL_TRY(tables::read_objdesc(c));
    strip.objdesc_bald = OSTREL_TRY(tables::read_objdesc(c));
    return strip;
  });
}

std::optional<DataId> nonzero(std::uint32_t value) {
  if (value == 0) {
    return std::nullopt;
  }
  return DataId{value};
}

}  // namespace

namespace tables {

AssetResult<ObjDesc> read_objdesc(dat::Cursor& cursor) {
  constexpr DataId kPalettes{0x04000000};
  constexpr DataId kTextures{0x05000000};
  constexpr DataId kModels{0x01000000};
  cursor.align4();
  ObjDesc desc;
  desc.version = OSTREL_TRY(cursor.u8());
  auto subpalette_count = OSTREL_TRY(cursor.u8());
  auto texture_count = OSTREL_TRY(cursor.u8());
  auto part_count = OSTREL_TRY(cursor.u8());
  if (subpalette_count != 0) {
    desc.palette = OSTREL_TRY(cursor.data_id_of_known_type(kPalettes));
  }
  for (std::uint8_t i = 0; i < subpalette_count; ++i) {
    SubPalette sub;
    sub.subpalette = OSTREL_TRY(cursor.data_id_of_known_type(kPalettes));
    auto offset = OSTREL_TRY(cursor.u8());
    auto colors = OSTREL_TRY(cursor.u8());
    // Both bytes count groups of 8 entries; a count of 0 means the whole 2048-entry palette.
    sub.offset = 8U * offset;
    sub.num_colors = colors == 0 ? 2048U : 8U * colors;
    desc.subpalettes.push_back(sub);
  }
  for (std::uint8_t i = 0; i < texture_count; ++i) {
    TextureChange change;
    change.part_index = OSTREL_TRY(cursor.u8());
    change.old_texture = OSTREL_TRY(cursor.data_id_of_known_type(kTextures));
    change.new_texture = OSTREL_TRY(cursor.data_id_of_known_type(kTextures));
    desc.texture_changes.push_back(change);
  }
  for (std::uint8_t i = 0; i < part_count; ++i) {
    auto part = OSTREL_TRY(cursor.u8());
    auto model = OSTREL_TRY(cursor.data_id_of_known_type(kModels));
    desc.anim_part_changes.emplace_back(part, model);
  }
  cursor.align4();
  return desc;
}

AssetResult<Position> read_position(dat::Cursor& cursor) {
  Position position;
  auto cell = OSTREL_TRY(cursor.u32());
  position.cell = CellId{cell};
  // Taken as stored: the creation screens hand these on unchanged, so no normalising.
  position.frame = OSTREL_TRY(cursor.frame());
  return position;
}

AssetResult<std::vector<GearItem>> read_gear(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.compressed_u32());
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<GearItem> {
    GearItem item;
    item.name = OSTREL_TRY(c.archive_string());
    item.clothing_table = OSTREL_TRY(c.data_id());
    item.weenie_default = OSTREL_TRY(c.u32());
    return item;
  });
}

AssetResult<SexCg> read_sex(dat::Cursor& cursor) {
  SexCg sex;
  sex.name = OSTREL_TRY(cursor.archive_string());
  sex.scale = OSTREL_TRY(cursor.u32());
  sex.setup = OSTREL_TRY(cursor.data_id());
  sex.sound_table = OSTREL_TRY(cursor.data_id());
  sex.icon = OSTREL_TRY(cursor.u32());
  sex.base_palette = OSTREL_TRY(cursor.data_id());
  sex.skin_palset = OSTREL_TRY(cursor.data_id());
  sex.physics_table = OSTREL_TRY(cursor.data_id());
  sex.motion_table = OSTREL_TRY(cursor.data_id());
  sex.combat_table = OSTREL_TRY(cursor.data_id());
  sex.base_objdesc = OSTREL_TRY(read_objdesc(cursor));
  sex.hair_colors = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  auto hair_count = OSTREL_TRY(cursor.compressed_u32());
  sex.hair_styles = OSTREL_TRY(
      detail::read_list(cursor, hair_count, [](dat::Cursor& c) -> AssetResult<HairStyle> {
        HairStyle style;
        style.icon = OSTREL_TRY(c.u32());
        style.bald = OSTREL_TRY(c.u8());
        // Straight after the byte, unaligned.
        style.alternate_setup = OSTREL_TRY(c.data_id());
        style.objdesc = OSTREL_TRY(read_objdesc(c));
        return style;
      }));
  sex.eye_colors = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  sex.eye_strips = OSTREL_TRY(read_eye_strips(cursor, Counts::Compressed));
  sex.nose_strips = OSTREL_TRY(read_face_strips(cursor, Counts::Compressed));
  sex.mouth_strips = OSTREL_TRY(read_face_strips(cursor, Counts::Compressed));
  sex.headgear = OSTREL_TRY(read_gear(cursor));
  sex.shirts = OSTREL_TRY(read_gear(cursor));
  sex.pants = OSTREL_TRY(read_gear(cursor));
  sex.footwear = OSTREL_TRY(read_gear(cursor));
  sex.clothing_colors = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  return sex;
}

AssetResult<std::string> classic_string(dat::Cursor& cursor) {
  const std::size_t start = cursor.pos;
  auto length = OSTREL_TRY(cursor.u32());
  if (length >= 65536) {
    // No classic text is that long: the field is a u16-counted packed-object string.
    cursor.pos = start;
    auto text = OSTREL_TRY(cursor.packobj_string());
    return text;
  }
  auto bytes = OSTREL_TRY(cursor.bytes(length));
  auto text = primitives::cp1252::decode(bytes);
  cursor.align4();
  return text;
}

AssetResult<std::vector<GearItem>> pre_qorin_gear(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<GearItem> {
    GearItem item;
    item.name = OSTREL_TRY(classic_string(c));
    item.clothing_table = OSTREL_TRY(c.data_id());
    item.weenie_default = OSTREL_TRY(c.u32());
    return item;
  });
}

namespace {

// Passes over `count` entries of classic strings each followed by `gap` bytes.
AssetResult<void> skip_string_entries(dat::Cursor& cursor, std::size_t strings, std::size_t gap) {
  auto count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < strings; ++k) {
      auto discarded = OSTREL_TRY(classic_string(cursor));
      (void)discarded;
    }
    OSTREL_TRY_VOID(cursor.skip(gap));
  }
  return {};
}

AssetResult<std::pair<CharGenTemplate, TemplatePresentation>> classic_template(
    dat::Cursor& cursor) {
  CharGenTemplate templ;
  TemplatePresentation presentation;
  templ.name = OSTREL_TRY(classic_string(cursor));
  templ.icon = OSTREL_TRY(cursor.u32());
  auto description = OSTREL_TRY(cursor.u32());
  auto profiles = OSTREL_TRY(cursor.u32());
  // Only the one-profile form is known; the check comes after the profiles are read so that
  // a short payload still reports how far it fell short.
  std::vector<std::uint32_t> third;
  for (std::uint32_t p = 0; p < profiles; ++p) {
    auto attributes = OSTREL_TRY(read_attributes(cursor));
    auto first = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
    auto second = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
    auto third_list = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
    if (p == 0) {
      templ.attributes = attributes;
      templ.normal_skills = std::move(first);
      templ.primary_skills = std::move(second);
      third = std::move(third_list);
    }
  }
  if (profiles != 1) {
    return std::unexpected(
        AssetError::unsupported("character-generation template profile count", profiles));
  }
  if (!third.empty()) {
    return std::unexpected(AssetError::unsupported("character-generation template third skill list",
                                                   static_cast<std::uint32_t>(third.size())));
  }
  presentation.icon = templ.icon;
  presentation.description = nonzero(description);
  return std::pair{std::move(templ), presentation};
}

}  // namespace

AssetResult<std::pair<SexCg, ClassicSexExtras>> classic_sex(dat::Cursor& cursor) {
  SexCg sex;
  ClassicSexExtras extras;
  sex.name = OSTREL_TRY(classic_string(cursor));
  sex.setup = OSTREL_TRY(cursor.data_id());
  sex.sound_table = OSTREL_TRY(cursor.data_id());
  sex.icon = OSTREL_TRY(cursor.u32());
  auto naming_help = OSTREL_TRY(cursor.u32());
  sex.naming_help = nonzero(naming_help);
  sex.base_objdesc = OSTREL_TRY(read_objdesc(cursor));
  OSTREL_TRY_VOID(cursor.skip(8));
  OSTREL_TRY_VOID(skip_string_entries(cursor, 1, 0));
  OSTREL_TRY_VOID(skip_string_entries(cursor, 2, 4));
  extras.attribute_credits = OSTREL_TRY(cursor.u32());
  OSTREL_TRY_VOID(cursor.skip(4));
  extras.skill_credits = OSTREL_TRY(cursor.u32());
  OSTREL_TRY_VOID(skip_string_entries(cursor, 1, 8));
  extras.skills = OSTREL_TRY(read_skills(cursor, Counts::Plain));
  auto template_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < template_count; ++i) {
    auto entry = OSTREL_TRY(classic_template(cursor));
    extras.templates.push_back(std::move(entry.first));
    extras.presentations.push_back(entry.second);
  }
  auto skipped_blocks = OSTREL_TRY(cursor.u32());
  OSTREL_TRY_VOID(cursor.skip(68ULL * skipped_blocks));
  sex.base_palette = OSTREL_TRY(cursor.data_id());
  sex.skin_palset = OSTREL_TRY(cursor.data_id());
  sex.hair_colors = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
  auto hair_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < hair_count; ++i) {
    HairStyle style;
    style.icon = OSTREL_TRY(cursor.u32());
    auto bald = OSTREL_TRY(cursor.u32());
    if (bald > 0xFF) {
      return std::unexpected(AssetError::unsupported("hair style bald value", bald));
    }
    style.bald = static_cast<std::uint8_t>(bald);
    style.objdesc = OSTREL_TRY(read_objdesc(cursor));
    sex.hair_styles.push_back(std::move(style));
  }
  sex.eye_colors = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
  sex.eye_strips = OSTREL_TRY(read_eye_strips(cursor, Counts::Plain));
  sex.nose_strips = OSTREL_TRY(read_face_strips(cursor, Counts::Plain));
  sex.mouth_strips = OSTREL_TRY(read_face_strips(cursor, Counts::Plain));
  sex.headgear = OSTREL_TRY(pre_qorin_gear(cursor));
  sex.shirts = OSTREL_TRY(pre_qorin_gear(cursor));
  sex.pants = OSTREL_TRY(pre_qorin_gear(cursor));
  sex.footwear = OSTREL_TRY(pre_qorin_gear(cursor));
  sex.clothing_colors = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
  return std::pair{std::move(sex), std::move(extras)};
}

AssetResult<std::vector<std::pair<SexCg, ClassicSexExtras>>> classic_list(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, classic_sex);
}

bool same_skills(std::vector<std::uint32_t> a, std::vector<std::uint32_t> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace tables

namespace {

bool same_rules(const tables::ClassicSexExtras& a, const tables::ClassicSexExtras& b) {
  if (a.attribute_credits != b.attribute_credits || a.skill_credits != b.skill_credits ||
      a.skills != b.skills || a.templates.size() != b.templates.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.templates.size(); ++i) {
    const auto& x = a.templates[i];
    const auto& y = b.templates[i];
    if (x.name != y.name || x.title != y.title || x.attributes != y.attributes ||
        !tables::same_skills(x.normal_skills, y.normal_skills) ||
        !tables::same_skills(x.primary_skills, y.primary_skills)) {
      return false;
    }
  }
  return true;
}

AssetResult<std::vector<StarterArea>> read_starter_areas(dat::Cursor& cursor, Counts counts) {
  auto count = OSTREL_TRY(read_count(cursor, counts));
  std::vector<StarterArea> areas;
  for (std::uint32_t i = 0; i < count; ++i) {
    StarterArea area;
    if (counts == Counts::Compressed) {
      area.name = OSTREL_TRY(cursor.archive_string());
    } else {
      area.name = OSTREL_TRY(tables::classic_string(cursor));
    }
    auto locations = OSTREL_TRY(read_count(cursor, counts));
    area.locations = OSTREL_TRY(detail::read_list(cursor, locations, tables::read_position));
    areas.push_back(std::move(area));
  }
  return areas;
}

AssetResult<CharGenTemplate> read_modern_template(dat::Cursor& cursor) {
  CharGenTemplate templ;
  templ.name = OSTREL_TRY(cursor.archive_string());
  templ.icon = OSTREL_TRY(cursor.u32());
  templ.title = OSTREL_TRY(cursor.u32());
  templ.attributes = OSTREL_TRY(read_attributes(cursor));
  templ.normal_skills = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  templ.primary_skills = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  return templ;
}

AssetResult<HeritageGroup> read_modern_group(dat::Cursor& cursor) {
  HeritageGroup group;
  group.name = OSTREL_TRY(cursor.archive_string());
  group.icon = OSTREL_TRY(cursor.u32());
  group.setup = OSTREL_TRY(cursor.data_id());
  group.environment_setup = OSTREL_TRY(cursor.data_id());
  group.attribute_credits = OSTREL_TRY(cursor.u32());
  group.skill_credits = OSTREL_TRY(cursor.u32());
  group.primary_start_areas = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  group.secondary_start_areas = OSTREL_TRY(read_u32_list(cursor, Counts::Compressed));
  group.skills = OSTREL_TRY(read_skills(cursor, Counts::Compressed));
  auto template_count = OSTREL_TRY(cursor.compressed_u32());
  group.templates = OSTREL_TRY(detail::read_list(cursor, template_count, read_modern_template));
  group.sex_table_marker = OSTREL_TRY(cursor.u8());
  auto sex_count = OSTREL_TRY(cursor.compressed_u32());
  for (std::uint32_t i = 0; i < sex_count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    auto sex = OSTREL_TRY(tables::read_sex(cursor));
    group.sex_order.push_back(key);
    group.sexes.insert_or_assign(key, std::move(sex));
  }
  return group;
}

}  // namespace

AssetResult<CharGen> CharGen::decode(dat::Cursor& cursor) {
  CharGen table;
  table.id = OSTREL_TRY(cursor.data_id());
  table.second_data_id = OSTREL_TRY(cursor.data_id());
  table.starter_areas = OSTREL_TRY(read_starter_areas(cursor, Counts::Compressed));
  table.hg_table_marker = OSTREL_TRY(cursor.u8());
  auto heritage_count = OSTREL_TRY(cursor.compressed_u32());
  for (std::uint32_t i = 0; i < heritage_count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    auto group = OSTREL_TRY(read_modern_group(cursor));
    table.heritage_order.push_back(key);
    table.heritage_groups.insert_or_assign(key, std::move(group));
  }
  return table;
}

AssetResult<CharGen> CharGen::decode_classic(dat::Cursor& cursor) {
  CharGen table;
  table.id = OSTREL_TRY(cursor.data_id());
  for (int i = 0; i < 8; ++i) {
    auto help = OSTREL_TRY(cursor.data_id());
    table.help_strings.push_back(help);
  }
  table.starter_areas = OSTREL_TRY(read_starter_areas(cursor, Counts::Plain));
  auto heritage_count = OSTREL_TRY(cursor.u32());
  for (std::uint64_t index = 1; index <= heritage_count; ++index) {
    const auto k = static_cast<std::uint32_t>(index);
    HeritageGroup group;
    group.name = OSTREL_TRY(tables::classic_string(cursor));
    group.icon = OSTREL_TRY(cursor.u32());
    group.setup = OSTREL_TRY(cursor.data_id());
    // The description stands before the environment setup in this layout.
    auto description = OSTREL_TRY(cursor.u32());
    group.environment_setup = OSTREL_TRY(cursor.data_id());
    group.description = nonzero(description);
    group.primary_start_areas = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
    group.secondary_start_areas = OSTREL_TRY(read_u32_list(cursor, Counts::Plain));
    auto sexes = OSTREL_TRY(tables::classic_list(cursor));
    for (std::size_t i = 0; i < sexes.size(); ++i) {
      auto& [sex, extras] = sexes[i];
      std::uint32_t key = static_cast<std::uint32_t>(i + 1);
      if (sex.name == "Male") {
        key = 1;
      } else if (sex.name == "Female") {
        key = 2;
      }
      if (i == 0) {
        group.skills = extras.skills;
        group.templates = extras.templates;
        group.attribute_credits = extras.attribute_credits;
        group.skill_credits = extras.skill_credits;
      } else if (!same_rules(sexes[0].second, extras)) {
        // The record keeps one set of rules per heritage; sexes that differ cannot be held.
        return std::unexpected(
            AssetError::unsupported("sex-specific character-generation rules", key));
      }
      group.sex_order.push_back(key);
      group.template_presentations.insert_or_assign(key, std::move(extras.presentations));
      group.sexes.insert_or_assign(key, std::move(sex));
    }
    table.heritage_groups.insert_or_assign(k, std::move(group));
    table.heritage_order.push_back(k);
  }
  return table;
}

std::optional<TemplatePresentation> HeritageGroup::template_presentation(std::uint32_t sex_key,
                                                                         std::size_t index) const {
  if (!sexes.contains(sex_key)) {
    return std::nullopt;
  }
  if (auto found = template_presentations.find(sex_key); found != template_presentations.end()) {
    if (index < found->second.size()) {
      return found->second[index];
    }
    return std::nullopt;
  }
  if (index < templates.size()) {
    return TemplatePresentation{templates[index].icon, std::nullopt};
  }
  return std::nullopt;
}

namespace tables {

void write_form(std::string& out, const SubPalette& value) {
  RecordForm(out, "SubPalette")
      .field("subpalette", value.subpalette)
      .field("offset", value.offset)
      .field("num_colors", value.num_colors)
      .end();
}

void write_form(std::string& out, const TextureChange& value) {
  RecordForm(out, "TextureChange")
      .field("part_index", value.part_index)
      .field("old_texture", value.old_texture)
      .field("new_texture", value.new_texture)
      .end();
}

void write_form(std::string& out, const ObjDesc& value) {
  RecordForm(out, "ObjDesc")
      .field("version", value.version)
      .field("palette", value.palette)
      .field("subpalettes", value.subpalettes)
      .field("texture_changes", value.texture_changes)
      .field("anim_part_changes", value.anim_part_changes)
      .end();
}

}  // namespace tables

void write_form(std::string& out, const HeritageSkill& value) {
  RecordForm(out, "HeritageSkill")
      .field("skill", value.skill)
      .field("first", value.first)
      .field("second", value.second)
      .end();
}

void write_form(std::string& out, const StarterArea& value) {
  RecordForm(out, "StarterArea")
      .field("name", value.name)
      .field("locations", value.locations)
      .end();
}

void write_form(std::string& out, const CharGenTemplate& value) {
  RecordForm(out, "CharGenTemplate")
      .field("name", value.name)
      .field("icon", value.icon)
      .field("title", value.title)
      .field("attributes", value.attributes)
      .field("normal_skills", value.normal_skills)
      .field("primary_skills", value.primary_skills)
      .end();
}

void write_form(std::string& out, const TemplatePresentation& value) {
  RecordForm(out, "TemplatePresentation")
      .field("icon", value.icon)
      .field("description", value.description)
      .end();
}

void write_form(std::string& out, const HairStyle& value) {
  RecordForm(out, "HairStyle")
      .field("icon", value.icon)
      .field("bald", value.bald)
      .field("alternate_setup", value.alternate_setup)
      .field("objdesc", value.objdesc)
      .end();
}

void write_form(std::string& out, const EyeStrip& value) {
  RecordForm(out, "EyeStrip")
      .field("icon", value.icon)
      .field("icon_bald", value.icon_bald)
      .field("objdesc", value.objdesc)
      .field("objdesc_bald", value.objdesc_bald)
      .end();
}

void write_form(std::string& out, const GearItem& value) {
  RecordForm(out, "GearItem")
      .field("name", value.name)
      .field("clothing_table", value.clothing_table)
      .field("weenie_default", value.weenie_default)
      .end();
}

void write_form(std::string& out, const SexCg& value) {
  RecordForm(out, "SexCg")
      .field("naming_help", value.naming_help)
      .field("name", value.name)
      .field("scale", value.scale)
      .field("setup", value.setup)
      .field("sound_table", value.sound_table)
      .field("icon", value.icon)
      .field("base_palette", value.base_palette)
      .field("skin_palset", value.skin_palset)
      .field("physics_table", value.physics_table)
      .field("motion_table", value.motion_table)
      .field("combat_table", value.combat_table)
      .field("base_objdesc", value.base_objdesc)
      .field("hair_colors", value.hair_colors)
      .field("hair_styles", value.hair_styles)
      .field("eye_colors", value.eye_colors)
      .field("eye_strips", value.eye_strips)
      .field("nose_strips", value.nose_strips)
      .field("mouth_strips", value.mouth_strips)
      .field("headgear", value.headgear)
      .field("shirts", value.shirts)
      .field("pants", value.pants)
      .field("footwear", value.footwear)
      .field("clothing_colors", value.clothing_colors)
      .end();
}

void write_form(std::string& out, const HeritageGroup& value) {
  RecordForm(out, "HeritageGroup")
      .field("description", value.description)
      .field("name", value.name)
      .field("icon", value.icon)
      .field("setup", value.setup)
      .field("environment_setup", value.environment_setup)
      .field("attribute_credits", value.attribute_credits)
      .field("skill_credits", value.skill_credits)
      .field("primary_start_areas", value.primary_start_areas)
      .field("secondary_start_areas", value.secondary_start_areas)
      .field("skills", value.skills)
      .field("templates", value.templates)
      .field("sex_order", value.sex_order)
      .field("template_presentations", map_form(value.template_presentations))
      .field("sex_table_marker", value.sex_table_marker)
      .field("sexes", map_form(value.sexes))
      .end();
}

void write_form(std::string& out, const CharGen& value) {
  RecordForm(out, "CharGen")
      .field("help_strings", value.help_strings)
      .field("id", value.id)
      .field("second_data_id", value.second_data_id)
      .field("starter_areas", value.starter_areas)
      .field("hg_table_marker", value.hg_table_marker)
      .field("heritage_order", value.heritage_order)
      .field("heritage_groups", map_form(value.heritage_groups))
      .end();
}

}  // namespace ostrel::assets
