#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/item_runs.hpp>

#include "inventory/inventory_builder.hpp"

namespace ostrel::client_model {
namespace {

using namespace protocol;
using client_contract::ItemRunKind;
using client_contract::ItemStep;
namespace step = client_contract::item_step;

class InventoryRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    w.pack(0x3001, "Sack", 24);
    w.put(kPlayer, 0x3001);
    for (std::uint32_t id : {0x1001U, 0x1002U, 0x1003U}) {
      w.add_in(id, "Gem");
    }
  }
  std::optional<ItemRunEnd> step_at(double t) {
    return item_run_step(w.world, w.sinks(), ServerTime{t});
  }
  // The server carries out the outstanding move into the container.
  void server_moves(std::uint32_t item, std::uint32_t container) {
    w.world.objects.weenie_mut(oid(item))->pwd.container_id = oid(container);
    release_request_lock(w.world);
  }
  InventoryWorld w;
};

TEST_F(InventoryRuns, StartIsRefusedWhenItCannotRun) {
  EXPECT_FALSE(start_item_run(w.world, ItemRunKind::Move, {}));
  w.world.loot_all = LootAll{oid(0x7001), std::nullopt, std::nullopt, {}, {}};
  EXPECT_FALSE(start_item_run(w.world, ItemRunKind::Move, {step::Drop{oid(0x1001)}}));
  w.world.loot_all.reset();
  EXPECT_TRUE(start_item_run(w.world, ItemRunKind::Move, {step::Drop{oid(0x1001)}}));
  EXPECT_FALSE(start_item_run(w.world, ItemRunKind::Move, {step::Drop{oid(0x1002)}}));
  EXPECT_EQ(w.world.item_run->total, 1U);
}

TEST_F(InventoryRuns, MoveRunSkipsTheWieldedItemAndSaysSo) {
  Weenie& worn = *w.world.objects.weenie_mut(oid(0x1002));
  worn.pwd.wielder_id = oid(kPlayer);
  ASSERT_TRUE(
      start_item_run(w.world, ItemRunKind::Move,
                     {step::Move{oid(0x1001), oid(0x3001)}, step::Move{oid(0x1002), oid(0x3001)},
                      step::Move{oid(0x1003), oid(0x3001)}}));
  EXPECT_EQ(step_at(1.0), std::nullopt);
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1001), oid(0x3001), 0}}));
  EXPECT_EQ(step_at(1.1), std::nullopt);  // waits for the lock
  EXPECT_TRUE(w.sent().empty());
  server_moves(0x1001, 0x3001);
  EXPECT_EQ(step_at(1.2), std::nullopt);
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1003), oid(0x3001), 0}}));
  server_moves(0x1003, 0x3001);
  EXPECT_EQ(step_at(1.3), ItemRunEnd(item_run_end::Done{}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"1 item could not be moved."}));
  EXPECT_FALSE(w.world.item_run);
}

TEST_F(InventoryRuns, GiveStopsWhenTheTargetIsGone) {
  w.add(0x50000002, "Bram").marked_for_deletion = true;
  ASSERT_TRUE(
      start_item_run(w.world, ItemRunKind::Give, {step::Give{oid(0x1001), oid(0x50000002)}}));
  EXPECT_EQ(step_at(1.0), ItemRunEnd(item_run_end::TargetGone{"Bram"}));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Giving stopped because Bram is no longer here."}));
  ASSERT_TRUE(
      start_item_run(w.world, ItemRunKind::Give, {step::Give{oid(0x1001), oid(0x50000009)}}));
  EXPECT_EQ(step_at(2.0), ItemRunEnd(item_run_end::TargetGone{"they"}));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Giving stopped because they is no longer here."}));
}

TEST_F(InventoryRuns, FullPackEndsAMoveButASortGoesOn) {
  w.world.objects.weenie_mut(oid(0x3001))->pwd.items_capacity = 0;
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Move, {step::Move{oid(0x1001), oid(0x3001)}}));
  EXPECT_EQ(step_at(1.0), ItemRunEnd(item_run_end::PackFull{"Sack"}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Moving stopped because the Sack is full."}));
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Sort,
                             {step::Move{oid(0x1001), oid(0x3001)}, step::Drop{oid(0x1002)}}));
  EXPECT_EQ(step_at(2.0), std::nullopt);
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryDropItem{oid(0x1002)}}));
  EXPECT_EQ(w.world.item_run->skipped, 1U);
}

