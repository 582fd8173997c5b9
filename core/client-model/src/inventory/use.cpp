#include <ostrel/client-model/inventory/use.hpp>

#include <ostrel/client-model/inventory/ground_container.hpp>
#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/targeted_use.hpp>

namespace ostrel::client_model {

namespace {

using rules::SlotSide;

constexpr std::uint32_t kSourceUnusable = 0x1;
constexpr std::uint32_t kSourceRemote = 0x20;
constexpr std::uint32_t kPkSwitch = 0x400;
constexpr std::uint32_t kNpkSwitch = 0x800;
constexpr std::uint32_t kVolatileRare = 0x10000000;
constexpr std::uint32_t kWieldOnUse = 0x20000000;
constexpr std::uint32_t kWieldLeft = 0x40000000;
constexpr std::uint32_t kTinkeringTool = 0x20000000;
constexpr std::uint32_t kGameboard = 0x80000000;
// Armour; head, underwear, hands, feet and cloak; jewellery, trinket and aetheria.
constexpr std::uint32_t kLocationGroups[] = {0x7E00, 0x80001FF, 0x7C0F8000};

bool nonzero(const std::optional<ObjectId>& id) {
  return id && id->value != 0;
}

bool usable(const Weenie* w) {
  return w == nullptr || !w->pwd.useability || (*w->pwd.useability & kSourceUnusable) == 0;
}

}  // namespace

std::string using_notice(const World& world, ObjectId object) {
  const Weenie* w = world.objects.weenie(object);
  if (w != nullptr && (w->pwd.obj_type & kObjTypeCreature) != 0) {
    return fmt::format("Approaching {}", notice_name(world, object));
  }
  return fmt::format("Using the {}", notice_name(world, object));
}

std::string select_your_target_before_using(const std::string& name) {
  std::string text = "Select your target before using the %s";
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find("%s", pos);
    if (hit == std::string::npos) {
      out.append(text, pos, std::string::npos);
      return out;
    }
    out.append(text, pos, hit - pos);
    out += name;
    pos = hit + 2;
  }
}

std::optional<std::string> use_refusal_text(UseRefusal refusal, const std::string& name) {
  switch (refusal) {
    case UseRefusal::BeingTraded:
      return fmt::format("You cannot use the {} because you are trading it", name);
    case UseRefusal::MustWield:
      return fmt::format("You must wield the {} to use it", name);
    case UseRefusal::UsingSelf:
    case UseRefusal::AttackInCombat:
      return std::nullopt;
    case UseRefusal::DoorNotOperable:
      return fmt::format("You can't open or close this {} that way", name);
    case UseRefusal::AttackFromPeace:
      return fmt::format("To attack {}, click on the dove icon first", name);
    case UseRefusal::CannotBeUsed:
      return fmt::format("The {} cannot be used", name);
    case UseRefusal::NeedsTarget:
      return select_your_target_before_using(name);
  }
  return std::nullopt;
}

UseOutcome refuse_use(const World& world, ObjectId object, UseRefusal refusal,
                      NoticeSink& notices) {
  if (std::optional<std::string> text =
          use_refusal_text(refusal, display_name_of(world, object, NameForm::ByStackSize))) {
    refuse(notices, std::move(*text));
  }
  return use_outcome::Refused{refusal};
}

UseResult determine_use_result(const World& world, ObjectId object) {
  const Weenie* w = world.objects.weenie(object);
  if (w == nullptr) {
    return UseResult::Nothing;
  }
  const auto& pwd = w->pwd;
  const bool loose = !nonzero(pwd.container_id) && (pwd.bitfield & kBitStuck) == 0;
  const bool in_ground = nonzero(pwd.container_id) && world.ground_object == pwd.container_id;
  const bool wielded_elsewhere = nonzero(pwd.wielder_id) && world.objects.player != pwd.wielder_id;
  const bool holds_things = (pwd.items_capacity && *pwd.items_capacity != 0) ||
                            (pwd.containers_capacity && *pwd.containers_capacity != 0);
  if ((loose || in_ground) && (pwd.bitfield & kBitRequiresPackSlot) == 0 && !wielded_elsewhere &&
      !holds_things) {
    return UseResult::PlaceInBackpack;
  }
  if (world.objects.player && world.objects.is_owned_by_player(object)) {
    const bool weapon = (pwd.combat_use && *pwd.combat_use != 0) ||
                        (pwd.obj_type & kObjTypeCaster) != 0 || (pwd.bitfield & kWieldOnUse) != 0;
    if (weapon && world.objects.player != pwd.wielder_id) {
      return (pwd.bitfield & kWieldLeft) != 0 ? UseResult::WieldLeft : UseResult::WieldRight;
    }
    const std::uint32_t valid = pwd.valid_locations.value_or(0);
    const std::uint32_t location = pwd.location.value_or(0);
    for (std::uint32_t group : kLocationGroups) {
      if ((valid & group) != 0 && (location & group) == 0) {
        return UseResult::AutoSort;
      }
    }
    if ((pwd.obj_type & kTinkeringTool) != 0) {
      return UseResult::Salvage;
    }
  } else if ((pwd.obj_type & kGameboard) != 0) {
    return UseResult::BeginGame;
  }
  if (usable(w)) {
    return UseResult::Useable;
  }
  if ((pwd.bitfield & kBitPlayer) == 0 || world.objects.player == object) {
    return UseResult::Nothing;
  }
  return world.era_features.trade ? UseResult::Trade : UseResult::Nothing;
}

