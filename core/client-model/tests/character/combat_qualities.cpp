#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

constexpr ObjectId kMosswart{0x80000011};

// A monster the player can see.
void add_creature_in_view(World& world, ObjectId id, std::string name) {
  Weenie& w = add_monster(world, id, std::move(name));
  w.pwd.radar_enum = 2;
  w.has_phys_obj = true;
}

// A player in melee with two monsters in view, both within reach.
World fighting_world() {
  World world;
  add_player(world);
  add_creature_in_view(world, kDrudge, "Drudge");
  add_creature_in_view(world, kMosswart, "Mosswart");
  world.objects.tables.visible = {kMe, kDrudge, kMosswart};
  world.combat.combat_mode = CombatMode::Melee;
  world.player_system.options.options = kOptionAutoTarget;
  return world;
}

// The drudge stands 3 m away, the mosswart 8 m.
AutoTargetContext context_at(double now) {
  AutoTargetContext context;
  context.physics = [](ObjectId id) -> std::optional<SelectionPhysics> {
    SelectionPhysics p;
    if (id == kDrudge) {
      p.offset[0] = 3.0F;
    } else if (id == kMosswart) {
      p.offset[0] = 8.0F;
    } else if (id != kMe) {
      return std::nullopt;
    }
    return p;
  };
  context.maximum_distance = 50.0F;
  context.now = ServerTime{now};
  return context;
}

void set_last_attacker(World& world, ObjectId attacker) {
  Qualities& q = *world.objects.weenie_mut(kMe)->qualities;
  q.iids.emplace();
  (*q.iids)[11] = attacker;
}

protocol::KcQualities description() {
  protocol::KcQualities payload;
  payload.base.tables.ints.emplace();
  payload.base.tables.ints->entries = {{20, 1234}};
  payload.base.tables.dids.emplace();
  payload.base.tables.dids->entries = {{4, primitives::DataId{0x30000001}},
                                       {5, primitives::DataId{0x09000001}}};
  payload.skills.emplace();
  protocol::Skill recklessness;
  recklessness.sac = 3;
  payload.skills->entries = {{50, recklessness}};
  return payload;
}

TEST(CombatQualities, PlayerDescriptionIsInstalledOnThePlayersWeenie) {
  World world = fighting_world();
  EXPECT_EQ(world.combat_table_did(), std::nullopt);
  EXPECT_EQ(world.apply_player_desc_qualities(description(), ServerTime{5.0}), 2U);
  ASSERT_NE(world.player_qualities(), nullptr);
  EXPECT_EQ(world.combat_table_did(), primitives::DataId{0x30000001});
  EXPECT_EQ(world.recklessness_class(), 3U);
  EXPECT_EQ(world.shop.total_value, 1234);
  // Melee readiness needs the combat table the description brought.
  EXPECT_TRUE(world.player_in_ready_position(false, false));

  // A change to the weenie's copy leaves the description as it came.
  world.objects.weenie_mut(kMe)->qualities->ints->at(20) = 7;
  world.install_player_desc();
  EXPECT_EQ(world.player_qualities()->int_property(20), 1234);

  world.release_player_desc();
  EXPECT_FALSE(world.player_desc);
  EXPECT_EQ(world.player_qualities(), nullptr);
  EXPECT_EQ(world.combat_table_did(), std::nullopt);
  EXPECT_FALSE(world.player_in_ready_position(false, false));
  EXPECT_EQ(world.recklessness_class(), 0U);
}

TEST(CombatQualities, DescriptionBeforeThePlayerWaitsForIt) {
  World world;
  world.apply_player_desc_qualities(description(), ServerTime{1.0});
  EXPECT_EQ(world.player_qualities(), nullptr);
  // The player's object arrives later: set_player installs what is held.
  Weenie me;
  me.id = kMe;
  world.objects.tables.weenies.insert(kMe, me);
  world.set_player(kMe);
  ASSERT_NE(world.player_qualities(), nullptr);
  EXPECT_EQ(world.combat_table_did(), primitives::DataId{0x30000001});
}

