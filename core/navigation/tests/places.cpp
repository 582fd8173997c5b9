#include <ostrel/navigation/places.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::navigation {
namespace {

Position at(std::uint32_t cell, float x, float y, float z = 0.0F) {
  Position p;
  p.cell = primitives::CellId{cell};
  p.frame.origin = {x, y, z};
  return p;
}

std::string join(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += (i > 0 ? "\t" : "") + fields[i];
  }
  return out;
}

std::string places_text(std::uint32_t version, const std::vector<std::string>& lines) {
  std::string out = "velmir-places-store\t" + std::to_string(version) + "\r\n";
  for (const auto& line : lines) {
    out += line + "\r\n";
  }
  return out;
}

std::vector<std::string> place_fields() {
  return {"place",
          "portal",
          "learned",
          "42",
          "Gate\\tof\\\\Dawn",
          portals::write_position(at(0xA9B40022, 1, 2, 3)),
          "10",
          "20",
          "-",
          "-"};
}

std::vector<std::string> mark_fields() {
  return {"mark", "town", "Holt;ville", portals::write_position(at(0x7D640013, 4, 5, 6)),
          "Holds a person to talk to.\\nA second sentence."};
}

TEST(PlaceStore, ReadsPlacesAndMarksOfEveryVersion) {
  for (const std::uint32_t version : {0U, 1U, 2U}) {
    std::vector<std::string> lines{"# built-in places", "", "world\tLocal Launch",
                                   join(place_fields())};
    if (version >= 2) {
      lines.push_back(join(mark_fields()));
    }
    const auto store = PlaceStore::from_text(places_text(version, lines));
    ASSERT_TRUE(store.has_value()) << store.error().message();
    EXPECT_EQ(store->world, "Local Launch");
    ASSERT_EQ(store->places.size(), 1U);
    const KnownPlace expected{PlaceKind::Portal,
                              EdgeSource::Learned,
                              42U,
                              "Gate\tof\\Dawn",
                              at(0xA9B40022, 1, 2, 3),
                              10,
                              20,
                              std::nullopt,
                              std::nullopt};
    EXPECT_EQ(store->places[0], expected);
    if (version >= 2) {
      ASSERT_EQ(store->marks.size(), 1U);
      EXPECT_EQ(store->marks[0],
                (PlaceMark{MarkKind::Town, "Holt;ville", at(0x7D640013, 4, 5, 6),
                           std::string("Holds a person to talk to.\nA second sentence.")}));
    }
  }
}

TEST(PlaceStore, HeaderErrorsNameThePlaceStoresOwnVersion) {
  for (const std::string text :
       {"", "velmir-places-store", "velmir-places-store\tx", "velmir-navigation-store\t1"}) {
    EXPECT_EQ(PlaceStore::from_text(text).error(), StoreError::not_store()) << text;
  }
  const auto newer = PlaceStore::from_text(places_text(3, {}));
  ASSERT_FALSE(newer.has_value());
  EXPECT_EQ(newer.error(), StoreError::newer(3, PlaceStore::kNewestVersion));
  EXPECT_EQ(newer.error().message(), "store version 3 is newer than this client's " +
                                         std::to_string(PlaceStore::kNewestVersion));
  EXPECT_EQ(PlaceStore::from_text(places_text(2, {})).value(), PlaceStore{});
}

TEST(PlaceStore, MarksNeedVersionTwoAndEnoughFields) {
  EXPECT_EQ(PlaceStore::from_text(places_text(1, {join(mark_fields())})).error(),
            StoreError::at_line(2, "not a place line"));
  auto four = mark_fields();
  four.pop_back();
  EXPECT_EQ(PlaceStore::from_text(places_text(2, {"", join(four)})).error(),
            StoreError::at_line(3, "not a place line"));
  auto nine = place_fields();
  nine.pop_back();
  EXPECT_EQ(PlaceStore::from_text(places_text(2, {join(nine)})).error(),
            StoreError::at_line(2, "not a place line"));
  auto eleven = place_fields();
  eleven.push_back("later");
  auto six = mark_fields();
  six.push_back("later");
  const auto store = PlaceStore::from_text(places_text(2, {join(eleven), join(six)}));
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->places.size(), 1U);
  EXPECT_EQ(store->marks.size(), 1U);
}

TEST(PlaceStore, UnknownWordsArePassedOver) {
  auto odd_mark = mark_fields();
  odd_mark[1] = "Town";
  auto odd_place = place_fields();
  odd_place[1] = "shrine";
  const auto store = PlaceStore::from_text(
      places_text(2, {join(odd_mark), join(odd_place), "route\tanything", join(mark_fields())}));
  ASSERT_TRUE(store.has_value());
  EXPECT_TRUE(store->places.empty());
  ASSERT_EQ(store->marks.size(), 1U);
  EXPECT_EQ(store->marks[0].kind, MarkKind::Town);
}

TEST(PlaceStore, BadFieldsNameThemselves) {
  struct Case {
    bool mark;
    std::size_t field;
    std::string value;
    std::string word;
  };
  const std::vector<Case> cases{
      {false, 2, "friend", "source"}, {false, 3, "x", "wcid"},
      {false, 5, "0x1 1 2", "at"},    {false, 6, "", "first seen"},
      {false, 7, "-", "last seen"},   {false, 9, "0xA9B40022 1.000 2.000", "to"},
      {true, 3, "nowhere", "at"},
  };
  for (const auto& c : cases) {
    auto fields = c.mark ? mark_fields() : place_fields();
    fields[c.field] = c.value;
    const auto store = PlaceStore::from_text(places_text(2, {"world\tLocal", "#", join(fields)}));
    ASSERT_FALSE(store.has_value()) << c.value;
    EXPECT_EQ(store.error(), StoreError::at_line(4, c.word)) << c.value;
  }
  auto with_to = place_fields();
  with_to[9] = portals::write_position(at(0x01020304, 7, 8, 9));
  with_to[8] = "a note";
  const auto store = PlaceStore::from_text(places_text(2, {join(with_to)}));
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->places[0].to, at(0x01020304, 7, 8, 9));
  EXPECT_EQ(store->places[0].note, "a note");
}

TEST(PlaceStore, KindWordsReadBack) {
  for (std::size_t i = 0; i < 5; ++i) {
    const auto kind = static_cast<PlaceKind>(i);
    EXPECT_EQ(parse_place_kind(word(kind)), kind);
  }
  for (std::size_t i = 0; i < 17; ++i) {
    const auto kind = static_cast<MarkKind>(i);
    EXPECT_EQ(parse_mark_kind(word(kind)), kind);
  }
  EXPECT_EQ(parse_place_kind("npc"), PlaceKind::Npc);
  EXPECT_EQ(parse_mark_kind("meeting_hall"), MarkKind::MeetingHall);
  EXPECT_FALSE(parse_mark_kind("Meeting_hall").has_value());
  EXPECT_FALSE(parse_place_kind("person").has_value());
}

}  // namespace
}  // namespace ostrel::navigation
