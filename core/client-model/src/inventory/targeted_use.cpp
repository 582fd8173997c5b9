#include <ostrel/client-model/inventory/targeted_use.hpp>

#include <ostrel/client-model/inventory/inventory_links.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kSourceWielded = 0x4;
constexpr std::uint32_t kSourceContained = 0x8;
constexpr std::uint32_t kSourceViewed = 0x10;
constexpr std::uint32_t kSourceRemote = 0x20;
constexpr std::uint32_t kTargetSelf = 0x20000;
constexpr std::uint32_t kTargetWielded = 0x40000;
constexpr std::uint32_t kTargetContained = 0x80000;
constexpr std::uint32_t kTargetViewed = 0x100000;
constexpr std::uint32_t kTargetRemote = 0x200000;
constexpr std::uint32_t kManaStone = 0x80000;
constexpr std::uint32_t kTinkeringMaterial = 0x40000000;
constexpr std::uint32_t kRetained = 0x1000000;

// Only the highest target bit of the tool counts.
std::uint32_t target_requirement(std::uint32_t use) {
  for (std::uint32_t bit :
       {kTargetRemote, kTargetViewed, kTargetContained, kTargetWielded, kTargetSelf}) {
    if ((use & bit) != 0) {
      return bit;
    }
  }
  return 0;
}

TargetCompatibility type_check(const Weenie& tool, const Weenie& target) {
  return (tool.pwd.target_type.value_or(0) & target.pwd.obj_type) != 0
             ? TargetCompatibility::Compatible
             : TargetCompatibility::WrongTargetType;
}

void send_targeted_use(World& world, ObjectId tool, ObjectId target, std::uint32_t split_size,
                       std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  send_item_request(sinks, protocol::InventoryUseWithTargetEvent{tool, target});
  count_use_sent(world);
  using_item(world, tool, determine_use_result(world, tool), split_size, max_split_size, sinks,
             now);
}

}  // namespace

TargetCompatibility target_compatibility(const World& world, ObjectId target, ObjectId tool) {
  const Weenie* t = target.value == 0 ? nullptr : world.objects.weenie(target);
  const Weenie* k = tool.value == 0 ? nullptr : world.objects.weenie(tool);
  if (t == nullptr || k == nullptr) {
    return TargetCompatibility::NoAnswer;
  }
  const std::uint32_t use = k->pwd.useability.value_or(0);
  const bool tool_owned = world.objects.player && world.objects.is_owned_by_player(tool);
  if (!tool_owned && (use & (kSourceViewed | kSourceRemote)) == 0) {
    if ((use & kSourceContained) != 0) {
      return TargetCompatibility::ToolNotOwned;
    }
    if ((use & kSourceWielded) != 0) {
      return TargetCompatibility::ToolNotWielded;
    }
  }
  if (t->trade_state == 1) {
    return TargetCompatibility::TargetTraded;
  }
  const std::uint32_t requirement = target_requirement(use);
  if (world.objects.player) {
    if (*world.objects.player == target) {
      return (use & kTargetSelf) != 0 ? type_check(*k, *t) : TargetCompatibility::TargetIsSelf;
    }
    if (world.objects.is_owned_by_player(target)) {
      return type_check(*k, *t);
    }
  }
  if (requirement == kTargetContained) {
    return TargetCompatibility::TargetNotOwned;
  }
  if (requirement == kTargetWielded) {
    return TargetCompatibility::TargetNotWielded;
  }
  return type_check(*k, *t);
}

bool target_compatible_with_object(const World& world, ObjectId target, ObjectId tool) {
  return target_compatibility(world, target, tool) == TargetCompatibility::Compatible;
}

bool report_target_compatibility(const World& world, ObjectId target, ObjectId tool,
                                 NoticeSink& notices) {
  const std::string tool_name = notice_name(world, tool);
  switch (target_compatibility(world, target, tool)) {
    case TargetCompatibility::NoAnswer:
      return false;
    case TargetCompatibility::Compatible: {
      const Weenie* t = world.objects.weenie(target);
      const bool player = t != nullptr && (t->pwd.bitfield & kBitPlayer) != 0;
      inform(notices, fmt::format("Using the {}{}{}", tool_name, player ? " on " : " with the ",
                                  notice_name(world, target)));
      return true;
    }
    case TargetCompatibility::ToolNotOwned:
      refuse(notices, fmt::format("You must own the {} to use it", tool_name));
      return false;
    case TargetCompatibility::ToolNotWielded:
      refuse(notices, fmt::format("You must wield the {} to use it", tool_name));
      return false;
    case TargetCompatibility::TargetTraded:
      refuse(notices, fmt::format("You can't use the {} on an item you are trading", tool_name));
      return false;
    case TargetCompatibility::TargetNotOwned:
      refuse(notices, fmt::format("You can't use the {} on what you don't own", tool_name));
      return false;
    case TargetCompatibility::TargetNotWielded:
      refuse(notices, fmt::format("You can't use the {} on what you aren't wielding", tool_name));
      return false;
    case TargetCompatibility::TargetIsSelf:
      refuse(notices, fmt::format("Cannot use the {} on yourself", tool_name));
      return false;
    case TargetCompatibility::WrongTargetType:
      refuse(notices,
             fmt::format("Cannot use the {} with the {}", tool_name, notice_name(world, target)));
      return false;
  }
  return false;
}

std::uint32_t target_acquired(World& world, ObjectId target, std::uint32_t split_size,
                              std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  const ObjectId tool = world.targeting_object;
  world.targeting_object = ObjectId{};
  if (!report_target_compatibility(world, target, tool, sinks.notices)) {
    return 2;
  }
  const Weenie* k = world.objects.weenie(tool);
  const Weenie* t = world.objects.weenie(target);
  if ((k->pwd.obj_type & kManaStone) != 0 && (k->pwd.effects.value_or(0) & 1) == 0) {
    if ((t->pwd.bitfield & kRetained) != 0) {
      sinks.notices.emit(notice::FeedbackText{
          "You cannot drain the mana of this item because it is \"Retained\".\n",
          client_contract::Feedback{client_contract::feedback_kind::Local{},
                                    client_contract::FeedbackSeverity::Warning},
          0});
      return 3;
    }
    sinks.notices.emit(notice::TargetedUseNotice{pack_pair(tool.value, target.value), 0});
    return 0;
  }
  if ((k->pwd.obj_type & kTinkeringMaterial) != 0 &&
      !player_option_on(world, InventoryOption::UseCraftSuccessDialog)) {
    sinks.notices.emit(notice::TargetedUseNotice{pack_pair(tool.value, target.value), 1});
    return 1;
  }
  send_targeted_use(world, tool, target, split_size, max_split_size, sinks, now);
  return 5;
}

void confirm_targeted_usage(World& world, ObjectId tool, ObjectId target, std::uint32_t split_size,
                            std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  if (tool.value == 0 || target.value == 0) {
    return;
  }
  send_targeted_use(world, tool, target, split_size, max_split_size, sinks, now);
}

}  // namespace ostrel::client_model
