#include <ostrel/assets/motion.hpp>

#include "read.hpp"

#include <ostrel/assets/form.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<MotionData>> read_motion_list(dat::Cursor& cursor) {
  TRY(auto count, cursor.u32());
  return detail::read_list(cursor, count, MotionData::decode);
}

}  // namespace

AssetResult<MotionData> MotionData::decode(dat::Cursor& cursor) {
  MotionData data;
  TRY(data.key, cursor.u32());
  TRY(auto anim_count, cursor.u8());
  TRY(data.bitfield, cursor.u8());
  TRY(data.flags, cursor.u8());
  cursor.align4();
  for (std::uint8_t i = 0; i < anim_count; ++i) {
    records::AnimData anim;
    TRY(anim.anim_id, cursor.data_id());
    TRY(anim.low_frame, cursor.i32());
    TRY(anim.high_frame, cursor.i32());
    TRY(anim.framerate, cursor.f32());
    data.anims.push_back(anim);
  }
  if ((data.flags & kMotionHasVelocity) != 0) {
    TRY(data.velocity, cursor.vec3());
  }
  if ((data.flags & kMotionHasOmega) != 0) {
    TRY(data.omega, cursor.vec3());
  }
  return data;
}

AssetResult<MotionTable> MotionTable::decode(dat::Cursor& cursor) {
  MotionTable table;
  TRY(table.id, cursor.data_id());
  TRY(table.default_style, cursor.u32());
  TRY(auto style_count, cursor.u32());
  for (std::uint32_t i = 0; i < style_count; ++i) {
    TRY(auto style, cursor.u32());
    TRY(auto motion, cursor.u32());
    table.style_defaults.insert_or_assign(style, motion);
  }
  TRY(table.cycles, read_motion_list(cursor));
  TRY(table.modifiers, read_motion_list(cursor));
  TRY(auto link_count, cursor.u32());
  for (std::uint32_t i = 0; i < link_count; ++i) {
    TRY(auto key, cursor.u32());
    TRY(auto list, read_motion_list(cursor));
    table.links.insert_or_assign(key, std::move(list));
  }
  return table;
}

AssetResult<PhysicsScript> PhysicsScript::decode(dat::Cursor& cursor) {
  PhysicsScript script;
  TRY(script.id, cursor.data_id());
  TRY(auto count, cursor.u32());
  TRY(script.script_data,
      detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<ScriptStep> {
        ScriptStep step;
        TRY(step.start_time, c.f64());
        TRY(step.hook, AnimHook::decode(c));
        return step;
      }));
  cursor.align4();
  return script;
}

AssetResult<PhysicsScriptTable> PhysicsScriptTable::decode(dat::Cursor& cursor) {
  PhysicsScriptTable table;
  TRY(table.id, cursor.data_id());
  TRY(auto type_count, cursor.u32());
  for (std::uint32_t i = 0; i < type_count; ++i) {
    TRY(auto type, cursor.u32());
    TRY(auto count, cursor.u32());
    std::vector<records::ScriptAndMod> list;
    for (std::uint32_t k = 0; k < count; ++k) {
      records::ScriptAndMod entry;
      TRY(entry.modifier, cursor.f32());
      TRY(entry.script_id, cursor.data_id());
      list.push_back(entry);
    }
    // The first list of a type wins; later ones are read and dropped.
    table.script_table.try_emplace(type, std::move(list));
  }
  return table;
}

void write_form(std::string& out, const MotionData& value) {
  RecordForm(out, "MotionData")
      .field("key", value.key)
      .field("bitfield", value.bitfield)
      .field("flags", value.flags)
      .field("anims", value.anims)
      .field("velocity", value.velocity)
      .field("omega", value.omega)
      .end();
}

void write_form(std::string& out, const MotionTable& value) {
  RecordForm(out, "MotionTable")
      .field("id", value.id)
      .field("default_style", value.default_style)
      .field("style_defaults", map_form(value.style_defaults))
      .field("cycles", value.cycles)
      .field("modifiers", value.modifiers)
      .field("links", map_form(value.links))
      .end();
}

void write_form(std::string& out, const ScriptStep& value) {
  RecordForm(out, "ScriptStep")
      .field("start_time", value.start_time)
      .field("hook", value.hook)
      .end();
}

void write_form(std::string& out, const PhysicsScript& value) {
  RecordForm(out, "PhysicsScript")
      .field("id", value.id)
      .field("script_data", value.script_data)
      .end();
}

void write_form(std::string& out, const PhysicsScriptTable& value) {
  RecordForm(out, "PhysicsScriptTable")
      .field("id", value.id)
      .field("script_table", map_form(value.script_table))
      .end();
}

}  // namespace ostrel::assets
