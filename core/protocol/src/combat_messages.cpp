#include <ostrel/protocol/combat_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<CombatTargetedMeleeAttack> CombatTargetedMeleeAttack::read(Reader& reader) {
  return fields::read_as<CombatTargetedMeleeAttack>(reader, [](CombatTargetedMeleeAttack& m) {
    return std::tie(m.target, m.attack_height, m.power_level);
  });
}
Result<void> CombatTargetedMeleeAttack::write(Writer& writer) const {
  return fields::put_all(writer, target, attack_height, power_level);
}

Result<CombatTargetedMissileAttack> CombatTargetedMissileAttack::read(Reader& reader) {
  return fields::read_as<CombatTargetedMissileAttack>(reader, [](CombatTargetedMissileAttack& m) {
    return std::tie(m.target, m.attack_height, m.power_level);
  });
}
Result<void> CombatTargetedMissileAttack::write(Writer& writer) const {
  return fields::put_all(writer, target, attack_height, power_level);
}

OSTREL_FIELDLESS_RECORD(CharacterTeleToPklArena)

OSTREL_FIELDLESS_RECORD(CharacterTeleToPkArena)

Result<MagicCastUntargetedSpell> MagicCastUntargetedSpell::read(Reader& reader) {
  return fields::read_as<MagicCastUntargetedSpell>(
      reader, [](MagicCastUntargetedSpell& m) { return std::tie(m.spell_id); });
}
Result<void> MagicCastUntargetedSpell::write(Writer& writer) const {
  return fields::put_all(writer, spell_id);
}

Result<MagicCastTargetedSpell> MagicCastTargetedSpell::read(Reader& reader) {
  return fields::read_as<MagicCastTargetedSpell>(
      reader, [](MagicCastTargetedSpell& m) { return std::tie(m.target, m.spell_id); });
}
Result<void> MagicCastTargetedSpell::write(Writer& writer) const {
  return fields::put_all(writer, target, spell_id);
}

Result<CombatChangeCombatMode> CombatChangeCombatMode::read(Reader& reader) {
  return fields::read_as<CombatChangeCombatMode>(
      reader, [](CombatChangeCombatMode& m) { return std::tie(m.combat_mode); });
}
Result<void> CombatChangeCombatMode::write(Writer& writer) const {
  return fields::put_all(writer, combat_mode);
}

OSTREL_FIELDLESS_RECORD(CharacterTeleToLifestone)

OSTREL_FIELDLESS_RECORD(CombatCancelAttack)

Result<CombatQueryHealth> CombatQueryHealth::read(Reader& reader) {
  return fields::read_as<CombatQueryHealth>(
      reader, [](CombatQueryHealth& m) { return std::tie(m.target); });
}
Result<void> CombatQueryHealth::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<CharacterAddSpellFavorite> CharacterAddSpellFavorite::read(Reader& reader) {
  return fields::read_as<CharacterAddSpellFavorite>(reader, [](CharacterAddSpellFavorite& m) {
    return std::tie(m.spell_id, m.index, m.spell_bank);
  });
}
Result<void> CharacterAddSpellFavorite::write(Writer& writer) const {
  return fields::put_all(writer, spell_id, index, spell_bank);
}

Result<CharacterRemoveSpellFavorite> CharacterRemoveSpellFavorite::read(Reader& reader) {
  return fields::read_as<CharacterRemoveSpellFavorite>(
      reader, [](CharacterRemoveSpellFavorite& m) { return std::tie(m.spell_id, m.spell_bank); });
}
Result<void> CharacterRemoveSpellFavorite::write(Writer& writer) const {
  return fields::put_all(writer, spell_id, spell_bank);
}

Result<ComponentLevelRequest> ComponentLevelRequest::read(Reader& reader) {
  return fields::read_as<ComponentLevelRequest>(
      reader, [](ComponentLevelRequest& m) { return std::tie(m.component_did, m.level); });
}
Result<void> ComponentLevelRequest::write(Writer& writer) const {
  return fields::put_all(writer, component_did, level);
}

OSTREL_FIELDLESS_RECORD(CharacterSuicide)

Result<CharacterSpellbookFilterEvent> CharacterSpellbookFilterEvent::read(Reader& reader) {
  return fields::read_as<CharacterSpellbookFilterEvent>(
      reader, [](CharacterSpellbookFilterEvent& m) { return std::tie(m.filter_mask); });
}
Result<void> CharacterSpellbookFilterEvent::write(Writer& writer) const {
  return fields::put_all(writer, filter_mask);
}

OSTREL_FIELDLESS_RECORD(CharacterTeleToMarketplace)

OSTREL_FIELDLESS_RECORD(CharacterEnterPkLite)

