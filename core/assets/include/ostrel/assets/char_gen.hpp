#pragma once

// The character-creation record: starter areas, and per heritage its credits, skills,
// templates and, per sex, the body, palettes, faces and starting clothing. The modern and
// the classic containers store it in different layouts; both readings give the same record.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

using primitives::Position;

namespace tables {

struct SubPalette {
  DataId subpalette;
  // Both in palette entries.
  std::uint32_t offset = 0;
  std::uint32_t num_colors = 0;
  friend bool operator==(const SubPalette&, const SubPalette&) = default;
};

struct TextureChange {
  std::uint8_t part_index = 0;
  DataId old_texture;
  DataId new_texture;
  friend bool operator==(const TextureChange&, const TextureChange&) = default;
};

// An object description as the character-creation record stores it.
struct ObjDesc {
  std::uint8_t version = 0;
  std::optional<DataId> palette;
  std::vector<SubPalette> subpalettes;
  std::vector<TextureChange> texture_changes;
  // Part index, model.
  std::vector<std::pair<std::uint8_t, DataId>> anim_part_changes;
  friend bool operator==(const ObjDesc&, const ObjDesc&) = default;
};

}  // namespace tables

using tables::SubPalette;

struct StarterArea {
  std::string name;
  std::vector<Position> locations;
  friend bool operator==(const StarterArea&, const StarterArea&) = default;
};

struct CharGenTemplate {
  std::string name;
  std::uint32_t icon = 0;
  std::uint32_t title = 0;
  // In the game's attribute order.
  std::array<std::uint32_t, 6> attributes{};
  std::vector<std::uint32_t> normal_skills;
  std::vector<std::uint32_t> primary_skills;
  friend bool operator==(const CharGenTemplate&, const CharGenTemplate&) = default;
};

struct TemplatePresentation {
  std::uint32_t icon = 0;
  std::optional<DataId> description;
  friend bool operator==(const TemplatePresentation&, const TemplatePresentation&) = default;
};

struct HairStyle {
  std::uint32_t icon = 0;
  std::uint8_t bald = 0;
  DataId alternate_setup;
  tables::ObjDesc objdesc;
  friend bool operator==(const HairStyle&, const HairStyle&) = default;
};

struct EyeStrip {
  std::uint32_t icon = 0;
  std::uint32_t icon_bald = 0;
  tables::ObjDesc objdesc;
  tables::ObjDesc objdesc_bald;
  friend bool operator==(const EyeStrip&, const EyeStrip&) = default;
};

struct GearItem {
  std::string name;
  DataId clothing_table;
  std::uint32_t weenie_default = 0;
  friend bool operator==(const GearItem&, const GearItem&) = default;
};

using FaceStrip = std::pair<std::uint32_t, tables::ObjDesc>;

struct SexCg {
  std::optional<DataId> naming_help;
  std::string name;
  std::uint32_t scale = 0;
  DataId setup;
  DataId sound_table;
  std::uint32_t icon = 0;
  DataId base_palette;
  DataId skin_palset;
  DataId physics_table;
  DataId motion_table;
  DataId combat_table;
  tables::ObjDesc base_objdesc;
  std::vector<std::uint32_t> hair_colors;
  std::vector<HairStyle> hair_styles;
  std::vector<std::uint32_t> eye_colors;
  std::vector<EyeStrip> eye_strips;
  std::vector<FaceStrip> nose_strips;
  std::vector<FaceStrip> mouth_strips;
  std::vector<GearItem> headgear;
  std::vector<GearItem> shirts;
  std::vector<GearItem> pants;
  std::vector<GearItem> footwear;
  std::vector<std::uint32_t> clothing_colors;
  friend bool operator==(const SexCg&, const SexCg&) = default;
};

// A skill a heritage offers, with the two signed values stored with it.
struct HeritageSkill {
  std::uint32_t skill = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  friend bool operator==(const HeritageSkill&, const HeritageSkill&) = default;
};

