#include <ostrel/protocol/allegiance_messages.hpp>
#include <ostrel/protocol/codecs.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// id 0x50000001, cp 5 and 6, bitfield 0x0C, gender 1, heritage 2, rank 3, level 40,
// loyalty 7, leadership 8, times 9 and 10, name "M".
constexpr std::string_view kMonarch =
    "01 00 00 50 05 00 00 00 06 00 00 00 0C 00 00 00 01 02 03 00 28 00 00 00 07 00 08 00"
    "09 00 00 00 0A 00 00 00 01 00 4D 00";

AllegianceData monarch() {
  AllegianceData m;
  m.id = ObjectId{0x50000001};
  m.cp_cached = 5;
  m.cp_tithed = 6;
  m.bitfield = 0x0C;
  m.gender = 1;
  m.heritage_group = 2;
  m.rank = 3;
  m.level = 40;
  m.loyalty = 7;
  m.leadership = 8;
  m.time_online = 9;
  m.allegiance_age = 10;
  m.name = "M";
  return m;
}

TEST(AllegianceMessages, OpcodesAreTheirTableRows) {
  EXPECT_EQ(checks::table_name(AllegianceUpdate::OPCODE), "Allegiance_AllegianceUpdate");
  EXPECT_EQ(checks::table_name(AllegianceInfoResponse::OPCODE),
            "Allegiance_AllegianceInfoResponseEvent");
}

TEST(AllegianceMessages, AMemberHasItsExactBytes) {
  const Bytes body =
      hex(std::string("07 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00") + std::string(kMonarch));
  AllegianceUpdate update{7, {0, 0, {}}};
  update.profile.hierarchy.members.emplace_back(std::nullopt, monarch());
  checks::expect_body(update, body);
  checks::expect_cut_everywhere<AllegianceUpdate>(body);
}

TEST(AllegianceMessages, EachVersionCarriesItsParts) {
  struct Case {
    std::uint32_t version;
    bool old_officer, officers, titles, pools, motd, room, bind, name, locked, vassal;
  };
  const Case cases[] = {
      {0, false, false, false, false, false, false, false, false, false, false},
      {1, true, false, false, false, false, false, false, false, false, false},
      {5, true, false, false, true, true, true, false, false, false, false},
      {6, false, true, false, true, true, true, false, false, false, false},
      {7, false, true, false, true, true, true, true, false, false, false},
      {8, false, true, false, true, true, true, true, true, false, false},
      {9, false, true, true, true, true, true, true, true, false, false},
      {10, false, true, true, true, true, true, true, true, true, false},
      {11, false, true, true, true, true, true, true, true, true, true},
      {12, false, true, true, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    AllegianceHierarchy h;
    h.version = c.version;
    if (c.old_officer)
      h.old_officer = 4;
    if (c.officers)
      h.officers = PHash<ObjectId, std::uint32_t>{3, {{ObjectId{9}, 1}}};
    if (c.titles)
      h.officer_titles = std::vector<std::string>{"Sir"};
    if (c.pools)
      h.pools = AllegiancePools{1, 2, 3, 4};
    if (c.motd)
      h.motd = std::pair<std::string, std::string>{"hi", "by"};
    if (c.room)
      h.chat_room_id = 77;
    if (c.bind)
      h.bind_point = PositionWire{};
    if (c.name)
      h.allegiance_name = std::pair<std::string, std::int32_t>{"Order", 1};
    if (c.locked)
      h.is_locked = 1;
    if (c.vassal)
      h.approved_vassal = 5;
    h.members.emplace_back(std::nullopt, monarch());
    h.members.emplace_back(ObjectId{0x50000001}, monarch());
    AllegianceInfoResponse response{ObjectId{1}, {2, 1, h}};
    checks::expect_round_trip(response);
    auto body = write_body(response);
    ASSERT_TRUE(body.has_value());
    checks::expect_cut_everywhere<AllegianceInfoResponse>(*body);
  }
  auto empty = write_body(AllegianceInfoResponse{});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->size(), 16u);
}

TEST(AllegianceMessages, OlderMembersReadTheirTimeAndMarkTheMissingLevel) {
  // bitfield 0: no level, a double time online.
  const std::pair<double, std::int32_t> cases[] = {{1.0e12, INT32_MIN}, {-5.9, -5}, {123.9, 123}};
  for (const auto& [seconds, expected] : cases) {
    Writer writer(kBareHeaderLen);
    writer.u32(0x50000001);
    writer.u32(0);
    writer.u32(0);
    writer.u32(0);
    writer.u32(0);  // gender, heritage, rank
    writer.u32(0);  // loyalty, leadership
    writer.f64(seconds);
    ASSERT_TRUE(writer.pstring("").has_value());
    const Bytes body = std::move(writer).finish();
    Reader reader(ByteView(body), kBareHeaderLen);
    auto member = AllegianceData::read(reader);
    ASSERT_TRUE(member.has_value()) << member.error().message();
    EXPECT_EQ(member->time_online, expected) << seconds;
    EXPECT_EQ(member->level, 0u);
    EXPECT_EQ(member->bitfield, 0x10u);
  }
}

TEST(AllegianceMessages, TreesThatCannotTravelAreRefused) {
  AllegianceHierarchy h;
  h.members.emplace_back(std::nullopt, monarch());
  h.members.emplace_back(std::nullopt, monarch());
  Writer writer(kBareHeaderLen);
  auto refused = h.write(writer);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            MessageError::unencodable("allegiance-hierarchy members",
                                      "every record after the first carries its patron id"));
  AllegianceHierarchy too_many;
  too_many.members.resize(0x10000);
  too_many.members[0].first.reset();
  Writer big(kBareHeaderLen);
  EXPECT_EQ(too_many.write(big).error(),
            MessageError::unencodable("AllegianceHierarchy",
                                      "the count and version share one dword, 16 bits each"));
  AllegianceData wide = monarch();
  wide.rank = 0x10000;
  Writer narrow(kBareHeaderLen);
  EXPECT_EQ(wide.write(narrow).error(),
            MessageError::unencodable("allegiance rank",
                                      "the wire field is narrower than the client's stored word"));
}

}  // namespace
}  // namespace ostrel::protocol
