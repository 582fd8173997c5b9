#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <ostrel/client-model/housing/house_state.hpp>
#include <ostrel/client-model/objects/world.hpp>

#include "housing/housing_builder.hpp"

namespace ostrel::client_model {
namespace {

protocol::HouseDataMessage house_data(std::uint32_t type, std::vector<protocol::HousePayment> rent,
                                      std::int32_t rent_time = 1000,
                                      std::int32_t maintenance_free = 0) {
  protocol::HouseDataMessage m;
  m.buy_time = 500;
  m.rent_time = rent_time;
  m.house_type = type;
  m.maintenance_free = maintenance_free;
  m.buy = {cost(273, 1000, "Pyreal", "Pyreals")};
  m.rent = std::move(rent);
  m.position.objcell_id = 0xA9B40022;
  return m;
}

TEST(Houses, HouseDataIsConvertedAndCountedAndCleared) {
  World world;
  world.recv_house_data(house_data(2, {cost(273, 500, "Pyreal", "Pyreals", 100)}));
  ASSERT_TRUE(world.house);
  EXPECT_EQ(world.house->rent_time, 1000);
  EXPECT_EQ(world.house->buy_time, 500);
  EXPECT_EQ(world.house->rent.lines,
            (std::vector<HousePayment>{{273, 500, 100, "Pyreal", "Pyreals"}}));
  EXPECT_EQ(world.house->position.objcell_id, 0xA9B40022U);
  EXPECT_EQ(world.house_data_notices, 1U);
  world.clear_house_data();
  EXPECT_FALSE(world.house);
}

TEST(Houses, ARentTimeUpdateStartsAPeriodWithEverythingOwedAgain) {
  World world;
  EXPECT_FALSE(world.recv_update_rent_time(5000));
  EXPECT_FALSE(world.house);
  EXPECT_FALSE(world.recv_update_rent_payment({cost(273, 1, "Pyreal")}));

  world.recv_house_data(
      house_data(1, {cost(273, 500, "Pyreal", "", 500), cost(9, 2, "Gem", "", 2)}));
  ASSERT_FALSE(world.house->rent_is_owed());
  EXPECT_TRUE(world.recv_update_rent_time(5000));
  EXPECT_EQ(world.house->rent_time, 5000);
  EXPECT_EQ(world.house->rent.lines[0].paid, 0);
  EXPECT_EQ(world.house->rent.lines[1].paid, 0);
  EXPECT_TRUE(world.house->rent_is_owed());

  EXPECT_TRUE(world.recv_update_rent_payment({cost(273, 500, "Pyreal", "", 200)}));
  EXPECT_EQ(world.house->rent.lines, (std::vector<HousePayment>{{273, 500, 200, "Pyreal", ""}}));
}

TEST(Houses, RentOwedAndTheNextDueTime) {
  struct Case {
    std::uint32_t type;
    std::vector<protocol::HousePayment> rent;
    std::int32_t free;
    bool owed;
    std::int32_t due;
  };
  const std::vector<protocol::HousePayment> unpaid = {cost(273, 500, "Pyreal")};
  const std::vector<protocol::HousePayment> paid = {cost(273, 500, "Pyreal", "", 500)};
  const Case cases[] = {
      {1, unpaid, 0, true, 1000 + 30 * 86400},
      {4, unpaid, 0, true, 1000 + 90 * 86400},
      {1, paid, 0, false, 1000 + 60 * 86400},
      {4, paid, 0, false, 1000 + 180 * 86400},
      {1, {}, 0, false, 1000 + 60 * 86400},
      // Maintenance-free: nothing owed even with unpaid lines.
      {1, unpaid, 1, false, 1000 + 60 * 86400},
      {4, unpaid, 1, false, 1000 + 180 * 86400},
  };
  for (const Case& c : cases) {
    const HouseData d = HouseData::from_wire(house_data(c.type, c.rent, 1000, c.free));
    EXPECT_EQ(d.rent_is_owed(), c.owed) << c.type << " " << c.free;
    EXPECT_EQ(d.maintenance_next_due(), c.due) << c.type << " " << c.free;
  }
}

TEST(Houses, ADueTimeBeyondTheClockRangeGivesTheLowestTime) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(
      HouseData::from_wire(house_data(1, {cost(273, 5, "P")}, 2147000000)).maintenance_next_due(),
      kLowest);
  EXPECT_EQ(HouseData::from_wire(house_data(4, {}, kLowest)).maintenance_next_due(),
            kLowest + 180 * 86400);
  EXPECT_EQ(HouseData::from_wire(house_data(1, {}, 2147483647 - 60 * 86400)).maintenance_next_due(),
            2147483647);
}

TEST(Houses, RentWarningText) {
  EXPECT_EQ(construct_rent_warning_message(30),
            "Warning!  You have not paid your maintenance costs for the last 30 day maintenance "
            "period.  Please pay these costs by this deadline or you will lose your house, and "
            "all your items within it.");
}

TEST(Houses, CostTextsNameByTheCountRequired) {
  const HousePayment gem{9, 1, 0, "Gem", "Gemmes"};
  EXPECT_EQ(gem.compose_text(), "1 Gem");
  const HousePayment two{9, 2, 1, "Gem", ""};
  EXPECT_EQ(two.compose_text(), "2 Gems");
  EXPECT_EQ(two.compose_text2(), "1/2 Gems");
  const HousePayment none{9, 0, 0, "Gem", "Gemmes"};
  EXPECT_EQ(none.compose_text(), "0 Gemmes");
  const HousePaymentList list{{gem, two}};
  EXPECT_EQ(list.compose_text(), "1 Gem, 2 Gems");
  EXPECT_EQ(list.compose_text2(), "0/1 Gem, 1/2 Gems");
  EXPECT_EQ(HousePaymentList{}.compose_text(), "");
}

TEST(Houses, RestrictionUpdatesFollowTheWrappingStamp) {
  HousingWorld w;
  w.add(kHouse, "Cottage");
  protocol::RestrictionDb db;
  db.bitmask = 1;

  EXPECT_FALSE(w.world.recv_update_restrictions(1, oid(0), db));
  EXPECT_FALSE(w.world.recv_update_restrictions(1, oid(kPlayer), db));
  EXPECT_FALSE(w.world.recv_update_restrictions(1, oid(0x7999), db));

  struct Step {
    std::uint8_t stamp;
    bool accepted;
  };
  const Step steps[] = {{250, true}, {3, true}, {250, false}, {10, true}, {10, true}, {9, false}};
  std::uint32_t mark = 1;
  for (const Step& s : steps) {
    db.bitmask = ++mark;
    const std::optional<std::uint8_t> before =
        w.world.objects.weenie(oid(kHouse))->house_restriction_ts;
    EXPECT_EQ(w.world.recv_update_restrictions(s.stamp, oid(kHouse), db), s.accepted)
        << int(s.stamp);
    const Weenie& h = *w.world.objects.weenie(oid(kHouse));
    if (s.accepted) {
      EXPECT_EQ(h.house_restriction_ts, s.stamp);
      EXPECT_EQ(h.pwd.restrictions->bitmask, mark);
    } else {
      EXPECT_EQ(h.house_restriction_ts, before);
      EXPECT_NE(h.pwd.restrictions->bitmask, mark);
    }
  }
}

TEST(Houses, TheHouseQueryGoesOutOnce) {
  World world;
  RecordingRequests out;
  EXPECT_TRUE(world.initialize_player(out));
  EXPECT_FALSE(world.initialize_player(out));
  EXPECT_FALSE(world.initialize_player(out));
  ASSERT_EQ(out.size(), 1U);
  EXPECT_NE(out.requests()[0].get<protocol::HouseQueryHouse>(), nullptr);
  EXPECT_TRUE(world.player_initialized);
}

TEST(Houses, TheLocationComesFromTheCallersConversion) {
  World world;
  std::optional<std::pair<std::int32_t, std::int32_t>> answer = std::pair{1100, 1000};
  std::uint32_t asked_cell = 0;
  const auto convert = [&](const protocol::PositionWire& p) {
    asked_cell = p.objcell_id;
    return answer;
  };
  EXPECT_EQ(world.house_location(convert), std::nullopt);

  world.recv_house_data(house_data(1, {}));
  EXPECT_EQ(world.house_location(convert), (std::pair{1100, 1000}));
  EXPECT_EQ(asked_cell, 0xA9B40022U);
  answer = std::pair{-1, 1000};
  EXPECT_EQ(world.house_location(convert), std::nullopt);
  answer = std::nullopt;
  EXPECT_EQ(world.house_location(convert), std::nullopt);

  // An apartment has no location even where the conversion would give one.
  answer = std::pair{1100, 1000};
  world.recv_house_data(house_data(4, {}));
  EXPECT_EQ(world.house_location(convert), std::nullopt);
}

TEST(Houses, AProfileIsKeptAndOpensThePaymentPanel) {
  World world;
  world.recv_house_profile(house_profile({cost(273, 1000, "Pyreal", "Pyreals")}, {}));
  ASSERT_TRUE(world.slumlord);
  EXPECT_EQ(world.slumlord->first, oid(kCrystal));
  EXPECT_EQ(world.slumlord->second.buy.lines[0].num, 1000);
  EXPECT_EQ(world.house_profile_notices, 1U);
  client_contract::PaymentListsView v = world.payment_lists_view();
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.op, client_contract::HouseOp::Buy);
  EXPECT_EQ(v.buy_payment, (client_contract::SlumlordPayment{"1000 Pyreals", false}));

  world.recv_house_profile(house_profile({}, {cost(273, 200, "Pyreal", "Pyreals", 50)}, kOther));
  v = world.payment_lists_view();
  EXPECT_EQ(v.op, client_contract::HouseOp::Rent);
  EXPECT_EQ(v.rent_payment, (client_contract::SlumlordPayment{"50/200 Pyreals", false}));
  // An empty list counts as paid in full.
  EXPECT_EQ(v.buy_payment, (client_contract::SlumlordPayment{"", true}));
}

}  // namespace
}  // namespace ostrel::client_model
