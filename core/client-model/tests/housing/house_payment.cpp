#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <ostrel/client-model/housing/house_state.hpp>
#include <ostrel/client-model/objects/world.hpp>

#include "housing/housing_builder.hpp"

namespace ostrel::client_model {
namespace {

namespace pa = client_contract::payment_action;
using client_contract::HouseOp;

constexpr std::uint32_t kSmallNote = 0x3001;  // worth 20,000
constexpr std::uint32_t kBigNote = 0x3002;    // worth 100,000
constexpr std::uint32_t kGem = 9;
constexpr std::uint32_t kScroll = 10;

const TradeNoteLookup kNotes = {{20000, kSmallNote}, {100000, kBigNote}, {-1, kGem}, {5, kGem}};

struct Panel : HousingWorld {
  std::vector<std::string> act(const client_contract::PaymentAction& action) {
    return effect_forms(world.payment_action(action, kNotes));
  }
  std::vector<ObjectId> staged(HouseOp op) const {
    std::vector<ObjectId> ids;
    const auto& list = op == HouseOp::Buy ? world.payments.state.buy : world.payments.state.rent;
    for (const client_contract::PaymentItem& i : list) {
      ids.push_back(i.id);
    }
    return ids;
  }
  std::int32_t paid(HouseOp op, std::size_t line = 0) const {
    const HouseProfile& p = *world.payments.current;
    return (op == HouseOp::Buy ? p.buy : p.rent).lines.at(line).paid;
  }
};

TEST(HousePayment, TradeNotesAreNeverBrokenAgainstCoinMoney) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(273, 50000, "Pyreal", "Pyreals")}, {}));
  w.item(0x8001, kBigNote);
  w.item(0x8002, kSmallNote, 2);
  w.item(0x8003, kSmallNote, 3);

  // A 100,000 note against 50,000 still owed is not wanted.
  EXPECT_TRUE(w.act(pa::Add{oid(0x8001)}).empty());
  EXPECT_TRUE(w.staged(HouseOp::Buy).empty());
  EXPECT_EQ(w.paid(HouseOp::Buy), 0);

  EXPECT_TRUE(w.act(pa::Add{oid(0x8002)}).empty());
  EXPECT_EQ(w.staged(HouseOp::Buy), (std::vector<ObjectId>{oid(0x8002)}));
  EXPECT_EQ(w.paid(HouseOp::Buy), 40000);

  // Three notes of 20,000 against 50,000: only two fit.
  w.act(pa::Clear{});
  EXPECT_EQ(w.paid(HouseOp::Buy), 0);
  w.act(pa::Add{oid(0x8003)});
  EXPECT_EQ(w.paid(HouseOp::Buy), 40000);
  EXPECT_EQ(w.world.payment_lists_view().buy_payment,
            (client_contract::SlumlordPayment{"50000 Pyreals", false}));
}

TEST(HousePayment, ANoteAskedForByItsOwnKindIsCountedAsItems) {
  Panel w;
  // The first line naming the note's kind or coin money decides how a note counts.
  w.world.recv_house_profile(
      house_profile({cost(kSmallNote, 2, "Note"), cost(273, 50000, "Pyreal", "Pyreals")}, {}));
  w.item(0x8001, kSmallNote, 3);
  w.act(pa::Add{oid(0x8001)});
  EXPECT_EQ(w.paid(HouseOp::Buy, 0), 2);
  EXPECT_EQ(w.paid(HouseOp::Buy, 1), 0);
}

TEST(HousePayment, ALineAlreadyPaidOrAKindNotAskedForIsRefused) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(kGem, 2, "Gem")}, {}));
  w.item(0x8001, kGem, 2);
  w.item(0x8002, kGem);
  w.item(0x8003, 55);
  w.act(pa::Add{oid(0x8001)});
  w.act(pa::Add{oid(0x8002)});
  w.act(pa::Add{oid(0x8003)});
  // A second add of the same item is refused too.
  w.act(pa::Add{oid(0x8001)});
  EXPECT_EQ(w.staged(HouseOp::Buy), (std::vector<ObjectId>{oid(0x8001)}));
  EXPECT_EQ(w.world.payment_lists_view().buy_payment,
            (client_contract::SlumlordPayment{"2 Gems", true}));
}