std::optional<std::uint8_t> usage_confirmation(const World& world, ObjectId object) {
  const Weenie* w = world.objects.weenie(object);
  if (w == nullptr) {
    return std::nullopt;
  }
  if ((w->pwd.bitfield & kPkSwitch) != 0) {
    return 0;
  }
  if ((w->pwd.bitfield & kNpkSwitch) != 0) {
    return 1;
  }
  if ((w->pwd.bitfield & kVolatileRare) != 0 &&
      player_option_on(world, InventoryOption::ConfirmVolatileRareUse)) {
    return 2;
  }
  return std::nullopt;
}

bool using_item(World& world, ObjectId object, UseResult result, std::uint32_t split_size,
                std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  if (world.objects.weenie(object) == nullptr) {
    return false;
  }
  bool handled = false;
  switch (result) {
    case UseResult::PlaceInBackpack:
      if (world.objects.player) {
        sinks.notices.emit(notice::PlacementStarted{object});
        handled = attempt_to_place_in_container(world, object, *world.objects.player,
                                                backpack_under(world), 0, AutoMerge::On, split_size,
                                                max_split_size, sinks, now);
        if (!handled) {
          set_waiting_state(world, object, false);
          sinks.notices.emit(notice::PlacementAbandoned{});
        }
      }
      break;
    case UseResult::Nothing:
    case UseResult::Useable:
      break;
    case UseResult::WieldRight:
    case UseResult::WieldLeft:
      handled = auto_wield(
          world, object, result == UseResult::WieldLeft ? SlotSide::Left : SlotSide::Right,
          Quiet::No, AllowUnblock::Yes, AllowSwap::Yes, split_size, max_split_size, sinks, now);
      break;
    case UseResult::AutoSort:
      handled = auto_sort(world, object, AllowWield::Yes, Quiet::No, split_size, max_split_size,
                          sinks, now);
      break;
    case UseResult::Trade:
      if (in_peace_mode(world)) {
        send_item_request(sinks, protocol::TradeOpenTradeNegotiations{object});
        handled = true;
      } else {
        refuse(sinks.notices, "You need to be in peace mode to trade.");
      }
      break;
    case UseResult::Salvage:
      sinks.notices.emit(notice::SalvageOpened{object});
      handled = true;
      break;
    case UseResult::BeginGame:
      sinks.notices.emit(notice::GameStarted{object});
      break;
  }
  const Weenie* w = world.objects.weenie(object);
  if (w == nullptr || !is_container_like(*w)) {
    return handled;
  }
  if (world.objects.is_owned_by_player(object)) {
    sinks.notices.emit(notice::OpenPack{object});
    return true;
  }
  const std::optional<std::uint32_t> use = w->pwd.useability;
  const bool no_target_bits = !use || ((*use & kSourceUnusable) != 0 && (*use >> 16) == 0);
  if (no_target_bits) {
    attempt_set_ground_object(world, object, sinks, now);
    return true;
  }
  return handled;
}

