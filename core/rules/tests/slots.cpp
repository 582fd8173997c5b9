#include <ostrel/rules/slots.hpp>

#include <gtest/gtest.h>

namespace ostrel::rules {
namespace {

TEST(SlotName, NamesThePlaces) {
  struct Case {
    std::uint32_t location;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {0x600, "Chest and Abdomen"},
      {0x1E00, "Chest, Abdomen, Upper Arms and Lower Arms"},
      {0x1A, "Shirt (Chest, Upper Arms and Lower Arms)"},
      {0xC4, "Pants (Abdomen, Upper Legs and Lower Legs)"},
      {0xC0000, "Left or Right Finger"},
      {0x40000, "Left Finger"},
      {0x20000, "Right Wrist"},
      {0x100000, "Main Hand"},
      {0x300000, "Main Hand or Shield"},
      {0x2000000, "Both Hands"},
      {0x8001, "Head or Neck"},
      {0x200 | 0x2 | 0x30000, "Chest or Shirt (Chest) or Left or Right Wrist"},
      {0x70000000, "Blue Aetheria or Yellow Aetheria or Red Aetheria"},
      {0, std::nullopt},
      {0x80000000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slot_name(c.location), c.name) << std::hex << c.location;
  }
}

TEST(AndList, Forms) {
  EXPECT_EQ(and_list(std::vector<std::string>{"Chest"}), "Chest");
  EXPECT_EQ(and_list(std::vector<std::string>{"Chest", "Abdomen"}), "Chest and Abdomen");
  EXPECT_EQ(and_list(std::vector<std::string>{"Chest", "Abdomen", "Upper Arms"}),
            "Chest, Abdomen and Upper Arms");
}

TEST(InvSlots, FillingAndFinding) {
  InvSlotModule slots = InvSlotModule::new_module();
  EXPECT_EQ(slots.slots[10].inv_loc, 0x3500000U);
  EXPECT_EQ(inv_slot_name(14), "shieldReadySlot");
  EXPECT_EQ(slots.set_into_location(0x100000, ObjectId{7}), 1U);
  EXPECT_EQ(slots.weapon_ready(), ObjectId{7});
  EXPECT_EQ(slots.slots[14].item, ObjectId{0});
  EXPECT_EQ(slots.set_into_location(0x200000, ObjectId{8}), 1U);
  EXPECT_EQ(slots.item_at(0x100000), ObjectId{7});
  EXPECT_EQ(slots.set_into_location(0x100000, ObjectId{0}), 1U);
  // The melee weapon bit finds the shield slot's item once the ready slot is empty.
  EXPECT_EQ(slots.item_at(0x100000), ObjectId{8});
  // Armour covering chest and arms fills three slots.
  EXPECT_EQ(slots.set_into_location(0x1A00, ObjectId{9}), 3U);
  EXPECT_EQ(slots.item_at(0x800), ObjectId{9});
  for (std::uint32_t bits : {0x4U, 0x8U, 0x10U, 0x80U}) {
    EXPECT_EQ(slots.set_into_location(bits, ObjectId{5}), 0U);
  }
  EXPECT_EQ(slots.item_at(0x8000), std::nullopt);
}

}  // namespace
}  // namespace ostrel::rules