TEST_F(InventoryRuns, PartlyMovedStackIsMovedAgain) {
  w.stack(0x1004, "Arrow", 300, 10, 100);
  w.put(kPlayer, 0x1004);
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Move, {step::Move{oid(0x1004), oid(0x3001)}}));
  EXPECT_EQ(step_at(1.0), std::nullopt);
  w.sent();
  w.world.objects.weenie_mut(oid(0x1004))->pwd.stack_size = 4;
  release_request_lock(w.world);
  EXPECT_EQ(step_at(1.1), std::nullopt);
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1004), oid(0x3001), 0}}));
}

TEST_F(InventoryRuns, TidyEndsWhenTheGameRefusesAnArrangement) {
  ASSERT_TRUE(
      start_item_run(w.world, ItemRunKind::Tidy, {step::Arrange{oid(0x1003), oid(kPlayer)}}));
  EXPECT_EQ(step_at(1.0), std::nullopt);
  EXPECT_EQ(w.sent(),
            std::vector<Request>({InventoryPutItemInContainer{oid(0x1003), oid(kPlayer), 0}}));
  release_request_lock(w.world);  // refused: the item stays where it was
  EXPECT_EQ(step_at(1.1), ItemRunEnd(item_run_end::Refused{}));
  EXPECT_EQ(w.lines(),
            std::vector<std::string>({"Tidy Pack stopped because the game refused a move."}));
}

TEST_F(InventoryRuns, CombatEndsTidyAndLearnRuns) {
  ASSERT_TRUE(
      start_item_run(w.world, ItemRunKind::Tidy, {step::Arrange{oid(0x1001), oid(kPlayer)}}));
  w.world.combat.combat_mode = CombatMode::Melee;
  EXPECT_EQ(step_at(1.0), ItemRunEnd(item_run_end::Combat{}));
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Learn, {step::Read{oid(0x1001)}}));
  EXPECT_EQ(step_at(1.0), ItemRunEnd(item_run_end::Combat{}));
  EXPECT_EQ(w.lines(),
            (std::vector<std::string>({"Tidy Pack stopped because you went into combat.",
                                       "Learning stopped because you went into combat."})));
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Learn, {step::Read{oid(0x1001)}}));
  interrupt_learning(w.world, item_run_end::Died{});
  interrupt_learning(w.world, item_run_end::Teleported{});
  EXPECT_EQ(step_at(1.0), ItemRunEnd(item_run_end::Died{}));
  EXPECT_EQ(w.lines(), std::vector<std::string>({"Learning stopped because you died."}));
}

class InventoryScrolls : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    w.pack(0x3001, "Sack", 24);
    w.put(kPlayer, 0x3001);
    scroll(0x1001, kPlayer, 77);
    scroll(0x1002, 0x3001, 77);
    scroll(0x1003, 0x3001, 78);
    // The player description has arrived, with an empty spell book.
    Qualities description;
    description.spell_book.emplace();
    w.world.player_desc = description;
    w.world.install_player_desc();
  }
  void learn(std::uint32_t spell) {
    w.world.player_qualities_mut()->spell_book->emplace(spell, protocol::SpellBookPage{});
  }
  void scroll(std::uint32_t id, std::uint32_t container, std::uint16_t spell) {
    Weenie& s = w.add_in(id, "Scroll", container);
    s.pwd.obj_type = 0x2000;
    s.pwd.spell_id = spell;
  }
  std::optional<ItemRunEnd> step_at(double t) {
    return item_run_step(w.world, w.sinks(), ServerTime{t});
  }
  void answer(std::uint32_t error) { (void)w.world.use_done(error); }
  InventoryWorld w;
};

TEST_F(InventoryScrolls, UnknownScrollsListsTheFirstOfEachSpell) {
  EXPECT_EQ(unknown_scrolls(w.world), (std::vector<ObjectId>({oid(0x1001), oid(0x1003)})));
  learn(78);
  EXPECT_EQ(unknown_scrolls(w.world), std::vector<ObjectId>({oid(0x1001)}));
  w.world.release_player_desc();
  EXPECT_EQ(knows_spell(w.world, 77), KnowsSpell::CannotTell);
  EXPECT_TRUE(unknown_scrolls(w.world).empty());
}

