#include <ostrel/world-data/guarded.hpp>

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <shared_mutex>

namespace ostrel::world_data {
namespace {

TEST(Guarded, AFailedWriteGivesTheGuardUpAndLeavesOthersWorking) {
  Guarded<std::map<int, int>> failed;
  Guarded<std::map<int, int>> other;
  EXPECT_EQ(failed.write([](auto& map) { return map.emplace(1, 10).second; }), true);
  EXPECT_TRUE(other.update([](auto& map) { map[2] = 20; }));
  EXPECT_FALSE(failed.update([](auto& map) {
    map[3] = 30;
    throw std::bad_alloc();  // as if the map's node could not be allocated
  }));
  EXPECT_TRUE(failed.abandoned());
  // Read as empty, and writes are skipped.
  EXPECT_FALSE(failed.read([](const auto& map) { return map.size(); }).has_value());
  EXPECT_FALSE(failed.update([](auto& map) { map[4] = 40; }));
  EXPECT_FALSE(failed.read([](const auto& map) { return map.size(); }).has_value());
  EXPECT_FALSE(other.abandoned());
  EXPECT_EQ(other.read([](const auto& map) { return map.at(2); }), 20);
}

TEST(Guarded, AFailedReadChangesNothing) {
  Guarded<std::map<int, int>, std::shared_mutex> table;
  table.update([](auto& map) { map[1] = 1; });
  EXPECT_FALSE(table.read([](const auto&) -> int { throw std::bad_alloc(); }).has_value());
  EXPECT_FALSE(table.abandoned());
  EXPECT_EQ(table.read([](const auto& map) { return map.size(); }), 1U);
}

}  // namespace
}  // namespace ostrel::world_data
