#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

constexpr ObjectId kPack{0x80000020};

World melee_world() {
  World world;
  add_player(world, PlayerQualities::Absent);
  add_monster(world, kDrudge, "Drudge");
  add_weenie(world, kPack, "Pack", 0x200).pwd.container_id = kMe;
  world.combat.combat_mode = CombatMode::Melee;
  // No repeating, advanced interface or automatic targeting unless a test asks for them.
  world.player_system.options.options = 0;
  return world;
}

template <class T>
std::vector<T> sent_of(const RecordingRequests& sink) {
  std::vector<T> out;
  for (const auto& r : sink.requests()) {
    if (const T* t = r.get<T>()) {
      out.push_back(*t);
    }
  }
  return out;
}

TEST(CombatWorld, OneAttackAtCappedPower) {
  World world = melee_world();
  world.selected = kDrudge;
  world.combat.ui_requested_power = 0.5F;
  RecordingRequests requests;
  EXPECT_EQ(world.start_attack_request(true, ServerTime{10.0}), std::nullopt);
  world.end_attack_request(requests, AttackHeight::High, false, true, 0.0F, ServerTime{10.9});
  const auto attacks = sent_of<protocol::CombatTargetedMeleeAttack>(requests);
  ASSERT_EQ(requests.requests().size(), 1U);
  ASSERT_EQ(attacks.size(), 1U);
  EXPECT_EQ(attacks[0].target, kDrudge);
  EXPECT_EQ(attacks[0].attack_height, 1U);
  EXPECT_EQ(attacks[0].power_level, 0.5F);
  EXPECT_TRUE(world.combat.attack_server_response_pending);
}

TEST(CombatWorld, NoTargetGivesTheErrorText) {
  World world = melee_world();
  EXPECT_EQ(world.start_attack_request(true, ServerTime{1.0}),
            "You must select a valid combat target before attacking");
  EXPECT_FALSE(world.combat.attack_request_in_progress);
  world.selected = kPack;
  EXPECT_TRUE(world.start_attack_request(true, ServerTime{1.0}).has_value());
}

TEST(CombatWorld, AdvancedModeWithoutTargetSendsNothingAndHidesBar) {
  World world = melee_world();
  world.combat.advanced_combat_mode = true;
  RecordingRequests requests;
  EXPECT_EQ(world.start_attack_request(true, ServerTime{1.0}), std::nullopt);
  EXPECT_EQ(world.combat.power_bar_mode, PowerBarMode::AdvancedCombat);
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{1.5});
  EXPECT_TRUE(requests.requests().empty());
  EXPECT_EQ(world.combat.power_bar_mode, PowerBarMode::Undef);
  EXPECT_TRUE(std::holds_alternative<power_bar::Finish>(world.combat.power_bar_notices.back()));
}

TEST(CombatWorld, ReleaseWhileUnansweredIsSentOnAttackDone) {
  World world = melee_world();
  world.player_system.options.options = kOptionAutoRepeatAttack;
  world.selected = kDrudge;
  world.combat.ui_requested_power = 0.5F;
  RecordingRequests requests;
  world.start_attack_request(true, ServerTime{0.0});
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{0.6});
  world.handle_commence_attack();
  EXPECT_EQ(world.magic.busy_count, 1U);
  world.start_attack_request(true, ServerTime{1.0});
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{1.2});
  EXPECT_EQ(sent_of<protocol::CombatTargetedMeleeAttack>(requests).size(), 1U);
  EXPECT_TRUE(world.combat.attack_when_response_received);
  world.handle_attack_done(requests, 0, true, ServerTime{2.0});
  EXPECT_EQ(world.magic.busy_count, 0U);
  const auto attacks = sent_of<protocol::CombatTargetedMeleeAttack>(requests);
  ASSERT_EQ(attacks.size(), 2U);
  EXPECT_EQ(attacks[1].power_level, 0.5F);
  EXPECT_FALSE(world.combat.attack_when_response_received);
}

TEST(CombatWorld, ParkedFullPowerReleaseGoesOutOnceAtThePlayersPower) {
  World world = melee_world();
  world.selected = kDrudge;
  world.combat.ui_requested_power = 0.5F;
  RecordingRequests requests;
  world.start_attack_request(true, ServerTime{0.0});
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{0.6});
  // Held past a full bar while the first attack is unanswered.
  world.start_attack_request(true, ServerTime{1.0});
  world.end_attack_request(requests, AttackHeight::Low, false, true, 0.0F, ServerTime{2.5});
  ASSERT_TRUE(world.combat.attack_when_response_received);
  world.handle_attack_done(requests, 0, true, ServerTime{3.0});
  // Without repeating, the bar refills and the attack leaves when it reaches the power.
  EXPECT_EQ(world.combat_power_bar_use_time(requests, true, ServerTime{3.3}), std::nullopt);
  EXPECT_EQ(sent_of<protocol::CombatTargetedMeleeAttack>(requests).size(), 1U);
  EXPECT_EQ(world.combat_power_bar_use_time(requests, true, ServerTime{3.6}), std::nullopt);
  const auto attacks = sent_of<protocol::CombatTargetedMeleeAttack>(requests);
  ASSERT_EQ(attacks.size(), 2U);
  EXPECT_EQ(attacks[1].power_level, 0.5F);
  EXPECT_EQ(requests.requests().size(), 2U);
}

