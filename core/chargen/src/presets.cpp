#include <ostrel/chargen/creation_rules.hpp>
#include <ostrel/chargen/presets.hpp>
#include <ostrel/chargen/state.hpp>

#include <algorithm>

namespace ostrel::chargen {

namespace {

const std::vector<Preset>& launch_presets() {
  static const std::vector<Preset> list{
      Preset{"four",
             "Four-School Mage",
             "Every school of magic and Mana Conversion, all trained.",
             "This was the mage most players recommended in 2000. You can buff, heal, travel and "
             "fight from the first day. Casting the same spell again and again weakens it for "
             "everyone, and four schools give you many spells to rotate.",
             {"Train Melee Defense at level 12.", "Train Lockpick or Crossbow at level 26."},
             "Gharu’ndim bring a staff, Aluvians a dagger and Sho their fists as backup weapons.",
             "Community build of the launch era",
             "",
             {Variant{{}, {30, 50, 10, 40, 100, 100}, {}, {31, 32, 33, 34, 16}, {}}}},
      Preset{
          "fourmana",
          "Four-School Mage, Mana",
          "Mana Conversion specialized, with Item Enchantment soon after.",
          "Specializing Mana Conversion makes every spell cheaper to cast. Creature, Life and War "
          "are trained from the start. The last two credits go to Assess Person so none are lost.",
          {"Train Item Enchantment between levels 9 and 16."},
          "Gharu’ndim and Sho both suit it.",
          "Community build of the launch era",
          "Needs Gharu’ndim or Sho heritage. Aluvians already have Assess Person free, and its two "
          "credits would be lost.",
          {Variant{{2, 3}, {30, 50, 10, 40, 100, 100}, {16}, {31, 33, 34, 19}, {}}}},
      Preset{"veyl",
             "Veyl Mage",
             "A support mage who buffs, heals and opens portals.",
             "Creature Enchantment and Life Magic are specialized, so buffs and heals are strong "
             "early. Item Enchantment brings portal recall and armor spells. Specializing pays off "
             "less in this era, and the choice is permanent.",
             {"Train War Magic once you have 16 credits."},
             "Any heritage suits it.",
             "Community build of the launch era",
             "",
             {Variant{{}, {30, 50, 10, 40, 100, 100}, {31, 33}, {32, 16}, {}}}},
      Preset{"battle",
             "Battle Mage",
             "Two specialized schools for strong solo play.",
             "War Magic and Life Magic are both specialized for strong attacks and heals. The last "
             "two credits go to Assess Person so none are lost. Specializing pays off less in this "
             "era, and the choice is permanent.",
             {"Add Mana Conversion, Item and Creature Enchantment with level credits."},
             "Gharu’ndim and Sho both suit it.",
             "Community build of the launch era",
             "Needs Gharu’ndim or Sho heritage. Aluvians already have Assess Person free, and its "
             "two credits would be lost.",
             {Variant{{2, 3}, {30, 50, 10, 40, 100, 100}, {34, 33}, {19}, {}}}},
      Preset{"archer",
             "Archer",
             "A crossbow archer who trains everything useful.",
             "Crossbow, Melee Defense, Healing and Fletching keep you fighting and supplied. Item "
             "Enchantment gives portal spells and bow buffs, and Life Magic heals you. Focus and "
             "Self start at 30 so Arcane Lore and your spells can be used.",
             {"Train Alchemy for special arrows, or make an alchemy mule."},
             "Sho get Unarmed Combat free and Aluvians get Dagger free. Both make good backup "
             "weapons.",
             "Community build of the launch era",
             "",
             {Variant{{}, {60, 40, 100, 70, 30, 30}, {}, {3, 32, 21, 6, 37, 14, 33}, {}}}},
      Preset{"fighter",
             "Fighter",
             "A fighter who specializes only the heritage weapon.",
             "Your heritage weapon is free to train, so specializing it costs little. Everything "
             "else is trained, which suits this era’s rules. Healing, Life and Item Enchantment "
             "cover healing, buffs and portals.",
             {"Raise Focus and Self so your spells keep up."},
             "Sho fight with their fists, Gharu’ndim with a staff and Aluvians with a dagger. Sho "
             "add Assess Creature, and the others add Lockpick.",
             "Community build of the launch era",
             "",
             {Variant{{3}, {100, 20, 100, 50, 30, 30}, {13}, {6, 21, 33, 32, 14, 27}, {}},
              Variant{{2}, {100, 20, 100, 50, 30, 30}, {10}, {6, 21, 33, 32, 14, 23}, {}},
              Variant{{1}, {60, 20, 100, 90, 30, 30}, {4}, {6, 21, 33, 32, 14, 23}, {}}}},
      Preset{"sword",
             "Swordsman",
             "A sword fighter with high attack and defense.",
             "Sword and Melee Defense are specialized and backed by maxed Strength, Coordination "
             "and Quickness. Healing keeps you going between fights. Item Enchantment starts low "
             "and is there for portal recall until Focus and Self are raised.",
             {"Train Life Magic once you have 12 credits."},
             "Any heritage suits it.",
             "Community build of the launch era",
             "",
             {Variant{{}, {100, 10, 100, 100, 10, 10}, {11, 6}, {21, 32}, {}}}},
  };
  return list;
}

const std::vector<Preset>& infiltration_presets() {
  static const std::vector<Preset> list{
      Preset{"veyl",
             "Veyl Mage",
             "A support mage who buffs, heals and opens portals.",
             "Creature Enchantment and Life Magic are specialized, so your buffs and heals are "
             "strong from the first day. Item Enchantment brings portal recall and armor spells. "
             "War Magic joins later for damage.",
             {"Train War Magic at level 26."},
             "Any heritage suits it. Gharu’ndim start with a staff skill for emergencies.",
             "Community build of the infiltration era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {31, 33}, {32, 16}, {}}}},
      Preset{"claw",
             "CLaW Mage",
             "A war mage who buffs and travels without help.",
             "War Magic is specialized for damage. Creature, Item and Mana Conversion are trained, "
             "so you cast your own buffs and portals from the start. The name stands for Creature, "
             "Life and War.",
             {"Train Life Magic at level 16.", "Specialize Life Magic at level 40.",
              "Specialize Creature Enchantment at level 80."},
             "Any heritage suits it.",
             "Community build of the infiltration era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {34}, {31, 32, 16}, {}}}},
      Preset{"battle",
             "Battle Mage",
             "Two specialized schools for strong solo play.",
             "War Magic and Life Magic are both specialized, so your attacks and heals are strong "
             "from level one. You start without buffs of your own and add them with level credits.",
             {"Train Mana Conversion at level 5.", "Train Item Enchantment at level 16.",
              "Train Creature Enchantment at level 40."},
             "Any heritage suits it.",
             "Community build of the infiltration era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {34, 33}, {}, {}}}},
      Preset{"melee",
             "Melee Mage",
             "A war mage who can stand in melee.",
             "War Magic is specialized for damage. Melee Defense and high Quickness let you take "
             "hits while you cast. The credits you keep buy Life Magic early.",
             {"Train Life Magic at level 7.", "Train Item Enchantment at level 20.",
              "Train Creature Enchantment at level 50.", "Specialize Melee Defense at level 100."},
             "Any heritage suits it.",
             "Community build of the infiltration era",
             "",
             {Variant{{}, {10, 30, 10, 80, 100, 100}, {34}, {16, 6}, {}}}},
      Preset{"archer",
             "Archer",
             "A bow or crossbow archer with a dagger for close fights.",
             "Your bow and your dagger both draw on maxed Coordination and Quickness. Fletching "
             "keeps you in arrows, Healing keeps you on your feet, and Melee Defense helps when "
             "enemies close in. Arcane Lore lets you use magic jewelry and armor.",
             {"Train Life Magic at level 16.", "Train Creature Enchantment at level 40.",
              "Train Item Enchantment at level 80."},
             "Aluvians get Dagger free, which leaves room for a bow. Gharu’ndim and Sho take a "
             "crossbow.",
             "Community build of the infiltration era",
             "",
             {Variant{{1}, {10, 10, 100, 100, 100, 10}, {2, 4}, {16, 14, 6, 37, 21}, {}},
              Variant{{2, 3}, {10, 10, 100, 100, 100, 10}, {3, 4}, {16, 14, 6, 37, 21}, {}}}},
      Preset{"hfight",
             "Heritage Fighter",
             "A fighter who specializes the weapon their heritage knows.",
             "Sho fight with their fists and Gharu’ndim with a staff. Both skills are free, so "
             "specializing costs little. Melee Defense is specialized too, and high Focus feeds "
             "Healing, Arcane Lore and Life Magic.",
             {},
             "Sho use Unarmed Combat and Gharu’ndim use Staff.",
             "Community build of the infiltration era",
             "Needs Sho or Gharu’ndim heritage. Aluvian dagger fighters want Quickness, and the "
             "Archer and Swordsman suit them.",
             {Variant{{3},
                      {100, 10, 100, 10, 100, 10},
                      {13, 6},
                      {21, 33, 14},
                      {"Train Creature Enchantment at level 7.",
                       "Train Item Enchantment at level 20."}},
              Variant{{2},
                      {100, 10, 100, 10, 100, 10},
                      {10, 6},
                      {21, 33, 14},
                      {"Train Creature Enchantment at level 5.",
                       "Train Item Enchantment at level 16."}}}},
      Preset{"sword",
             "Swordsman",
             "A sword fighter with high attack and defense.",
             "Sword and Melee Defense are specialized and backed by maxed Strength, Coordination "
             "and Quickness. Healing keeps you going between fights. Item Enchantment starts low "
             "and is there for portal recall until Focus and Self are raised.",
             {"Train Life Magic at level 16.", "Train Creature Enchantment at level 40."},
             "Any heritage suits it. An axe or a mace costs 4 credits less to specialize.",
             "Community build of the infiltration era",
             "",
             {Variant{{}, {100, 10, 100, 100, 10, 10}, {11, 6}, {21, 32}, {}}}},
  };
  return list;
}

const std::vector<Preset>& eor_presets() {
  static const std::vector<Preset> list{
      Preset{"veyl",
             "Veyl Mage",
             "A support mage who buffs, heals and opens portals.",
             "Creature Enchantment and Life Magic are specialized, so your buffs and heals are "
             "strong from the first day. Item Enchantment brings portal recall and armor spells. "
             "War Magic joins later for damage.",
             {"Train War Magic at level 20."},
             "Any heritage suits it. Empyreans are born with Infused Life Magic.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {31, 33}, {32, 16}, {}}}},
      Preset{"claw",
             "CLaW Mage",
             "A war mage who buffs and travels without help.",
             "War Magic is specialized for damage. Creature, Item and Mana Conversion are trained, "
             "so you cast your own buffs and portals from the start. The name stands for Creature, "
             "Life and War.",
             {"Train Life Magic at level 12.", "Specialize Life Magic at level 32.",
              "Specialize Creature Enchantment at level 70."},
             "Any heritage suits it. Aluvian, Gharu’ndim, Sho and Viamontian are born with Jack of "
             "All Trades.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {34}, {31, 32, 16}, {}}}},
      Preset{"opal",
             "Opal Tank Mage",
             "A war mage with specialized buffs who can take a beating.",
             "Creature Enchantment and War Magic are both specialized, so your buffs and attacks "
             "are strong together. Maxed Endurance gives you the Health to hold your ground. Item "
             "Enchantment and Life Magic come with level credits.",
             {"Train Item Enchantment at level 7.", "Train Life Magic at level 32."},
             "Any heritage suits it. Aluvian, Gharu’ndim, Sho and Viamontian are born with Jack of "
             "All Trades.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {31, 34}, {16}, {}}}},
      Preset{"battle",
             "Battle Mage",
             "Two specialized schools for strong solo play.",
             "War Magic and Life Magic are both specialized, so your attacks and heals are strong "
             "from level one. You start without buffs of your own and add them with level credits.",
             {"Train Mana Conversion at level 3.", "Train Item Enchantment at level 12.",
              "Train Creature Enchantment at level 32."},
             "Any heritage suits it. Aluvian, Gharu’ndim, Sho and Viamontian are born with Jack of "
             "All Trades.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 100, 10, 10, 100, 100}, {34, 33}, {}, {}}}},
      Preset{
          "martyr",
          "Martyr Mage",
          "A Life mage whose damage grows with your Health.",
          "Life Magic is specialized for the Hecatomb spells, which hit harder the more Health you "
          "have. Endurance is maxed to give you that Health. Healing is specialized, and Creature, "
          "Item and Mana Conversion round out a support caster.",
          {"Specialize Mana Conversion at level 7.", "Specialize Creature Enchantment at level 20.",
           "Train Leadership at level 32 for Horns of Leadership."},
          "Any heritage suits it. Empyreans are born with Infused Life Magic.",
          "Community build of the end-of-retail era",
          "",
          {Variant{{}, {10, 100, 10, 10, 100, 100}, {33, 21}, {31, 32, 16}, {}}}},
      Preset{"melee",
             "Melee Mage",
             "A war mage who can stand in melee.",
             "War Magic is specialized for damage. Melee Defense and high Quickness let you take "
             "hits while you cast. The credits you keep buy Life Magic early.",
             {"Train Life Magic at level 5.", "Train Item Enchantment at level 16.",
              "Train Creature Enchantment at level 40.", "Specialize Melee Defense at level 90."},
             "Any heritage suits it. Aluvian, Gharu’ndim, Sho and Viamontian are born with Jack of "
             "All Trades.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 30, 10, 80, 100, 100}, {34}, {16, 6}, {}}}},
      Preset{"summon",
             "Summoner",
             "A Life mage who fights beside summoned creatures.",
             "Life Magic and Summoning are specialized. Coordination is maxed for Melee Defense, "
             "and Focus and Self power your spells. Summoning also draws on Endurance, so "
             "luminance auras help it grow.",
             {"Train Melee Defense at level 5.", "Train Item Enchantment at level 16.",
              "Train Void Magic at level 80."},
             "Any heritage suits it. Aluvian, Gharu’ndim, Sho and Viamontian are born with Jack of "
             "All Trades.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 10, 100, 10, 100, 100}, {33, 54}, {31, 16}, {}}}},
      Preset{
          "cov",
          "Covenant Warrior",
          "A warrior who needs no magic.",
          "Heavy Weapons and Melee Defense are specialized. Arcane Lore handles buffs from items, "
          "and Assess Creature lets you use Gearcrafted Lenses. Alchemy makes the throwing phials "
          "that weaken enemies, and the three defenses let you wear Covenant or Zurado armor.",
          {"Specialize Missile Defense at level 12.", "Specialize Magic Defense at level 50."},
          "Any heritage suits it. Umbraen, Penumbraen and Tumerok are born with critical-hit "
          "augmentations.",
          "Community build of the end-of-retail era",
          "",
          {Variant{{}, {100, 10, 100, 10, 100, 10}, {44, 6, 14, 27}, {21, 38}, {}}}},
      Preset{"cov2h",
             "Covenant Warrior, Two Handed",
             "The same warrior with a two-handed weapon.",
             "Two Handed Combat is specialized with Melee Defense, Arcane Lore and Assess "
             "Creature. Alchemy follows quickly with the credits you keep. The rest of the plan "
             "matches the Covenant Warrior.",
             {"Train Alchemy at level 5.", "Specialize Missile Defense at level 20.",
              "Specialize Magic Defense at level 70."},
             "Any heritage suits it. Umbraen, Penumbraen and Tumerok are born with critical-hit "
             "augmentations.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {100, 10, 100, 10, 100, 10}, {41, 6, 14, 27}, {21}, {}}}},
      Preset{"alch",
             "Combat Alchemist",
             "A thrower who fights with alchemical phials.",
             "Missile Weapons throws the phials, and Light Weapons covers fist fights while you "
             "gather supplies. Arcane Lore and Melee Defense are specialized. Fletching and "
             "Alchemy make your ammunition.",
             {"Train Alchemy at level 7.", "Train Item Enchantment at level 20.",
              "Train Mana Conversion at level 40.", "Specialize Alchemy at level 70."},
             "Any heritage suits it. Umbraen, Penumbraen and Tumerok are born with critical-hit "
             "augmentations.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {100, 10, 100, 100, 10, 10}, {14, 6, 47, 45}, {21, 37}, {}}}},
      Preset{"pvm",
             "PvM Archer",
             "An archer with a finesse weapon for close fights.",
             "Missile Weapons and Finesse Weapons are specialized and both draw on maxed "
             "Coordination and Quickness. Fletching, Healing and Melee Defense keep you supplied "
             "and standing. The credits you keep buy Life Magic early.",
             {"Train Life Magic at level 7.", "Train Creature Enchantment at level 20.",
              "Train Item Enchantment at level 50."},
             "Any heritage suits it. Umbraen, Penumbraen and Tumerok are born with critical-hit "
             "augmentations.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 10, 100, 100, 100, 10}, {47, 46}, {16, 6, 37, 21}, {}}}},
      Preset{"sarch",
             "Summoning Archer",
             "An archer whose summons draw the enemy away.",
             "Missile Weapons, Summoning and Melee Defense are specialized. Recklessness adds "
             "damage while enemies chase your summons. Fletching keeps you in arrows early on.",
             {"Specialize Recklessness at level 3.", "Train Healing at level 9.",
              "Train Life Magic at level 40.", "Specialize Magic Defense at level 100."},
             "Any heritage suits it. Umbraen, Penumbraen and Tumerok are born with critical-hit "
             "augmentations.",
             "Community build of the end-of-retail era",
             "",
             {Variant{{}, {10, 100, 100, 100, 10, 10}, {47, 54, 6}, {50, 37}, {}}}},
  };
  return list;
}
bool contains(std::span<const std::uint32_t> list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::span<const Preset> presets_for(primitives::EraId era) {
  switch (era.value()) {
    case primitives::EraId::Launch:
      return launch_presets();
    case primitives::EraId::Infiltration:
      return infiltration_presets();
    case primitives::EraId::Eor:
      break;
  }
  return eor_presets();
}

const Variant* variant(const Preset& preset, std::uint32_t heritage) {
  for (const Variant& candidate : preset.variants) {
    if (candidate.heritages.empty() || contains(candidate.heritages, heritage)) {
      return &candidate;
    }
  }
  return nullptr;
}

std::vector<std::uint32_t> heritages(const Preset& preset) {
  std::vector<std::uint32_t> out;
  for (const Variant& candidate : preset.variants) {
    for (std::uint32_t h : candidate.heritages) {
      if (!contains(out, h)) {
        out.push_back(h);
      }
    }
  }
  return out;
}

std::pair<bool, std::uint32_t> credits_used(const assets::CharGen& tables,
                                            const assets::SkillTable& skills,
                                            std::uint32_t heritage,
                                            std::span<const std::uint32_t> specialized,
                                            std::span<const std::uint32_t> trained) {
  std::uint32_t sum = 0;
  auto add = [&](std::uint32_t skill, bool specialise) {
    if (default_skill_class(&tables, &skills, heritage, skill) == kUnusable) {
      return false;
    }
    const SkillCosts costs = skill_costs(&tables, &skills, heritage, skill);
    // Read unsigned, an unknown price (-1) is as unaffordable as a real one of 999 or more.
    const auto cost = static_cast<std::uint32_t>(specialise ? costs.specializing : costs.training);
    if (cost >= 999) {
      return false;
    }
    sum += cost;
    return true;
  };
  for (std::uint32_t skill : specialized) {
    if (!add(skill, true)) {
      return {false, sum};
    }
  }
  for (std::uint32_t skill : trained) {
    if (contains(specialized, skill)) {
      continue;
    }
    if (!add(skill, false)) {
      return {false, sum};
    }
  }
  return {true, sum};
}

Fit fit(const Variant& chosen, const assets::CharGen& tables, const assets::SkillTable& skills,
        std::uint32_t heritage, const primitives::EraFeatures& features) {
  const auto group = tables.heritage_groups.find(heritage);
  if (group == tables.heritage_groups.end()) {
    return Unavailable{};
  }
  std::int64_t sum = 0;
  for (std::int32_t value : chosen.attributes) {
    if (value < 10 || value > 100) {
      return Unavailable{};
    }
    sum += value;
  }
  if (sum != static_cast<std::int32_t>(group->second.attribute_credits)) {
    return Unavailable{};
  }
  const auto [ok, used] =
      credits_used(tables, skills, heritage, chosen.specialized, chosen.trained);
  if (!ok) {
    return Unavailable{};
  }
  const std::int64_t credits =
      std::max<std::int64_t>(static_cast<std::int32_t>(group->second.skill_credits), 0);
  const std::int64_t left = credits - used;
  if (left < 0 || (left > 0 && !features.creation_credit_carry_over)) {
    return Unavailable{};
  }
  return Fits{static_cast<std::int32_t>(used), static_cast<std::int32_t>(left)};
}

Fit fit(const Preset& preset, const CreationTables& tables, std::uint32_t heritage,
        const primitives::EraFeatures& features) {
  if (const Variant* own = variant(preset, heritage)) {
    return fit(*own, tables.chargen, tables.skills, heritage, features);
  }
  std::vector<std::uint32_t> others;
  for (std::uint32_t h : heritages(preset)) {
    const Variant* theirs = variant(preset, h);
    if (theirs != nullptr &&
        std::holds_alternative<Fits>(fit(*theirs, tables.chargen, tables.skills, h, features))) {
      others.push_back(h);
    }
  }
  if (others.empty()) {
    return Unavailable{};
  }
  return OtherHeritages{std::move(others)};
}

std::int32_t start_value(const assets::SkillTable& skills, std::uint32_t skill,
                         std::uint32_t skill_class, const std::array<std::int32_t, 6>& attributes) {
  // The variant lists Strength, Endurance, Coordination, Quickness, Focus, Self; the formula
  // reads by attribute id.
  std::array<std::int32_t, 6> by_id{};
  for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
    by_id[kWireOrder[i] - 1] = std::max(attributes[i], 0);
  }
  return skill_score(&skills, skill, skill_class, by_id);
}

bool apply_preset(CharGenState& state, const CreationTables& tables, const Preset& preset) {
  const Variant* chosen = variant(preset, state.heritage);
  if (chosen == nullptr) {
    return false;
  }
  primitives::EraFeatures every;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i) {
    every.set_at(i, true);
  }
  if (!std::holds_alternative<Fits>(
          fit(*chosen, tables.chargen, tables.skills, state.heritage, every)) ||
      state.gender == 0) {
    return false;
  }
  state.attribute_locks = {};
  state.template_ = -1;
  for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
    const std::int32_t value = chosen->attributes[i];
    state.set_attribute_balanced(kWireOrder[i], value < 0 ? 10 : value, false);
  }
  state.reset_skill_levels(tables);
  for (std::uint32_t skill : chosen->trained) {
    state.set_skill_level(tables, skill, kTrained);
  }
  for (std::uint32_t skill : chosen->specialized) {
    state.set_skill_level(tables, skill, kSpecialized);
  }
  state.preset = &preset;
  PresetSnapshot snapshot;
  for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
    snapshot.attributes[i] = state.attribute(kWireOrder[i]);
  }
  snapshot.skill_levels = state.skill_levels;
  state.preset_snapshot = std::move(snapshot);
  return true;
}

bool CharGenState::apply_preset(const CreationTables& tables, const Preset& chosen) {
  return chargen::apply_preset(*this, tables, chosen);
}

}  // namespace ostrel::chargen
