#include <ostrel/protocol/attributes.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;

Result<Attribute> Attribute::read(Reader& reader) {
  Attribute value;
  value.level_from_cp = OSTREL_TRY(reader.u32());
  value.init_level = OSTREL_TRY(reader.u32());
  value.cp_spent = OSTREL_TRY(reader.u32());
  return value;
}

void Attribute::write(Writer& writer) const {
  writer.u32(level_from_cp);
  writer.u32(init_level);
  writer.u32(cp_spent);
}

Result<SecondaryAttribute> SecondaryAttribute::read(Reader& reader) {
  SecondaryAttribute value;
  value.attribute = OSTREL_TRY(Attribute::read(reader));
  value.current_level = OSTREL_TRY(reader.u32());
  return value;
}

void SecondaryAttribute::write(Writer& writer) const {
  attribute.write(writer);
  writer.u32(current_level);
}

namespace {

template <class T>
Result<void> read_member(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                         std::optional<T>& target) {
  if ((flags & bit) != 0) {
    target = OSTREL_TRY(T::read(reader));
  }
  return {};
}

template <class T>
void write_member(Writer& writer, const std::optional<T>& member) {
  if (member) {
    member->write(writer);
  }
}

}  // namespace

Result<AttributeCache> AttributeCache::read(Reader& reader) {
  AttributeCache cache;
  cache.flags = OSTREL_TRY(reader.u32());
  const std::uint32_t f = cache.flags;
  OSTREL_TRY_VOID(read_member(reader, f, 0x001, cache.strength));
  OSTREL_TRY_VOID(read_member(reader, f, 0x002, cache.endurance));
  OSTREL_TRY_VOID(read_member(reader, f, 0x004, cache.quickness));
  OSTREL_TRY_VOID(read_member(reader, f, 0x008, cache.coordination));
  OSTREL_TRY_VOID(read_member(reader, f, 0x010, cache.focus));
  OSTREL_TRY_VOID(read_member(reader, f, 0x020, cache.self_));
  OSTREL_TRY_VOID(read_member(reader, f, 0x040, cache.health));
  OSTREL_TRY_VOID(read_member(reader, f, 0x080, cache.stamina));
  OSTREL_TRY_VOID(read_member(reader, f, 0x100, cache.mana));
  return cache;
}

void AttributeCache::write(Writer& writer) const {
  writer.u32(flags);
  write_member(writer, strength);
  write_member(writer, endurance);
  write_member(writer, quickness);
  write_member(writer, coordination);
  write_member(writer, focus);
  write_member(writer, self_);
  write_member(writer, health);
  write_member(writer, stamina);
  write_member(writer, mana);
}

Result<Skill> Skill::read(Reader& reader) {
  Skill skill;
  std::uint32_t unit = 0;
  unit = OSTREL_TRY(reader.u32());
  skill.level_from_pp = static_cast<std::uint16_t>(unit & 0xFFFF);
  skill.format_version = static_cast<std::uint16_t>(unit >> 16);
  skill.sac = OSTREL_TRY(reader.u32());
  skill.pp = OSTREL_TRY(reader.u32());
  skill.init_level = OSTREL_TRY(reader.u32());
  skill.resistance_of_last_check = OSTREL_TRY(reader.i32());
  skill.last_used_time = OSTREL_TRY(reader.f64());
  return skill;
}

void Skill::write(Writer& writer) const {
  writer.u32(static_cast<std::uint32_t>(level_from_pp) |
             (static_cast<std::uint32_t>(format_version) << 16));
  writer.u32(sac);
  writer.u32(pp);
  writer.u32(init_level);
  writer.i32(resistance_of_last_check);
  writer.f64(last_used_time);
}

void write_form(std::string& out, const Attribute& value) {
  RecordForm(out, "Attribute")
      .field("level_from_cp", value.level_from_cp)
      .field("init_level", value.init_level)
      .field("cp_spent", value.cp_spent)
      .end();
}

void write_form(std::string& out, const SecondaryAttribute& value) {
  RecordForm(out, "SecondaryAttribute")
      .field("attribute", value.attribute)
      .field("current_level", value.current_level)
      .end();
}

void write_form(std::string& out, const AttributeCache& value) {
  RecordForm(out, "AttributeCache")
      .field("flags", value.flags)
      .field("strength", value.strength)
      .field("endurance", value.endurance)
      .field("quickness", value.quickness)
      .field("coordination", value.coordination)
      .field("focus", value.focus)
      .field("self_", value.self_)
      .field("health", value.health)
      .field("stamina", value.stamina)
      .field("mana", value.mana)
      .end();
}

void write_form(std::string& out, const Skill& value) {
  RecordForm(out, "Skill")
      .field("level_from_pp", value.level_from_pp)
      .field("format_version", value.format_version)
      .field("sac", value.sac)
      .field("pp", value.pp)
      .field("init_level", value.init_level)
      .field("resistance_of_last_check", value.resistance_of_last_check)
      .field("last_used_time", value.last_used_time)
      .end();
}

}  // namespace ostrel::protocol
