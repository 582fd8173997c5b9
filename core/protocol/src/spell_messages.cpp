#include <ostrel/protocol/spell_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<MagicRemoveSpell> MagicRemoveSpell::read(Reader& reader) {
  return fields::read_as<MagicRemoveSpell>(
      reader, [](MagicRemoveSpell& m) { return std::tie(m.layered_spell_id); });
}
Result<void> MagicRemoveSpell::write(Writer& writer) const {
  return fields::put_all(writer, layered_spell_id);
}

Result<MagicUpdateSpell> MagicUpdateSpell::read(Reader& reader) {
  return fields::read_as<MagicUpdateSpell>(
      reader, [](MagicUpdateSpell& m) { return std::tie(m.layered_spell_id); });
}
Result<void> MagicUpdateSpell::write(Writer& writer) const {
  return fields::put_all(writer, layered_spell_id);
}

Result<MagicUpdateEnchantment> MagicUpdateEnchantment::read(Reader& reader) {
  return fields::read_as<MagicUpdateEnchantment>(
      reader, [](MagicUpdateEnchantment& m) { return std::tie(m.enchantment); });
}
Result<void> MagicUpdateEnchantment::write(Writer& writer) const {
  return fields::put_all(writer, enchantment);
}

Result<MagicRemoveEnchantment> MagicRemoveEnchantment::read(Reader& reader) {
  return fields::read_as<MagicRemoveEnchantment>(
      reader, [](MagicRemoveEnchantment& m) { return std::tie(m.layered_spell_id); });
}
Result<void> MagicRemoveEnchantment::write(Writer& writer) const {
  return fields::put_all(writer, layered_spell_id);
}

Result<MagicUpdateMultipleEnchantments> MagicUpdateMultipleEnchantments::read(Reader& reader) {
  return fields::read_as<MagicUpdateMultipleEnchantments>(
      reader, [](MagicUpdateMultipleEnchantments& m) { return std::tie(m.enchantments); });
}
Result<void> MagicUpdateMultipleEnchantments::write(Writer& writer) const {
  return fields::put_all(writer, enchantments);
}

Result<MagicRemoveMultipleEnchantments> MagicRemoveMultipleEnchantments::read(Reader& reader) {
  return fields::read_as<MagicRemoveMultipleEnchantments>(
      reader, [](MagicRemoveMultipleEnchantments& m) { return std::tie(m.layered_spell_ids); });
}
Result<void> MagicRemoveMultipleEnchantments::write(Writer& writer) const {
  return fields::put_all(writer, layered_spell_ids);
}

OSTREL_FIELDLESS_RECORD(MagicPurgeEnchantments)

Result<MagicDispelEnchantment> MagicDispelEnchantment::read(Reader& reader) {
  return fields::read_as<MagicDispelEnchantment>(
      reader, [](MagicDispelEnchantment& m) { return std::tie(m.layered_spell_id); });
}
Result<void> MagicDispelEnchantment::write(Writer& writer) const {
  return fields::put_all(writer, layered_spell_id);
}

Result<MagicDispelMultipleEnchantments> MagicDispelMultipleEnchantments::read(Reader& reader) {
  return fields::read_as<MagicDispelMultipleEnchantments>(
      reader, [](MagicDispelMultipleEnchantments& m) { return std::tie(m.layered_spell_ids); });
}
Result<void> MagicDispelMultipleEnchantments::write(Writer& writer) const {
  return fields::put_all(writer, layered_spell_ids);
}

OSTREL_FIELDLESS_RECORD(MagicPurgeBadEnchantments)

void write_form(std::string& out, const MagicRemoveSpell& v) {
  RecordForm(out, "MagicRemoveSpell").field("layered_spell_id", v.layered_spell_id).end();
}

void write_form(std::string& out, const MagicUpdateSpell& v) {
  RecordForm(out, "MagicUpdateSpell").field("layered_spell_id", v.layered_spell_id).end();
}

void write_form(std::string& out, const MagicUpdateEnchantment& v) {
  primitives::write_wrapped(out, "MagicUpdateEnchantment", v.enchantment);
}

void write_form(std::string& out, const MagicRemoveEnchantment& v) {
  RecordForm(out, "MagicRemoveEnchantment").field("layered_spell_id", v.layered_spell_id).end();
}

void write_form(std::string& out, const MagicUpdateMultipleEnchantments& v) {
  primitives::write_wrapped(out, "MagicUpdateMultipleEnchantments", v.enchantments);
}

void write_form(std::string& out, const MagicRemoveMultipleEnchantments& v) {
  primitives::write_wrapped(out, "MagicRemoveMultipleEnchantments", v.layered_spell_ids);
}

void write_form(std::string& out, const MagicDispelEnchantment& v) {
  RecordForm(out, "MagicDispelEnchantment").field("layered_spell_id", v.layered_spell_id).end();
}

void write_form(std::string& out, const MagicDispelMultipleEnchantments& v) {
  primitives::write_wrapped(out, "MagicDispelMultipleEnchantments", v.layered_spell_ids);
}

}  // namespace ostrel::protocol
