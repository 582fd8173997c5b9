#include <ostrel/client-model/inventory/item_runs.hpp>

#include <algorithm>
#include <limits>

#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/client-model/inventory/use.hpp>

namespace ostrel::client_model {

namespace {

using client_contract::ItemRunKind;
using client_contract::ItemStep;
namespace step = client_contract::item_step;

ObjectId step_item(const ItemStep& s) {
  return std::visit([](const auto& v) { return v.item; }, s);
}

bool in_players_packs(const World& world, const Weenie& w) {
  if (!world.objects.player || !w.pwd.container_id || w.pwd.container_id->value == 0) {
    return false;
  }
  const ObjectId container = *w.pwd.container_id;
  if (container == *world.objects.player) {
    return true;
  }
  const Weenie* pack = world.objects.weenie(container);
  return pack != nullptr && pack->pwd.container_id == world.objects.player;
}

// In the table, not wielded, and in the main pack or a pack the player carries.
bool steppable(const World& world, ObjectId item) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr || (w->pwd.wielder_id && w->pwd.wielder_id->value != 0)) {
    return false;
  }
  return in_players_packs(world, *w);
}

// The room a run's merge may fill: the whole max_stack_size when the stack size is absent.
std::uint32_t merge_room(const Weenie& into) {
  const std::int64_t max = into.pwd.max_stack_size.value_or(0);
  if (!into.pwd.stack_size) {
    return static_cast<std::uint32_t>(max);
  }
  return static_cast<std::uint32_t>(std::max<std::int64_t>(max - *into.pwd.stack_size, 0));
}

}  // namespace

std::vector<ObjectId> carried_items(const Objects& objects) {
  if (!objects.player) {
    return {};
  }
  return exhaustive_contained_items(objects, *objects.player);
}

namespace {

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

struct StepResult {
  enum Kind { Skipped, Done, Sent, Refused, Ended } kind;
  std::optional<ItemRunEnd> end;
};

StepResult try_step(World& world, ItemRun& run, const ItemStep& s, InventorySinks sinks,
                    ServerTime now) {
  const ObjectId item = step_item(s);
  if (!steppable(world, item)) {
    return {StepResult::Skipped, std::nullopt};
  }
  const auto sent = [](const Attempt& a) {
    return StepResult{a ? StepResult::Sent : StepResult::Refused, std::nullopt};
  };
  if (const auto* move = std::get_if<step::Move>(&s)) {
    const Weenie* w = world.objects.weenie(item);
    if (w->pwd.container_id == move->container) {
      return {StepResult::Skipped, std::nullopt};
    }
    const std::uint32_t n = stack_size_of(w);
    if (will_item_fit_in_container(world, item, move->container, n, n)) {
      return sent(
          attempt_put_in_container(world, item, move->container, 0, sinks, now, Quiet::Yes));
    }
    if (run.kind == ItemRunKind::Sort) {
      return {StepResult::Skipped, std::nullopt};
    }
    return {StepResult::Ended, item_run_end::PackFull{name_of(world, move->container, "pack")}};
  }
  if (const auto* give = std::get_if<step::Give>(&s)) {
    const Weenie* t = world.objects.weenie(give->target);
    if (t == nullptr || t->marked_for_deletion) {
      return {StepResult::Ended, item_run_end::TargetGone{name_of(world, give->target, "they")}};
    }
    return sent(attempt_give(world, item, give->target, stack_size_of(world, item), sinks, now,
                             Quiet::Yes));
  }
  if (std::holds_alternative<step::Drop>(s)) {
    return sent(attempt_put_in_3d(world, item, sinks, now, Quiet::Yes));
  }
  if (const auto* merge = std::get_if<step::Merge>(&s)) {
    if (!world.objects.player || !carries(world, *world.objects.player, merge->into) ||
        !is_merge_attempt_legal(world, item, merge->into)) {
      return {StepResult::Skipped, std::nullopt};
    }
    const Weenie* w = world.objects.weenie(item);
    const std::uint32_t have =
        w->pwd.stack_size && *w->pwd.stack_size != 0 ? *w->pwd.stack_size : 1;
    const std::uint32_t amount =
        std::max<std::uint32_t>(std::min(have, merge_room(*world.objects.weenie(merge->into))), 1);
    return sent(attempt_merge(world, item, merge->into, amount, sinks, now, Quiet::Yes));
  }
  if (const auto* arrange = std::get_if<step::Arrange>(&s)) {
    const std::optional<std::uint32_t> index = index_in(world, arrange->container, item);
    if (!index) {
      return {StepResult::Skipped, std::nullopt};
    }
    if (*index == run.arranged) {
      ++run.arranged;
      return {StepResult::Done, std::nullopt};
    }
    return sent(attempt_put_in_container(world, item, arrange->container, run.arranged, sinks, now,
                                         Quiet::Yes));
  }
  return {StepResult::Skipped, std::nullopt};
}

// Compares the item's place now with the one recorded when the step went out; false when
// the run must end as refused.
bool settle(World& world, ItemRun& run) {
  if (!run.waiting_on) {
    return true;
  }
  auto [s, before] = std::move(*run.waiting_on);
  run.waiting_on.reset();
  const bool tidy = run.kind == ItemRunKind::Tidy;
  if (const auto* arrange = std::get_if<step::Arrange>(&s)) {
    if (index_in(world, arrange->container, arrange->item) == run.arranged) {
      ++run.done;
      ++run.arranged;
      return true;
    }
    if (tidy) {
      return false;
    }
    ++run.skipped;
    return true;
  }
  const std::optional<ItemPlace> now = place_of(world, step_item(s));
  if (!now || now->container != before.container || now->wielder != before.wielder) {
    ++run.done;
    return true;
  }
  if (now->stack == before.stack) {
    if (tidy) {
      return false;
    }
    ++run.skipped;
    return true;
  }
  const bool smaller = !now->stack || (before.stack && *now->stack < *before.stack);
  if (smaller && !std::holds_alternative<step::Merge>(s)) {
    // Part of the stack moved; the rest goes next.
    run.steps.push_front(s);
    return true;
  }
  ++run.done;
  return true;
}

}  // namespace

