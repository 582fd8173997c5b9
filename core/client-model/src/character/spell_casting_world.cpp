#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kPlayerBit = 0x8;
constexpr std::uint32_t kAttackableBit = 0x10;
constexpr std::uint32_t kItemSpellTargets = 0x8107;
constexpr std::uint32_t kUsesComponentsBool = 68;
constexpr std::uint32_t kMaxSchoolInfusion = 5;

// The augmentation that frees the player from a school's components, by school 1 to 5.
constexpr std::uint32_t kInfusionProperty[kMaxSchoolInfusion + 1] = {0, 297, 296, 295, 294, 328};

// A local warning line in the magic refusal chat type.
void warn(NoticeSink& notices, std::string text) {
  notices.emit(
      notice::FeedbackText{std::move(text),
                           client_contract::Feedback{client_contract::feedback_kind::Local{},
                                                     client_contract::FeedbackSeverity::Warning},
                           kMagicRefusalChatType});
}

std::string refuse(NoticeSink& notices, std::string text) {
  warn(notices, text);
  return text;
}

void cast_bookkeeping(World& world, std::uint32_t spell_id) {
  world.departure = DepartureCast{spell_id};
  ++world.magic.busy_count;
  ++world.magic.casts_unanswered;
  world.magic.casting = true;
  world.magic.cast_seen.reset();
}

bool has_school_focus(const World& world, std::uint32_t school) {
  const auto pack = world.magic.school_pack_wcid.find(school);
  const std::uint32_t focus = pack == world.magic.school_pack_wcid.end() ? 0 : pack->second;
  const ObjectInventory* inv =
      world.objects.player ? world.objects.inventory(*world.objects.player) : nullptr;
  if (inv == nullptr) {
    return false;
  }
  return std::ranges::any_of(inv->containers, [&](ObjectId id) {
    const Weenie* w = world.objects.weenie(id);
    return w != nullptr && w->pwd.wcid == focus;
  });
}

}  // namespace

rules::SpellFormula World::spell_formula(const assets::SpellBase& spell) const {
  rules::SpellFormula formula = raw_formula(spell);
  const bool focus = has_school_focus(*this, spell.school);
  if (const Qualities* qualities = player_qualities()) {
    const bool infused = spell.school >= 1 && spell.school <= kMaxSchoolInfusion &&
                         qualities->inq_int(kInfusionProperty[spell.school]) > 0;
    if (focus || infused) {
      return rules::scarab_only_formula(formula);
    }
  }
  randomize_for_name(formula, player_system.account, spell.formula_version);
  return formula;
}

std::uint32_t World::spell_target_type(const assets::SpellBase& spell) const {
  const rules::SpellFormula formula = raw_formula(spell);
  return rules::formula_target_type(formula);
}

std::optional<std::uint32_t> World::missing_component(const assets::SpellBase& spell) const {
  const Qualities* qualities = player_qualities();
  if (qualities == nullptr || !qualities->inq_bool(kUsesComponentsBool)) {
    return std::nullopt;
  }
  const rules::SpellFormula formula = spell_formula(spell);
  const std::uint32_t n = std::min<std::uint32_t>(rules::num_spell_components(formula), 8);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t component = formula[i];
    if (!magic.components.component_is_owned(magic.catalogue.class_of(component))) {
      return component;
    }
  }
  return std::nullopt;
}

std::optional<std::string> World::object_compatible_with_spell_target_type(
    NoticeSink& notices, bool wants_target, ObjectId target, std::uint32_t target_type,
    bool quiet) const {
  const auto fail = [&](std::string text) {
    if (!quiet && !text.empty()) {
      refuse(notices, text);
    }
    return std::optional<std::string>(std::move(text));
  };
  if (target_type == 0) {
    if (!wants_target) {
      return std::nullopt;
    }
    return fail("This spell would require no target");
  }
  if (!wants_target) {
    return fail("This spell would require a target");
  }
  const bool item_spell = (target_type & kItemSpellTargets) != 0;
  if (!item_spell && objects.player && target == *objects.player) {
    return fail("You cannot cast this spell upon yourself");
  }
  const Weenie* w = objects.weenie(target);
  if (w == nullptr) {
    return fail("");
  }
  if (w->pwd.stack_size && *w->pwd.stack_size > 1) {
    return fail("Cannot cast spell on a stack of items.");
  }
  const bool person_or_prey = (w->pwd.bitfield & (kPlayerBit | kAttackableBit)) != 0;
  const bool suitable =
      (w->pwd.obj_type & target_type) != 0 ? person_or_prey : item_spell && person_or_prey;
  if (!suitable || (w->pwd.pet_owner && w->pwd.pet_owner->value != 0)) {
    return fail(
        fmt::format("This spell cannot be cast on {}", object_name(*w, NameForm::ByStackSize)));
  }
  if (!objects.player || objects.weenie(*objects.player) == nullptr) {
    return fail("");
  }
  return std::nullopt;
}

