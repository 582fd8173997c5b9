#include <ostrel/assets/form.hpp>
#include <ostrel/assets/skill_table.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

AssetResult<SkillFormula> read_skill_formula(dat::Cursor& cursor) {
  SkillFormula formula;
  TRY(formula.w, cursor.u32());
  TRY(formula.x, cursor.u32());
  TRY(formula.y, cursor.u32());
  TRY(formula.z, cursor.u32());
  TRY(formula.attr1, cursor.u32());
  TRY(formula.attr2, cursor.u32());
  return formula;
}

AssetResult<SkillTable> SkillTable::decode(dat::Cursor& cursor) {
  SkillTable table;
  TRY(table.id, cursor.data_id());
  TRY(auto count, cursor.u16());
  TRY(table.buckets, cursor.u16());
  for (std::uint16_t i = 0; i < count; ++i) {
    TRY(auto key, cursor.u32());
    SkillBase skill;
    TRY(skill.description, cursor.packobj_string());
    TRY(skill.name, cursor.packobj_string());
    TRY(skill.icon, cursor.u32());
    TRY(skill.trained_cost, cursor.i32());
    TRY(skill.specialized_cost, cursor.i32());
    TRY(skill.category, cursor.u32());
    TRY(skill.chargen_use, cursor.i32());
    TRY(skill.min_level, cursor.u32());
    TRY(skill.formula, read_skill_formula(cursor));
    TRY(skill.upper_bound, cursor.f64());
    TRY(skill.lower_bound, cursor.f64());
    TRY(skill.learn_mod, cursor.f64());
    table.skills.insert_or_assign(key, std::move(skill));
  }
  return table;
}

AssetResult<Attribute2ndTable> Attribute2ndTable::decode(dat::Cursor& cursor) {
  Attribute2ndTable table;
  TRY(table.id, cursor.data_id());
  TRY(table.health, read_skill_formula(cursor));
  TRY(table.stamina, read_skill_formula(cursor));
  TRY(table.mana, read_skill_formula(cursor));
  return table;
}

AssetResult<CombatManeuverTable> CombatManeuverTable::decode(dat::Cursor& cursor) {
  CombatManeuverTable table;
  TRY(table.id, cursor.data_id());
  TRY(auto count, cursor.u32());
  TRY(table.maneuvers,
      detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<CombatManeuver> {
        CombatManeuver maneuver;
        TRY(maneuver.style, c.u32());
        TRY(maneuver.attack_height, c.u32());
        TRY(maneuver.attack_type, c.u32());
        TRY(maneuver.min_skill_level, c.u32());
        TRY(maneuver.motion, c.u32());
        return maneuver;
      }));
  return table;
}

void write_form(std::string& out, const SkillFormula& value) {
  RecordForm(out, "SkillFormula")
      .field("w", value.w)
      .field("x", value.x)
      .field("y", value.y)
      .field("z", value.z)
      .field("attr1", value.attr1)
      .field("attr2", value.attr2)
      .end();
}

void write_form(std::string& out, const SkillBase& value) {
  RecordForm(out, "SkillBase")
      .field("description", value.description)
      .field("name", value.name)
      .field("icon", value.icon)
      .field("trained_cost", value.trained_cost)
      .field("specialized_cost", value.specialized_cost)
      .field("category", value.category)
      .field("chargen_use", value.chargen_use)
      .field("min_level", value.min_level)
      .field("formula", value.formula)
      .field("upper_bound", value.upper_bound)
      .field("lower_bound", value.lower_bound)
      .field("learn_mod", value.learn_mod)
      .end();
}

void write_form(std::string& out, const SkillTable& value) {
  RecordForm(out, "SkillTable")
      .field("id", value.id)
      .field("buckets", value.buckets)
      .field("skills", map_form(value.skills))
      .end();
}

void write_form(std::string& out, const Attribute2ndTable& value) {
  RecordForm(out, "Attribute2ndTable")
      .field("id", value.id)
      .field("health", value.health)
      .field("stamina", value.stamina)
      .field("mana", value.mana)
      .end();
}

void write_form(std::string& out, const CombatManeuver& value) {
  RecordForm(out, "CombatManeuver")
      .field("style", value.style)
      .field("attack_height", value.attack_height)
      .field("attack_type", value.attack_type)
      .field("min_skill_level", value.min_skill_level)
      .field("motion", value.motion)
      .end();
}

void write_form(std::string& out, const CombatManeuverTable& value) {
  RecordForm(out, "CombatManeuverTable")
      .field("id", value.id)
      .field("maneuvers", value.maneuvers)
      .end();
}

}  // namespace ostrel::assets
