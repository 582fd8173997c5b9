#include <ostrel/protocol/enchantments.hpp>

#include <ostrel/primitives/try.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;

Result<StatMod> StatMod::read(Reader& reader) {
  StatMod value;
  value.kind = OSTREL_TRY(reader.u32());
  value.key = OSTREL_TRY(reader.u32());
  value.value = OSTREL_TRY(reader.f32());
  return value;
}

void StatMod::write(Writer& writer) const {
  writer.u32(kind);
  writer.u32(key);
  writer.f32(value);
}

Result<Enchantment> Enchantment::read(Reader& reader) {
  Enchantment e;
  e.id = OSTREL_TRY(reader.u32());
  e.category_word = OSTREL_TRY(reader.u32());
  e.power_level = OSTREL_TRY(reader.i32());
  e.start_time = OSTREL_TRY(reader.f64());
  e.duration = OSTREL_TRY(reader.f64());
  e.caster.value = OSTREL_TRY(reader.u32());
  e.degrade_modifier = OSTREL_TRY(reader.f32());
  e.degrade_limit = OSTREL_TRY(reader.f32());
  e.last_time_degraded = OSTREL_TRY(reader.f64());
  e.smod = OSTREL_TRY(StatMod::read(reader));
  if (e.category_word > 0xFFFF) {
    std::uint32_t set = 0;
    set = OSTREL_TRY(reader.u32());
    e.spell_set_id = set;
  }
  return e;
}

Result<void> Enchantment::write(Writer& writer) const {
  if (spell_set_id.has_value() != (category_word > 0xFFFF)) {
    return std::unexpected(MessageError::unencodable(
        "enchantment spell-set id", "presence must match the high half-word of the category word"));
  }
  writer.u32(id);
  writer.u32(category_word);
  writer.i32(power_level);
  writer.f64(start_time);
  writer.f64(duration);
  writer.u32(caster.value);
  writer.f32(degrade_modifier);
  writer.f32(degrade_limit);
  writer.f64(last_time_degraded);
  smod.write(writer);
  if (spell_set_id) {
    writer.u32(*spell_set_id);
  }
  return {};
}

namespace {

Result<void> read_list(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                       std::optional<std::vector<Enchantment>>& target) {
  if ((flags & bit) != 0) {
    target = OSTREL_TRY(reader.packed_list(&Enchantment::read, kEnchantmentWireSize));
  }
  return {};
}

Result<void> write_list(Writer& writer, const std::optional<std::vector<Enchantment>>& list) {
  if (!list) {
    return {};
  }
  return writer.packed_list(*list, [](Writer& w, const Enchantment& e) { return e.write(w); });
}

}  // namespace

Result<EnchantmentRegistry> EnchantmentRegistry::read(Reader& reader) {
  EnchantmentRegistry registry;
  registry.flags = OSTREL_TRY(reader.u32());
  OSTREL_TRY_VOID(read_list(reader, registry.flags, 0x1, registry.multiplicative));
  OSTREL_TRY_VOID(read_list(reader, registry.flags, 0x2, registry.additive));
  OSTREL_TRY_VOID(read_list(reader, registry.flags, 0x8, registry.cooldowns));
  // Vitae travels last although its bit is below that of the cooldowns.
  if ((registry.flags & 0x4) != 0) {
    registry.vitae = OSTREL_TRY(Enchantment::read(reader));
  }
  return registry;
}

Result<void> EnchantmentRegistry::write(Writer& writer) const {
  writer.u32(flags);
  OSTREL_TRY_VOID(write_list(writer, multiplicative));
  OSTREL_TRY_VOID(write_list(writer, additive));
  OSTREL_TRY_VOID(write_list(writer, cooldowns));
  if (vitae) {
    return vitae->write(writer);
  }
  return {};
}

Result<SpellBookPage> SpellBookPage::read(Reader& reader) {
  SpellBookPage page;
  float first = 0;
  first = OSTREL_TRY(reader.f32());
  // False for a NaN, which therefore takes the older, longer form.
  if (first >= 2.0F) {
    page.casting_likelihood = first - 2.0F;
    return page;
  }
  std::uint32_t second = 0;
  second = OSTREL_TRY(reader.u32());
  page.casting_likelihood = OSTREL_TRY(reader.f32());
  page.legacy = std::pair{first, second};
  return page;
}

void SpellBookPage::write(Writer& writer) const {
  if (legacy) {
    writer.f32(legacy->first);
    writer.u32(legacy->second);
    writer.f32(casting_likelihood);
  } else {
    writer.f32(casting_likelihood + 2.0F);
  }
}

void write_form(std::string& out, const StatMod& value) {
  RecordForm(out, "StatMod")
      .field("kind", value.kind)
      .field("key", value.key)
      .field("value", value.value)
      .end();
}

void write_form(std::string& out, const Enchantment& e) {
  RecordForm(out, "Enchantment")
      .field("id", e.id)
      .field("category_word", e.category_word)
      .field("power_level", e.power_level)
      .field("start_time", e.start_time)
      .field("duration", e.duration)
      .field("caster", e.caster)
      .field("degrade_modifier", e.degrade_modifier)
      .field("degrade_limit", e.degrade_limit)
      .field("last_time_degraded", e.last_time_degraded)
      .field("smod", e.smod)
      .field("spell_set_id", e.spell_set_id)
      .end();
}

void write_form(std::string& out, const EnchantmentRegistry& value) {
  RecordForm(out, "EnchantmentRegistry")
      .field("flags", value.flags)
      .field("multiplicative", value.multiplicative)
      .field("additive", value.additive)
      .field("cooldowns", value.cooldowns)
      .field("vitae", value.vitae)
      .end();
}

void write_form(std::string& out, const SpellBookPage& value) {
  RecordForm(out, "SpellBookPage")
      .field("casting_likelihood", value.casting_likelihood)
      .field("legacy", value.legacy)
      .end();
}

}  // namespace ostrel::protocol
