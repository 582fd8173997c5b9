#pragma once

// The character's 24 equipment slots as the served game numbers them, how an item's equip
// location fills them, and the text that names the places an item can go to.

#include <ostrel/primitives/ids.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::rules {

using primitives::ObjectId;

enum class SlotSide : std::uint8_t { Null, Left, Right };

struct InvSlotInfo {
  // 0 for an empty slot.
  ObjectId item;
  // The equip-mask bits the slot answers for.
  std::uint32_t inv_loc = 0;
  friend bool operator==(const InvSlotInfo&, const InvSlotInfo&) = default;
};

inline constexpr std::size_t kInvSlotCount = 24;

// "neckSlot" .. "sigilThreeSlot", in slot order.
std::string_view inv_slot_name(std::size_t slot);

struct InvSlotModule {
  std::array<InvSlotInfo, kInvSlotCount> slots;

  // All slots empty.
  static InvSlotModule new_module();

  // Writes the item (0 clears) into every slot the location fills; answers how many.
  std::size_t set_into_location(std::uint32_t location, ObjectId item);
  // The item of the first filled slot answering for any of the bits.
  std::optional<ObjectId> item_at(std::uint32_t location) const;
  ObjectId weapon_ready() const;

  friend bool operator==(const InvSlotModule&, const InvSlotModule&) = default;
};

// "Chest, Abdomen and Upper Arms"; one name unchanged.
std::string and_list(std::span<const std::string> names);

// "Chest and Abdomen", "Left or Right Finger", "Main Hand or Shield"; none for no place.
std::optional<std::string> slot_name(std::uint32_t location);

}  // namespace ostrel::rules
