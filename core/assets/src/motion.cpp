#include <ostrel/assets/motion.hpp>

#include "read.hpp"

#include <ostrel/assets/form.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

AssetResult<std::vector<MotionData>> read_motion_list(dat::Cursor& cursor) {
  auto count = OSTREL_TRY(cursor.u32());
  return detail::read_list(cursor, count, MotionData::decode);
}

}  // namespace

AssetResult<MotionData> MotionData::decode(dat::Cursor& cursor) {
  MotionData data;
  data.key = OSTREL_TRY(cursor.u32());
  auto anim_count = OSTREL_TRY(cursor.u8());
  data.bitfield = OSTREL_TRY(cursor.u8());
  data.flags = OSTREL_TRY(cursor.u8());
  cursor.align4();
  for (std::uint8_t i = 0; i < anim_count; ++i) {
    records::AnimData anim;
    anim.anim_id = OSTREL_TRY(cursor.data_id());
    anim.low_frame = OSTREL_TRY(cursor.i32());
    anim.high_frame = OSTREL_TRY(cursor.i32());
    anim.framerate = OSTREL_TRY(cursor.f32());
    data.anims.push_back(anim);
  }
  if ((data.flags & kMotionHasVelocity) != 0) {
    data.velocity = OSTREL_TRY(cursor.vec3());
  }
  if ((data.flags & kMotionHasOmega) != 0) {
    data.omega = OSTREL_TRY(cursor.vec3());
  }
  return data;
}

AssetResult<MotionTable> MotionTable::decode(dat::Cursor& cursor) {
  MotionTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  table.default_style = OSTREL_TRY(cursor.u32());
  auto style_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < style_count; ++i) {
    auto style = OSTREL_TRY(cursor.u32());
    auto motion = OSTREL_TRY(cursor.u32());
    table.style_defaults.insert_or_assign(style, motion);
  }
  table.cycles = OSTREL_TRY(read_motion_list(cursor));
  table.modifiers = OSTREL_TRY(read_motion_list(cursor));
  auto link_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < link_count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    auto list = OSTREL_TRY(read_motion_list(cursor));
    table.links.insert_or_assign(key, std::move(list));
  }
  return table;
}

AssetResult<PhysicsScript> PhysicsScript::decode(dat::Cursor& cursor) {
  PhysicsScript script;
  script.id = OSTREL_TRY(cursor.data_id());
  auto count = OSTREL_TRY(cursor.u32());
  script.script_data =
      OSTREL_TRY(detail::read_list(cursor, count, [](dat::Cursor& c) -> AssetResult<ScriptStep> {
        ScriptStep step;
        step.start_time = OSTREL_TRY(c.f64());
        step.hook = OSTREL_TRY(AnimHook::decode(c));
        return step;
      }));
  cursor.align4();
  return script;
}

AssetResult<PhysicsScriptTable> PhysicsScriptTable::decode(dat::Cursor& cursor) {
  PhysicsScriptTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto type_count = OSTREL_TRY(cursor.u32());
  for (std::uint32_t i = 0; i < type_count; ++i) {
    auto type = OSTREL_TRY(cursor.u32());
    auto count = OSTREL_TRY(cursor.u32());
    std::vector<records::ScriptAndMod> list;
    for (std::uint32_t k = 0; k < count; ++k) {
      records::ScriptAndMod entry;
      entry.modifier = OSTREL_TRY(cursor.f32());
      entry.script_id = OSTREL_TRY(cursor.data_id());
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
