#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr ObjectId kGem{0x80000020};
constexpr std::uint32_t kSelfSpell = 10;
constexpr std::uint32_t kUntargeted = 11;
constexpr std::uint32_t kCreatureSpell = 12;
constexpr std::uint32_t kItemSpell = 13;
constexpr std::uint32_t kCompKey = 100;

assets::SpellBase spell(std::string name, std::vector<std::uint32_t> comps,
                        std::uint32_t bitfield = 0) {
  assets::SpellBase s;
  s.name = std::move(name);
  s.school = 1;
  s.bitfield = bitfield;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    s.raw_comps[i] = comps[i] + kCompKey;
  }
  s.comp_key = kCompKey;
  return s;
}

Notice warning(std::string text) {
  return notice::FeedbackText{std::move(text),
                              client_contract::Feedback{client_contract::feedback_kind::Local{},
                                                        client_contract::FeedbackSeverity::Warning},
                              26};
}

struct CastingWorld {
  World world;
  RecordingRequests requests;
  RecordingSink notices;

  CastingWorld() {
    add_player(world);
    add_monster(world, kDrudge, "Drudge");
    add_weenie(world, kGem, "Gem", 0x800);
    auto table = std::make_shared<assets::SpellTable>();
    table->spells[kSelfSpell] = spell("Heal Self I", {1, 2, 3, 4, 57}, kSelfTargetedSpell);
    table->spells[kUntargeted] = spell("Ring I", {1, 2});
    table->spells[kCreatureSpell] = spell("Flame Bolt I", {1, 2, 3, 4, 57, 50});
    table->spells[kItemSpell] = spell("Blade Bane I", {1, 2, 3, 4, 57});
    world.magic.spell_table = table;
  }

  std::size_t sent() const { return requests.requests().size(); }
  template <class T>
  const T* last() const {
    return requests.requests().empty() ? nullptr : requests.requests().back().get<T>();
  }
};

TEST(SpellCasting, SelfTargetedSpellGoesToThePlayerWithoutChecks) {
  CastingWorld c;
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kSelfSpell), std::nullopt);
  ASSERT_NE(c.last<protocol::MagicCastTargetedSpell>(), nullptr);
  EXPECT_EQ(*c.last<protocol::MagicCastTargetedSpell>(),
            (protocol::MagicCastTargetedSpell{kMe, kSelfSpell}));
  EXPECT_TRUE(c.notices.notices().empty());
  EXPECT_EQ(c.world.departure, Departure{DepartureCast{kSelfSpell}});
  EXPECT_EQ(c.world.magic.busy_count, 1U);
  EXPECT_EQ(c.world.magic.casts_unanswered, 1U);
  EXPECT_TRUE(c.world.magic.casting);
}

TEST(SpellCasting, UntargetedAndUnknownSpells) {
  CastingWorld c;
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kUntargeted), std::nullopt);
  ASSERT_NE(c.last<protocol::MagicCastUntargetedSpell>(), nullptr);
  EXPECT_EQ(c.last<protocol::MagicCastUntargetedSpell>()->spell_id, kUntargeted);
  // A spell the table lacks, or no table, is ignored.
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, 999), std::nullopt);
  c.world.magic.spell_table.reset();
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kCreatureSpell), std::nullopt);
  EXPECT_EQ(c.sent(), 1U);
  EXPECT_EQ(c.world.magic.busy_count, 1U);
}

TEST(SpellCasting, TargetedSpellNeedsASuitableSelection) {
  CastingWorld c;
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kCreatureSpell),
            "You must select a suitable target before casting this spell");
  c.world.selected = kMe;
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kCreatureSpell),
            "You cannot cast this spell upon yourself");
  EXPECT_EQ(c.sent(), 0U);
  EXPECT_EQ(
      c.notices.notices(),
      (std::vector<Notice>{warning("You must select a suitable target before casting this spell"),
                           warning("You cannot cast this spell upon yourself")}));
  EXPECT_EQ(c.world.magic.busy_count, 0U);
}

