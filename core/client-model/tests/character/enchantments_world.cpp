#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

constexpr std::uint32_t kStrengthBuff = 2;   // beneficial
constexpr std::uint32_t kWeaknessCurse = 3;  // harmful
constexpr std::uint32_t kVitaeSpell = 666;

protocol::Enchantment wire(std::uint32_t id, std::uint32_t kind, double duration = 60.0) {
  protocol::Enchantment e;
  e.id = id;
  e.category_word = id;  // a category of its own, so nothing overrides anything
  e.power_level = 10;
  e.duration = duration;
  e.start_time = -2.0;
  e.smod.kind = kind;
  e.smod.key = 1;
  e.smod.value = 5.0F;
  return e;
}

World enchanted_world() {
  World world;
  add_weenie(world, kMe, "");
  world.set_player(kMe);
  world.magic.spell_beneficial = {{kStrengthBuff, true}, {kWeaknessCurse, false}};
  auto table = std::make_shared<assets::SpellTable>();
  table->spells[kStrengthBuff].name = "Strength Self I";
  table->spells[kWeaknessCurse].name = "Weakness Other I";
  table->spells[kVitaeSpell].name = "Vitae";
  world.magic.spell_table = table;
  return world;
}

const rules::EnchantmentRegistry& registry(const World& world) {
  return world.player_qualities()->enchantments();
}

std::vector<Notice> changed_notices(std::size_t count) {
  return std::vector<Notice>(count, notice::ObjectChanged{kMe, 0});
}

