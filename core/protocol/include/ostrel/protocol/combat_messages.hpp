#pragma once

// Combat and magic messages: the player's attacks, combat mode, casting and spell-book
// requests with the teleports and player-killer switches grouped with them, and the server's
// combat notices. Vocabulary values (combat mode, attack height, damage type and location,
// attack conditions, spell-book filters) travel as plain numbers and are not checked here.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct CombatTargetedMeleeAttack {
  static constexpr std::uint32_t OPCODE = 0x0008;
  ObjectId target;
  std::uint32_t attack_height = 0;
  float power_level = 0;

  static Result<CombatTargetedMeleeAttack> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatTargetedMeleeAttack&) const = default;
};

struct CombatTargetedMissileAttack {
  static constexpr std::uint32_t OPCODE = 0x000A;
  ObjectId target;
  std::uint32_t attack_height = 0;
  float power_level = 0;

  static Result<CombatTargetedMissileAttack> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatTargetedMissileAttack&) const = default;
};

struct CharacterTeleToPklArena {
  static constexpr std::uint32_t OPCODE = 0x0026;

  static Result<CharacterTeleToPklArena> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterTeleToPklArena&) const = default;
};

struct CharacterTeleToPkArena {
  static constexpr std::uint32_t OPCODE = 0x0027;

  static Result<CharacterTeleToPkArena> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterTeleToPkArena&) const = default;
};

struct MagicCastUntargetedSpell {
  static constexpr std::uint32_t OPCODE = 0x0048;
  std::uint32_t spell_id = 0;

  static Result<MagicCastUntargetedSpell> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicCastUntargetedSpell&) const = default;
};

struct MagicCastTargetedSpell {
  static constexpr std::uint32_t OPCODE = 0x004A;
  ObjectId target;
  std::uint32_t spell_id = 0;

  static Result<MagicCastTargetedSpell> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicCastTargetedSpell&) const = default;
};

struct MagicTestSpellFormula {
  static constexpr std::uint32_t OPCODE = 0x004B;
  std::array<std::uint32_t, 8> components;
  ObjectId target;

  static Result<MagicTestSpellFormula> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const MagicTestSpellFormula&) const = default;
};

struct CombatChangeCombatMode {
  static constexpr std::uint32_t OPCODE = 0x0053;
  std::uint32_t combat_mode = 0;

  static Result<CombatChangeCombatMode> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatChangeCombatMode&) const = default;
};

struct CharacterTeleToLifestone {
  static constexpr std::uint32_t OPCODE = 0x0063;

  static Result<CharacterTeleToLifestone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterTeleToLifestone&) const = default;
};

struct CombatCancelAttack {
  static constexpr std::uint32_t OPCODE = 0x01B7;

  static Result<CombatCancelAttack> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatCancelAttack&) const = default;
};

struct CombatQueryHealth {
  static constexpr std::uint32_t OPCODE = 0x01BF;
  ObjectId target;

  static Result<CombatQueryHealth> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatQueryHealth&) const = default;
};

struct CharacterAddSpellFavorite {
  static constexpr std::uint32_t OPCODE = 0x01E3;
  std::uint32_t spell_id = 0;
  std::int32_t index = 0;
  std::int32_t spell_bank = 0;

  static Result<CharacterAddSpellFavorite> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterAddSpellFavorite&) const = default;
};

struct CharacterRemoveSpellFavorite {
  static constexpr std::uint32_t OPCODE = 0x01E4;
  std::uint32_t spell_id = 0;
  std::int32_t spell_bank = 0;

  static Result<CharacterRemoveSpellFavorite> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterRemoveSpellFavorite&) const = default;
};

struct ComponentLevelRequest {
  static constexpr std::uint32_t OPCODE = 0x0224;
  std::uint32_t component_did = 0;
  std::int32_t level = 0;

  static Result<ComponentLevelRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ComponentLevelRequest&) const = default;
};

struct CharacterSuicide {
  static constexpr std::uint32_t OPCODE = 0x0279;

  static Result<CharacterSuicide> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterSuicide&) const = default;
};

struct CharacterSpellbookFilterEvent {
  static constexpr std::uint32_t OPCODE = 0x0286;
  std::uint32_t filter_mask = 0;

  static Result<CharacterSpellbookFilterEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterSpellbookFilterEvent&) const = default;
};

struct CharacterTeleToMarketplace {
  static constexpr std::uint32_t OPCODE = 0x028D;

  static Result<CharacterTeleToMarketplace> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterTeleToMarketplace&) const = default;
};

struct CharacterEnterPkLite {
  static constexpr std::uint32_t OPCODE = 0x028F;

  static Result<CharacterEnterPkLite> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterEnterPkLite&) const = default;
};