TEST(HousePayment, ABagPaysWithWhatItHoldsWalkingBagsInsideIt) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(kGem, 5, "Gem"), cost(kScroll, 1, "Scroll")}, {}));
  w.pack(0x8100, "Bag", 24);
  w.put(kPlayer, 0x8100);
  w.item(0x8101, kGem, 1, 0x8100);
  w.item(0x8102, 55, 1, 0x8100);
  w.item(0x8103, kGem, 2, 0x8100);
  w.pack(0x8110, "Pouch", 24);
  w.put(0x8100, 0x8110);
  w.item(0x8111, kScroll, 1, 0x8110);

  EXPECT_TRUE(w.act(pa::Add{oid(0x8100)}).empty());
  EXPECT_EQ(w.staged(HouseOp::Buy), (std::vector<ObjectId>{oid(0x8101), oid(0x8103), oid(0x8111)}));
  EXPECT_EQ(w.paid(HouseOp::Buy, 0), 3);
  EXPECT_EQ(w.paid(HouseOp::Buy, 1), 1);
}

TEST(HousePayment, OnlyCarriedItemsCanBeAddedAndTheRefusalIsSaidOnce) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(kGem, 5, "Gem")}, {}));
  Weenie& rock = w.add(0x8200, "Gem");
  rock.pwd.wcid = kGem;

  EXPECT_EQ(w.act(pa::Add{oid(0x8200)}),
            (std::vector<std::string>{"line: You can only trade items you are carrying"}));
  const std::vector<PaymentEffect> effects = w.world.payment_action(pa::Add{oid(0x8200)}, kNotes);
  ASSERT_EQ(effects.size(), 1U);
  EXPECT_EQ(std::get<payment_effect::DisplayChatText>(effects[0]).feedback,
            (client_contract::Feedback{client_contract::feedback_kind::Local{},
                                       client_contract::FeedbackSeverity::Warning}));
  // Nothing for an unknown object, nor with no operation chosen.
  EXPECT_TRUE(w.act(pa::Add{oid(0x8999)}).empty());
  w.act(pa::Select{HouseOp::Undef});
  EXPECT_TRUE(w.act(pa::Add{oid(0x8200)}).empty());
}

TEST(HousePayment, APurchaseMustBeCompleteWhileRentMayBePaidInPart) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(kGem, 2, "Gem"), cost(kScroll, 1, "Scroll")}, {}));
  w.item(0x8001, kGem, 2);
  w.act(pa::Add{oid(0x8001)});
  EXPECT_TRUE(w.act(pa::Submit{}).empty());
  EXPECT_EQ(w.staged(HouseOp::Buy), (std::vector<ObjectId>{oid(0x8001)}));

  w.item(0x8002, kScroll);
  w.act(pa::Add{oid(0x8002)});
  EXPECT_EQ(w.act(pa::Submit{}), (std::vector<std::string>{"buy 0x7201: 0x8001 0x8002"}));
  EXPECT_TRUE(w.staged(HouseOp::Buy).empty());
  EXPECT_TRUE(w.world.payment_lists_view().visible);

  w.world.recv_house_profile(
      house_profile({}, {cost(kGem, 5, "Gem"), cost(kScroll, 1, "Scroll")}, kOther));
  w.act(pa::Add{oid(0x8001)});
  EXPECT_EQ(w.act(pa::Submit{}), (std::vector<std::string>{"rent 0x7201: 0x8001"}));
  EXPECT_EQ(w.paid(HouseOp::Rent), 0);
  EXPECT_TRUE(w.act(pa::Submit{}).empty());
}

