#include <ostrel/client-model/chat/extension_text.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model::extensions {
namespace {

TEST(ChatExtensions, PagesOffers) {
  EXPECT_EQ(parse_offer(" Ann offers +12 notebook pages with the way to Holtburg. Add them? "),
            AdvocateOffer(offer::Pages{"Ann", "Holtburg", 12}));
  EXPECT_EQ(
      parse_offer("Sir Ann offers 3 notebook pages with the way to the Shoushi road. Add them?"),
      AdvocateOffer(offer::Pages{"Sir Ann", "the Shoushi road", 3}));
  for (std::string_view bad : {"Ann offers -1 notebook pages with the way to X. Add them?",
                               "Ann offers three notebook pages with the way to X. Add them?",
                               "Ann offers 4294967296 notebook pages with the way to X. Add them?",
                               "Ann offers + notebook pages with the way to X. Add them?",
                               " offers 2 notebook pages with the way to X. Add them?",
                               "Ann offers 2 notebook pages with the way to  . Add them?",
                               "Ann offers 2 pages. Add them?"}) {
    EXPECT_EQ(parse_offer(bad), std::nullopt) << bad;
  }
}

TEST(ChatExtensions, WaypointOffers) {
  auto offer = parse_offer("Ann offers you a waypoint: Old (Tower) (41.6N, 33.9W ). Add it?");
  ASSERT_TRUE(offer);
  const auto& waypoint = std::get<offer::Waypoint>(*offer);
  EXPECT_EQ(waypoint.sender, "Ann");
  EXPECT_EQ(waypoint.name, "Old (Tower)");
  EXPECT_DOUBLE_EQ(waypoint.place.ns, 41.6);
  EXPECT_DOUBLE_EQ(waypoint.place.ew, -33.9);
  EXPECT_EQ(parse_offer("Ann offers you a waypoint: T (10E 5S). Add it?"),
            AdvocateOffer(offer::Waypoint{"Ann", "T", MapPlace{-5.0, 10.0}}));
  for (std::string_view bad : {"Ann offers you a waypoint: T (41.6N 33.9E x). Add it?",
                               "Ann offers you a waypoint: T (41.6N 33.9N). Add it?",
                               "Ann offers you a waypoint: T (41.6No 33.9E). Add it?",
                               "Ann offers you a waypoint: T 41.6N 33.9E. Add it?",
                               " offers you a waypoint: T (41.6N 33.9E). Add it?"}) {
    EXPECT_EQ(parse_offer(bad), std::nullopt) << bad;
  }
}

TEST(ChatExtensions, NoteOffers) {
  EXPECT_EQ(parse_offer("Ann offers a note for your journal: \"\". Add it?"),
            AdvocateOffer(offer::Note{"Ann", ""}));
  EXPECT_EQ(parse_offer("Ann offers a note for your journal: \" keep \"x\" \". Add it?"),
            AdvocateOffer(offer::Note{"Ann", " keep \"x\" "}));
  EXPECT_EQ(parse_offer("Ann offers a note for your journal: \". Add it?"), std::nullopt);
  EXPECT_EQ(parse_offer("Ann offers a note for your journal: plain. Add it?"), std::nullopt);
  EXPECT_EQ(parse_offer("Hello there."), std::nullopt);
}

TEST(ChatExtensions, FellowModes) {
  EXPECT_EQ(fellow_mode_from_word("PASSIVE "), FellowMode::Passive);
  EXPECT_EQ(fellow_mode_from_word("passives"), std::nullopt);
  EXPECT_EQ(fellow_mode_from_word("Heal"), FellowMode::Heal);
  EXPECT_EQ(fellow_mode_command(FellowMode::Assist, primitives::ObjectId{0x5000ABCD}),
            "@aifellow 0x5000abcd assist");
  EXPECT_EQ(fellow_mode_command(FellowMode::Aggressive, primitives::ObjectId{0x1F}),
            "@aifellow 0x0000001f aggressive");
}

TEST(ChatExtensions, JournalEntries) {
  protocol::JournalEntry entry;
  entry.from_name = "Ann";
  entry.title = "Camp";
  entry.text = "Bring food";
  EXPECT_EQ(journal_line(entry), "Ann's note Camp is in your journal.");
  auto page = journal_page(entry);
  EXPECT_EQ(page.label, "Advocate");
  EXPECT_EQ(page.title, "Camp");
  EXPECT_EQ(page.notes, "Bring food");
  EXPECT_EQ(page.from, "Ann");
  EXPECT_FALSE(page.location_set);
  EXPECT_EQ(page.page_number, 0U);
  entry.location = std::pair{1.5F, -2.25F};
  page = journal_page(entry);
  EXPECT_TRUE(page.location_set);
  EXPECT_EQ(page.ns, 1.5);
  EXPECT_EQ(page.ew, -2.25);
}

TEST(ChatExtensions, WaypointCoordinatesAndLabels) {
  protocol::Waypoint waypoint;
  waypoint.cell = 0x7D640001;
  waypoint.label = "  Home  ";
  auto command = waypoint_command(waypoint);
  EXPECT_EQ(command.label, "Home");
  EXPECT_DOUBLE_EQ(command.ns, (100.0 * 192.0) / 240.0 - 101.95);
  EXPECT_DOUBLE_EQ(command.ew, (125.0 * 192.0) / 240.0 - 101.95);
  EXPECT_NEAR(command.ns, -21.95, 1e-9);
  EXPECT_NEAR(command.ew, -1.95, 1e-9);
  waypoint.label = std::string(61, 'x');
  waypoint.x = 120.0F;
  EXPECT_EQ(waypoint_command(waypoint).label, std::string(60, 'x'));
  EXPECT_DOUBLE_EQ(waypoint_command(waypoint).ew, (125.0 * 192.0 + 120.0) / 240.0 - 101.95);
  waypoint.label = " \t ";
  EXPECT_EQ(waypoint_command(waypoint).label, std::nullopt);
}

}  // namespace
}  // namespace ostrel::client_model::extensions
