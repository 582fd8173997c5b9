#include <ostrel/assets/records.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets::records {

using primitives::RecordForm;

void write_form(std::string& out, const LocationEntry& value) {
  RecordForm(out, "LocationEntry")
      .field("part_id", value.part_id)
      .field("frame", value.frame)
      .end();
}

void write_form(std::string& out, const LightInfo& value) {
  RecordForm(out, "LightInfo")
      .field("frame", value.frame)
      .field("color_argb", value.color_argb)
      .field("intensity", value.intensity)
      .field("falloff", value.falloff)
      .field("cone_angle", value.cone_angle)
      .end();
}

void write_form(std::string& out, const AnimData& value) {
  RecordForm(out, "AnimData")
      .field("anim_id", value.anim_id)
      .field("low_frame", value.low_frame)
      .field("high_frame", value.high_frame)
      .field("framerate", value.framerate)
      .end();
}

void write_form(std::string& out, const GfxObjInfo& value) {
  RecordForm(out, "GfxObjInfo")
      .field("gfxobj_id", value.gfxobj_id)
      .field("degrade_mode", value.degrade_mode)
      .field("min_dist", value.min_dist)
      .field("ideal_dist", value.ideal_dist)
      .field("max_dist", value.max_dist)
      .end();
}

void write_form(std::string& out, const ScriptAndMod& value) {
  RecordForm(out, "ScriptAndMod")
      .field("modifier", value.modifier)
      .field("script_id", value.script_id)
      .end();
}

namespace hook {

void write_form(std::string& out, const AttackCone& value) {
  RecordForm(out, "AttackCone")
      .field("part_index", value.part_index)
      .field("left", value.left)
      .field("right", value.right)
      .field("radius", value.radius)
      .field("height", value.height)
      .end();
}

void write_form(std::string& out, const HookPartRamp& value) {
  RecordForm(out, "HookPartRamp")
      .field("part", value.part)
      .field("start", value.start)
      .field("end", value.end)
      .field("time", value.time)
      .end();
}

void write_form(std::string& out, const HookRamp& value) {
  RecordForm(out, "HookRamp")
      .field("start", value.start)
      .field("end", value.end)
      .field("time", value.time)
      .end();
}

void write_form(std::string& out, const HookScale& value) {
  RecordForm(out, "HookScale").field("end", value.end).field("time", value.time).end();
}

void write_form(std::string& out, const HookCreateParticle& value) {
  RecordForm(out, "HookCreateParticle")
      .field("emitter_info_id", value.emitter_info_id)
      .field("part_index", value.part_index)
      .field("offset", value.offset)
      .field("emitter_id", value.emitter_id)
      .end();
}

void write_form(std::string& out, const HookCallPes& value) {
  RecordForm(out, "HookCallPes").field("pes", value.pes).field("pause", value.pause).end();
}

void write_form(std::string& out, const HookSoundTweaked& value) {
  RecordForm(out, "HookSoundTweaked")
      .field("sound_id", value.sound_id)
      .field("probability", value.probability)
      .field("priority", value.priority)
      .field("volume", value.volume)
      .end();
}

void write_form(std::string& out, const HookTextureVelocity& value) {
  RecordForm(out, "HookTextureVelocity")
      .field("u_speed", value.u_speed)
      .field("v_speed", value.v_speed)
      .end();
}

void write_form(std::string& out, const HookTextureVelocityPart& value) {
  RecordForm(out, "HookTextureVelocityPart")
      .field("part_index", value.part_index)
      .field("u_speed", value.u_speed)
      .field("v_speed", value.v_speed)
      .end();
}

}  // namespace hook

}  // namespace ostrel::assets::records
