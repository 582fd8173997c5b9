#include <ostrel/client-model/character/combat_texts.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

TEST(CombatTexts, SlashingHitLandedAtThirtyPercent) {
  EXPECT_EQ(attacker_notification_line("Drudge", 0x1, 12, false, 0, 0.3),
            "You slash Drudge for 12 points of slashing damage!\n");
}

TEST(CombatTexts, VerbBySeverityColumnAndPerson) {
  struct Case {
    std::uint32_t mask;
    double percent;
    const char* mine;
    const char* theirs;
  };
  const Case cases[] = {
      {0x2, 0.1, "nick", "nicks"},
      {0x2, 0.11, "stab", "stabs"},
      {0x4, 0.25, "bash", "bashes"},
      {0x10, 0.5, "burn", "burns"},
      {0x20, 0.51, "dissolve", "dissolves"},
      {0x80, 0.0, "drain", "drains"},
      {0x200, 0.9, "hit", "hits"},
      {0x400, 0.2, "twist", "twists"},
      {0x800, 0.2, "hit", "hits"},
      {0x1, -0.01, "hit", "hits"},
      {0x5, 0.3, "hit", "hits"},
      {0, 0.3, "hit", "hits"},
  };
  for (const Case& c : cases) {
    const std::string mine = attacker_notification_line("X", c.mask, 2, false, 0, c.percent);
    EXPECT_EQ(mine.substr(0, mine.find(" X")), std::string("You ") + c.mine) << c.mask;
    const std::string theirs = defender_notification_line("X", c.mask, 2, 0, false, 0, c.percent);
    EXPECT_EQ(theirs.substr(0, theirs.find(" your")), std::string("X ") + c.theirs) << c.mask;
  }
}

TEST(CombatTexts, OnePointHasNoPlural) {
  EXPECT_EQ(attacker_notification_line("Rat", 0x8, 1, false, 0, 0.05),
            "You numb Rat for 1 point of cold damage!\n");
  EXPECT_EQ(defender_notification_line("Rat", 0x8, 1, 1, false, 0, 0.05),
            "Rat numbs your chest for 1 point of cold damage!\n");
}

TEST(CombatTexts, DamageNamesJoinInTableOrder) {
  EXPECT_EQ(damage_type_to_string(0x5), "Slashing/Bludgeoning");
  EXPECT_EQ(notification_damage_word(0x5), "slashing/bludgeoning ");
  EXPECT_EQ(damage_type_to_string(0x10000400), "Nether/Prismatic");
  EXPECT_EQ(damage_type_to_string(0x380), "");
  EXPECT_EQ(notification_damage_word(0x380), "");
  EXPECT_EQ(attacker_notification_line("Rat", 0x5, 3, false, 0, 0.3),
            "You hit Rat for 3 points of slashing/bludgeoning damage!\n");
}

TEST(CombatTexts, EveryNamedBitIsTooLongForTheDamageWord) {
  const std::uint32_t all = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x400 | 0x10000000;
  EXPECT_EQ(damage_type_to_string(all).size(), 72U);
  EXPECT_EQ(notification_damage_word(all), "");
  EXPECT_EQ(attacker_notification_line("Rat", all, 3, false, 0, 0.3),
            "You hit Rat for 3 points of damage!\n");
}

TEST(CombatTexts, BodyParts) {
  EXPECT_EQ(body_part_to_string(3), "upper arm");
  EXPECT_EQ(body_part_to_string(-1), "undefined");
  EXPECT_EQ(body_part_to_string(11), "unknown");
  EXPECT_EQ(body_part_to_string(25), "lower tentacle");
  EXPECT_EQ(body_part_to_string(27), "num");
  EXPECT_EQ(body_part_to_string(28), "unknown");
  EXPECT_EQ(body_part_to_string(-2), "unknown");
  EXPECT_EQ(defender_notification_line("Mite", 0x2, 7, 40, false, 0, 0.3),
            "Mite impales your unknown for 7 points of piercing damage!\n");
}

TEST(CombatTexts, ConditionsOnAttackerLine) {
  EXPECT_EQ(attacker_notification_line("Mite", 0x4, 30, true, 0xF, 0.6),
            "Critical hit!  Overpower! Sneak Attack! Recklessness! You crush Mite for 30 points "
            "of bludgeoning damage! Your target's Critical Protection augmentation allows them "
            "to avoid your critical hit!\n");
}

TEST(CombatTexts, ConditionsOnDefenderLine) {
  EXPECT_EQ(defender_notification_line("Mite", 0x1, 9, 0, true, 0x3, 0.2),
            "Critical hit! Reckless! Mite cuts your head for 9 points of slashing damage! Your "
            "Critical Protection augmentation allows you to avoid a critical hit!\n");
  EXPECT_EQ(defender_notification_line("Mite", 0x1, 9, 0, false, 0xC, 0.2),
            "Overpower! Sneak Attack! Mite cuts your head for 9 points of slashing damage!\n");
}

TEST(CombatTexts, EvasionLines) {
  EXPECT_EQ(evasion_attacker_line("Olthoi"), "Olthoi evaded your attack.\n");
  EXPECT_EQ(evasion_defender_line("Olthoi"), "You evaded Olthoi!\n");
}

}  // namespace
}  // namespace ostrel::client_model
