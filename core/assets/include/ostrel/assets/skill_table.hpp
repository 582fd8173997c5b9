#pragma once

// The served game's skill table, its vital formula table and its combat maneuver tables.
// One reading for both container eras.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ostrel::assets {

// A skill's or vital's formula: four numbers and the two attribute ids it uses. Stored, not
// evaluated.
struct SkillFormula {
  std::uint32_t w = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
  std::uint32_t attr1 = 0;
  std::uint32_t attr2 = 0;
  friend bool operator==(const SkillFormula&, const SkillFormula&) = default;
};

struct SkillBase {
  std::string description;
  std::string name;
  std::uint32_t icon = 0;
  std::int32_t trained_cost = 0;
  std::int32_t specialized_cost = 0;
  std::uint32_t category = 0;
  std::int32_t chargen_use = 0;
  std::uint32_t min_level = 0;
  SkillFormula formula;
  double upper_bound = 0.0;
  double lower_bound = 0.0;
  double learn_mod = 0.0;
  friend bool operator==(const SkillBase&, const SkillBase&) = default;
};

struct SkillTable : Decode<SkillTable> {
  DataId id;
  std::uint32_t buckets = 0;
  std::map<std::uint32_t, SkillBase> skills;

  static AssetResult<SkillTable> decode(dat::Cursor& cursor);
  friend bool operator==(const SkillTable&, const SkillTable&) = default;
};

struct Attribute2ndTable : Decode<Attribute2ndTable> {
  DataId id;
  SkillFormula health;
  SkillFormula stamina;
  SkillFormula mana;

  static AssetResult<Attribute2ndTable> decode(dat::Cursor& cursor);
  friend bool operator==(const Attribute2ndTable&, const Attribute2ndTable&) = default;
};

struct CombatManeuver {
  std::uint32_t style = 0;
  std::uint32_t attack_height = 0;
  std::uint32_t attack_type = 0;
  std::uint32_t min_skill_level = 0;
  std::uint32_t motion = 0;
  friend bool operator==(const CombatManeuver&, const CombatManeuver&) = default;
};

struct CombatManeuverTable : Decode<CombatManeuverTable> {
  DataId id;
  std::vector<CombatManeuver> maneuvers;

  static AssetResult<CombatManeuverTable> decode(dat::Cursor& cursor);
  friend bool operator==(const CombatManeuverTable&, const CombatManeuverTable&) = default;
};

// The six u32 in the order w, x, y, z, attr1, attr2.
AssetResult<SkillFormula> read_skill_formula(dat::Cursor& cursor);

void write_form(std::string& out, const SkillFormula& value);
void write_form(std::string& out, const SkillBase& value);
void write_form(std::string& out, const SkillTable& value);
void write_form(std::string& out, const Attribute2ndTable& value);
void write_form(std::string& out, const CombatManeuver& value);
void write_form(std::string& out, const CombatManeuverTable& value);

}  // namespace ostrel::assets