TEST(EnchantmentsWorld, UpdatesCountHelpfulAndHarmfulAndTellTheRuntimeOnce) {
  World world = enchanted_world();
  RecordingSink notices;
  const std::vector<protocol::Enchantment> list = {
      wire(kStrengthBuff, rules::enchant_kind::kAdditive),
      wire(kWeaknessCurse, rules::enchant_kind::kAdditive),
      wire(0x4444, 0)};  // no list kind: refused by the registry
  EXPECT_EQ(world.update_player_enchantments(list, notices, ServerTime{100.0}), 2U);
  EXPECT_EQ(notices.notices(), changed_notices(1));
  ASSERT_EQ(registry(world).add_list.size(), 2U);
  // Relative wire times are made absolute with the time given.
  EXPECT_EQ(registry(world).add_list.back().start_time, 98.0);
  EXPECT_EQ(world.recount_spell_totals(), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  // The classifier table is lent, not lost.
  EXPECT_EQ(world.magic.spell_beneficial.size(), 2U);
}

TEST(EnchantmentsWorld, WithoutPlayerQualitiesNothingChanges) {
  World world = enchanted_world();
  world.objects.weenie_mut(kMe)->qualities.reset();
  RecordingSink notices;
  EXPECT_FALSE(world.update_player_enchantment(wire(kStrengthBuff, 0x8000), ServerTime{1.0}));
  EXPECT_FALSE(world.remove_player_enchantment(kStrengthBuff));
  EXPECT_EQ(world.recount_spell_totals(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  const std::vector<std::uint32_t> ids = {kStrengthBuff};
  EXPECT_EQ(world.remove_player_enchantments(ids, true, notices),
            (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  EXPECT_TRUE(notices.notices().empty());
  EXPECT_FALSE(world.purge_enchantments(notices));
  // The player is still there, so the runtime still hears of the purge.
  EXPECT_EQ(notices.notices(), changed_notices(1));
  EXPECT_EQ(world.magic.spell_beneficial.size(), 2U);
}

TEST(EnchantmentsWorld, RemovalsReportExpiredSpells) {
  World world = enchanted_world();
  RecordingSink notices;
  world.update_player_enchantment(wire(kStrengthBuff, rules::enchant_kind::kAdditive),
                                  ServerTime{0.0});
  world.update_player_enchantment(wire(kWeaknessCurse, rules::enchant_kind::kAdditive),
                                  ServerTime{0.0});
  const std::vector<std::uint32_t> ids = {kStrengthBuff, kWeaknessCurse | 0x8000, 0x1234};
  EXPECT_EQ(world.remove_player_enchantments(ids, true, notices),
            (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
  ASSERT_EQ(world.scroll.pending.size(), 1U);
  // The scroll keeps the line without its closing line feed.
  EXPECT_EQ(world.scroll.pending[0].body, "Strength Self I has expired.");
  EXPECT_EQ(world.scroll.pending[0].chat_type, 7U);
  EXPECT_EQ(world.scroll.pending[0].feedback, ordinary_feedback());
  EXPECT_EQ(notices.notices(), changed_notices(1));
  EXPECT_EQ(registry(world).add_list.size(), 1U);

  // Without report nothing is written.
  const std::vector<std::uint32_t> rest = {kWeaknessCurse};
  EXPECT_EQ(world.remove_player_enchantments(rest, false, notices),
            (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
  EXPECT_EQ(world.scroll.pending.size(), 1U);
  EXPECT_TRUE(registry(world).add_list.empty());
  // An empty list still tells the runtime, and writes nothing.
  EXPECT_EQ(world.remove_player_enchantments({}, true, notices),
            (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  EXPECT_EQ(notices.notices(), changed_notices(3));
}

TEST(EnchantmentsWorld, ExpiryLineCases) {
  World world = enchanted_world();
  EXPECT_TRUE(world.notify_of_enchantment_removal(kVitaeSpell));
  EXPECT_EQ(world.scroll.pending.back().body, "Vitae penalty has expired.");
  // A cooldown, a spell the table lacks, and no table at all write nothing.
  EXPECT_FALSE(world.notify_of_enchantment_removal(0x8000 | kStrengthBuff));
  EXPECT_FALSE(world.notify_of_enchantment_removal(0x7777));
  // The spell is the low half of the id.
  EXPECT_TRUE(world.notify_of_enchantment_removal(0x10000 | kStrengthBuff));
  EXPECT_EQ(world.scroll.pending.back().body, "Strength Self I has expired.");
  EXPECT_EQ(world.scroll.pending.size(), 2U);

  world.world_rules.enchantment_expiry_line = false;
  EXPECT_FALSE(world.notify_of_enchantment_removal(kStrengthBuff));
  world.world_rules.enchantment_expiry_line = true;
  world.chat.squelch.global.types.insert(7);
  EXPECT_FALSE(world.notify_of_enchantment_removal(kStrengthBuff));
  world.chat.squelch.global.types.clear();
  world.magic.spell_table.reset();
  EXPECT_FALSE(world.notify_of_enchantment_removal(kStrengthBuff));
  EXPECT_EQ(world.scroll.pending.size(), 2U);
}

TEST(EnchantmentsWorld, WorldRuleOffRemovesButReportsNoLines) {
  World world = enchanted_world();
  world.world_rules.enchantment_expiry_line = false;
  RecordingSink notices;
  world.update_player_enchantment(wire(kStrengthBuff, rules::enchant_kind::kAdditive),
                                  ServerTime{0.0});
  const std::vector<std::uint32_t> ids = {kStrengthBuff};
  EXPECT_EQ(world.remove_player_enchantments(ids, true, notices),
            (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
  EXPECT_TRUE(world.scroll.pending.empty());
}

TEST(EnchantmentsWorld, RemovingVitaeTellsTheRuntimeTwice) {
  World world = enchanted_world();
  RecordingSink notices;
  protocol::Enchantment vitae = wire(kVitaeSpell, rules::enchant_kind::kVitae, -1.0);
  vitae.smod.value = 0.95F;
  world.objects.weenie_mut(kMe)->qualities->enchantments_mut().vitae =
      rules::Enchantment::from_wire(vitae, ServerTime{0.0});
  const std::vector<std::uint32_t> ids = {kVitaeSpell};
  const auto [removed, lines] = world.remove_player_enchantments(ids, true, notices);
  EXPECT_EQ(removed, 1U);
  EXPECT_EQ(lines, 1U);
  EXPECT_FALSE(registry(world).vitae);
  EXPECT_EQ(notices.notices(), changed_notices(2));
  EXPECT_EQ(world.scroll.pending.back().body, "Vitae penalty has expired.");
}

TEST(EnchantmentsWorld, PurgesKeepPermanentAndBeneficialAsTheirRuleSays) {
  World world = enchanted_world();
  RecordingSink notices;
  world.update_player_enchantment(
      wire(kStrengthBuff, rules::enchant_kind::kAdditive | rules::enchant_kind::kBeneficial),
      ServerTime{0.0});
  world.update_player_enchantment(wire(kWeaknessCurse, rules::enchant_kind::kAdditive),
                                  ServerTime{0.0});
  EXPECT_TRUE(world.purge_bad_enchantments(notices));
  ASSERT_EQ(registry(world).add_list.size(), 1U);
  EXPECT_EQ(registry(world).add_list[0].id, kStrengthBuff);
  EXPECT_TRUE(world.purge_enchantments(notices));
  EXPECT_TRUE(registry(world).add_list.empty());
  // Nothing left to purge: the answer is false, and the runtime still hears of it.
  EXPECT_FALSE(world.purge_enchantments(notices));
  EXPECT_EQ(notices.notices(), changed_notices(3));
  EXPECT_EQ(world.magic.spell_beneficial.size(), 2U);
}

TEST(EnchantmentsWorld, EnchantmentsActOnThePlayersQualities) {
  World world = enchanted_world();
  world.update_player_enchantment(wire(kStrengthBuff, rules::enchant_kind::kAdditive | 0x1),
                                  ServerTime{0.0});
  const auto& reg = registry(world);
  // Attribute 1 (Strength) raised by the additive 5.
  EXPECT_EQ(reg.enchant_attribute(1, 50), 55);
  EXPECT_TRUE(world.remove_player_enchantment(kStrengthBuff));
  EXPECT_EQ(registry(world).enchant_attribute(1, 50), 50);
}

}  // namespace
}  // namespace ostrel::client_model
