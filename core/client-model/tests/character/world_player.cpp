// The player through the World: the player description's qualities and where they go, the
// vitals computed from them, the installed vital formulas, the player module and options,
// the training requests, contents lists and portal storms.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-model/character/advancement.hpp>
#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/record_form.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

namespace sv = stat_value;

Weenie& add(World& world, std::uint32_t id) {
  return add_weenie(world, oid(id), "");
}

// A description with coins, two data ids, endurance 100 and health with 10 bought ranks.
protocol::KcQualities description(std::int32_t coins) {
  protocol::KcQualities payload;
  payload.base.weenie_type = 1;
  payload.base.tables.ints = protocol::PackedHash<std::uint32_t, std::int32_t>{8, {{20, coins}}};
  payload.base.tables.dids = protocol::PackedHash<std::uint32_t, DataId>{
      8, {{1, DataId{0x02000001}}, {4, DataId{0x30000002}}}};
  protocol::AttributeCache cache;
  cache.flags = 0x2 | 0x40;
  cache.endurance = protocol::Attribute{0, 100, 0};
  cache.health = protocol::SecondaryAttribute{protocol::Attribute{10, 0, 0}, 45};
  payload.attribute_cache = cache;
  return payload;
}

assets::Attribute2ndTable formulas() {
  assets::Attribute2ndTable table;
  // Health maximum: endurance / 2 plus the bought ranks.
  table.health = assets::SkillFormula{0, 1, 0, 2, 2, 0};
  table.stamina = assets::SkillFormula{0, 1, 0, 1, 2, 0};
  table.mana = assets::SkillFormula{0, 1, 0, 1, 6, 0};
  return table;
}

TEST(WorldPlayerDescription, SetPlayerGivesTheKnownWeenieQualitiesOnce) {
  World world;
  add(world, kPlayer);
  EXPECT_EQ(world.player_qualities(), nullptr);
  ASSERT_TRUE(world.set_player(oid(kPlayer)));
  ASSERT_NE(world.player_qualities(), nullptr);
  EXPECT_EQ(*world.player_qualities(), Qualities{});
  EXPECT_FALSE(world.set_player(oid(kPlayer)));
  EXPECT_FALSE(world.set_player(oid(0x50000002)));
  EXPECT_EQ(world.objects.player, oid(kPlayer));
}

TEST(WorldPlayerDescription, DescriptionInstallsOnTheWeenieWhenAndOnceItIsKnown) {
  World world;
  world.set_player(oid(kPlayer));
  // The description arrives before the player's object: it waits in player_desc.
  EXPECT_EQ(world.apply_player_desc_qualities(description(700), ServerTime{5}), 2U);
  EXPECT_EQ(world.player_qualities(), nullptr);
  EXPECT_EQ(world.shop.total_value, 0);

  protocol::ObjectCreatePayload create;
  create.id = oid(kPlayer);
  create.wdesc.name = "Ilsa";
  RecordingSink notices;
  RecordingRequests requests;
  world.create_or_merge(create, dispatch_to(notices), requests, ServerTime{6});
  ASSERT_NE(world.player_qualities(), nullptr);
  EXPECT_EQ(world.player_qualities()->inq_int(20), 700);
  EXPECT_EQ(world.shop.total_value, 700);

  // A later description replaces the qualities whole.
  EXPECT_EQ(world.apply_player_desc_qualities(protocol::KcQualities{}, ServerTime{7}), 0U);
  EXPECT_EQ(world.player_qualities()->ints, std::nullopt);
  EXPECT_EQ(world.shop.total_value, 0);

  world.release_player_desc();
  EXPECT_EQ(world.player_desc, std::nullopt);
  EXPECT_EQ(world.player_qualities(), nullptr);
}

TEST(WorldPlayerDescription, SetPlayerAfterTheDescriptionInstallsIt) {
  World world;
  add(world, kPlayer);
  world.apply_player_desc_qualities(description(12), ServerTime{1});
  ASSERT_TRUE(world.set_player(oid(kPlayer)));
  ASSERT_NE(world.player_qualities(), nullptr);
  EXPECT_EQ(world.player_qualities()->inq_int(20), 12);
}

TEST(WorldPlayerDescription, TheInventoryKnowsTheSpellBookOnceTheDescriptionArrived) {
  World world;
  add(world, kPlayer);
  world.set_player(oid(kPlayer));
  EXPECT_FALSE(player_description_known(world));
  EXPECT_EQ(spell_book_holds(world, 77), std::nullopt);

  protocol::KcQualities payload = description(0);
  payload.spell_book = protocol::PackedHash<std::uint32_t, protocol::SpellBookPage>{
      8, {{77, protocol::SpellBookPage{}}}};
  world.apply_player_desc_qualities(payload, ServerTime{1});
  EXPECT_TRUE(player_description_known(world));
  EXPECT_EQ(spell_book_holds(world, 77), true);
  EXPECT_EQ(spell_book_holds(world, 78), false);
  // A spell learned since is in the weenie's copy, which the inventory reads.
  world.player_qualities_mut()->spell_book->emplace(78, protocol::SpellBookPage{});
  EXPECT_EQ(spell_book_holds(world, 78), true);
  world.release_player_desc();
  EXPECT_FALSE(player_description_known(world));
  EXPECT_EQ(spell_book_holds(world, 77), std::nullopt);
}