TEST(CombatQualities, RecklessnessClassFromTheSkill) {
  struct Case {
    std::optional<std::uint32_t> sac;
    std::uint32_t expected;
  };
  for (const Case& c :
       {Case{std::nullopt, 1}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 0}, Case{4, 0}}) {
    World world = fighting_world();
    Qualities& q = *world.objects.weenie_mut(kMe)->qualities;
    q.skills.emplace();
    if (c.sac) {
      protocol::Skill skill;
      skill.sac = *c.sac;
      (*q.skills)[50] = skill;
    }
    EXPECT_EQ(world.recklessness_class(), c.expected) << c.sac.value_or(99);
  }
  World none;
  EXPECT_EQ(none.recklessness_class(), 0U);
}

TEST(CombatQualities, AdvancedBarCarriesTheRecklessnessClass) {
  World world = fighting_world();
  world.apply_player_desc_qualities(description(), ServerTime{0.0});
  world.combat.advanced_combat_mode = true;
  ASSERT_EQ(world.start_attack_request(true, ServerTime{1.0}), std::nullopt);
  ASSERT_FALSE(world.combat.power_bar_notices.empty());
  const auto* begin = std::get_if<power_bar::Begin>(&world.combat.power_bar_notices.front());
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->recklessness_sac, 3U);
  EXPECT_TRUE(begin->melee);
}

TEST(CombatQualities, OptionsComeFromThePlayerSystem) {
  World world = fighting_world();
  world.selected = kDrudge;
  RecordingRequests requests;
  RecordingSink notices;
  world.player_system.options.options = kOptionAdvancedCombatUi;
  world.combat.combat_mode = CombatMode::NonCombat;
  world.set_combat_mode(requests, notices, CombatMode::Melee, true, true, false);
  EXPECT_TRUE(world.combat.advanced_combat_mode);

  // Repeating follows the AutoRepeatAttack bit of the same word.
  world.combat.advanced_combat_mode = false;
  world.player_system.options.options = 0;
  world.start_attack_request(true, ServerTime{0.0});
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{0.6});
  EXPECT_FALSE(world.combat.repeat_attacking);
  world.handle_attack_done(requests, 0, true, ServerTime{1.0});
  world.player_system.options.options = kOptionAutoRepeatAttack;
  world.start_attack_request(true, ServerTime{2.0});
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{2.6});
  EXPECT_TRUE(world.combat.repeat_attacking);
}

TEST(CombatQualities, ModeChangeAutoTargetsTheNearestMonster) {
  World world = fighting_world();
  world.combat.combat_mode = CombatMode::NonCombat;
  world.combat.pending_combat_mode = CombatMode::Melee;
  RecordingRequests requests;
  RecordingSink notices;
  AutoTargetContext context = context_at(100.0);
  EXPECT_EQ(world.combat_use_time_with_mode_change(requests, notices, true, context), std::nullopt);
  EXPECT_EQ(world.combat.combat_mode, CombatMode::Melee);
  EXPECT_EQ(world.combat.pending_combat_mode, CombatMode::Undef);
  EXPECT_EQ(world.selected, kDrudge);
  EXPECT_EQ(context.targets_chosen, 1U);
  // Nothing waits now: the next frame changes nothing.
  EXPECT_EQ(world.combat_use_time_with_mode_change(requests, notices, true, context), std::nullopt);
  EXPECT_EQ(context.targets_chosen, 1U);
}

TEST(CombatQualities, RefusedModeChangeIsDroppedAndChoosesNothing) {
  World world = fighting_world();
  world.combat.combat_mode = CombatMode::NonCombat;
  world.combat.pending_combat_mode = CombatMode::Missile;
  RecordingRequests requests;
  RecordingSink notices;
  AutoTargetContext context = context_at(100.0);
  EXPECT_EQ(world.combat_use_time_with_mode_change(requests, notices, true, context),
            "You can't enter missile mode");
  EXPECT_EQ(world.combat.pending_combat_mode, CombatMode::Undef);
  EXPECT_EQ(world.combat.combat_mode, CombatMode::NonCombat);
  EXPECT_FALSE(world.selected);
  EXPECT_EQ(context.targets_chosen, 0U);
}

TEST(CombatQualities, AutoTargetPrefersARecentAttacker) {
  World world = fighting_world();
  set_last_attacker(world, kMosswart);
  RecordingRequests requests;
  RecordingSink notices;
  world.combat.last_attacked_time = 90.0;
  AutoTargetContext recent = context_at(104.9);
  EXPECT_TRUE(world.combat_mode_auto_target(recent, requests, notices));
  EXPECT_EQ(world.selected, kMosswart);
  // A valid target already held is kept.
  EXPECT_FALSE(world.combat_mode_auto_target(recent, requests, notices));

  // Fifteen seconds on, the attacker is old news and the nearest monster is taken.
  world.set_selected_object(std::nullopt, SelectionForce::Unforced, notices);
  AutoTargetContext stale = context_at(105.0);
  EXPECT_TRUE(world.combat_mode_auto_target(stale, requests, notices));
  EXPECT_EQ(world.selected, kDrudge);
}