bool start_item_run(World& world, ItemRunKind kind, std::vector<ItemStep> steps) {
  if (loot_all_active(world) || steps.empty() || !world.objects.player || world.item_run) {
    return false;
  }
  ItemRun run;
  run.kind = kind;
  run.total = static_cast<std::uint32_t>(
      std::min<std::size_t>(steps.size(), std::numeric_limits<std::uint32_t>::max()));
  run.steps.assign(steps.begin(), steps.end());
  world.item_run = std::move(run);
  return true;
}

void stop_item_run(World& world) {
  world.item_run.reset();
}

void interrupt_learning(World& world, ItemRunEnd reason) {
  if (world.item_run && world.item_run->kind == ItemRunKind::Learn && !world.item_run->stop) {
    world.item_run->stop = std::move(reason);
  }
}

ItemRunEnd end_item_run(World& world, ItemRunEnd reason, NoticeSink& notices) {
  if (!world.item_run) {
    return reason;
  }
  const ItemRun run = std::move(*world.item_run);
  world.item_run.reset();
  std::optional<std::string> line;
  const char* present = nullptr;
  const char* participle = nullptr;
  switch (run.kind) {
    case ItemRunKind::Move:
      present = "Moving";
      participle = "moved";
      break;
    case ItemRunKind::Give:
      present = "Giving";
      participle = "given";
      break;
    case ItemRunKind::Drop:
      present = "Dropping";
      participle = "dropped";
      break;
    default:
      break;
  }
  if (present != nullptr) {
    if (const auto* full = std::get_if<item_run_end::PackFull>(&reason)) {
      line = fmt::format("{} stopped because the {} is full.", present, full->name);
    } else if (const auto* gone = std::get_if<item_run_end::TargetGone>(&reason)) {
      line = fmt::format("{} stopped because {} is no longer here.", present, gone->name);
    } else if (run.skipped == 1) {
      line = fmt::format("1 item could not be {}.", participle);
    } else if (run.skipped > 1) {
      line = fmt::format("{} items could not be {}.", run.skipped, participle);
    }
  }
  if (!line) {
    if (std::holds_alternative<item_run_end::Teleported>(reason)) {
      line = "Learning stopped because you teleported.";
    } else if (std::holds_alternative<item_run_end::Died>(reason)) {
      line = "Learning stopped because you died.";
    } else if (std::holds_alternative<item_run_end::Refused>(reason)) {
      line = "Tidy Pack stopped because the game refused a move.";
    } else if (std::holds_alternative<item_run_end::Combat>(reason)) {
      line = run.kind == ItemRunKind::Learn ? "Learning stopped because you went into combat."
                                            : "Tidy Pack stopped because you went into combat.";
    } else if (run.kind == ItemRunKind::Learn &&
               std::holds_alternative<item_run_end::Done>(reason)) {
      line = run.learned == 0   ? std::string("No new spells were learned.")
             : run.learned == 1 ? std::string("Learned 1 new spell.")
                                : fmt::format("Learned {} new spells.", run.learned);
    }
  }
  if (line) {
    feedback_line(notices, std::move(*line));
  }
  return reason;
}

