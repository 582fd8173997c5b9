#include <ostrel/client-model/inventory/loot_all.hpp>

#include <algorithm>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include <ostrel/client-model/character/appraisal.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/inventory/item_runs.hpp>
#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/rules/inquiries.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::vector<ObjectId> contents_of(const World& world, ObjectId container) {
  const ObjectInventory* inv = world.objects.inventory(container);
  if (inv == nullptr) {
    return {};
  }
  std::vector<ObjectId> out = inv->items;
  out.insert(out.end(), inv->containers.begin(), inv->containers.end());
  return out;
}

std::optional<std::uint32_t> appraised_limit(const World& world, ObjectId id) {
  const protocol::AppraisalProfile* profile = world.appraisals.get(id);
  if (profile == nullptr) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> limit = inq::int32(*profile, kUniqueLimitProperty);
  if (!limit || *limit <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*limit);
}

std::string reason_text(LeftBehind kind, std::uint32_t limit) {
  switch (kind) {
    case LeftBehind::CarryLimit:
      return limit == 1 ? "you can carry only one" : fmt::format("you can carry only {}", limit);
    case LeftBehind::QuestTooRecent:
      return "you finished its quest too recently";
    case LeftBehind::QuestDone:
      return "you have finished its quest as many times as you can";
    case LeftBehind::QuestNeeded:
      return "it needs a quest you have not finished";
  }
  return {};
}

// Settles the move of the last step: gone or changed means it went through.
void settle_move(World& world, NoticeSink& notices) {
  LootAll& run = *world.loot_all;
  const ObjectId item = run.waiting_on->first;
  const std::optional<std::uint16_t> stack = run.waiting_on->second;
  const std::optional<std::uint32_t> refusal = run.refusal;
  run.waiting_on.reset();
  run.refusal.reset();
  const std::vector<ObjectId> contents = contents_of(world, run.container);
  const Weenie* w = world.objects.weenie(item);
  if (std::find(contents.begin(), contents.end(), item) == contents.end() || w == nullptr ||
      w->pwd.stack_size != stack) {
    return;
  }
  const ObjectId container = run.container;
  const auto carry_limit = [&] {
    leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                 LeftBehind::CarryLimit, unique_limit(world, item).value_or(1));
  };
  if (!refusal) {
    run.skipped.insert(item);
    return;
  }
  switch (*refusal) {
    case kRefusalQuestTooRecent:
      leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                   LeftBehind::QuestTooRecent, 0);
      return;
    case kRefusalQuestDone:
      leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                   LeftBehind::QuestDone, 0);
      return;
    case kRefusalQuestNeeded:
      leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                   LeftBehind::QuestNeeded, 0);
      return;
    case kRefusalCarryLimit:
      carry_limit();
      return;
    case 0:
      // A refusal without a reason: a carry limit when the item has one or the player already
      // carries its kind.
      if (unique_limit(world, item) || carried_of_class(world, w->pwd.wcid) > 0) {
        carry_limit();
      } else {
        run.skipped.insert(item);
      }
      return;
    default:
      run.skipped.insert(item);
      return;
  }
}

bool too_heavy(const World& world, std::uint16_t burden) {
  const Weenie* player =
      world.objects.player ? world.objects.weenie(*world.objects.player) : nullptr;
  if (player == nullptr || !player->qualities) {
    return false;
  }
  const Qualities& q = *player->qualities;
  const std::int64_t strength = rules::inq_attribute(q, 1, rules::Reading::Enchanted).value_or(10);
  const std::int32_t capacity = rules::encumbrance_capacity_in(
      static_cast<std::int32_t>(std::min(strength, kI32Max)), q.inq_int(230), world.world_rules);
  const std::int64_t load = std::min<std::int64_t>(std::int64_t{q.inq_int(5)} + burden, kI32Max);
  const std::int64_t limit = std::clamp<std::int64_t>(
      3 * std::int64_t{capacity}, std::numeric_limits<std::int32_t>::min(), kI32Max);
  return limit < load;
}

}  // namespace

void LootMemory::forget(ObjectId id) {
  by_container.erase(id);
  for (auto& [container, items] : by_container) {
    items.erase(id);
  }
}

bool start_loot_all(std::optional<LootAll>& run, const Objects& objects,
                    std::optional<ObjectId> ground_object, ObjectId container) {
  if (!objects.player || container.value == 0 || ground_object != container) {
    return false;
  }
  run = LootAll{container, std::nullopt, std::nullopt, {}, {}};
  return true;
}

void stop_loot_all(std::optional<LootAll>& run) {
  run.reset();
}

void note_loot_refusal(std::optional<LootAll>& run, std::uint32_t code, OwnAttempt own) {
  if (!run || !run->waiting_on) {
    return;
  }
  std::optional<std::uint32_t>& noted = run->refusal;
  const bool telling = code == kRefusalQuestTooRecent || code == kRefusalQuestDone ||
                       code == kRefusalQuestNeeded || code == kRefusalCarryLimit;
  if (telling || !noted || (own == OwnAttempt::Yes && *noted == 0)) {
    noted = code;
  }
}