struct CombatHandlePlayerDeathEvent {
  static constexpr std::uint32_t OPCODE = 0x019E;
  std::string message;
  ObjectId killed;
  ObjectId killer;

  static Result<CombatHandlePlayerDeathEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatHandlePlayerDeathEvent&) const = default;
};

struct CombatHandleAttackDoneEvent {
  static constexpr std::uint32_t OPCODE = 0x01A7;
  std::uint32_t error = 0;

  static Result<CombatHandleAttackDoneEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatHandleAttackDoneEvent&) const = default;
};

struct VictimNotificationSelf {
  static constexpr std::uint32_t OPCODE = 0x01AC;
  std::string message;

  static Result<VictimNotificationSelf> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VictimNotificationSelf&) const = default;
};

struct VictimNotificationOther {
  static constexpr std::uint32_t OPCODE = 0x01AD;
  std::string message;

  static Result<VictimNotificationOther> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VictimNotificationOther&) const = default;
};

struct AttackerNotification {
  static constexpr std::uint32_t OPCODE = 0x01B1;
  std::string defender_name;
  std::uint32_t damage_type = 0;
  double percent = 0;
  std::uint32_t damage = 0;
  std::uint32_t critical = 0;
  std::uint32_t attack_conditions = 0;
  std::uint32_t attack_conditions_high = 0;

  static Result<AttackerNotification> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AttackerNotification&) const = default;
};

struct DefenderNotification {
  static constexpr std::uint32_t OPCODE = 0x01B2;
  std::string attacker_name;
  std::uint32_t damage_type = 0;
  double percent = 0;
  std::uint32_t damage = 0;
  std::uint32_t damage_location = 0;
  std::uint32_t critical = 0;
  std::uint32_t attack_conditions = 0;
  std::uint32_t attack_conditions_high = 0;

  static Result<DefenderNotification> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const DefenderNotification&) const = default;
};

struct EvasionAttackerNotification {
  static constexpr std::uint32_t OPCODE = 0x01B3;
  std::string defender_name;

  static Result<EvasionAttackerNotification> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const EvasionAttackerNotification&) const = default;
};

struct EvasionDefenderNotification {
  static constexpr std::uint32_t OPCODE = 0x01B4;
  std::string attacker_name;

  static Result<EvasionDefenderNotification> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const EvasionDefenderNotification&) const = default;
};

struct CombatHandleCommenceAttackEvent {
  static constexpr std::uint32_t OPCODE = 0x01B8;

  static Result<CombatHandleCommenceAttackEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatHandleCommenceAttackEvent&) const = default;
};

struct CombatQueryHealthResponse {
  static constexpr std::uint32_t OPCODE = 0x01C0;
  ObjectId object;
  float health = 0;

  static Result<CombatQueryHealthResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CombatQueryHealthResponse&) const = default;
};

void write_form(std::string& out, const CombatTargetedMeleeAttack& value);
void write_form(std::string& out, const CombatTargetedMissileAttack& value);
void write_form(std::string& out, const CharacterTeleToPklArena& value);
void write_form(std::string& out, const CharacterTeleToPkArena& value);
void write_form(std::string& out, const MagicCastUntargetedSpell& value);
void write_form(std::string& out, const MagicCastTargetedSpell& value);
void write_form(std::string& out, const MagicTestSpellFormula& value);
void write_form(std::string& out, const CombatChangeCombatMode& value);
void write_form(std::string& out, const CharacterTeleToLifestone& value);
void write_form(std::string& out, const CombatCancelAttack& value);
void write_form(std::string& out, const CombatQueryHealth& value);
void write_form(std::string& out, const CharacterAddSpellFavorite& value);
void write_form(std::string& out, const CharacterRemoveSpellFavorite& value);
void write_form(std::string& out, const ComponentLevelRequest& value);
void write_form(std::string& out, const CharacterSuicide& value);
void write_form(std::string& out, const CharacterSpellbookFilterEvent& value);
void write_form(std::string& out, const CharacterTeleToMarketplace& value);
void write_form(std::string& out, const CharacterEnterPkLite& value);
void write_form(std::string& out, const CombatHandlePlayerDeathEvent& value);
void write_form(std::string& out, const CombatHandleAttackDoneEvent& value);
void write_form(std::string& out, const VictimNotificationSelf& value);
void write_form(std::string& out, const VictimNotificationOther& value);
void write_form(std::string& out, const AttackerNotification& value);
void write_form(std::string& out, const DefenderNotification& value);
void write_form(std::string& out, const EvasionAttackerNotification& value);
void write_form(std::string& out, const EvasionDefenderNotification& value);
void write_form(std::string& out, const CombatHandleCommenceAttackEvent& value);
void write_form(std::string& out, const CombatQueryHealthResponse& value);

}  // namespace ostrel::protocol