TEST(HousePayment, TheOperationMustFitTheHouse) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(kGem, 5, "Gem")}, {cost(kGem, 5, "Gem")}, kOther));
  w.item(0x8001, kGem);
  w.act(pa::Select{HouseOp::Buy});
  w.act(pa::Add{oid(0x8001)});
  EXPECT_TRUE(w.staged(HouseOp::Buy).empty());
  EXPECT_TRUE(w.act(pa::Submit{}).empty());

  w.act(pa::Select{HouseOp::Rent});
  w.act(pa::Add{oid(0x8001)});
  EXPECT_EQ(w.staged(HouseOp::Rent), (std::vector<ObjectId>{oid(0x8001)}));
  EXPECT_EQ(w.paid(HouseOp::Rent), 1);
  EXPECT_EQ(w.paid(HouseOp::Buy), 0);
}

TEST(HousePayment, RemovingAnItemCountsTheOthersAsIfItHadNeverBeenAdded) {
  Panel w;
  w.world.recv_house_profile(house_profile({}, {cost(kGem, 5, "Gem")}, kOther));
  w.item(0x8001, kGem, 3);
  w.item(0x8002, kGem, 4);
  w.act(pa::Add{oid(0x8001)});
  w.act(pa::Add{oid(0x8002)});
  EXPECT_EQ(w.paid(HouseOp::Rent), 5);

  w.act(pa::Remove{oid(0x8001)});
  EXPECT_EQ(w.staged(HouseOp::Rent), (std::vector<ObjectId>{oid(0x8002)}));
  EXPECT_EQ(w.paid(HouseOp::Rent), 4);
  EXPECT_EQ(w.world.payment_lists_view().rent_payment,
            (client_contract::SlumlordPayment{"4/5 Gems", false}));

  // An item that left the player's hands is dropped wherever it was staged.
  w.world.payments.remove_unowned(oid(0x8002));
  EXPECT_TRUE(w.staged(HouseOp::Rent).empty());
  EXPECT_EQ(w.paid(HouseOp::Rent), 0);
}

TEST(HousePayment, ClosingHidesThePanelAndDropsTheStagedItems) {
  Panel w;
  w.world.recv_house_profile(house_profile({}, {cost(kGem, 5, "Gem")}, kOther));
  w.item(0x8001, kGem, 3);
  w.act(pa::Add{oid(0x8001)});
  w.act(pa::Close{});
  const client_contract::PaymentListsView v = w.world.payment_lists_view();
  EXPECT_FALSE(v.visible);
  EXPECT_TRUE(v.rent.empty());
  EXPECT_EQ(v.rent_payment, (client_contract::SlumlordPayment{"0/5 Gems", false}));
  EXPECT_TRUE(w.world.payments.original);
}

TEST(HousePayment, CoveredAmountsAreSummedWithoutWrapping) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Panel w;
  w.world.recv_house_profile(house_profile(
      {}, {cost(kGem, kMax, "Gem", "", kMax - 10), cost(273, kMax, "Pyreal", "", -100)}, kOther));
  w.item(0x8001, kGem, 1000);
  w.item(0x8002, kSmallNote, 2);
  w.act(pa::Add{oid(0x8001)});
  w.act(pa::Add{oid(0x8002)});
  EXPECT_EQ(w.paid(HouseOp::Rent, 0), kMax);
  EXPECT_EQ(w.paid(HouseOp::Rent, 1), 39900);
}

TEST(HousePayment, PartOfAStackChosenAsksForASplitFirst) {
  Panel w;
  w.world.recv_house_profile(house_profile({cost(kGem, 5, "Gem")}, {}));
  w.item(0x8001, kGem, 10);
  w.world.split = SplitState{3, 10};
  EXPECT_EQ(w.act(pa::Add{oid(0x8001)}), (std::vector<std::string>{"split 0x8001 3/10"}));
  EXPECT_TRUE(w.staged(HouseOp::Buy).empty());
  w.item(0x8002, 55, 10);
  EXPECT_TRUE(w.act(pa::Add{oid(0x8002)}).empty());
}