void World::free_hands_and_cast(RequestSink& requests, std::uint32_t spell_id, ObjectId target) {
  // The spell changes what an appraisal of its target would show.
  if (!(objects.player && target == *objects.player) && appraisals.get(target) != nullptr) {
    appraisals.changed(target);
  }
  requests.send(protocol::MagicCastTargetedSpell{target, spell_id});
  cast_bookkeeping(*this, spell_id);
}

std::optional<std::string> World::cast_spell(RequestSink& requests, NoticeSink& notices,
                                             std::uint32_t spell_id) {
  const assets::SpellBase* spell = magic.spell(spell_id);
  if (spell == nullptr) {
    return std::nullopt;
  }
  if (missing_component(*spell)) {
    return refuse(notices, "You do not have all of this spell's components");
  }
  if ((spell->bitfield & kSelfTargetedSpell) != 0) {
    if (objects.player) {
      requests.send(protocol::MagicCastTargetedSpell{*objects.player, spell_id});
    } else {
      requests.send(protocol::MagicCastUntargetedSpell{spell_id});
    }
    cast_bookkeeping(*this, spell_id);
    return std::nullopt;
  }
  const std::uint32_t target_type = spell_target_type(*spell);
  if (target_type == 0) {
    requests.send(protocol::MagicCastUntargetedSpell{spell_id});
    cast_bookkeeping(*this, spell_id);
    return std::nullopt;
  }
  if (!selected) {
    return refuse(notices, "You must select a suitable target before casting this spell");
  }
  const ObjectId target = *selected;
  if (auto refused =
          object_compatible_with_spell_target_type(notices, true, target, target_type, false)) {
    return refused;
  }
  warn(notices, fmt::format("Casting {}", spell->name));
  free_hands_and_cast(requests, spell_id, target);
  return std::nullopt;
}

std::optional<std::string> World::test_spell_formula(
    RequestSink& requests, NoticeSink& notices, std::span<const std::uint32_t> component_classes,
    bool research_allowed) {
  if (!research_allowed) {
    return refuse(notices, "This world has no spell research.");
  }
  if (component_classes.empty()) {
    return std::nullopt;
  }
  if (combat.combat_mode != CombatMode::Magic) {
    return refuse(notices, "You must first enter magic mode to test spell formulae");
  }
  const std::uint32_t busy_limit = appraisals.awaiting_answer ? 1 : 0;
  if (magic.pending_research || magic.busy_count > busy_limit) {
    return refuse(notices, "You're too busy!");
  }
  if (!selected || selected->value == 0) {
    return refuse(notices, "You must first select a target for the spell");
  }
  const std::size_t used = std::min<std::size_t>(component_classes.size(), 8);
  rules::SpellFormula formula{};
  for (std::size_t i = 0; i < used; ++i) {
    formula[i] = magic.catalogue.component_of(component_classes[i]);
  }
  std::optional<std::uint32_t> expected;
  if (magic.spell_table) {
    for (const auto& [id, spell] : magic.spell_table->spells) {
      rules::SpellFormula candidate = raw_formula(spell);
      randomize_for_name(candidate, player_system.account, spell.formula_version);
      if (candidate == formula) {
        expected = id;
        break;
      }
    }
  }
  magic.pending_research = PendingResearch{
      std::vector<std::uint32_t>(component_classes.begin(), component_classes.begin() + used),
      expected, false};
  requests.send(protocol::MagicTestSpellFormula{formula, *selected});
  ++magic.busy_count;
  return std::nullopt;
}

void World::research_use_done(std::uint32_t error_code) {
  std::optional<PendingResearch> research = std::move(magic.pending_research);
  magic.pending_research.reset();
  if (research && error_code == 0 && research->updated) {
    ++magic.research_serial;
    magic.research_success =
        client_contract::ResearchSuccess{magic.research_serial, std::move(research->components)};
  }
}

std::uint32_t World::use_done(std::uint32_t error_code) {
  if (shop.pending_transaction) {
    const bool refreshed =
        std::visit([](const auto& t) { return t.refreshed; }, *shop.pending_transaction);
    if (error_code != 0 || !refreshed) {
      shop.pending_transaction.reset();
    }
  }
  ++magic.uses_done;
  magic.last_use_error = error_code;
  magic.release_busy();
  const std::uint32_t unanswered = magic.casts_unanswered;
  if (magic.casts_unanswered > 0) {
    --magic.casts_unanswered;
  }
  magic.casting = unanswered > 1;
  return error_code;
}

bool World::receive_item_mana(RequestSink& requests, ObjectId object, bool valid, float mana) {
  if (!selected || *selected != object) {
    return false;
  }
  if (valid) {
    selected_meters.mana = mana;
    return true;
  }
  if (!world_rules.selection_asks_any_mana) {
    requests.send(protocol::ItemQueryItemMana{ObjectId{0}});
  }
  return false;
}

}  // namespace ostrel::client_model
