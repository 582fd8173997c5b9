#include <ostrel/rules/slots.hpp>

#include <fmt/format.h>

#include <vector>

namespace ostrel::rules {

namespace {

struct SlotRow {
  std::string_view name;
  std::uint32_t inv_loc;
  std::uint32_t fill;
};

// The shield slot answers for an off-hand weapon too, but only a shield fills it.
constexpr std::array<SlotRow, kInvSlotCount> kSlots{{
    {"neckSlot", 0x8000, 0x8000},
    {"headSlot", 0x1, 0x1},
    {"leftWristSlot", 0x10000, 0x10000},
    {"chestSlot", 0x200, 0x200},
    {"leftRingSlot", 0x40000, 0x40000},
    {"abdomenSlot", 0x400, 0x400},
    {"rightWristSlot", 0x20000, 0x20000},
    {"upperArmSlot", 0x800, 0x800},
    {"rightRingSlot", 0x80000, 0x80000},
    {"lowerArmSlot", 0x1000, 0x1000},
    {"weaponReadySlot", 0x3500000, 0x3500000},
    {"handSlot", 0x20, 0x20},
    {"ammoReadySlot", 0x800000, 0x800000},
    {"upperLegSlot", 0x2000, 0x2000},
    {"shieldReadySlot", 0x300000, 0x200000},
    {"lowerLegSlot", 0x4000, 0x4000},
    {"clothesPantsSlot", 0x40, 0x40},
    {"footSlot", 0x100, 0x100},
    {"clothesShirtSlot", 0x2, 0x2},
    {"trinketOneSlot", 0x4000000, 0x4000000},
    {"cloakSlot", 0x8000000, 0x8000000},
    {"sigilOneSlot", 0x10000000, 0x10000000},
    {"sigilTwoSlot", 0x20000000, 0x20000000},
    {"sigilThreeSlot", 0x40000000, 0x40000000},
}};

struct Place {
  std::string_view name;
  std::uint32_t bits;
};

constexpr std::array<Place, 9> kArmour{{{"Head", 0x1},
                                        {"Chest", 0x200},
                                        {"Abdomen", 0x400},
                                        {"Upper Arms", 0x800},
                                        {"Lower Arms", 0x1000},
                                        {"Hands", 0x20},
                                        {"Upper Legs", 0x2000},
                                        {"Lower Legs", 0x4000},
                                        {"Feet", 0x100}}};
constexpr std::array<Place, 3> kShirt{{{"Chest", 0x2}, {"Upper Arms", 0x8}, {"Lower Arms", 0x10}}};
constexpr std::array<Place, 3> kPants{
    {{"Abdomen", 0x4}, {"Upper Legs", 0x40}, {"Lower Legs", 0x80}}};
constexpr std::array<Place, 10> kSingles{{{"Neck", 0x8000},
                                          {"Main Hand", 0x1500000},
                                          {"Both Hands", 0x2000000},
                                          {"Shield", 0x200000},
                                          {"Ammunition", 0x800000},
                                          {"Trinket", 0x4000000},
                                          {"Cloak", 0x8000000},
                                          {"Blue Aetheria", 0x10000000},
                                          {"Yellow Aetheria", 0x20000000},
                                          {"Red Aetheria", 0x40000000}}};

template <std::size_t N>
std::vector<std::string> names_in(const std::array<Place, N>& places, std::uint32_t location) {
  std::vector<std::string> names;
  for (const Place& place : places) {
    if ((place.bits & location) != 0) {
      names.emplace_back(place.name);
    }
  }
  return names;
}

std::optional<std::string> sided(std::uint32_t location, std::uint32_t left, std::uint32_t right,
                                 std::string_view word) {
  const bool l = (location & left) != 0;
  const bool r = (location & right) != 0;
  if (l && r) {
    return fmt::format("Left or Right {}", word);
  }
  if (l) {
    return fmt::format("Left {}", word);
  }
  if (r) {
    return fmt::format("Right {}", word);
  }
  return std::nullopt;
}

}  // namespace

std::string_view inv_slot_name(std::size_t slot) {
  return slot < kSlots.size() ? kSlots[slot].name : std::string_view();
}

InvSlotModule InvSlotModule::new_module() {
  InvSlotModule module;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    module.slots[i] = InvSlotInfo{ObjectId{0}, kSlots[i].inv_loc};
  }
  return module;
}

std::size_t InvSlotModule::set_into_location(std::uint32_t location, ObjectId item) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    if ((kSlots[i].fill & location) != 0) {
      slots[i].item = item;
      ++written;
    }
  }
  return written;
}

std::optional<ObjectId> InvSlotModule::item_at(std::uint32_t location) const {
  for (const InvSlotInfo& slot : slots) {
    if ((slot.inv_loc & location) != 0 && slot.item.value != 0) {
      return slot.item;
    }
  }
  return std::nullopt;
}

ObjectId InvSlotModule::weapon_ready() const {
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    if (kSlots[i].name == "weaponReadySlot") {
      return slots[i].item;
    }
  }
  return ObjectId{0};
}

std::string and_list(std::span<const std::string> names) {
  if (names.empty()) {
    return {};
  }
  if (names.size() == 1) {
    return names.front();
  }
  std::string head;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) {
      head += ", ";
    }
    head += names[i];
  }
  return fmt::format("{} and {}", head, names.back());
}

std::optional<std::string> slot_name(std::uint32_t location) {
  std::vector<std::string> parts;
  if (const std::vector<std::string> armour = names_in(kArmour, location); !armour.empty()) {
    parts.push_back(and_list(armour));
  }
  if (const std::vector<std::string> shirt = names_in(kShirt, location); !shirt.empty()) {
    parts.push_back(fmt::format("{} ({})", "Shirt", and_list(shirt)));
  }
  if (const std::vector<std::string> pants = names_in(kPants, location); !pants.empty()) {
    parts.push_back(fmt::format("{} ({})", "Pants", and_list(pants)));
  }
  if (std::optional<std::string> wrist = sided(location, 0x10000, 0x20000, "Wrist")) {
    parts.push_back(std::move(*wrist));
  }
  if (std::optional<std::string> finger = sided(location, 0x40000, 0x80000, "Finger")) {
    parts.push_back(std::move(*finger));
  }
  for (const Place& place : kSingles) {
    if ((place.bits & location) != 0) {
      parts.emplace_back(place.name);
    }
  }
  if (parts.empty()) {
    return std::nullopt;
  }
  std::string text = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    text += " or ";
    text += parts[i];
  }
  return text;
}

}  // namespace ostrel::rules