TEST(SpellCasting, TargetedCastAnnouncesAndMarksTheAppraisalChanged) {
  CastingWorld c;
  c.world.selected = kDrudge;
  c.world.appraisals.set(kDrudge, protocol::AppraisalProfile{});
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kCreatureSpell), std::nullopt);
  EXPECT_EQ(c.notices.notices(), (std::vector<Notice>{warning("Casting Flame Bolt I")}));
  ASSERT_NE(c.last<protocol::MagicCastTargetedSpell>(), nullptr);
  EXPECT_EQ(*c.last<protocol::MagicCastTargetedSpell>(),
            (protocol::MagicCastTargetedSpell{kDrudge, kCreatureSpell}));
  EXPECT_TRUE(c.world.appraisals.origin(kDrudge)->changed);
  EXPECT_EQ(c.world.magic.busy_count, 1U);
}

TEST(SpellCasting, TargetCompatibility) {
  CastingWorld c;
  Weenie stack = *c.world.objects.weenie(kGem);
  stack.id = ObjectId{0x80000030};
  stack.pwd.stack_size = 5;
  c.world.objects.tables.weenies.insert(stack.id, stack);
  Weenie pet = *c.world.objects.weenie(kDrudge);
  pet.id = ObjectId{0x80000031};
  pet.pwd.name = "Wasp";
  pet.pwd.pet_owner = ObjectId{0x50000009};
  c.world.objects.tables.weenies.insert(pet.id, pet);
  struct Case {
    bool wants;
    ObjectId target;
    std::uint32_t type;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {false, kDrudge, 0, std::nullopt},
      {true, kDrudge, 0, "This spell would require no target"},
      {false, kDrudge, 0x10, "This spell would require a target"},
      {true, kMe, 0x10, "You cannot cast this spell upon yourself"},
      {true, kDrudge, 0x10, std::nullopt},
      {true, ObjectId{0x12345}, 0x10, ""},
      {true, stack.id, 0x800, "Cannot cast spell on a stack of items."},
      {true, kGem, 0x10, "This spell cannot be cast on Gem"},
      {true, kGem, 0x800, "This spell cannot be cast on Gem"},
      {true, pet.id, 0x10, "This spell cannot be cast on Wasp"},
      // An item spell may go on the player or on a creature of another type.
      {true, kMe, 0x8107, std::nullopt},
      {true, kDrudge, 0x100, std::nullopt},
  };
  for (const Case& k : cases) {
    RecordingSink loud;
    EXPECT_EQ(
        c.world.object_compatible_with_spell_target_type(loud, k.wants, k.target, k.type, false),
        k.expected)
        << k.target.value << " " << k.type;
    const bool shown = k.expected && !k.expected->empty();
    EXPECT_EQ(loud.notices().size(), shown ? 1U : 0U) << k.target.value << " " << k.type;
    RecordingSink quiet;
    EXPECT_EQ(
        c.world.object_compatible_with_spell_target_type(quiet, k.wants, k.target, k.type, true),
        k.expected);
    EXPECT_TRUE(quiet.notices().empty());
  }
}

TEST(SpellCasting, MissingComponentOnlyWhenThePlayerUsesComponents) {
  CastingWorld c;
  const assets::SpellBase& bolt = c.world.magic.spell_table->spells.at(kCreatureSpell);
  // Components 1, 2, 3, 4, 57 and 50 are carried by classes 1001 and up.
  c.world.magic.catalogue = ComponentCatalogue::make(
      {{1, 1001}, {2, 1002}, {3, 1003}, {4, 1004}, {57, 1057}, {50, 1050}}, {});
  EXPECT_EQ(c.world.missing_component(bolt), std::nullopt);
  Qualities& q = *c.world.objects.weenie_mut(kMe)->qualities;
  q.bools.emplace();
  (*q.bools)[68] = true;
  EXPECT_EQ(c.world.missing_component(bolt), 1U);
  for (std::uint32_t cls : {1001U, 1002U, 1003U, 1004U}) {
    c.world.magic.components.class_ids.insert(cls);
  }
  EXPECT_EQ(c.world.missing_component(bolt), 57U);
  c.world.selected = kDrudge;
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kCreatureSpell),
            "You do not have all of this spell's components");
  EXPECT_EQ(c.sent(), 0U);
  c.world.magic.components.class_ids.insert(1057);
  c.world.magic.components.class_ids.insert(1050);
  EXPECT_EQ(c.world.missing_component(bolt), std::nullopt);
  EXPECT_EQ(c.world.cast_spell(c.requests, c.notices, kCreatureSpell), std::nullopt);
  EXPECT_EQ(c.sent(), 1U);
}

