#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>

#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-model/social/contract_texts.hpp>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

protocol::ContractTracker wire(std::uint32_t id, std::uint32_t stage, double done = 0.0,
                               double repeats = 0.0, std::uint32_t version = 1) {
  return protocol::ContractTracker{version, id, stage, done, repeats};
}

protocol::SocialSendClientContractTracker message(protocol::ContractTracker t,
                                                  std::int32_t deleted = 0) {
  return protocol::SocialSendClientContractTracker{t, deleted, 0};
}

// Durations as "<n>s", so the seconds handed over are visible in the text.
std::string seconds(std::int64_t s) {
  return fmt::format("{}s", s);
}

assets::Contract definition(std::string progress = {}, std::string timed = {},
                            std::string repeat = {}) {
  assets::Contract c;
  c.strings[2] = std::move(progress);
  c.strings[9] = std::move(timed);
  c.strings[10] = std::move(repeat);
  return c;
}

ContractTracker held(std::uint32_t stage, double done, double repeats, double updated) {
  return ContractTracker{1, 7, stage, done, repeats, updated};
}

TEST(Contracts, OneTrackerInsertsUpdatesAndRemoves) {
  World world;
  EXPECT_EQ(world.recv_contract_tracker(message(wire(7, 2, 0, 0, 3)), ServerTime{100.0}), 0);
  EXPECT_EQ(world.recv_contract_tracker(message(wire(7, 3, 50.0, 60.0, 9)), ServerTime{200.0}), 1);
  const ContractTracker& t = world.contracts.trackers.at(7);
  // The version stays as first received.
  EXPECT_EQ(t, (ContractTracker{3, 7, 3, 50.0, 60.0, 200.0}));

  EXPECT_EQ(world.recv_contract_tracker(message(wire(7, 3), 1), ServerTime{300.0}), 2);
  EXPECT_TRUE(world.contracts.trackers.empty());

  // A deletion for a contract the table does not hold adds it.
  EXPECT_EQ(world.recv_contract_tracker(message(wire(8, 1), 1), ServerTime{400.0}), 0);
  EXPECT_EQ(world.contracts.trackers.at(8).time_of_server_update, 400.0);
}

TEST(Contracts, TheWholeTableReplacesWhatWasHeldAndLaterEntriesWin) {
  World world;
  world.recv_contract_tracker(message(wire(1, 1)), ServerTime{1.0});
  EXPECT_EQ(
      world.recv_contract_tracker_table({wire(2, 1), wire(3, 2), wire(2, 5)}, ServerTime{10.0}),
      2U);
  EXPECT_FALSE(world.contracts.trackers.contains(1));
  EXPECT_EQ(world.contracts.trackers.at(2).contract_stage, 5U);
  EXPECT_EQ(world.contracts.trackers.at(3).time_of_server_update, 10.0);
}

TEST(Contracts, AbandoningSendsTheContractIdButNeverZero) {
  World world;
  RecordingRequests out;
  EXPECT_FALSE(world.abandon_contract(out, 0));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(world.abandon_contract(out, 42));
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(*out.requests()[0].get<protocol::SocialAbandonContract>(),
            (protocol::SocialAbandonContract{42}));
}

TEST(Contracts, StageTexts) {
  struct Case {
    ContractTracker tracker;
    assets::Contract contract;
    double now;
    std::string text;
  };
  const Case cases[] = {
      {held(0, 0, 0, 0), definition(), 0, ""},
      {held(1, 0, 0, 0), definition(), 0, "Available"},
      {held(2, 0, 0, 0), definition(), 0, "In Progress"},
      // Repeat time counted from the last update: 100 + (50 - 80) = 70 s left.
      {held(3, 0, 100.0, 50.0), definition(), 80.0, "Done (70s to Repeat)"},
      {held(3, 0, 100.5, 0.0), definition(), 0.0, "Done (100s to Repeat)"},
      {held(3, 0, 100.0, 50.0), definition(), 150.0, "Available"},
      {held(3, 0, 0.0, 0.0), definition(), 0.0, "Done"},
      {held(3, 0, 0.0, 0.0), definition("", "", "again"), 0.0, "Available"},
      {held(7, 0, 0, 0), definition("Killed %d of %d"), 0, "Killed 3 of %d"},
      {held(7, 0, 0, 0), definition(), 0, "In Progress"},
      {held(4, 0, 0, 0), definition("Step %d"), 0, "Step 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_progress_string(c.tracker, c.contract, seconds, ServerTime{c.now}), c.text)
        << "stage " << c.tracker.contract_stage;
  }
}

TEST(Contracts, TimeTexts) {
  const assets::Contract timed = definition("", "timed");
  EXPECT_EQ(timed_string(held(2, 600.0, 0, 100.0), definition(), seconds, ServerTime{200.0}),
            "None");
  EXPECT_EQ(timed_string(held(2, 600.0, 0, 100.0), timed, seconds, ServerTime{200.0}), "500s");
  EXPECT_EQ(timed_string(held(2, 600.0, 0, 100.0), timed, seconds, ServerTime{700.0}), "Finished");
  EXPECT_EQ(timed_string(held(2, 600.0, 0, 100.0), timed, seconds, ServerTime{699.5}), "0s");
}

TEST(Contracts, AHugeRemainingTimeIsHeldAtTheLargestCountNotWrappedNegative) {
  const std::string longest = seconds(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(fill_progress_string(held(3, 0, 1e300, 0.0), definition(), seconds, ServerTime{0.0}),
            "Done (" + longest + " to Repeat)");
  EXPECT_EQ(timed_string(held(2, 1e19, 0, 0.0), definition("", "timed"), seconds, ServerTime{0.0}),
            longest);
  EXPECT_EQ(timed_string(held(2, std::numeric_limits<double>::infinity(), 0, 0.0),
                         definition("", "timed"), seconds, ServerTime{0.0}),
            longest);
  EXPECT_EQ(whole_seconds(9.2e18), 9200000000000000000);
  EXPECT_EQ(whole_seconds(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Contracts, LocationTexts) {
  EXPECT_EQ(location_string(0.0, -12.34), "0.0, 12.3W");
  EXPECT_EQ(location_string(33.46, 71.0), "33.5N, 71.0E");
  EXPECT_EQ(location_string(-5.0, 0.0), "5.0S, 0.0");
  EXPECT_EQ(contract_location_text(std::pair{1.0, -2.0}), "1.0N, 2.0W");
  EXPECT_EQ(contract_location_text(std::nullopt), "Indoors");
}

}  // namespace
}  // namespace ostrel::client_model
