#pragma once

// Small creation tables for the creation tests: two heritages with templates, two sexes with
// faces, hair and gear, one clothing table of six colours, and a skill table where every skill
// costs 4 to train and 8 to specialise.

#include <ostrel/chargen/tables.hpp>

#include <cstdint>
#include <memory>

namespace ostrel::chargen::test {
namespace {

using primitives::DataId;

constexpr DataId kMaleSetup{0x02000001};
constexpr DataId kBaldSetup{0x02000009};
constexpr DataId kShirtTable{0x10000001};
constexpr DataId kHatTable{0x10000002};

inline assets::SkillTable fixture_skills() {
  assets::SkillTable skills;
  for (std::uint32_t id = 1; id <= 54; ++id) {
    assets::SkillBase base;
    base.trained_cost = 4;
    base.specialized_cost = 8;
    base.min_level = 1;
    // (Coordination + Focus) / 3.
    base.formula = {.w = 0, .x = 1, .y = 1, .z = 3, .attr1 = 4, .attr2 = 5};
    skills.skills[id] = base;
  }
  return skills;
}

inline assets::GearItem gear(DataId table) {
  assets::GearItem item;
  item.clothing_table = table;
  return item;
}

inline assets::SexCg fixture_sex(DataId setup) {
  assets::SexCg sex;
  sex.setup = setup;
  sex.base_palette = DataId{0x0400007E};
  sex.skin_palset = DataId{0x0F000001};
  sex.hair_colors = {0x0F000010, 0x0F000011};
  assets::HairStyle plain;
  plain.objdesc.anim_part_changes = {{16, DataId{0x01000100}}};
  assets::HairStyle bald;
  bald.bald = 1;
  bald.alternate_setup = kBaldSetup;
  sex.hair_styles = {plain, bald};
  sex.eye_colors = {0x04000100, 0x04000101, 0x04000102};
  assets::EyeStrip eyes;
  eyes.objdesc.texture_changes = {{16, DataId{0x05000001}, DataId{0x05000002}}};
  eyes.objdesc_bald.texture_changes = {{16, DataId{0x05000001}, DataId{0x05000003}}};
  sex.eye_strips = {eyes, eyes, eyes};
  sex.nose_strips = {{0, {}}, {0, {}}};
  sex.mouth_strips = {{0, {}}, {0, {}}};
  sex.headgear = {gear(kHatTable), gear(kHatTable)};
  sex.shirts = {gear(kShirtTable), gear(kShirtTable)};
  sex.pants = {gear(kShirtTable)};
  sex.footwear = {gear(DataId{0x10000099})};  // a table the data does not hold
  sex.clothing_colors = {1, 2, 3, 4, 5, 6};
  return sex;
}

inline assets::CharGenTemplate fixture_template(std::array<std::uint32_t, 6> attributes,
                                                std::vector<std::uint32_t> normal,
                                                std::vector<std::uint32_t> primary) {
  assets::CharGenTemplate t;
  t.attributes = attributes;
  t.normal_skills = std::move(normal);
  t.primary_skills = std::move(primary);
  return t;
}

inline assets::ClothingTable fixture_shirt_table() {
  assets::ClothingTable table;
  table.id = kShirtTable;
  assets::ObjectEffect effect;
  effect.part_num = 9;
  effect.object_id = DataId{0x01000200};
  effect.texture_effects = {{DataId{0x05000010}, DataId{0x05000011}}};
  table.clothing_bases[kMaleSetup] = {effect};
  table.palette_template_buckets = 3;
  for (std::uint32_t id = 1; id <= 6; ++id) {
    assets::PaletteTemplate entry;
    assets::PaletteEffect palette;
    palette.ranges = {{64, 32}};
    palette.palette_set = DataId{0x0F000100 + id};
    entry.subpalette_effects = {palette};
    table.palette_templates[id] = entry;
  }
  return table;
}

inline assets::ClothingTable fixture_hat_table() {
  assets::ClothingTable table;
  table.id = kHatTable;
  assets::ObjectEffect effect;
  effect.part_num = 16;
  effect.object_id = DataId{0x01000300};
  table.clothing_bases[kMaleSetup] = {effect};
  table.palette_template_buckets = 1;
  assets::PaletteTemplate entry;
  table.palette_templates[2] = entry;  // no palette effect: swatch 0
  return table;
}

inline CreationTables fixture_tables() {
  CreationTables tables;
  tables.skills = fixture_skills();
  tables.chargen.starter_areas.resize(3);
  tables.chargen.heritage_order = {1, 2};

  assets::HeritageGroup aluvian;
  aluvian.setup = DataId{0x02000100};
  aluvian.attribute_credits = 330;
  aluvian.skill_credits = 24;
  aluvian.primary_start_areas = {0, 1};
  // Dagger comes trained and Assess Person is free.
  aluvian.skills = {{.skill = 4, .first = 0, .second = 4}, {.skill = 19, .first = 0, .second = 0}};
  aluvian.templates = {
      fixture_template({10, 10, 10, 10, 10, 10}, {}, {}),
      fixture_template({30, 40, 100, 70, 30, 60}, {3, 6, 21}, {2}),
      fixture_template({100, 50, 90, 60, 10, 20}, {6, 21}, {11}),
  };
  aluvian.sex_order = {1, 2};
  aluvian.sexes[1] = fixture_sex(kMaleSetup);
  aluvian.sexes[2] = fixture_sex(DataId{0x02000002});
  tables.chargen.heritage_groups[1] = aluvian;

  assets::HeritageGroup gharu = aluvian;
  gharu.setup = DataId{0x02000200};
  gharu.skills = {};
  gharu.primary_start_areas = {2};
  gharu.sex_order = {1};
  gharu.sexes.erase(2);
  tables.chargen.heritage_groups[2] = gharu;

  auto clothing = std::make_shared<ClothingMap>();
  clothing->emplace(kShirtTable, fixture_shirt_table());
  clothing->emplace(kHatTable, fixture_hat_table());
  tables.clothing = std::move(clothing);
  return tables;
}

// The classic generator, written out again so that the tests check the order of draws
// against an independent copy.
struct Lcg {
  std::uint32_t state;
  std::int32_t next() {
    state = state * 214013U + 2531011U;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFF);
  }
};

}  // namespace
}  // namespace ostrel::chargen::test
