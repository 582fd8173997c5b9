#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <ostrel/client-model/housing/house_listing.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {
namespace {

protocol::Har har(std::uint32_t table_size,
                  std::vector<std::pair<std::uint32_t, protocol::GuestInfo>> guests,
                  std::optional<std::vector<std::uint32_t>> roommates = std::nullopt) {
  protocol::Har h;
  h.guest_table.table_size = table_size;
  h.guest_table.entries = std::move(guests);
  h.roommate_list = std::move(roommates);
  return h;
}

std::pair<std::uint32_t, protocol::GuestInfo> guest(std::uint32_t id, std::string name,
                                                    std::int32_t storage = 0) {
  return {id, protocol::GuestInfo{storage, std::move(name)}};
}

TEST(HouseListing, AvailableHousesHeader) {
  EXPECT_EQ(available_houses_header(1, 3), "There are 3 cottages available.\n");
  EXPECT_EQ(available_houses_header(2, 1), "There are 1 villas available.\n");
  EXPECT_EQ(available_houses_header(3, 12), "There are 12 mansions available.\n");
  EXPECT_EQ(available_houses_header(4, 0), "There are 0 apartments available.\n");
  EXPECT_EQ(available_houses_header(9, 0), "There are 0  available.\n");
}

TEST(HouseListing, CoordinateLines) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    const char* text;
  };
  const Case cases[] = {
      {1100, 1000, "     1.9S, 8.1E\n"},  {1024, 1024, "     0.5N, 0.5E\n"},
      {1023, 1023, "     0.4S, 0.4W\n"},  {1019, 1019, "     0.0S, 0.0W\n"},
      {0, 2047, "     102.8N, 101.9W\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coord_line(c.x, c.y), c.text) << c.x << "," << c.y;
  }
}

TEST(HouseListing, CoordinatesAtTheEdgesOfTheRangeDoNotWrap) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  // (-2147483648 - 1024) * 0.1 + 0.5 and (2147483647 - 1024) * 0.1 + 0.5, in 64 bits.
  EXPECT_EQ(coord_line(kHigh, kLow), "     214748466.7S, 214748262.8E\n");
}

TEST(HouseListing, GuestsAreListedInTheOrderOfTheirBuckets) {
  const protocol::Har h =
      har(4, {guest(9, "Ninth"), guest(4, "Fourth"), guest(6, "Sixth"), guest(5, "Fifth")});
  EXPECT_EQ(guest_dump_order(h.guest_table), (std::vector<std::size_t>{1, 0, 3, 2}));
  EXPECT_EQ(har_dump(h, false), "Guests:\n  Fourth\n  Ninth\n  Fifth\n  Sixth\n");

  // No bucket count: the order received.
  const protocol::Har unsized = har(0, {guest(9, "Ninth"), guest(4, "Fourth")});
  EXPECT_EQ(har_dump(unsized, false), "Guests:\n  Ninth\n  Fourth\n");
}

TEST(HouseListing, StoragePermissionEmptyListsAndRoommates) {
  EXPECT_EQ(har_dump(har(8, {guest(3, "Keeper", 1), guest(4, "Visitor")}), false),
            "Guests:\n  Keeper *\n  Visitor\n");
  EXPECT_EQ(har_dump(har(8, {}), false), "Guests:\n  None\n");
  EXPECT_EQ(har_dump(har(8, {}, std::vector<std::uint32_t>{0x50000001, 0xAB}), true),
            "Guests:\n  None\nRoommates:\n  0x50000001\n  0x000000AB\n");
  EXPECT_EQ(har_dump(har(8, {}), true), "Guests:\n  None\nRoommates:\n  None\n");
  EXPECT_EQ(har_dump(har(8, {}, std::vector<std::uint32_t>{}), true),
            "Guests:\n  None\nRoommates:\n  None\n");
}

std::optional<std::pair<std::int32_t, std::int32_t>> cells(std::uint32_t cell) {
  if (cell == 0) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::int32_t>(cell >> 16), static_cast<std::int32_t>(cell & 0xFFFF)};
}

std::vector<std::string> bodies(const World& world) {
  std::vector<std::string> out;
  for (const FinalString& line : world.scroll.pending) {
    EXPECT_EQ(line.chat_type, 0U);
    out.push_back(line.body);
  }
  return out;
}

TEST(HouseListing, TheHousesForSaleGoToTheScrollOneLinePerLocation) {
  World world;
  const protocol::HouseAvailableHouses villas{
      2, {(1100U << 16) | 1000U, 0, (1024U << 16) | 1024U}, 3};
  EXPECT_EQ(world.show_available_houses(villas, cells), 3U);
  const std::vector<std::string> lines = bodies(world);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0], "There are 3 villas available.");
  EXPECT_NE(lines[1].find("1.9S, 8.1E"), std::string::npos);
  EXPECT_NE(lines[2].find("0.5N, 0.5E"), std::string::npos);

  // Apartments get the header only.
  World flats;
  EXPECT_EQ(flats.show_available_houses({4, {(1100U << 16) | 1000U}, 1}, cells), 1U);
}

TEST(HouseListing, MoreThanFourHundredHousesListOnlyTheFirstFourHundred) {
  World world;
  protocol::HouseAvailableHouses cottages{1, {}, 450};
  cottages.landcells.assign(450, (1100U << 16) | 1000U);
  EXPECT_EQ(world.show_available_houses(cottages, cells), 402U);
  EXPECT_EQ(bodies(world).back(),
            "There were too many houses to display all the locations. Only the first 400 "
            "locations are displayed here.");
}

TEST(HouseListing, TheGuestListGoesToTheScrollWithoutRoommates) {
  World world;
  world.show_guest_list(har(0, {guest(3, "Keeper", 1)}, std::vector<std::uint32_t>{7}));
  ASSERT_EQ(world.scroll.pending.size(), 1U);
  EXPECT_EQ(world.scroll.pending[0].body.find("Roommates"), std::string::npos);
  EXPECT_NE(world.scroll.pending[0].body.find("Keeper *"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::client_model