std::optional<ItemRunEnd> item_run_step(World& world, InventorySinks sinks, ServerTime now) {
  if (!world.item_run) {
    return std::nullopt;
  }
  if (!world.objects.player) {
    return end_item_run(world, item_run_end::LeftWorld{}, sinks.notices);
  }
  if (world.item_run->stop) {
    ItemRunEnd reason = std::move(*world.item_run->stop);
    return end_item_run(world, std::move(reason), sinks.notices);
  }
  const ItemRunKind kind = world.item_run->kind;
  if (kind == ItemRunKind::Tidy || kind == ItemRunKind::Learn) {
    if (world.attack_in_progress || combat_mode(world) > kCombatModeNonCombat) {
      return end_item_run(world, item_run_end::Combat{}, sinks.notices);
    }
    if (kind == ItemRunKind::Learn) {
      return learn_step(world, sinks, now);
    }
  }
  if (world.request_lock.held()) {
    return std::nullopt;
  }
  ItemRun& run = *world.item_run;
  if (!settle(world, run)) {
    return end_item_run(world, item_run_end::Refused{}, sinks.notices);
  }
  while (!run.steps.empty()) {
    ItemStep s = run.steps.front();
    run.steps.pop_front();
    const ObjectId item = step_item(s);
    const std::optional<ItemPlace> before = place_of(world, item);
    StepResult result = try_step(world, run, s, sinks, now);
    switch (result.kind) {
      case StepResult::Skipped:
        ++run.skipped;
        continue;
      case StepResult::Done:
        ++run.done;
        continue;
      case StepResult::Ended:
        return end_item_run(world, std::move(*result.end), sinks.notices);
      case StepResult::Refused:
        run.steps.push_front(std::move(s));
        return std::nullopt;
      case StepResult::Sent:
        run.waiting_on = std::pair{std::move(s), before.value_or(ItemPlace{})};
        return std::nullopt;
    }
  }
  return end_item_run(world, item_run_end::Done{}, sinks.notices);
}

bool carries(const World& world, ObjectId container, ObjectId item) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr || (w->pwd.wielder_id && w->pwd.wielder_id->value != 0)) {
    return false;
  }
  if (!w->pwd.container_id || w->pwd.container_id->value == 0) {
    return false;
  }
  if (*w->pwd.container_id == container) {
    return true;
  }
  const Weenie* pack = world.objects.weenie(*w->pwd.container_id);
  return pack != nullptr && pack->pwd.container_id == container;
}

std::string name_of(const World& world, ObjectId object, const std::string& fallback) {
  const Weenie* w = world.objects.weenie(object);
  if (w != nullptr && !w->pwd.name.empty()) {
    return w->pwd.name;
  }
  return fallback;
}

std::optional<std::uint32_t> index_in(const World& world, ObjectId container, ObjectId item) {
  const ObjectInventory* inv = world.objects.inventory(container);
  if (inv == nullptr) {
    return std::nullopt;
  }
  const auto it = std::find(inv->items.begin(), inv->items.end(), item);
  if (it == inv->items.end()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(it - inv->items.begin());
}

std::optional<ItemPlace> place_of(const World& world, ObjectId item) {
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr) {
    return std::nullopt;
  }
  ItemPlace place;
  if (w->pwd.container_id && w->pwd.container_id->value != 0) {
    place.container = w->pwd.container_id;
  }
  if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
    place.wielder = w->pwd.wielder_id;
  }
  place.stack = w->pwd.stack_size;
  return place;
}

std::optional<std::uint32_t> scroll_spell(const World& world, ObjectId object) {
  const Weenie* w = world.objects.weenie(object);
  if (w == nullptr || (w->pwd.obj_type & 0x2000U) == 0 || !w->pwd.spell_id ||
      *w->pwd.spell_id == 0) {
    return std::nullopt;
  }
  return *w->pwd.spell_id;
}

