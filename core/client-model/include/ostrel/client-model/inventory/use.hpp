#pragma once

// Using an object: what a use means for it (pick it up, wield, wear or sort it, trade with
// another player, salvage, a board game, open a container, start targeting, or a plain
// use for the server to answer), the refusals with the lines the player sees, and the
// confirmation asked before a few special uses.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <ostrel/client-model/inventory/wield.hpp>

namespace ostrel::client_model {

enum class UseResult : std::uint8_t {
  Nothing,
  Useable,
  PlaceInBackpack,
  WieldRight,
  AutoSort,
  Trade,
  Salvage,
  BeginGame,
  WieldLeft,
};

enum class UseRefusal : std::uint8_t {
  BeingTraded,
  MustWield,
  UsingSelf,
  DoorNotOperable,
  AttackInCombat,
  AttackFromPeace,
  CannotBeUsed,
  NeedsTarget,
};

namespace use_outcome {
struct Dispatched {
  UseResult result = UseResult::Nothing;
  bool handled = false;
  bool operator==(const Dispatched&) const = default;
};
struct NoSuchObject {
  bool operator==(const NoSuchObject&) const = default;
};
struct TooSoon {
  bool operator==(const TooSoon&) const = default;
};
struct Busy {
  bool operator==(const Busy&) const = default;
};
struct UseSent {
  bool operator==(const UseSent&) const = default;
};
struct ChoosingTarget {
  bool operator==(const ChoosingTarget&) const = default;
};
struct UsedOnTarget {
  bool operator==(const UsedOnTarget&) const = default;
};
struct TargetRefused {
  bool operator==(const TargetRefused&) const = default;
};
// kind: 0 player-killer switch, 1 non-player-killer switch, 2 volatile rare.
struct AwaitingConfirmation {
  std::uint8_t kind = 0;
  bool operator==(const AwaitingConfirmation&) const = default;
};
struct Refused {
  UseRefusal refusal = UseRefusal::CannotBeUsed;
  bool operator==(const Refused&) const = default;
};
struct VendorItem {
  bool operator==(const VendorItem&) const = default;
};
}  // namespace use_outcome

using UseOutcome =
    std::variant<use_outcome::Dispatched, use_outcome::NoSuchObject, use_outcome::TooSoon,
                 use_outcome::Busy, use_outcome::UseSent, use_outcome::ChoosingTarget,
                 use_outcome::UsedOnTarget, use_outcome::TargetRefused,
                 use_outcome::AwaitingConfirmation, use_outcome::Refused, use_outcome::VendorItem>;

// Two uses closer together than this: the second is too soon.
inline constexpr double kUseRateLimitSeconds = 0.2;

UseOutcome use_object(World& world, ObjectId object, std::uint32_t split_size,
                      std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);
// target 0: no target was chosen.
UseOutcome use_object_on(World& world, ObjectId object, ObjectId target, bool skip_use_result,
                         std::uint32_t split_size, std::uint32_t max_split_size,
                         InventorySinks sinks, ServerTime now);
UseOutcome use_object_with(World& world, ObjectId object, std::optional<ObjectId> target,
                           bool skip_use_result, std::uint32_t split_size,
                           std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);

UseResult determine_use_result(const World& world, ObjectId object);
bool using_item(World& world, ObjectId object, UseResult result, std::uint32_t split_size,
                std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);
std::optional<std::uint8_t> usage_confirmation(const World& world, ObjectId object);
// The player answered yes to a use confirmation.
void confirm_usage(World& world, ObjectId object, std::uint32_t split_size,
                   std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);
UseOutcome refuse_use(const World& world, ObjectId object, UseRefusal refusal, NoticeSink& notices);

// "Approaching {}" for a creature, else "Using the {}".
std::string using_notice(const World& world, ObjectId object);
std::optional<std::string> use_refusal_text(UseRefusal refusal, const std::string& name);
std::string select_your_target_before_using(const std::string& name);

}  // namespace ostrel::client_model
