#include <ostrel/assets/form.hpp>
#include <ostrel/assets/skill_table.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

AssetResult<SkillFormula> read_skill_formula(dat::Cursor& cursor) {
  SkillFormula formula;
  formula.w = OSTREL_TRY(cursor.u32());
  formula.x = OSTREL_TRY(cursor.u32());
  formula.y = OSTREL_TRY(cursor.u32());
  formula.z = OSTREL_TRY(cursor.u32());
  formula.attr1 = OSTREL_TRY(cursor.u32());
  formula.attr2 = OSTREL_TRY(cursor.u32());
  return formula;
}

AssetResult<SkillTable> SkillTable::decode(dat::Cursor& cursor) {
  SkillTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u16());
  table.buckets = OSTREL_TRY(cursor.u16());
  for (std::uint16_t i = 0; i < count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    SkillBase skill;
    skill.description = OSTREL_TRY(cursor.packobj_string());
    skill.name = OSTREL_TRY(cursor.packobj_string());
    skill.icon = OSTREL_TRY(cursor.u32());
    skill.trained_cost = OSTREL_TRY(cursor.i32());
    skill.specialized_cost = OSTREL_TRY(cursor.i32());
    skill.category = OSTREL_TRY(cursor.u32());
    skill.chargen_use = OSTREL_TRY(cursor.i32());
    skill.min_level = OSTREL_TRY(cursor.u32());
    skill.formula = OSTREL_TRY(read_skill_formula(cursor));
    skill.upper_bound = OSTREL_TRY(cursor.f64());
    skill.lower_bound = OSTREL_TRY(cursor.f64());
    skill.learn_mod = OSTREL_TRY(cursor.f64());
    table.skills.insert_or_assign(key, std::move(skill));
  }
  return table;
}

AssetResult<Attribute2ndTable> Attribute2ndTable::decode(dat::Cursor& cursor) {
  Attribute2ndTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  table.health = OSTREL_TRY(read_skill_formula(cursor));
  table.stamina = OSTREL_TRY(read_skill_formula(cursor));
  table.mana = OSTREL_TRY(read_skill_formula(cursor));
  return table;
}

AssetResult<CombatManeuverTable> CombatManeuverTable::decode(dat::Cursor& cursor) {
  CombatManeuverTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  table.maneuvers = OSTREL_TRY(
      detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<CombatManeuver> {
        CombatManeuver maneuver;
        maneuver.style = OSTREL_TRY(c.u32());
        maneuver.attack_height = OSTREL_TRY(c.u32());
        maneuver.attack_type = OSTREL_TRY(c.u32());
        maneuver.min_skill_level = OSTREL_TRY(c.u32());
        maneuver.motion = OSTREL_TRY(c.u32());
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
