#include <gtest/gtest.h>

#include <ostrel/client-model/commands/weenie_list.hpp>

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

TEST(CommandsWeenieList, SearchRanksIdsAndNames) {
  std::string text = "velmir-weenie-list\t1\n";
  for (std::string_view id : {"312", "1200", "12", "125"}) {
    text += weenie_line(std::string(id) + "\tc" + std::string(id) + "\t1\t\t\t\t\tThing");
  }
  text += weenie_line("40\tdrudgehunter\t10\t\t3\t\t\tMosswart Drudge Hunter");
  text += weenie_line("41\tskulker\t10\t\t3\t\t\tDrudge Skulker");
  text += weenie_line("42\tcow\t10\t\t12\t\t\tCow");
  auto list = WeenieList::parse(text);
  ASSERT_TRUE(list.has_value());
  auto ids = list->search_ranked(" 12 ", 0, 300);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0].first, 0);
  EXPECT_EQ(ids[0].second->wcid, 12u);
  EXPECT_EQ(ids[1].second->wcid, 125u);
  EXPECT_EQ(ids[2].second->wcid, 1200u);
  auto drudges = list->search_ranked("Drudge", 1, 300);
  ASSERT_EQ(drudges.size(), 2u);
  EXPECT_EQ(drudges[0], (std::pair<std::uint8_t, const WeenieListEntry*>{1, list->get(41)}));
  EXPECT_EQ(drudges[1].first, 2);
  EXPECT_TRUE(list->search_ranked("drudge", 2, 300).empty());
  EXPECT_EQ(list->search_ranked("skul", 0, 300).size(), 1u);
  EXPECT_EQ(name_rank("cow", "cow", "cow"), 0);
  EXPECT_EQ(name_rank("big cow", "x", "ow"), std::nullopt);
  EXPECT_EQ(name_rank("big cow", "x", "cow big"), 2);
  EXPECT_EQ(name_rank("big cow", "x", "ig"), std::nullopt);
  EXPECT_EQ(name_rank("big cow", "xig", "cow xi"), 2);
  EXPECT_EQ(name_rank("big-cow", "x", "co"), 3);
}

}  // namespace
}  // namespace ostrel::client_model