Result<CombatHandlePlayerDeathEvent> CombatHandlePlayerDeathEvent::read(Reader& reader) {
  return fields::read_as<CombatHandlePlayerDeathEvent>(reader, [](CombatHandlePlayerDeathEvent& m) {
    return std::tie(m.message, m.killed, m.killer);
  });
}
Result<void> CombatHandlePlayerDeathEvent::write(Writer& writer) const {
  return fields::put_all(writer, message, killed, killer);
}

Result<CombatHandleAttackDoneEvent> CombatHandleAttackDoneEvent::read(Reader& reader) {
  return fields::read_as<CombatHandleAttackDoneEvent>(
      reader, [](CombatHandleAttackDoneEvent& m) { return std::tie(m.error); });
}
Result<void> CombatHandleAttackDoneEvent::write(Writer& writer) const {
  return fields::put_all(writer, error);
}

Result<VictimNotificationSelf> VictimNotificationSelf::read(Reader& reader) {
  return fields::read_as<VictimNotificationSelf>(
      reader, [](VictimNotificationSelf& m) { return std::tie(m.message); });
}
Result<void> VictimNotificationSelf::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<VictimNotificationOther> VictimNotificationOther::read(Reader& reader) {
  return fields::read_as<VictimNotificationOther>(
      reader, [](VictimNotificationOther& m) { return std::tie(m.message); });
}
Result<void> VictimNotificationOther::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<EvasionAttackerNotification> EvasionAttackerNotification::read(Reader& reader) {
  return fields::read_as<EvasionAttackerNotification>(
      reader, [](EvasionAttackerNotification& m) { return std::tie(m.defender_name); });
}
Result<void> EvasionAttackerNotification::write(Writer& writer) const {
  return fields::put_all(writer, defender_name);
}

Result<EvasionDefenderNotification> EvasionDefenderNotification::read(Reader& reader) {
  return fields::read_as<EvasionDefenderNotification>(
      reader, [](EvasionDefenderNotification& m) { return std::tie(m.attacker_name); });
}
Result<void> EvasionDefenderNotification::write(Writer& writer) const {
  return fields::put_all(writer, attacker_name);
}

OSTREL_FIELDLESS_RECORD(CombatHandleCommenceAttackEvent)

Result<CombatQueryHealthResponse> CombatQueryHealthResponse::read(Reader& reader) {
  return fields::read_as<CombatQueryHealthResponse>(
      reader, [](CombatQueryHealthResponse& m) { return std::tie(m.object, m.health); });
}
Result<void> CombatQueryHealthResponse::write(Writer& writer) const {
  return fields::put_all(writer, object, health);
}

void write_form(std::string& out, const CombatTargetedMeleeAttack& v) {
  RecordForm(out, "CombatTargetedMeleeAttack")
      .field("target", v.target)
      .field("attack_height", v.attack_height)
      .field("power_level", v.power_level)
      .end();
}

void write_form(std::string& out, const CombatTargetedMissileAttack& v) {
  RecordForm(out, "CombatTargetedMissileAttack")
      .field("target", v.target)
      .field("attack_height", v.attack_height)
      .field("power_level", v.power_level)
      .end();
}

void write_form(std::string& out, const MagicCastUntargetedSpell& v) {
  RecordForm(out, "MagicCastUntargetedSpell").field("spell_id", v.spell_id).end();
}

void write_form(std::string& out, const MagicCastTargetedSpell& v) {
  RecordForm(out, "MagicCastTargetedSpell")
      .field("target", v.target)
      .field("spell_id", v.spell_id)
      .end();
}

void write_form(std::string& out, const MagicTestSpellFormula& v) {
  RecordForm(out, "MagicTestSpellFormula")
      .field("components", v.components)
      .field("target", v.target)
      .end();
}

void write_form(std::string& out, const CombatChangeCombatMode& v) {
  RecordForm(out, "CombatChangeCombatMode").field("combat_mode", v.combat_mode).end();
}

void write_form(std::string& out, const CombatQueryHealth& v) {
  RecordForm(out, "CombatQueryHealth").field("target", v.target).end();
}

void write_form(std::string& out, const CharacterAddSpellFavorite& v) {
  RecordForm(out, "CharacterAddSpellFavorite")
      .field("spell_id", v.spell_id)
      .field("index", v.index)
      .field("spell_bank", v.spell_bank)
      .end();
}

void write_form(std::string& out, const CharacterRemoveSpellFavorite& v) {
  RecordForm(out, "CharacterRemoveSpellFavorite")
      .field("spell_id", v.spell_id)
      .field("spell_bank", v.spell_bank)
      .end();
}