TEST(SpellCasting, FormulaIsPersonalUnlessFocusedOrInfused) {
  CastingWorld c;
  c.world.player_system.account = "zyx";
  assets::SpellBase s = spell("Bolt", {1, 2, 3, 4, 57, 50, 8, 9});
  s.formula_version = 3;
  rules::SpellFormula personal = raw_formula(s);
  randomize_for_name(personal, "zyx", 3);
  EXPECT_EQ(c.world.spell_formula(s), personal);
  const rules::SpellFormula scarabs = rules::scarab_only_formula(raw_formula(s));
  ASSERT_NE(personal, scarabs);

  // Infused for war magic (school 1).
  Qualities& q = *c.world.objects.weenie_mut(kMe)->qualities;
  q.ints.emplace();
  (*q.ints)[297] = 1;
  EXPECT_EQ(c.world.spell_formula(s), scarabs);
  (*q.ints)[297] = 0;
  EXPECT_EQ(c.world.spell_formula(s), personal);

  // A focus pack of the school held directly by the player.
  c.world.magic.school_pack_wcid[1] = 7777;
  Weenie pack;
  pack.id = ObjectId{0x80000050};
  pack.pwd.wcid = 7777;
  c.world.objects.tables.weenies.insert(pack.id, pack);
  ObjectInventory inv;
  inv.container = kMe;
  inv.containers = {pack.id};
  c.world.objects.tables.inventories.insert(kMe, inv);
  EXPECT_EQ(c.world.spell_formula(s), scarabs);
  // Without the player's qualities the focus is not looked at.
  c.world.objects.weenie_mut(kMe)->qualities.reset();
  EXPECT_EQ(c.world.spell_formula(s), personal);
}

TEST(SpellCasting, ResearchRefusals) {
  CastingWorld c;
  const std::vector<std::uint32_t> classes = {1001, 1002};
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, false),
            "This world has no spell research.");
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, {}, true), std::nullopt);
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, true),
            "You must first enter magic mode to test spell formulae");
  c.world.combat.combat_mode = CombatMode::Magic;
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, true),
            "You must first select a target for the spell");
  c.world.selected = kDrudge;
  c.world.magic.busy_count = 1;
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, true), "You're too busy!");
  // One outstanding action is allowed while an appraisal answer is awaited.
  c.world.appraisals.awaiting_answer = kGem;
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, true), std::nullopt);
  EXPECT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, true), "You're too busy!");
  EXPECT_EQ(c.sent(), 1U);
  EXPECT_EQ(c.notices.notices().size(), 5U);
}

TEST(SpellCasting, ResearchBuildsTheFormulaFromTheFirstEightAndFindsTheSpell) {
  CastingWorld c;
  c.world.player_system.account = "zyx";
  c.world.combat.combat_mode = CombatMode::Magic;
  c.world.selected = kDrudge;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  for (std::uint32_t scid : {1U, 2U, 3U, 4U, 57U, 50U, 8U, 9U, 10U}) {
    pairs.emplace_back(scid, 1000 + scid);
  }
  c.world.magic.catalogue = ComponentCatalogue::make(pairs, {});
  const std::vector<std::uint32_t> classes = {1001, 1002, 1003, 1004, 1057, 1050, 1008, 1009, 1010};
  ASSERT_EQ(c.world.test_spell_formula(c.requests, c.notices, classes, true), std::nullopt);
  const auto* sent = c.last<protocol::MagicTestSpellFormula>();
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->components, (std::array<std::uint32_t, 8>{1, 2, 3, 4, 57, 50, 8, 9}));
  EXPECT_EQ(sent->target, kDrudge);
  ASSERT_TRUE(c.world.magic.pending_research);
  EXPECT_EQ(c.world.magic.pending_research->components,
            std::vector<std::uint32_t>(classes.begin(), classes.begin() + 8));
  EXPECT_EQ(c.world.magic.pending_research->expected_spell, std::nullopt);
  EXPECT_EQ(c.world.magic.busy_count, 1U);

  // The expected spell is the one whose personal formula the components make.
  c.world.magic.pending_research.reset();
  c.world.magic.busy_count = 0;
  const std::vector<std::uint32_t> bolt = {1001, 1002, 1003, 1004, 1057, 1050};
  ASSERT_EQ(c.world.test_spell_formula(c.requests, c.notices, bolt, true), std::nullopt);
  EXPECT_EQ(c.world.magic.pending_research->expected_spell, kCreatureSpell);
}