TEST(CombatQualities, AutoTargetNeedsTheOptionAndAFightingMode) {
  World world = fighting_world();
  RecordingRequests requests;
  RecordingSink notices;
  AutoTargetContext context = context_at(1.0);
  world.player_system.options.options = 0;
  EXPECT_FALSE(world.combat_mode_auto_target(context, requests, notices));
  world.player_system.options.options = kOptionAutoTarget;
  world.combat.combat_mode = CombatMode::Magic;
  EXPECT_FALSE(world.combat_mode_auto_target(context, requests, notices));
  EXPECT_FALSE(world.selected);
  world.combat.combat_mode = CombatMode::Missile;
  EXPECT_TRUE(world.combat_mode_auto_target(context, requests, notices));
  EXPECT_EQ(world.selected, kDrudge);
}

TEST(CombatQualities, BeingAttackedTargetsTheAttackerOnlyWithNothingSelected) {
  World world = fighting_world();
  set_last_attacker(world, kMosswart);
  RecordingRequests requests;
  RecordingSink notices;
  world.selected = kDrudge;
  AutoTargetContext context = context_at(50.0);
  EXPECT_FALSE(world.defender_notification_auto_target(context, requests, notices));
  EXPECT_EQ(world.combat.last_attacked_time, 50.0);
  EXPECT_EQ(world.selected, kDrudge);
  world.selected.reset();
  EXPECT_TRUE(world.defender_notification_auto_target(context, requests, notices));
  EXPECT_EQ(world.selected, kMosswart);
}

TEST(CombatQualities, LosingTheTargetCancelsRepeatsAndRetargets) {
  World world = fighting_world();
  world.player_system.options.options = kOptionAutoTarget | kOptionAutoRepeatAttack;
  world.selected = kDrudge;
  RecordingRequests requests;
  RecordingSink notices;
  world.start_attack_request(true, ServerTime{0.0});
  world.end_attack_request(requests, AttackHeight::Medium, false, true, 0.0F, ServerTime{0.6});
  world.handle_commence_attack();
  ASSERT_TRUE(world.combat.repeat_attacking);
  const std::size_t sent = requests.requests().size();

  world.set_selected_object(std::nullopt, SelectionForce::Unforced, notices);
  AutoTargetContext context = context_at(1.0);
  EXPECT_TRUE(world.on_selection_changed(context, requests, notices));
  ASSERT_EQ(requests.requests().size(), sent + 1);
  EXPECT_NE(requests.requests().back().get<protocol::CombatCancelAttack>(), nullptr);
  EXPECT_FALSE(world.combat.repeat_attacking);
  EXPECT_EQ(world.selected, kDrudge);

  // Letting go on purpose suppresses one re-target.
  world.set_selected_object(std::nullopt, SelectionForce::Unforced, notices);
  world.combat.target_willingly_lost = true;
  EXPECT_FALSE(world.on_selection_changed(context, requests, notices));
  EXPECT_FALSE(world.combat.target_willingly_lost);
  EXPECT_FALSE(world.selected);
  // A selection present gives no re-target.
  world.selected = kMosswart;
  EXPECT_FALSE(world.on_selection_changed(context, requests, notices));
  EXPECT_EQ(world.selected, kMosswart);
}

TEST(CombatQualities, LastAttackerIsReadFromTheQualities) {
  World world = fighting_world();
  EXPECT_EQ(world.last_attacker(), ObjectId{0});
  set_last_attacker(world, kMosswart);
  EXPECT_EQ(world.last_attacker(), kMosswart);
  RecordingSink notices;
  EXPECT_TRUE(world.select_last_attacker(std::array<float, 2>{1.0F, 1.0F}, notices, 10.0F));
  EXPECT_EQ(world.selected, kMosswart);
  world.objects.weenie_mut(kMe)->qualities.reset();
  EXPECT_FALSE(world.select_last_attacker(std::array<float, 2>{1.0F, 1.0F}, notices, 10.0F));
}

}  // namespace
}  // namespace ostrel::client_model
