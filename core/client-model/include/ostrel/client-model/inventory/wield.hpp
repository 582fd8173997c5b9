#pragma once

// Equipping items. Planning decides which equipment slot an item goes to and whether that
// slot is free, taken by something that could be moved away, or impossible, and checks the
// combinations the world's rules forbid. Wielding and wearing act on the plan: they merge
// ammunition into the stack already wielded, send the wield, and when the slot is taken
// first move the blocking item to the backpack and wield the new one once the server has
// moved it (the unblock).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/client-model/inventory/placement.hpp>
#include <ostrel/rules/slots.hpp>

namespace ostrel::client_model {

namespace equip {
inline constexpr std::uint32_t kHead = 0x1;
inline constexpr std::uint32_t kChestUnderwear = 0x2;
inline constexpr std::uint32_t kUpperLegsUnderwear = 0x40;
inline constexpr std::uint32_t kNecklace = 0x8000;
inline constexpr std::uint32_t kLeftBracelet = 0x10000;
inline constexpr std::uint32_t kRightBracelet = 0x20000;
inline constexpr std::uint32_t kLeftRing = 0x40000;
inline constexpr std::uint32_t kRightRing = 0x80000;
inline constexpr std::uint32_t kMeleeWeapon = 0x100000;
inline constexpr std::uint32_t kShield = 0x200000;
inline constexpr std::uint32_t kMissileWeapon = 0x400000;
inline constexpr std::uint32_t kAmmunition = 0x800000;
inline constexpr std::uint32_t kWand = 0x1000000;
inline constexpr std::uint32_t kTrinket = 0x4000000;
inline constexpr std::uint32_t kCloak = 0x8000000;
// Every slot a weapon can go to.
inline constexpr std::uint32_t kWeaponSlots = 0x3500000;
// Weapon slots that a left-hand drop turns into the shield slot.
inline constexpr std::uint32_t kLeftHandWeapons = 0x2500000;
// Armour, clothing and the cloak: what is worn rather than wielded.
inline constexpr std::uint32_t kWearable = 0x8007FFF;
// Head, underwear, hands, feet and cloak.
inline constexpr std::uint32_t kUnderwearAndCloak = 0x80001FF;
}  // namespace equip

inline constexpr std::uint32_t kObjTypeCaster = 0x8000;

namespace wield_plan {
struct Wield {
  std::uint32_t slot = 0;
  bool operator==(const Wield&) const = default;
};
struct Blocked {
  std::vector<std::string> messages;
  std::optional<ObjectId> blocker;
  std::uint32_t slot = 0;
  bool operator==(const Blocked&) const = default;
};
struct Impossible {
  bool operator==(const Impossible&) const = default;
};
}  // namespace wield_plan

using WieldPlan = std::variant<wield_plan::Wield, wield_plan::Blocked, wield_plan::Impossible>;

enum class AllowSwap : std::uint8_t { No, Yes };
enum class AllowUnblock : std::uint8_t { No, Yes };
enum class AllowWield : std::uint8_t { No, Yes };

WieldPlan plan_auto_wield(const World& world, ObjectId item, rules::SlotSide side,
                          AllowSwap allow_swap);
WieldPlan finish_blocked(const World& world, bool blocked, std::uint32_t slot,
                         std::vector<std::string> messages);

// Nothing when legal, else the text (an empty text is a silent refusal).
primitives::Permission auto_wield_is_legal(const World& world, ObjectId item);

struct WearRefusal {
  std::string text;
  bool already_worn = false;
  bool operator==(const WearRefusal&) const = default;
};
std::optional<WearRefusal> auto_wear_is_legal(const World& world, ObjectId item);

bool auto_wield(World& world, ObjectId item, rules::SlotSide side, Quiet quiet,
                AllowUnblock allow_unblock, AllowSwap allow_swap, std::uint32_t split_size,
                std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);
bool begin_unblock(World& world, ObjectId item, ObjectId blocker, rules::SlotSide side,
                   std::uint32_t split_size, std::uint32_t max_split_size, InventorySinks sinks,
                   ServerTime now);
// The server moved an object (the lock is already released then).
bool unblock_on_item_moved(World& world, ObjectId object, ObjectId new_container,
                           std::uint32_t split_size, std::uint32_t max_split_size,
                           InventorySinks sinks, ServerTime now);
// After the server refused an attempt.
bool unblock_on_attempt_failed(World& world, ObjectId object);
void reset_unblock(World& world);

// Nothing on success, else the refusal.
std::optional<WearRefusal> auto_wear(World& world, ObjectId item, std::uint32_t split_size,
                                     std::uint32_t max_split_size, Quiet quiet,
                                     InventorySinks sinks, ServerTime now);

// 2 worn, 0 otherwise.
std::uint32_t drop_equipment_on_canvas(World& world, ObjectId item, std::uint32_t split_size,
                                       std::uint32_t max_split_size, InventorySinks sinks,
                                       ServerTime now);
// side: 1 left, 2 right, anything else none. 0 nothing done, 1 wield sent, 2 wear sent,
// 3 unblock started.
std::uint32_t drop_equipment_at_location(World& world, ObjectId item, std::uint32_t slot,
                                         std::uint32_t side, std::uint32_t split_size,
                                         std::uint32_t max_split_size, InventorySinks sinks,
                                         ServerTime now);

bool auto_sort(World& world, ObjectId item, AllowWield allow_wield, Quiet quiet,
               std::uint32_t split_size, std::uint32_t max_split_size, InventorySinks sinks,
               ServerTime now);

}  // namespace ostrel::client_model
