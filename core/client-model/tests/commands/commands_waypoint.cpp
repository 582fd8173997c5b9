#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include <ostrel/client-model/chat/extension_text.hpp>
#include <ostrel/client-model/commands/report_commands.hpp>
#include <ostrel/client-model/commands/waypoint.hpp>

namespace ostrel::client_model {
namespace {

using W = WaypointCommand;

std::string not_a_place(std::string_view text) {
  return fmt::format("\"{}\" is not a place. {}", text, waypoint::kUsage);
}

TEST(CommandsWaypoint, PlacesSetTheWaypoint) {
  struct Case {
    std::string_view text;
    W expected;
  };
  const Case cases[] = {
      {"41.6N 33.9E Home", W{W::Set{41.6, 33.9, "Home"}}},
      // Order and commas are free, and no space is needed after a letter.
      {"33.9e, 41.6n", W{W::Set{41.6, 33.9, std::nullopt}}},
      {"41.6n33.9e", W{W::Set{41.6, 33.9, std::nullopt}}},
      {"41.6 N , 33.9 W", W{W::Set{41.6, -33.9, std::nullopt}}},
      {"12S 3W  , , My  camp ", W{W::Set{-12.0, -3.0, "My  camp"}}},
      {"41.6N 33.9E , ,", W{W::Set{41.6, 33.9, std::nullopt}}},
      {"102N 102W", W{W::Set{102.0, -102.0, std::nullopt}}},
      {"", W{W::Show{}}},
      {"   ", W{W::Show{}}},
      {"CLEAR", W{W::Clear{}}},
      {"off", W{W::Clear{}}},
      {"None", W{W::Clear{}}},
      {"reset", W{W::Clear{}}},
  };
  for (const auto& c : cases) {
    auto parsed = waypoint::parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(CommandsWaypoint, NamesAreCutToSixtyCharacters) {
  const std::string name(80, 'x');
  auto parsed = waypoint::parse("1N 1E " + name);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::get<W::Set>(parsed->value).name, std::string(60, 'x'));
  // Counted in characters, not bytes.
  std::string wide;
  for (int i = 0; i < 70; ++i)
    wide += "\xC3\xA9";
  parsed = waypoint::parse("1N 1E " + wide);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::get<W::Set>(parsed->value).name->size(), 120u);
}

TEST(CommandsWaypoint, RefusalsNameTheTextOrThePlace) {
  for (std::string_view text :
       {"41.6N 41.6S", "-41.6N 33.9E", "41.6North 33.9E", "Home 1N 1E", "41.6N", "up the hill"})
    EXPECT_EQ(waypoint::parse(text).error(), not_a_place(text)) << text;
  EXPECT_EQ(waypoint::parse("  41.6N  ").error(), not_a_place("41.6N"));
  EXPECT_EQ(waypoint::parse("103N 10E").error(),
            "103.0N 10.0E is off the map. " + std::string(waypoint::kUsage));
  EXPECT_EQ(waypoint::parse("1n 102.5w").error(),
            "1.0N 102.5W is off the map. " + std::string(waypoint::kUsage));
}

TEST(CommandsWaypoint, HalvesAndPlaceTexts) {
  auto half = waypoint::read_half("  12.5 w, rest");
  ASSERT_TRUE(half);
  EXPECT_TRUE(half->east_west);
  EXPECT_EQ(half->value, -12.5);
  EXPECT_EQ(half->rest, ", rest");
  // A letter right after the compass letter, Latin or not, makes it a word.
  EXPECT_FALSE(waypoint::read_half("5Ne"));
  EXPECT_FALSE(waypoint::read_half("5N\xC3\xA9"));
  EXPECT_FALSE(waypoint::read_half("5X"));
  EXPECT_FALSE(waypoint::read_half("1.2.3N"));
  EXPECT_TRUE(waypoint::read_half("5N1"));

  EXPECT_EQ(waypoint::place_text(41.64, 33.9), "41.6N 33.9E");
  EXPECT_EQ(waypoint::place_text(-0.04, -101.96), "0.0S 102.0W");
  EXPECT_EQ(waypoint::place_text(0.0, 0.0), "0.0N 0.0E");
  // The offers of the protocol extensions read places with the same grammar.
  EXPECT_EQ(extensions::read_place("5s 10e")->place, (waypoint::MapPlace{-5.0, 10.0}));
}

TEST(CommandsWaypoint, PlacesFoundInText) {
  using F = waypoint::FoundPlace;
  struct Case {
    std::string_view text;
    std::vector<F> expected;
  };
  const Case cases[] = {
      {"go to 41.6N 33.9E now", {F{6, 17, {41.6, 33.9}}}},
      {"x41.6N 33.9E", {}},
      {"41.6N 33.9Ex", {}},
      {"41.6N 33.9E1", {}},
      {".5N 3E", {}},
      {"1N 1E and 2S, 2W", {F{0, 5, {1.0, 1.0}}, F{10, 16, {-2.0, -2.0}}}},
      // Off the map, or across a line feed.
      {"200N 1E", {}},
      {"1N\n1E", {}},
      // Character positions count a two-byte letter once.
      {"\xC3\xA9 1N 1E", {F{2, 7, {1.0, 1.0}}}},
      {"\xC3\xA9"
       "1N 1E",
       {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(waypoint::find_places(c.text), c.expected) << c.text;
}

TEST(CommandsReport, ReportsTakeNoWords) {
  EXPECT_TRUE(report::parse_report({}));
  EXPECT_TRUE(report::parse_min_report({}));
  EXPECT_EQ(report::parse_report({"now"}).error(),
            "Too many words after @report. @report takes no words.");
  EXPECT_EQ(report::parse_min_report({"a", "b"}).error(),
            "Too many words after @minreport. @minreport takes no words.");
}

TEST(CommandsReport, CaptureSeconds) {
  EXPECT_EQ(report::parse_capture({}), 10u);
  EXPECT_EQ(report::parse_capture({"1"}), 1u);
  EXPECT_EQ(report::parse_capture({"60"}), 60u);
  EXPECT_EQ(report::parse_capture({"+5"}), 5u);
  const std::string usage(report::kCaptureUsage);
  for (std::string bad : {"0", "61", "ten", "-5", "+", "5.0", "99999999999"})
    EXPECT_EQ(report::parse_capture({bad}).error(),
              "\"" + bad + "\" is not a number of seconds. " + usage)
        << bad;
  EXPECT_EQ(report::parse_capture({"5", "6"}).error(),
            "Too many words after @perfcapture. " + usage);
}

TEST(CommandsReport, FeedbackTexts) {
  EXPECT_EQ(report::capture_started(1), "Recording a performance capture for 1 second.");
  EXPECT_EQ(report::capture_started(10), "Recording a performance capture for 10 seconds.");
  EXPECT_EQ(report::capture_saved("/s/perf.txt", "Frames were smooth."),
            "Performance capture saved: /s/perf.txt\nFrames were smooth.");
  EXPECT_EQ(report::capture_failed("the disk is full"),
            "The performance capture could not be saved: the disk is full");
  EXPECT_EQ(report::copied(0, 5), "The report is on the clipboard.");
  EXPECT_EQ(report::copied(1, 5), "The report and 1 nearby object are on the clipboard.");
  EXPECT_EQ(report::copied(3, 5), "The report and the 3 nearest objects are on the clipboard.");
  EXPECT_EQ(report::copied(5, 5), "The report and 5 nearby objects are on the clipboard.");
}

}  // namespace
}  // namespace ostrel::client_model
