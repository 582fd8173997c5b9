#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/combat_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every combat_messages message, made by the family test.
struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(CombatMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {CombatTargetedMeleeAttack::OPCODE, "Combat_TargetedMeleeAttack"},
      {CombatTargetedMissileAttack::OPCODE, "Combat_TargetedMissileAttack"},
      {CharacterTeleToPklArena::OPCODE, "Character_TeleToPKLArena"},
      {CharacterTeleToPkArena::OPCODE, "Character_TeleToPKArena"},
      {MagicCastUntargetedSpell::OPCODE, "Magic_CastUntargetedSpell"},
      {MagicCastTargetedSpell::OPCODE, "Magic_CastTargetedSpell"},
      {MagicTestSpellFormula::OPCODE, "Magic_TestSpellFormula"},
      {CombatChangeCombatMode::OPCODE, "Combat_ChangeCombatMode"},
      {CharacterTeleToLifestone::OPCODE, "Character_TeleToLifestone"},
      {CombatCancelAttack::OPCODE, "Combat_CancelAttack"},
      {CombatQueryHealth::OPCODE, "Combat_QueryHealth"},
      {CharacterAddSpellFavorite::OPCODE, "Character_AddSpellFavorite"},
      {CharacterRemoveSpellFavorite::OPCODE, "Character_RemoveSpellFavorite"},
      {ComponentLevelRequest::OPCODE, "Character_SetDesiredComponentLevel"},
      {CharacterSuicide::OPCODE, "Character_Suicide"},
      {CharacterSpellbookFilterEvent::OPCODE, "Character_SpellbookFilterEvent"},
      {CharacterTeleToMarketplace::OPCODE, "Character_TeleToMarketplace"},
      {CharacterEnterPkLite::OPCODE, "Character_EnterPKLite"},
      {CombatHandlePlayerDeathEvent::OPCODE, "Combat_HandlePlayerDeathEvent"},
      {CombatHandleAttackDoneEvent::OPCODE, "Combat_HandleAttackDoneEvent"},
      {VictimNotificationSelf::OPCODE, "Combat_HandleVictimNotificationEventSelf"},
      {VictimNotificationOther::OPCODE, "Combat_HandleVictimNotificationEventOther"},
      {AttackerNotification::OPCODE, "Combat_HandleAttackerNotificationEvent"},
      {DefenderNotification::OPCODE, "Combat_HandleDefenderNotificationEvent"},
      {EvasionAttackerNotification::OPCODE, "Combat_HandleEvasionAttackerNotificationEvent"},
      {EvasionDefenderNotification::OPCODE, "Combat_HandleEvasionDefenderNotificationEvent"},
      {CombatHandleCommenceAttackEvent::OPCODE, "Combat_HandleCommenceAttackEvent"},
      {CombatQueryHealthResponse::OPCODE, "Combat_QueryHealthResponse"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(CombatMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    CombatTargetedMeleeAttack v;
    v.target = ObjectId{0x50000001};
    v.attack_height = 258;
    v.power_level = 3.5f;
    check_sample(v);
  }
  {
    CombatTargetedMissileAttack v;
    v.target = ObjectId{0x50000001};
    v.attack_height = 258;
    v.power_level = 3.5f;
    check_sample(v);
  }
  {
    MagicCastUntargetedSpell v;
    v.spell_id = 257;
    check_sample(v);
  }
  {
    MagicCastTargetedSpell v;
    v.target = ObjectId{0x50000001};
    v.spell_id = 258;
    check_sample(v);
  }
  {
    MagicTestSpellFormula v;
    v.components = {1, 2, 3, 4, 5, 6, 7, 8};
    v.target = ObjectId{0x50000002};
    check_sample(v);
  }
  {
    CombatChangeCombatMode v;
    v.combat_mode = 257;
    check_sample(v);
  }
  {
    CombatQueryHealth v;
    v.target = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    CharacterAddSpellFavorite v;
    v.spell_id = 257;
    v.index = -3;
    v.spell_bank = -4;
    check_sample(v);
  }
  {
    CharacterRemoveSpellFavorite v;
    v.spell_id = 257;
    v.spell_bank = -3;
    check_sample(v);
  }
  {
    ComponentLevelRequest v;
    v.component_did = 257;
    v.level = -3;
    check_sample(v);
  }
  {
    CharacterSpellbookFilterEvent v;
    v.filter_mask = 257;
    check_sample(v);
  }
  {
    CombatHandlePlayerDeathEvent v;
    v.message = "t1";
    v.killed = ObjectId{0x50000002};
    v.killer = ObjectId{0x50000003};
    check_sample(v);
  }
  {
    CombatHandleAttackDoneEvent v;
    v.error = 257;
    check_sample(v);
  }
  {
    VictimNotificationSelf v;
    v.message = "t1";
    check_sample(v);
  }
  {
    VictimNotificationOther v;
    v.message = "t1";
    check_sample(v);
  }
  {
    EvasionAttackerNotification v;
    v.defender_name = "t1";
    check_sample(v);
  }
  {
    EvasionDefenderNotification v;
    v.attacker_name = "t1";
    check_sample(v);
  }
  {
    CombatQueryHealthResponse v;
    v.object = ObjectId{0x50000001};
    v.health = 2.5f;
    check_sample(v);
  }
}

TEST(CombatMessages, BodiesHaveTheirExactBytes) {
  checks::expect_body(CombatTargetedMeleeAttack{ObjectId{0x80000001}, 2, 0.5f},
                      hex("01 00 00 80 02 00 00 00 00 00 00 3F"));
  checks::expect_body(MagicTestSpellFormula{{1, 2, 3, 4, 5, 6, 7, 8}, ObjectId{9}},
                      hex("01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"
                          "06 00 00 00 07 00 00 00 08 00 00 00 09 00 00 00"));
  checks::expect_body(CombatHandlePlayerDeathEvent{"x", ObjectId{1}, ObjectId{2}},
                      hex("01 00 78 00 01 00 00 00 02 00 00 00"));
  EXPECT_NE(to_form(MagicTestSpellFormula{{1, 2, 3, 4, 5, 6, 7, 8}, ObjectId{9}})
                .find("components: [1, 2, 3, 4, 5, 6, 7, 8]"),
            std::string::npos);
}

TEST(CombatMessages, AUnitRequestIsItsActionHeaderAlone) {
  auto action = pack_action(3, CombatCancelAttack{});
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(*action, hex("B1 F7 00 00 03 00 00 00 B7 01 00 00"));
  EXPECT_EQ(to_form(CombatCancelAttack{}), "CombatCancelAttack");
}

const Bytes kAttackerShort =
    hex("02 00 42 6F 04 00 00 00 00 00 00 00 00 00 E0 3F 0A 00 00 00 01 00 00 00 02 00 00 00");

TEST(CombatMessages, ANoticeWithoutTheSecondConditionsWordReadsItAsZero) {
  auto read = read_body<AttackerNotification>(ByteView(kAttackerShort));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, (AttackerNotification{"Bo", 4, 0.5, 10, 1, 2, 0}));
  auto written = write_body(*read);
  ASSERT_TRUE(written.has_value());
  Bytes longer = kAttackerShort;
  longer.insert(longer.end(), {0, 0, 0, 0});
  EXPECT_EQ(*written, longer);
  checks::expect_body(AttackerNotification{"Bo", 4, 0.5, 10, 1, 2, 0x77}, [&] {
    Bytes full = kAttackerShort;
    full.insert(full.end(), {0x77, 0, 0, 0});
    return full;
  }());
}