struct HeritageGroup {
  std::optional<DataId> description;
  std::string name;
  std::uint32_t icon = 0;
  DataId setup;
  DataId environment_setup;
  std::uint32_t attribute_credits = 0;
  std::uint32_t skill_credits = 0;
  // Indexes into `CharGen::starter_areas`.
  std::vector<std::uint32_t> primary_start_areas;
  std::vector<std::uint32_t> secondary_start_areas;
  std::vector<HeritageSkill> skills;
  std::vector<CharGenTemplate> templates;
  std::vector<std::uint32_t> sex_order;
  std::map<std::uint32_t, std::vector<TemplatePresentation>> template_presentations;
  std::uint8_t sex_table_marker = 0;
  std::map<std::uint32_t, SexCg> sexes;

  // The icon and description a template shows for one sex: the sex's own presentation list
  // where the record has one, otherwise the template's icon; none for an unknown sex or an
  // index past the end.
  std::optional<TemplatePresentation> template_presentation(std::uint32_t sex_key,
                                                            std::size_t index) const;

  friend bool operator==(const HeritageGroup&, const HeritageGroup&) = default;
};

struct CharGen : Decode<CharGen> {
  std::vector<DataId> help_strings;
  DataId id;
  DataId second_data_id;
  std::vector<StarterArea> starter_areas;
  std::uint8_t hg_table_marker = 0;
  std::vector<std::uint32_t> heritage_order;
  std::map<std::uint32_t, HeritageGroup> heritage_groups;

  static AssetResult<CharGen> decode(dat::Cursor& cursor);
  static AssetResult<CharGen> decode_classic(dat::Cursor& cursor);
  friend bool operator==(const CharGen&, const CharGen&) = default;
};

namespace tables {

// What one classic sex entry carries besides its SexCg, kept only while the record is read.
struct ClassicSexExtras {
  std::vector<HeritageSkill> skills;
  std::vector<CharGenTemplate> templates;
  std::vector<TemplatePresentation> presentations;
  std::uint32_t attribute_credits = 0;
  std::uint32_t skill_credits = 0;
  friend bool operator==(const ClassicSexExtras&, const ClassicSexExtras&) = default;
};

AssetResult<ObjDesc> read_objdesc(dat::Cursor& cursor);
// 32 bytes: cell, origin, rotation; the rotation is kept as stored.
AssetResult<Position> read_position(dat::Cursor& cursor);
AssetResult<SexCg> read_sex(dat::Cursor& cursor);
AssetResult<std::vector<GearItem>> read_gear(dat::Cursor& cursor);

// A u32-counted string padded to 4, or, when the u32 cannot be such a length (65536 or
// more), a packed-object string.
AssetResult<std::string> classic_string(dat::Cursor& cursor);
AssetResult<std::vector<GearItem>> pre_qorin_gear(dat::Cursor& cursor);
AssetResult<std::pair<SexCg, ClassicSexExtras>> classic_sex(dat::Cursor& cursor);
AssetResult<std::vector<std::pair<SexCg, ClassicSexExtras>>> classic_list(dat::Cursor& cursor);
// The same values the same number of times, in any order.
bool same_skills(std::vector<std::uint32_t> a, std::vector<std::uint32_t> b);

void write_form(std::string& out, const SubPalette& value);
void write_form(std::string& out, const TextureChange& value);
void write_form(std::string& out, const ObjDesc& value);

}  // namespace tables

void write_form(std::string& out, const HeritageSkill& value);
void write_form(std::string& out, const StarterArea& value);
void write_form(std::string& out, const CharGenTemplate& value);
void write_form(std::string& out, const TemplatePresentation& value);
void write_form(std::string& out, const HairStyle& value);
void write_form(std::string& out, const EyeStrip& value);
void write_form(std::string& out, const GearItem& value);
void write_form(std::string& out, const SexCg& value);
void write_form(std::string& out, const HeritageGroup& value);
void write_form(std::string& out, const CharGen& value);

}  // namespace ostrel::assets