UseOutcome use_object_with(World& world, ObjectId object, std::optional<ObjectId> target,
                           bool skip_use_result, std::uint32_t split_size,
                           std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  if (world.objects.weenie(object) == nullptr) {
    return use_outcome::NoSuchObject{};
  }
  if (world.last_used && now.value < world.last_used->value + kUseRateLimitSeconds) {
    return use_outcome::TooSoon{};
  }
  world.last_used = now;
  if (auto text = inventory_gate(world); !text) {
    refuse(sinks.notices, std::move(text.error().text));
    return use_outcome::Busy{};
  }
  if (in_open_shop_stock(world, object)) {
    return use_outcome::VendorItem{};
  }
  const UseResult result =
      skip_use_result ? UseResult::Nothing : determine_use_result(world, object);
  switch (result) {
    case UseResult::PlaceInBackpack:
    case UseResult::WieldRight:
    case UseResult::AutoSort:
    case UseResult::Trade:
    case UseResult::Salvage:
    case UseResult::BeginGame: {
      const bool handled =
          using_item(world, object, result, split_size, max_split_size, sinks, now);
      return use_outcome::Dispatched{result, handled};
    }
    default:
      break;
  }
  const Weenie* w = world.objects.weenie(object);
  if (w != nullptr && w->trade_state == 1) {
    return refuse_use(world, object, UseRefusal::BeingTraded, sinks.notices);
  }
  const std::uint32_t use = w == nullptr ? 0 : w->pwd.useability.value_or(0);
  const bool placed = w != nullptr && w->pwd.location && *w->pwd.location != 0;
  if ((use & 0x1C) == 0x4 && (use & kSourceRemote) == 0 && !placed) {
    return refuse_use(world, object, UseRefusal::MustWield, sinks.notices);
  }
  if (use >= 0x10000) {
    if (!target) {
      world.targeting_object = object;
      inform(sinks.notices, fmt::format("Choose a target for the {}", notice_name(world, object)));
      return use_outcome::ChoosingTarget{};
    }
    if (target->value == 0) {
      return refuse_use(world, object, UseRefusal::NeedsTarget, sinks.notices);
    }
    if (!report_target_compatibility(world, *target, object, sinks.notices)) {
      return use_outcome::TargetRefused{};
    }
    send_item_request(sinks, protocol::InventoryUseWithTargetEvent{object, *target});
    count_use_sent(world);
    using_item(world, object, result, split_size, max_split_size, sinks, now);
    return use_outcome::UsedOnTarget{};
  }
  if (usable(w)) {
    if (std::optional<std::uint8_t> kind = usage_confirmation(world, object)) {
      sinks.notices.emit(notice::UseNotice{object, *kind});
      return use_outcome::AwaitingConfirmation{*kind};
    }
    send_item_request(sinks, protocol::InventoryUseEvent{object});
    count_use_sent(world);
    using_item(world, object, result, split_size, max_split_size, sinks, now);
    inform(sinks.notices, using_notice(world, object));
    return use_outcome::UseSent{};
  }
  using_item(world, object, result, split_size, max_split_size, sinks, now);
  if (world.objects.player == object) {
    return refuse_use(world, object, UseRefusal::UsingSelf, sinks.notices);
  }
  w = world.objects.weenie(object);
  if (w != nullptr && (w->pwd.bitfield & kBitDoor) != 0) {
    return refuse_use(world, object, UseRefusal::DoorNotOperable, sinks.notices);
  }
  if (object_is_attackable(world, object)) {
    return refuse_use(
        world, object,
        in_peace_mode(world) ? UseRefusal::AttackFromPeace : UseRefusal::AttackInCombat,
        sinks.notices);
  }
  return refuse_use(world, object, UseRefusal::CannotBeUsed, sinks.notices);
}

UseOutcome use_object(World& world, ObjectId object, std::uint32_t split_size,
                      std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  return use_object_with(world, object, std::nullopt, false, split_size, max_split_size, sinks,
                         now);
}

UseOutcome use_object_on(World& world, ObjectId object, ObjectId target, bool skip_use_result,
                         std::uint32_t split_size, std::uint32_t max_split_size,
                         InventorySinks sinks, ServerTime now) {
  return use_object_with(world, object, target, skip_use_result, split_size, max_split_size, sinks,
                         now);
}

void confirm_usage(World& world, ObjectId object, std::uint32_t split_size,
                   std::uint32_t max_split_size, InventorySinks sinks, ServerTime now) {
  send_item_request(sinks, protocol::InventoryUseEvent{object});
  count_use_sent(world);
  using_item(world, object, determine_use_result(world, object), split_size, max_split_size, sinks,
             now);
  inform(sinks.notices, fmt::format("Using the {}", notice_name(world, object)));
}

}  // namespace ostrel::client_model