TEST(CombatMessages, StrayBytesAfterTheConditionsAreLeftForTheTrailingCheck) {
  for (std::size_t extra = 1; extra <= 3; ++extra) {
    Bytes body = kAttackerShort;
    body.insert(body.end(), extra, 0x00);
    EXPECT_TRUE(read_body_padded<AttackerNotification>(ByteView(body)).has_value()) << extra;
    auto exact = read_body<AttackerNotification>(ByteView(body));
    ASSERT_FALSE(exact.has_value());
    EXPECT_EQ(exact.error(), MessageError::trailing_bytes(extra));
  }
}

TEST(CombatMessages, NoticesCutBeforeTheirFirstConditionsWordFail) {
  // Every cut short of the required fields fails with the field it falls in; the 8-byte
  // percent at body offset 8 reports needing all eight.
  checks::expect_cut_everywhere<AttackerNotification>(kAttackerShort);
  auto cut = read_body<AttackerNotification>(ByteView(kAttackerShort.data(), 12));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().needed, 8u);
  const Bytes defender =
      hex("00 00 00 00 01 00 00 00 00 00 00 00 00 00 F0 3F 05 00 00 00 00 00 00 00 01 00 00 00"
          "02 00 00 00");
  auto read = read_body<DefenderNotification>(ByteView(defender));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, (DefenderNotification{"", 1, 1.0, 5, 0, 1, 2, 0}));
  checks::expect_cut_everywhere<DefenderNotification>(defender);
}

}  // namespace
}  // namespace ostrel::protocol
