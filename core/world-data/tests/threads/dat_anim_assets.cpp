#include <ostrel/world-data/dat_anim_assets.hpp>

#include "store_files.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ostrel::world_data {
namespace {

namespace an = animation;
using primitives::DataId;
using test::animation_bytes;
using test::StoreFiles;

TEST(DatAnimAssetsThreads, ThreadsMissingTheSameIdsAllGetUsableValues) {
  test::Records records;
  for (std::uint32_t i = 0; i < 32; ++i) {
    records[0x03000001 + i] = animation_bytes(0x03000001 + i, 1 + i % 4);
  }
  StoreFiles files;
  DatAnimAssets assets(files.modern(records));
  constexpr int kThreads = 4;
  std::vector<std::vector<an::Shared<an::AnimationData>>> got(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (std::uint32_t i = 0; i < 33; ++i) {
          got[t].push_back(assets.animation(DataId{0x03000001 + i}));
        }
      });
    }
    for (auto& thread : threads) {
      thread.join();
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    for (std::uint32_t i = 0; i < 32; ++i) {
      ASSERT_NE(got[t][i], nullptr);
      EXPECT_EQ(got[t][i]->num_frames, 1 + i % 4);
      EXPECT_EQ(*got[t][i], *got[0][i]);
    }
    EXPECT_EQ(got[t][32], nullptr);
  }
  // Afterwards every caller is handed the one value that stayed.
  for (std::uint32_t i = 0; i < 32; ++i) {
    const auto kept = assets.animation(DataId{0x03000001 + i});
    EXPECT_EQ(assets.animation(DataId{0x03000001 + i}), kept);
  }
  EXPECT_LE(assets.store_reads(), 33U * kThreads);
  EXPECT_GE(assets.store_reads(), 33U);
}

}  // namespace
}  // namespace ostrel::world_data