TEST(HousePayment, ThePaymentRequestNeedsACrystalAndItems) {
  World world;
  RecordingRequests out;
  EXPECT_FALSE(world.house_payment(out, oid(kCrystal), true, {}));
  EXPECT_FALSE(world.house_payment(out, oid(0), true, {oid(1)}));
  EXPECT_TRUE(out.empty());

  EXPECT_TRUE(world.house_payment(out, oid(kCrystal), true, {oid(1), oid(2)}));
  EXPECT_TRUE(world.house_payment(out, oid(kCrystal), false, {oid(3)}));
  ASSERT_EQ(out.size(), 2U);
  EXPECT_EQ(*out.requests()[0].get<protocol::HouseRentHouse>(),
            (protocol::HouseRentHouse{oid(kCrystal), {oid(1), oid(2)}}));
  EXPECT_EQ(*out.requests()[1].get<protocol::HouseBuyHouse>(),
            (protocol::HouseBuyHouse{oid(kCrystal), {oid(3)}}));
}

TEST(HousePayment, SplittingForTheHouseMovesPartOfTheStackIntoTheMainPack) {
  Panel w;
  w.stack(0x8001, "Gem", kGem, 10, 100);
  w.put(kPlayer, 0x8001);
  // The part of a stack chosen is the selected stack's.
  w.world.selected = oid(0x8001);

  EXPECT_TRUE(w.world.split_item_for_house(oid(0x8001), 3, 10, w.notices, w.out, ServerTime{1.0}));
  EXPECT_EQ(w.lines(),
            (std::vector<std::string>{"Splitting the Gems before adding to housing panel"}));
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  const auto* split = sent[0].get<protocol::InventoryStackableSplitToContainer>();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->container, oid(kPlayer));
  EXPECT_EQ(split->amount, 3);
}

TEST(HousePayment, TheSplitWalkGivesUpAfterThirtyTwoSteps) {
  Panel w;
  std::uint32_t parent = kPlayer;
  // Inside 32 containers the player would be the 33rd step.
  for (std::uint32_t i = 0; i < 32; ++i) {
    w.pack(0x9000 + i, "Bag", 24);
    w.put(parent, 0x9000 + i);
    parent = 0x9000 + i;
  }
  w.stack(0x8001, "Gem", kGem, 10, 100);
  w.put(parent, 0x8001);
  EXPECT_FALSE(w.world.split_item_for_house(oid(0x8001), 3, 10, w.notices, w.out, ServerTime{1.0}));
  EXPECT_TRUE(w.requests_sent().empty());

  // Inside 31 containers the walk reaches the player in its 32nd step.
  w.put(0x9000 + 30, 0x8001);
  EXPECT_TRUE(w.world.split_item_for_house(oid(0x8001), 3, 10, w.notices, w.out, ServerTime{1.0}));
}

TEST(HousePayment, ASplitThatCannotBeMadeSaysSo) {
  Panel w;
  Weenie& ground = w.stack(0x8001, "Gem", kGem, 10, 100);
  ground.pwd.container_id = oid(0x8100);
  w.add(0x8100, "Chest");
  EXPECT_FALSE(w.world.split_item_for_house(oid(0x8001), 3, 10, w.notices, w.out, ServerTime{1.0}));
  w.world.request_lock.pending = InventoryRequest::Move;
  w.stack(0x8002, "Gem", kGem, 10, 100);
  w.put(kPlayer, 0x8002);
  EXPECT_FALSE(w.world.split_item_for_house(oid(0x8002), 3, 10, w.notices, w.out, ServerTime{1.0}));
  const std::vector<std::string> lines = w.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Cannot split the stack for dwelling costs");
}

}  // namespace
}  // namespace ostrel::client_model