KnowsSpell knows_spell(const World& world, std::uint32_t spell) {
  const std::optional<bool> holds = spell_book_holds(world, spell);
  if (!holds) {
    return KnowsSpell::CannotTell;
  }
  return *holds ? KnowsSpell::Yes : KnowsSpell::No;
}

std::vector<ObjectId> unknown_scrolls(const World& world) {
  std::vector<ObjectId> out;
  std::vector<std::uint32_t> spells;
  for (ObjectId id : carried_items(world.objects)) {
    const std::optional<std::uint32_t> spell = scroll_spell(world, id);
    if (!spell || knows_spell(world, *spell) != KnowsSpell::No ||
        std::find(spells.begin(), spells.end(), *spell) != spells.end()) {
      continue;
    }
    spells.push_back(*spell);
    out.push_back(id);
  }
  return out;
}

std::uint32_t carried_count(const Objects& objects, const CarriedQuery& query) {
  std::uint32_t total = 0;
  const std::string name = std::holds_alternative<carried_query::Name>(query)
                               ? trimmed(std::get<carried_query::Name>(query).text)
                               : std::string();
  for (ObjectId id : carried_items(objects)) {
    const Weenie* w = objects.weenie(id);
    if (w == nullptr) {
      continue;
    }
    const bool match = std::holds_alternative<carried_query::Wcid>(query)
                           ? w->pwd.wcid == std::get<carried_query::Wcid>(query).wcid
                           : ascii_iequal(name, w->pwd.name);
    if (match) {
      total += stack_size_of(w);
    }
  }
  return total;
}

std::optional<ItemRunEnd> learn_step(World& world, InventorySinks sinks, ServerTime now) {
  ItemRun& run = *world.item_run;
  if (run.reading) {
    const Reading reading = *run.reading;
    bool busy = false;
    if (magic_uses_done(world) == reading.uses_done) {
      if (now.value - reading.sent.value < kReadAnswerTimeoutSeconds) {
        return std::nullopt;
      }
    } else {
      busy = reading.busy || magic_last_use_error(world) == 29;
    }
    run.reading.reset();
    run.next_read = ServerTime{now.value + kReadPauseSeconds};
    if (spell_book_holds(world, reading.spell) == true) {
      ++run.learned;
      ++run.done;
      run.busy_tries = 0;
    } else if (busy && run.busy_tries <= 2) {
      ++run.busy_tries;
      run.steps.push_front(client_contract::item_step::Read{reading.item});
    } else {
      ++run.skipped;
      run.busy_tries = 0;
    }
    return std::nullopt;
  }
  if (run.next_read && now < *run.next_read) {
    return std::nullopt;
  }
  while (!run.steps.empty()) {
    ItemStep s = run.steps.front();
    run.steps.pop_front();
    const ObjectId scroll = step_item(s);
    const std::optional<std::uint32_t> spell = scroll_spell(world, scroll);
    if (!spell || !steppable(world, scroll)) {
      ++run.skipped;
      continue;
    }
    if (!player_description_known(world)) {
      run.steps.push_front(std::move(s));
      return std::nullopt;
    }
    if (knows_spell(world, *spell) == KnowsSpell::Yes) {
      ++run.skipped;
      continue;
    }
    if (world.request_lock.held() || world.attack_in_progress) {
      run.steps.push_front(std::move(s));
      return std::nullopt;
    }
    world.departure = DepartureUsed{scroll};
    const std::uint32_t uses_before = magic_uses_done(world);
    const UseOutcome outcome =
        use_object_with(world, scroll, std::nullopt, false, world.split.split_size,
                        world.split.max_split_size, sinks, now);
    if (std::holds_alternative<use_outcome::TooSoon>(outcome) ||
        std::holds_alternative<use_outcome::Busy>(outcome)) {
      run.steps.push_front(std::move(s));
    } else if (std::holds_alternative<use_outcome::UseSent>(outcome)) {
      run.reading = Reading{scroll, *spell, uses_before, now, false};
    } else {
      ++run.skipped;
    }
    return std::nullopt;
  }
  return end_item_run(world, item_run_end::Done{}, sinks.notices);
}

}  // namespace ostrel::client_model