TEST(WorldVitals, ComputedFromTheAttributesWithTheInstalledFormulas) {
  World world;
  add(world, kPlayer);
  world.set_player(oid(kPlayer));
  world.apply_player_desc_qualities(description(0), ServerTime{1});
  // No formulas yet: nothing can be computed.
  EXPECT_EQ(world.player_vital(rules::VitalPool::Health), std::nullopt);

  world.install_vital_formulas(formulas());
  EXPECT_EQ(world.player_vital(rules::VitalPool::Health), (VitalReading{45, 60}));
  // Stamina: endurance alone, no record of its own, current value unknown.
  EXPECT_EQ(world.player_vital(rules::VitalPool::Stamina), std::nullopt);

  // A received current value above the maximum is held to it.
  ASSERT_EQ(world.apply_player_quality_update({std::nullopt, sv::Attribute2ndLevel{90},
                                               StatKey::of(StatKind::Attribute2nd, 2), 1}),
            Outcome::Applied);
  EXPECT_EQ(world.player_vital(rules::VitalPool::Health), (VitalReading{60, 60}));
  // Raising endurance raises the maximum.
  ASSERT_EQ(world.apply_player_quality_update(
                {std::nullopt, sv::AttributeLevel{20}, StatKey::of(StatKind::Attribute, 2), 1}),
            Outcome::Applied);
  EXPECT_EQ(world.player_vital(rules::VitalPool::Health), (VitalReading{60, 70}));
}

TEST(WorldVitals, FormulasAndFilterMoveToTheNextSession) {
  World old;
  old.install_vital_formulas(formulas());
  old.install_quality_filter(assets::QualityFilter{});
  World fresh;
  fresh.preserve_vital_formulas_from(old);
  EXPECT_EQ(fresh.vital_formulas, formulas());
  EXPECT_TRUE(fresh.quality_filter.has_value());
  EXPECT_EQ(old.vital_formulas, std::nullopt);
  EXPECT_EQ(old.quality_filter, std::nullopt);
}

TEST(WorldContents, ViewContentsReplacesTheListsAndKeepsThePlacements) {
  World world;
  RecordingSink notices;
  world.view_object_contents(oid(0x80000001), {{oid(2), false}, {oid(3), true}, {oid(4), false}},
                             notices);
  const ObjectInventory* inv = world.objects.inventory(oid(0x80000001));
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->container, oid(0x80000001));
  EXPECT_EQ(inv->items, (std::vector<ObjectId>{oid(2), oid(4)}));
  EXPECT_EQ(inv->containers, (std::vector<ObjectId>{oid(3)}));

  world.objects.tables.inventories.get_mut(oid(0x80000001))->set_placement(oid(2), 0x10, 0);
  world.view_object_contents(oid(0x80000001), {{oid(5), false}}, notices);
  inv = world.objects.inventory(oid(0x80000001));
  EXPECT_EQ(inv->items, (std::vector<ObjectId>{oid(5)}));
  EXPECT_TRUE(inv->containers.empty());
  EXPECT_EQ(inv->placements, (std::vector<InventoryPlacement>{{oid(2), 0x10, 0}}));
  EXPECT_EQ(notices.take(), (std::vector<Notice>{notice::ContentsChanged{oid(0x80000001)},
                                                 notice::ContentsChanged{oid(0x80000001)}}));
}

TEST(WorldPlayerModule, ModuleInstallsAndDeferredChangesGoBackOnTheFrameStep) {
  World world;
  protocol::PlayerModule module;
  module.options = 0x00010000;   // most weather effects off
  module.options2 = 0x00000001;  // persistent day
  const auto effects = world.install_player_module(module);
  EXPECT_EQ(effects[0], (OptionSideEffect{OptionSideEffectKind::SetDay, true}));
  EXPECT_EQ(effects[2], (OptionSideEffect{OptionSideEffectKind::EnableWeather, false}));
  EXPECT_EQ(world.player_system.options.options, 0x00010000U);

  RecordingSink notices;
  RecordingRequests requests;
  // ShowTooltips is saved with the module, not sent at once.
  const OptionChange change = world.set_player_option(requests, 8, true, ServerTime{100});
  EXPECT_TRUE(change.save_later);
  EXPECT_TRUE(requests.empty());
  world.use_time(dispatch_to(notices), requests, ServerTime{580});
  EXPECT_TRUE(requests.empty());
  world.use_time(dispatch_to(notices), requests, ServerTime{580.5});
  ASSERT_EQ(requests.size(), 1U);
  const auto* sent = requests.requests()[0].get<protocol::CharacterCharacterOptionsEvent>();
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->module.options, 0x00010100U);
  // Saved once: the next frames send nothing more.
  world.use_time(dispatch_to(notices), requests, ServerTime{2000});
  EXPECT_EQ(requests.size(), 1U);
}

