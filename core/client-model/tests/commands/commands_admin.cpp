#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/commands/admin_commands.hpp>

namespace ostrel::client_model {
namespace {

using Lines = std::vector<std::string>;

On1999 lines(Lines texts) {
  return On1999{On1999::Lines{std::move(texts)}};
}
const On1999 kUnchanged{On1999::Unchanged{}};
const On1999 kUnavailable{On1999::Unavailable{}};

TEST(CommandsAdmin, TableHasItsGroupsListsAndDistinctNames) {
  const auto rows = admin_command_rows();
  ASSERT_EQ(rows.size(), 244u);
  EXPECT_EQ(admin_selection_command_names().size(), 51u);
  EXPECT_EQ(admin_1999_command_names().size(), 183u);

  const std::array<std::size_t, kAdminGroupCount> expected{15, 27, 20, 51, 11, 2,
                                                           4,  9,  14, 4,  23, 64};
  std::array<std::size_t, kAdminGroupCount> counts{};
  std::set<std::string> names;
  std::uint8_t last_group = 0;
  std::size_t press_again = 0;
  for (const auto& row : rows) {
    ASSERT_LT(row.group, kAdminGroupCount) << row.name;
    // Rows stand by group.
    EXPECT_GE(row.group, last_group) << row.name;
    last_group = row.group;
    ++counts[row.group];
    names.insert(client_contract::ascii_lower(row.name));
    EXPECT_FALSE(row.description.empty()) << row.name;
    press_again += row.press_again ? 1 : 0;
  }
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(names.size(), 244u);
  EXPECT_EQ(press_again, 50u);
  // Every selection command is a row of the table.
  for (auto word : admin_selection_command_names())
    EXPECT_NE(admin_command(word), nullptr) << word;
}

TEST(CommandsAdmin, GroupLabels) {
  EXPECT_EQ(admin_group_label(0), "Travel");
  EXPECT_EQ(admin_group_label(3), "Character");
  EXPECT_EQ(admin_group_label(11), "Inspect");
  EXPECT_EQ(admin_group_label(12), "");
}

TEST(CommandsAdmin, RowsCarryTheirUsageDescriptionAndMark) {
  const AdminCommand* create = admin_command("CREATE");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->name, "create");
  EXPECT_EQ(create->usage, "<wcid or class> (amount) (palette) (shade)");
  EXPECT_EQ(create->description, "Spawn in the world");
  EXPECT_EQ(create->group, 1);
  EXPECT_FALSE(create->press_again);

  const AdminCommand* remove = admin_command("delete");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->usage, std::nullopt);
  EXPECT_EQ(remove->description, "Delete the selected object");
  EXPECT_TRUE(remove->press_again);

  EXPECT_EQ(admin_command("home")->usage, "[1-9]");
  EXPECT_EQ(admin_command("tele")->usage, "[name] <lng> <lat>");
  EXPECT_EQ(admin_command("teleloc")->description, "Teleport to a location as @loc gives it");
  EXPECT_EQ(admin_command("gamecast")->usage, "<message>");
  EXPECT_EQ(admin_command("createnamed")->usage, "<wcid or class> <count> <name>");
  EXPECT_EQ(admin_command("ci")->description, "Create in your pack");
  // Case is ignored both ways: the table's MoveTo is found as typed in lower case.
  EXPECT_NE(admin_command("moveto"), nullptr);
  EXPECT_EQ(admin_command("spawnwcid"), nullptr);
  EXPECT_EQ(admin_command(""), nullptr);
}

TEST(CommandsAdmin, SelectionCommands) {
  EXPECT_TRUE(admin_needs_selection("delete"));
  EXPECT_TRUE(admin_needs_selection("Purchase-House"));
  EXPECT_FALSE(admin_needs_selection("heal"));
  EXPECT_TRUE(admin_uses_selection("heal"));
  EXPECT_TRUE(admin_uses_selection("smite"));
  EXPECT_FALSE(admin_uses_selection("create"));
}