TEST_F(InventoryScrolls, LearningReadsSkipsWhatWasLearnedAndCounts) {
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Learn,
                             {step::Read{oid(0x1001)}, step::Read{oid(0x1002)}}));
  EXPECT_EQ(step_at(1.0), std::nullopt);
  EXPECT_EQ(w.sent(), std::vector<Request>({InventoryUseEvent{oid(0x1001)}}));
  EXPECT_EQ(w.world.departure, Departure(DepartureUsed{oid(0x1001)}));
  EXPECT_EQ(step_at(2.0), std::nullopt);  // no answer yet
  answer(0);
  learn(77);
  EXPECT_EQ(step_at(3.0), std::nullopt);
  EXPECT_EQ(w.world.item_run->learned, 1U);
  EXPECT_EQ(step_at(3.1), std::nullopt);  // the pause after a read
  EXPECT_EQ(step_at(3.4), ItemRunEnd(item_run_end::Done{}));
  EXPECT_TRUE(w.sent().empty());
  w.notices.take();
}

TEST_F(InventoryScrolls, TooBusyIsRetriedThreeTimes) {
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Learn, {step::Read{oid(0x1003)}}));
  double t = 1.0;
  for (int read = 0; read < 4; ++read) {
    EXPECT_EQ(step_at(t), std::nullopt);
    EXPECT_EQ(w.sent(), std::vector<Request>({InventoryUseEvent{oid(0x1003)}})) << read;
    answer(29);
    EXPECT_EQ(step_at(t + 0.1), std::nullopt);
    t += 1.0;
  }
  EXPECT_EQ(w.world.item_run->skipped, 1U);
  EXPECT_EQ(step_at(t), ItemRunEnd(item_run_end::Done{}));
  EXPECT_TRUE(w.sent().empty());
  const std::vector<std::string> lines = w.lines();
  EXPECT_EQ(lines.back(), "No new spells were learned.");
}

TEST_F(InventoryScrolls, AnUnansweredReadIsSettledAfterFifteenSeconds) {
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Learn, {step::Read{oid(0x1003)}}));
  EXPECT_EQ(step_at(1.0), std::nullopt);
  EXPECT_EQ(step_at(15.9), std::nullopt);
  EXPECT_TRUE(w.world.item_run->reading);
  learn(78);
  EXPECT_EQ(step_at(16.0), std::nullopt);
  EXPECT_FALSE(w.world.item_run->reading);
  EXPECT_EQ(w.world.item_run->learned, 1U);
  EXPECT_EQ(step_at(17.0), ItemRunEnd(item_run_end::Done{}));
  EXPECT_EQ(w.lines().back(), "Learned 1 new spell.");
}

TEST_F(InventoryScrolls, LearningWaitsForThePlayerDescription) {
  w.world.release_player_desc();
  ASSERT_TRUE(start_item_run(w.world, ItemRunKind::Learn, {step::Read{oid(0x1001)}}));
  EXPECT_EQ(step_at(1.0), std::nullopt);
  EXPECT_EQ(step_at(2.0), std::nullopt);
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.world.item_run->steps.size(), 1U);
}

TEST_F(InventoryScrolls, CarriedCountsByNameAndClass) {
  Weenie& a = w.stack(0x1010, "Pyreal", 273, 250, 25000);
  (void)a;
  w.put(kPlayer, 0x1010);
  w.stack(0x1011, "pyreal", 273, 30, 25000);
  w.put(0x3001, 0x1011);
  w.add(0x1012, "Pyreal Mote").pwd.wcid = 999;
  w.put(kPlayer, 0x1012);
  EXPECT_EQ(carried_count(w.world.objects, carried_query::Name{"  PYREAL \t"}), 280U);
  EXPECT_EQ(carried_count(w.world.objects, carried_query::Wcid{273}), 280U);
  EXPECT_EQ(carried_count(w.world.objects, carried_query::Name{"Scroll"}), 3U);
}

}  // namespace
}  // namespace ostrel::client_model