TEST(SpellCasting, ResearchUseDoneRecordsOnlyAnUpdatedSuccess) {
  CastingWorld c;
  c.world.magic.pending_research = PendingResearch{{1001, 1002}, kCreatureSpell, false};
  c.world.research_use_done(0);
  EXPECT_FALSE(c.world.magic.pending_research);
  EXPECT_FALSE(c.world.magic.research_success);
  c.world.magic.pending_research = PendingResearch{{1001, 1002}, kCreatureSpell, true};
  c.world.research_use_done(0x3F);
  EXPECT_FALSE(c.world.magic.research_success);
  c.world.magic.pending_research = PendingResearch{{1001, 1002}, kCreatureSpell, true};
  c.world.research_use_done(0);
  EXPECT_EQ(c.world.magic.research_serial, 1U);
  EXPECT_EQ(c.world.magic.research_success, (client_contract::ResearchSuccess{1, {1001, 1002}}));
}

TEST(SpellCasting, UseDoneLowersTheCounters) {
  CastingWorld c;
  EXPECT_EQ(c.world.use_done(0x10), 0x10U);
  EXPECT_EQ(c.world.magic.busy_count, 0U);
  EXPECT_EQ(c.world.magic.uses_done, 1U);
  EXPECT_EQ(c.world.magic.last_use_error, 0x10U);
  c.world.cast_spell(c.requests, c.notices, kSelfSpell);
  c.world.cast_spell(c.requests, c.notices, kSelfSpell);
  c.world.use_done(0);
  EXPECT_TRUE(c.world.magic.casting);
  EXPECT_EQ(c.world.magic.busy_count, 1U);
  c.world.use_done(0);
  EXPECT_FALSE(c.world.magic.casting);
  EXPECT_EQ(c.world.magic.casts_unanswered, 0U);

  // A vendor transaction stays only when refreshed and answered without error.
  c.world.shop.pending_transaction = PendingSell{{kGem}, true};
  c.world.use_done(0);
  EXPECT_TRUE(c.world.shop.pending_transaction);
  c.world.use_done(1);
  EXPECT_FALSE(c.world.shop.pending_transaction);
  c.world.shop.pending_transaction = PendingSell{{kGem}, false};
  c.world.use_done(0);
  EXPECT_FALSE(c.world.shop.pending_transaction);
}

TEST(SpellCasting, ItemManaAnswer) {
  CastingWorld c;
  EXPECT_FALSE(c.world.receive_item_mana(c.requests, kGem, true, 40.0F));
  c.world.selected = kGem;
  EXPECT_TRUE(c.world.receive_item_mana(c.requests, kGem, true, 40.0F));
  EXPECT_EQ(c.world.selected_meters.mana, 40.0F);
  EXPECT_FALSE(c.world.receive_item_mana(c.requests, kGem, false, 0.0F));
  ASSERT_NE(c.last<protocol::ItemQueryItemMana>(), nullptr);
  EXPECT_EQ(c.last<protocol::ItemQueryItemMana>()->object, ObjectId{0});
  c.world.world_rules.selection_asks_any_mana = true;
  EXPECT_FALSE(c.world.receive_item_mana(c.requests, kGem, false, 0.0F));
  EXPECT_EQ(c.sent(), 1U);
}

}  // namespace
}  // namespace ostrel::client_model
