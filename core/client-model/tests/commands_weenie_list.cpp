#include <gtest/gtest.h>

#include <ostrel/client-model/weenie_list.hpp>

namespace ostrel::client_model {
namespace {

std::string weenie_line(std::string_view fields) {
  return "weenie\t" + std::string(fields) + "\n";
}

TEST(CommandsWeenieList, HeaderMustBeExact) {
  EXPECT_TRUE(WeenieList::parse("velmir-weenie-list\t1\r\n").has_value());
  EXPECT_TRUE(WeenieList::parse("velmir-weenie-list\t1").has_value());
  EXPECT_EQ(WeenieList::parse("velmir-weenie-list\t2\n").error(), "not a weenie list");
  EXPECT_EQ(WeenieList::parse("").error(), "not a weenie list");
}

TEST(CommandsWeenieList, FieldsParseAndBadLinesAreSkipped) {
  std::string text = "velmir-weenie-list\t1\nworld\tBack\\\\slash\n" +
                     weenie_line("30\tgoldgen\t1\t+\t\t-5\t1234\tGold Generator") +
                     weenie_line("x\tbad\t1\t\t\t\t\tBad") + weenie_line("5\tshort\t1") +
                     weenie_line("+7\tsword\t6\t1\t\t+3\t0x+6001\tSword\textra");
  auto list = WeenieList::parse(text);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->world, "Back\\slash");
  ASSERT_EQ(list->weenies.size(), 2u);
  const auto& gen = list->weenies[0];
  EXPECT_EQ(gen.level, -5);
  EXPECT_EQ(gen.item_type, std::nullopt);
  EXPECT_EQ(gen.icon, std::nullopt);
  EXPECT_EQ(gen.about(), "Generator");
  EXPECT_EQ(gen.key, "gold generator\tgoldgen");
  EXPECT_EQ(gen.key_split, 14u);
  const auto& sword = list->weenies[1];
  EXPECT_EQ(sword.wcid, 7u);
  EXPECT_EQ(sword.level, 3);
  EXPECT_EQ(sword.icon, 0x6001u);
  EXPECT_EQ(sword.kind, 1);
  EXPECT_EQ(sword.about(), "Melee weapon");
}

TEST(CommandsWeenieList, LookupWorksWhenTheFileIsNotSortedById) {
  std::string text = "velmir-weenie-list\t1\n" + weenie_line("900\tlate\t1\t\t\t\t\tLate") +
                     weenie_line("12\tearly\t1\t\t\t\t\tEarly") +
                     weenie_line("400\tmiddle\t1\t\t\t\t\tMiddle");
  auto list = WeenieList::parse(text);
  ASSERT_TRUE(list.has_value());
  for (std::uint32_t id : {900u, 12u, 400u}) {
    ASSERT_NE(list->get(id), nullptr) << id;
    EXPECT_EQ(list->get(id)->wcid, id);
  }
  EXPECT_EQ(list->get(13), nullptr);
}

TEST(CommandsWeenieList, LabelsAndSpawnLines) {
  WeenieListEntry creature;
  creature.kind = 0;
  creature.wcid = 55;
  creature.weenie_type = 10;
  creature.creature_type = 9;
  EXPECT_EQ(creature.about(), "Phyntos Wasp");
  creature.creature_type = 40;
  EXPECT_EQ(creature.about(), "Creature");
  creature.creature_type = 102;
  EXPECT_EQ(creature.about(), "Creature");
  creature.weenie_type = 12;
  EXPECT_EQ(creature.about(), "Vendor");
  EXPECT_EQ(creature.spawn_line(5, true), "@create 55 5");
  EXPECT_EQ(creature.spawn_named_line(0, "  Bob  "), "@createnamed 55 1 Bob");

  WeenieListEntry item;
  item.kind = 1;
  item.wcid = 12;
  item.item_type = 0x800;
  EXPECT_EQ(item.about(), "Gem");
  EXPECT_EQ(item.spawn_line(1, true), "@ci 12");
  EXPECT_EQ(item.spawn_line(1, false), "@create 12");

  WeenieListEntry portal;
  portal.weenie_type = 59;
  EXPECT_EQ(portal.about(), "Portal");
}

}  // namespace
}  // namespace ostrel::client_model
