#include <gtest/gtest.h>

#include <cmath>
#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-contract/text_case.hpp>

namespace ostrel::client_contract {
namespace {

TEST(Journal, FileNameKeepsOnlyLettersAndDigitsOfTheNames) {
  const JournalIdentity id{"/journals", "Harvest Moon", "Ana"};
  EXPECT_EQ(id.client_path(), std::filesystem::path("/journals/Journal-Harvest_Moon-Ana.txt"));
  // A world name from an outside list cannot lead outside the journal folder.
  const JournalIdentity hostile{"/journals", "../../etc", "x/y"};
  EXPECT_EQ(hostile.client_path().filename(), "Journal-______etc-x_y.txt");
  EXPECT_EQ(hostile.client_path().parent_path(), "/journals");
  EXPECT_EQ(file_name_part("Jos\xC3\xA9"), "Jos__");
}

TEST(Journal, PageNamesAndTags) {
  JournalPage page;
  page.label = " quests , Town ,, ";
  page.title = "   ";
  EXPECT_EQ(page.name(), "quests , Town ,,");
  page.title = " Notes ";
  EXPECT_EQ(page.name(), "Notes");
  EXPECT_EQ(page.tags().size(), 4u);
  EXPECT_TRUE(page.has_tag("TOWN"));
  EXPECT_FALSE(page.has_tag(""));
  EXPECT_FALSE(page.has_tag("tow"));
}

TEST(Journal, QuestTitles) {
  EXPECT_EQ(quest_title("stipend", ""), "Stipend");
  EXPECT_EQ(quest_title("stipend", std::string(49, 't')), "Stipend");
  EXPECT_EQ(quest_title("stipend", std::string(48, 't')), std::string(48, 't'));
  EXPECT_EQ(quest_title("stipend", "two\nlines"), "Stipend");
  EXPECT_EQ(quest_title("  ", ""), "");
  EXPECT_EQ(quest_title("\xC3\xA9lan", ""), "\xC3\x89lan");
  EXPECT_EQ(quest_title("\xC3\x9F", ""), "SS");
  EXPECT_EQ(upper_first("\xD0\xB1x"), "\xD0\x91x");
}

TEST(Journal, MyQuestsLines) {
  const auto quest = my_quests_line("ward - 3 solves (1700000000)\"Ward the gate\" -1 3600");
  ASSERT_TRUE(quest.has_value());
  const auto& q = std::get<my_quests::Quest>(*quest);
  EXPECT_EQ(q.name, "ward");
  EXPECT_EQ(q.solves, 3u);
  EXPECT_EQ(q.completed, 1700000000u);
  EXPECT_EQ(q.description, "Ward the gate");
  EXPECT_EQ(q.max_solves, -1);
  EXPECT_EQ(q.min_delta, 3600u);
  EXPECT_EQ(my_quests_line("  Quest list is empty.  "), MyQuestsLine(my_quests::Empty{}));
  EXPECT_EQ(my_quests_line("The command \"myquests\" is not currently enabled on this server."),
            MyQuestsLine(my_quests::Disabled{}));
  for (std::string_view bad : {
           "ward gate - 3 solves (1700000000)\"Ward the gate\" -1 3600",
           "ward - 3 solves (1700000000)\"Ward the gate\" -1 3600 9",
           "ward - x solves (1700000000)\"Ward the gate\" -1 3600",
           "ward - 3 solves (17x)\"Ward the gate\" -1 3600",
           "ward - 3 solves (1700000000)\"Ward the gate\" -1",
           "ward - 3 solves 1700000000\"Ward the gate\" -1 3600",
           "ward 3 solves (1700000000)\"Ward the gate\" -1 3600",
       }) {
    EXPECT_FALSE(my_quests_line(bad).has_value()) << bad;
  }
}

TEST(Journal, HeardQuestSeconds) {
  EXPECT_EQ(heard_quest_seconds("You may complete this quest again in 1d 2h 3m 4s."), 93784u);
  EXPECT_FALSE(heard_quest_seconds("You may complete this quest again in 5 minutes.").has_value());
  EXPECT_FALSE(heard_quest_seconds("You may complete this quest again in .").has_value());
  EXPECT_FALSE(heard_quest_seconds("Come back later.").has_value());
  EXPECT_EQ(heard_quest_seconds("You may complete this quest again in 99999999999999d."),
            4294967295u);
  EXPECT_EQ(quest_ready_line("Ward"), "You may complete Ward again.");
  EXPECT_EQ(timer_ready_line(""), "A journal timer is ready.");
  EXPECT_EQ(timer_ready_line("Eggs"), "Your journal timer Eggs is ready.");
}

TEST(Journal, Countdowns) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {{86400, "1d"},     {59.2, "1m"},        {0, "0s"},      {-5, "0s"},
                        {100800, "1d 4h"}, {10800, "3h"},       {302, "5m 2s"}, {3601, "1h"},
                        {7, "7s"},         {std::nan(""), "0s"}};
  for (const auto& c : cases) {
    EXPECT_EQ(short_time(c.seconds), c.text) << c.seconds;
  }
}

TEST(Journal, Durations) {
  EXPECT_EQ(delta_time_to_string(90061), "1d 1h 1m 1s");
  EXPECT_EQ(delta_time_to_string(2592000), "1mo 0s");
  EXPECT_EQ(delta_time_to_string(0), "0s");
  EXPECT_EQ(delta_time_to_string(-9), "0s");
  EXPECT_EQ(delta_time_to_string(3600), "1h 0s");
}

TEST(Journal, ClockTexts) {
  // 2024-01-07 05:04:03 UTC was a Sunday.
  const std::int64_t t = 1704603843;
  EXPECT_EQ(asctime(t, 0), "Sun Jan 07 05:04:03 2024");
  EXPECT_EQ(strftime_c(t, 0), "1/7/2024 5:04:03 AM");
  EXPECT_EQ(strftime_c(1704585600, 0), "1/7/2024 12:00:00 AM");
  EXPECT_EQ(strftime_c(1704585600 + 43200, 0), "1/7/2024 12:00:00 PM");
  EXPECT_EQ(asctime(t, -3600 * 6), "Sat Jan 06 23:04:03 2024");
  EXPECT_EQ(asctime(0, 0), "Thu Jan 01 00:00:00 1970");
  EXPECT_EQ(asctime(-1, 0), "Wed Dec 31 23:59:59 1969");
  EXPECT_EQ(asctime(951782400, 0), "Tue Feb 29 00:00:00 2000");
}

}  // namespace
}  // namespace ostrel::client_contract