TEST(WorldPlayerModule, OptionsTheInventoryReadsFollowTheModule) {
  World world;
  EXPECT_FALSE(player_option_on(world, InventoryOption::MainPackPreferred));
  protocol::PlayerModule module;
  module.options2 = 0x00004000;
  world.install_player_module(module);
  EXPECT_TRUE(player_option_on(world, InventoryOption::MainPackPreferred));
  RecordingRequests requests;
  world.set_player_option(requests, 41, false, ServerTime{1});
  EXPECT_FALSE(player_option_on(world, InventoryOption::MainPackPreferred));
}

TEST(WorldTraining, SkillRaisesAndClassChangesFollowTheSkillsClass) {
  struct Case {
    std::optional<std::uint32_t> sac;  // none: no record of the skill
    bool raise_sent;
    bool class_change_sent;
  };
  const Case cases[] = {
      {std::nullopt, false, true},
      {0, false, true},
      {1, false, true},
      {2, true, false},
      {3, true, false},
      {4, false, true},
  };
  for (const Case& c : cases) {
    World world;
    add(world, kPlayer);
    world.set_player(oid(kPlayer));
    if (c.sac) {
      protocol::Skill skill;
      skill.sac = *c.sac;
      world.player_qualities_mut()->skills = std::map<std::uint32_t, protocol::Skill>{{6, skill}};
    }
    RecordingRequests requests;
    EXPECT_EQ(world.train_skill(requests, 6, 1000), c.raise_sent);
    EXPECT_EQ(world.train_skill_advancement_class(requests, 6, 4), c.class_change_sent);
    std::vector<Request> expected;
    if (c.raise_sent) {
      expected.emplace_back(protocol::TrainSkill{6, 1000});
    }
    if (c.class_change_sent) {
      expected.emplace_back(protocol::TrainSkillAdvancementClass{6, 4});
    }
    EXPECT_EQ(requests.requests(), expected) << c.sac.value_or(99);
  }
}

TEST(WorldTraining, AttributesVitalsAndTheSpellbookFilterAreSentAsAsked) {
  World world;  // no player at all: nothing to check against
  RecordingRequests requests;
  world.train_attribute(requests, 2, 500);
  world.train_attribute_2nd(requests, 1, 600);
  send_spellbook_filter(requests, 0x3FFF);
  EXPECT_FALSE(world.train_skill(requests, 6, 1));
  EXPECT_EQ(
      requests.requests(),
      (std::vector<Request>{protocol::TrainAttribute{2, 500}, protocol::TrainAttribute2nd{1, 600},
                            protocol::CharacterSpellbookFilterEvent{0x3FFF}}));
}

TEST(WorldPortalStorms, LinesLevelsAndEffectIntensities) {
  World world;
  world.portal_storm_brewing(0.4F);
  world.portal_storm_imminent(0.9F);
  EXPECT_EQ(world.portal_storm_level, 0.9F);
  world.portal_storm_subsided();
  EXPECT_EQ(world.portal_storm_level, 0.0F);
  world.portal_storm_imminent(0.7F);
  world.portal_storm_struck();
  EXPECT_EQ(world.portal_storm_level, 0.0F);
  EXPECT_EQ(world.portal_storms_struck, 1U);
  EXPECT_EQ(world.pending_portal_storm_scripts, (std::vector<float>{0.0F, 1.0F, 1.0F}));
  std::vector<std::pair<std::string, std::uint32_t>> lines;
  for (const FinalString& line : world.scroll.pending) {
    lines.emplace_back(line.body, line.chat_type);
  }
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[0],
            std::make_pair(
                std::string("This area is getting too crowded - a Portal Storm is brewing."), 26U));
  EXPECT_EQ(
      lines[1],
      std::make_pair(std::string("A Portal Storm is imminent - leave this crowded area!"), 26U));
  EXPECT_EQ(lines[2], std::make_pair(std::string("The Portal Storm has subsided"), 26U));
  EXPECT_EQ(lines[4].second, 0U);
  EXPECT_NE(lines[4].first.find("The Portal Storm has teleported you away from the crowded area!"),
            std::string::npos);
}

TEST(WorldStart, TablesDescriptionAndTextEncodingStartEmpty) {
  const World world;
  EXPECT_EQ(world.vital_formulas, std::nullopt);
  EXPECT_EQ(world.quality_filter, std::nullopt);
  EXPECT_EQ(world.player_desc, std::nullopt);
  EXPECT_EQ(world.player_objdesc, std::nullopt);
  EXPECT_TRUE(world.ai_fellows.empty());
  EXPECT_EQ(world.fellowship.fellowship, std::nullopt);
  EXPECT_EQ(world.allegiance.monarch, std::nullopt);
  EXPECT_EQ(world.era_features, world.player_system.era_features);
  // The chat text store converts as the Windows code page unless the runtime says otherwise.
  EXPECT_EQ(primitives::to_form(world.scroll.encoding), "HostText(Cp1252)");
  EXPECT_EQ(world.scroll.encoding->acp(), 1252U);
}

}  // namespace
}  // namespace ostrel::client_model