TEST(CommandsAdmin, LinesOnThe1999Form) {
  struct Case {
    std::string_view line;
    On1999 expected;
  };
  const Case cases[] = {
      // Not a command, or a command the old server takes as it is.
      {"hello there", kUnchanged},
      {"", kUnchanged},
      {"@loc anything", kUnchanged},
      {"@spawnwcid 1234", kUnchanged},
      {"@xyzzy", kUnchanged},
      {"@", kUnchanged},
      // pk
      {"@pk npk", lines({"@npk"})},
      {"@pk PK", lines({"@pk"})},
      {"@pk", kUnchanged},
      {"@pk maybe", kUnavailable},
      // ci, god, comps, targetloc, reload-landblock
      {"@ci 1234 2", lines({"@spawnwcidinv 1234 2"})},
      {"@ci", kUnavailable},
      {"@god", lines({"@godly"})},
      {"@god now", lines({"@godly"})},
      {"@comps", lines({"@spellcomps"})},
      {"@targetloc x", lines({"@loc_other"})},
      {"@reload-landblock", lines({"@reloadlb"})},
      // tele and teleto
      {"@tele 41.6N 33.9E", lines({"@teleto 41.6N 33.9E"})},
      {"@tele 41.6n, 33.9e", lines({"@teleto 41.6N 33.9E"})},
      {"@tele Holtburg 41.6N 33.9E", kUnavailable},
      {"@tele Bob Smith", lines({"@tele \"Bob Smith\""})},
      {"@tele Bob", kUnchanged},
      {"@tele", kUnchanged},
      {"@teleto 12S 3W", kUnchanged},
      {"@teleto 12s,3w", lines({"@teleto 12S 3W"})},
      {"@teleto Bob  Smith", lines({"@tele \"Bob Smith\""})},
      {"@teleto", kUnchanged},
      // save, delete
      {"@save", kUnchanged},
      {"@save 2", kUnavailable},
      {"@delete", lines({"@removethis"})},
      {"@delete 5", kUnavailable},
      // cloak, adminvision
      {"@cloak ON", lines({"@invis on"})},
      {"@cloak off", lines({"@invis off"})},
      {"@cloak player", kUnavailable},
      {"@cloak", kUnavailable},
      {"@ADMINVISION ON", lines({"@adminvision 1"})},
      {"@adminvision off", lines({"@adminvision 0"})},
      {"@adminvision 0", kUnchanged},
      {"@adminvision check", kUnavailable},
      {"@adminvision", kUnavailable},
      // event
      {"@event start Fair", lines({"@startevent Fair"})},
      {"@event stop Fair", lines({"@stopevent Fair"})},
      {"@event Start Fair", kUnavailable},
      {"@event start", kUnavailable},
      // create
      {"@create 1234", lines({"@spawnwcid 1234 1 2"})},
      {"@create 1234 5 7 9", lines({"@spawnwcid 1234 5 2 7 9"})},
      {"@create", kUnavailable},
      // teletome and gamecast
      {"@teletome Bob Smith", lines({"@teletome \"Bob Smith\""})},
      {"@teletome", kUnchanged},
      {"@gamecast Hello all", lines({"@global \"Hello all\""})},
      {"@gamecast \"Hello all\"", lines({"@global \"Hello all\""})},
      {"@gamecast", kUnavailable},
      // addallspells
      {"@addallspells", lines({"@learnschool war", "@learnschool life", "@learnschool item",
                               "@learnschool creature"})},
      // Later commands the old server lacks.
      {"@home 2", kUnavailable},
      {"@listplayers", kUnavailable},
      {"@smite", kUnavailable},
      // A "/" line and surrounding blanks.
      {"  /god  ", lines({"@godly"})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(admin_on_1999(c.line), c.expected) << c.line;
}

TEST(CommandsAdmin, LinesToSend) {
  EXPECT_EQ(lines_on_1999("@addallspells").size(), 4u);
  EXPECT_EQ(lines_on_1999("@ci"), Lines{"@ci"});
  EXPECT_EQ(lines_on_1999("@spawnwcid 1"), Lines{"@spawnwcid 1"});
  EXPECT_EQ(lines_on_1999("@create 7"), Lines{"@spawnwcid 7 1 2"});
}

TEST(CommandsAdmin, CoordinatesAndArguments) {
  EXPECT_EQ(coordinates("41.6n, 33.9e"), (std::pair<std::string, std::string>{"41.6N", "33.9E"}));
  EXPECT_EQ(coordinates("41.6N,33.9W"), (std::pair<std::string, std::string>{"41.6N", "33.9W"}));
  EXPECT_EQ(coordinates("-2.5s 1e1e"), (std::pair<std::string, std::string>{"-2.5S", "1e1E"}));
  EXPECT_EQ(coordinates("33.9E 41.6N"), std::nullopt);
  EXPECT_EQ(coordinates("41.6N 33.9E 1"), std::nullopt);
  EXPECT_EQ(coordinates("infN 3E"), std::nullopt);
  EXPECT_EQ(coordinates("N 3E"), std::nullopt);
  EXPECT_EQ(coordinate("12x", {'N', 'S'}), std::nullopt);

  EXPECT_EQ(one_argument("  Bob  "), "Bob");
  EXPECT_EQ(one_argument("Bob   Smith"), "\"Bob Smith\"");
  EXPECT_EQ(one_argument("\"Bob  Smith\""), "\"Bob  Smith\"");
  EXPECT_EQ(one_argument("Bo\"b"), "Bob");
  EXPECT_EQ(one_argument("\"Bob"), "Bob");
  EXPECT_EQ(one_argument("\""), "");
}

}  // namespace
}  // namespace ostrel::client_model