void write_form(std::string& out, const ComponentLevelRequest& v) {
  RecordForm(out, "ComponentLevelRequest")
      .field("component_did", v.component_did)
      .field("level", v.level)
      .end();
}

void write_form(std::string& out, const CharacterSpellbookFilterEvent& v) {
  RecordForm(out, "CharacterSpellbookFilterEvent").field("filter_mask", v.filter_mask).end();
}

void write_form(std::string& out, const CombatHandlePlayerDeathEvent& v) {
  RecordForm(out, "CombatHandlePlayerDeathEvent")
      .field("message", v.message)
      .field("killed", v.killed)
      .field("killer", v.killer)
      .end();
}

void write_form(std::string& out, const CombatHandleAttackDoneEvent& v) {
  RecordForm(out, "CombatHandleAttackDoneEvent").field("error", v.error).end();
}

void write_form(std::string& out, const VictimNotificationSelf& v) {
  RecordForm(out, "VictimNotificationSelf").field("message", v.message).end();
}

void write_form(std::string& out, const VictimNotificationOther& v) {
  RecordForm(out, "VictimNotificationOther").field("message", v.message).end();
}

void write_form(std::string& out, const AttackerNotification& v) {
  RecordForm(out, "AttackerNotification")
      .field("defender_name", v.defender_name)
      .field("damage_type", v.damage_type)
      .field("percent", v.percent)
      .field("damage", v.damage)
      .field("critical", v.critical)
      .field("attack_conditions", v.attack_conditions)
      .field("attack_conditions_high", v.attack_conditions_high)
      .end();
}

void write_form(std::string& out, const DefenderNotification& v) {
  RecordForm(out, "DefenderNotification")
      .field("attacker_name", v.attacker_name)
      .field("damage_type", v.damage_type)
      .field("percent", v.percent)
      .field("damage", v.damage)
      .field("damage_location", v.damage_location)
      .field("critical", v.critical)
      .field("attack_conditions", v.attack_conditions)
      .field("attack_conditions_high", v.attack_conditions_high)
      .end();
}

void write_form(std::string& out, const EvasionAttackerNotification& v) {
  RecordForm(out, "EvasionAttackerNotification").field("defender_name", v.defender_name).end();
}

void write_form(std::string& out, const EvasionDefenderNotification& v) {
  RecordForm(out, "EvasionDefenderNotification").field("attacker_name", v.attacker_name).end();
}

void write_form(std::string& out, const CombatQueryHealthResponse& v) {
  RecordForm(out, "CombatQueryHealthResponse")
      .field("object", v.object)
      .field("health", v.health)
      .end();
}

Result<MagicTestSpellFormula> MagicTestSpellFormula::read(Reader& reader) {
  MagicTestSpellFormula m;
  for (std::uint32_t& component : m.components) {
    OSTREL_TRY_VOID(fields::get(reader, component));
  }
  OSTREL_TRY_VOID(fields::get(reader, m.target));
  return m;
}
Result<void> MagicTestSpellFormula::write(Writer& writer) const {
  for (std::uint32_t component : components) {
    writer.u32(component);
  }
  writer.u32(target.value);
  return {};
}

namespace {

// The second conditions word came later: older senders end the notice after the first, and
// then it stands for 0. One to three stray bytes are left for the caller's trailing check.
Result<void> read_conditions_high(Reader& reader, std::uint32_t& high) {
  high = 0;
  if (reader.remaining() >= 4) {
    return fields::get(reader, high);
  }
  return {};
}

}  // namespace

Result<AttackerNotification> AttackerNotification::read(Reader& reader) {
  AttackerNotification m;
  OSTREL_TRY_VOID(fields::get_all(reader, m.defender_name, m.damage_type, m.percent, m.damage,
                                  m.critical, m.attack_conditions));
  OSTREL_TRY_VOID(read_conditions_high(reader, m.attack_conditions_high));
  return m;
}
Result<void> AttackerNotification::write(Writer& writer) const {
  return fields::put_all(writer, defender_name, damage_type, percent, damage, critical,
                         attack_conditions, attack_conditions_high);
}

Result<DefenderNotification> DefenderNotification::read(Reader& reader) {
  DefenderNotification m;
  OSTREL_TRY_VOID(fields::get_all(reader, m.attacker_name, m.damage_type, m.percent, m.damage,
                                  m.damage_location, m.critical, m.attack_conditions));
  OSTREL_TRY_VOID(read_conditions_high(reader, m.attack_conditions_high));
  return m;
}
Result<void> DefenderNotification::write(Writer& writer) const {
  return fields::put_all(writer, attacker_name, damage_type, percent, damage, damage_location,
                         critical, attack_conditions, attack_conditions_high);
}

}  // namespace ostrel::protocol