TEST(CombatWorld, SetCombatModeChecks) {
  World world = melee_world();
  world.combat.combat_mode = CombatMode::NonCombat;
  RecordingRequests requests;
  RecordingSink notices;
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::NonCombat, true, true, true),
            std::nullopt);
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::Missile, true, true, false),
            "You can't enter missile mode");
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::Magic, true, true, false),
            "You can't enter magic mode");
  world.inventory_mask = 0x400000;
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::Melee, true, true, false),
            "You can't enter melee mode");
  world.combat.combat_mode = CombatMode::Melee;
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::NonCombat, true, true, true),
            "You can't enter combat mode while in portal space");
  EXPECT_TRUE(requests.requests().empty());
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::Missile, true, false, false),
            std::nullopt);
  EXPECT_EQ(world.combat.pending_combat_mode, CombatMode::Missile);
  EXPECT_EQ(world.combat.combat_mode, CombatMode::Melee);
}

TEST(CombatWorld, EnteringMeleeDropsOwnPackSelection) {
  World world = melee_world();
  world.combat.combat_mode = CombatMode::NonCombat;
  world.selected = kPack;
  RecordingRequests requests;
  RecordingSink notices;
  EXPECT_EQ(world.set_combat_mode(requests, notices, CombatMode::Melee, true, true, false),
            std::nullopt);
  EXPECT_FALSE(world.selected);
  EXPECT_EQ(world.prev_selected, kPack);
  EXPECT_EQ(notices.notices(),
            (std::vector<Notice>{notice::SelectionChanged{kPack, std::nullopt}}));
  const auto modes = sent_of<protocol::CombatChangeCombatMode>(requests);
  ASSERT_EQ(modes.size(), 1U);
  EXPECT_EQ(modes[0].combat_mode, 2U);
}

TEST(CombatWorld, Attackable) {
  World world = melee_world();
  EXPECT_TRUE(world.object_is_attackable(ObjectId{0}));
  EXPECT_TRUE(world.object_is_attackable(kMe));
  EXPECT_TRUE(world.object_is_attackable(kDrudge));
  EXPECT_FALSE(world.object_is_attackable(kPack));
  EXPECT_FALSE(world.object_is_attackable(ObjectId{77}));
  Weenie pet = *world.objects.weenie(kDrudge);
  pet.id = ObjectId{0x80000030};
  pet.pwd.pet_owner = ObjectId{5};
  world.objects.tables.weenies.insert(pet.id, pet);
  EXPECT_FALSE(world.object_is_attackable(pet.id));
  Weenie other = *world.objects.weenie(kMe);
  other.id = ObjectId{0x50000002};
  other.pwd.bitfield = 0x8 | 0x20;
  world.objects.tables.weenies.insert(other.id, other);
  EXPECT_FALSE(world.object_is_attackable(other.id));
  world.objects.weenie_mut(kMe)->pwd.bitfield |= 0x20;
  EXPECT_TRUE(world.object_is_attackable(other.id));
}

TEST(CombatWorld, DefaultModeFromWieldedWeapon) {
  World world = melee_world();
  EXPECT_EQ(world.get_default_combat_mode(false).first, CombatMode::Melee);
  ObjectInventory inv;
  inv.container = kMe;
  inv.placements.push_back(InventoryPlacement{ObjectId{0x80000040}, 0x1000000, 0});
  world.objects.tables.inventories.insert(kMe, inv);
  Weenie orb;
  orb.id = ObjectId{0x80000040};
  orb.pwd.name = "Orb";
  world.objects.tables.weenies.insert(orb.id, orb);
  EXPECT_EQ(world.get_default_combat_mode(false),
            (std::pair<CombatMode, std::optional<std::string>>{
                CombatMode::NonCombat, "You can't enter combat mode while wielding the Orb"}));
  EXPECT_EQ(world.get_default_combat_mode(true).second, std::nullopt);
  world.objects.weenie_mut(orb.id)->pwd.obj_type = 0x8000;
  EXPECT_EQ(world.get_default_combat_mode(false).first, CombatMode::Magic);
}

}  // namespace
}  // namespace ostrel::client_model