std::optional<std::uint32_t> unique_limit(const World& world, ObjectId item) {
  if (std::optional<std::uint32_t> own = appraised_limit(world, item)) {
    return own;
  }
  const Weenie* w = world.objects.weenie(item);
  if (w == nullptr || w->pwd.wcid == 0 || !world.objects.player) {
    return std::nullopt;
  }
  for (ObjectId carried : carried_items(world.objects)) {
    const Weenie* c = world.objects.weenie(carried);
    if (c != nullptr && c->pwd.wcid == w->pwd.wcid) {
      if (std::optional<std::uint32_t> limit = appraised_limit(world, carried)) {
        return limit;
      }
    }
  }
  return std::nullopt;
}

std::uint32_t carried_of_class(const World& world, std::uint32_t class_id) {
  if (class_id == 0 || !world.objects.player) {
    return 0;
  }
  return carried_count(world.objects, carried_query::Wcid{class_id});
}

void leave_behind(std::optional<LootAll>& run, LootMemory& memory, const Objects& objects,
                  NoticeSink& notices, ObjectId container, ObjectId item, LeftBehind kind,
                  std::uint32_t limit) {
  if (run) {
    run->left.insert(item);
  }
  memory.by_container[container].insert_or_assign(item, LeftBehindRecord{kind, limit});
  const Weenie* w = objects.weenie(item);
  if (kind == LeftBehind::QuestDone && w != nullptr && w->pwd.wcid != 0) {
    memory.done_classes.insert(w->pwd.wcid);
  }
  const std::string name = w != nullptr && !w->pwd.name.empty() ? w->pwd.name : "item";
  feedback_line(notices,
                fmt::format("Left the {} behind because {}.", name, reason_text(kind, limit)));
}

std::uint8_t end_loot_all(std::optional<LootAll>& run, NoticeSink& notices, std::uint8_t result) {
  const std::size_t skipped = run ? run->skipped.size() : 0;
  run.reset();
  if (result == kLootFinished) {
    if (skipped == 1) {
      feedback_line(notices, "Loot All left 1 item behind.");
    } else if (skipped > 1) {
      feedback_line(notices, fmt::format("Loot All left {} items behind.", skipped));
    }
  } else if (result == kLootPackFull) {
    feedback_line(notices, "Loot All stopped because your pack is full.");
  } else if (result == kLootTooHeavy) {
    feedback_line(notices, "Loot All stopped because you are carrying too much.");
  }
  return result;
}

std::uint8_t loot_all_step(World& world, RequestSink& requests, NoticeSink& notices,
                           ServerTime now) {
  if (!world.loot_all) {
    return kLootRunning;
  }
  const ObjectId container = world.loot_all->container;
  if (world.ground_object != container) {
    world.loot_all.reset();
    return kLootContainerClosed;
  }
  if (world.request_lock.held()) {
    return kLootRunning;
  }
  if (world.loot_all->waiting_on) {
    settle_move(world, notices);
  }
  for (;;) {
    const LootAll& run = *world.loot_all;
    std::optional<ObjectId> next;
    for (ObjectId id : contents_of(world, container)) {
      if (!run.skipped.contains(id) && !run.left.contains(id)) {
        next = id;
        break;
      }
    }
    if (!next) {
      return end_loot_all(world.loot_all, notices, kLootFinished);
    }
    const ObjectId item = *next;
    const Weenie* w = world.objects.weenie(item);
    const std::uint32_t class_id = w != nullptr ? w->pwd.wcid : 0;
    const std::uint32_t carried = carried_of_class(world, class_id);

    if (const auto memory = world.loot_memory.by_container.find(container);
        memory != world.loot_memory.by_container.end()) {
      if (const auto record = memory->second.find(item); record != memory->second.end()) {
        const LeftBehindRecord remembered = record->second;
        if (remembered.kind != LeftBehind::CarryLimit || carried > 0) {
          leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                       remembered.kind, remembered.limit);
          continue;
        }
      }
    }
    if (class_id != 0 && world.loot_memory.done_classes.contains(class_id)) {
      leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                   LeftBehind::QuestDone, 0);
      continue;
    }
    if (const std::optional<std::uint32_t> limit = unique_limit(world, item)) {
      const std::uint64_t would_carry = std::uint64_t{carried} + stack_size_of(w);
      if (would_carry > *limit) {
        leave_behind(world.loot_all, world.loot_memory, world.objects, notices, container, item,
                     LeftBehind::CarryLimit, *limit);
        continue;
      }
    }
    if (too_heavy(world, w != nullptr ? w->pwd.burden.value_or(0) : 0)) {
      return end_loot_all(world.loot_all, notices, kLootTooHeavy);
    }
    if (!world.objects.player) {
      return kLootRunning;
    }
    const std::uint32_t count = w != nullptr ? w->pwd.stack_size.value_or(1) : 1;
    const InventorySinks sinks{notices, requests};
    if (place_in_backpack(world, item, ForceMain::No, count, count, sinks, now)) {
      const Weenie* moved = world.objects.weenie(item);
      world.loot_all->waiting_on =
          std::pair{item, moved != nullptr ? moved->pwd.stack_size : std::nullopt};
      return kLootRunning;
    }
    const Weenie* still = world.objects.weenie(item);
    if ((still == nullptr || !is_container_like(*still)) &&
        !spill_target(world, item, *world.objects.player, backpack_under(world), count, count)) {
      return end_loot_all(world.loot_all, notices, kLootPackFull);
    }
    world.loot_all->skipped.insert(item);
    return kLootRunning;
  }
}

}  // namespace ostrel::client_model
