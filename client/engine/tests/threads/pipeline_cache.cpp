// Two saves of the pipeline cache file at once, as after construction and at the renderer's
// drop: they take turns, and the file is always one whole save.

#include "engine_test.hpp"

#include <ostrel/engine/render/pipeline_cache.hpp>

#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ostrel::engine {
namespace {

TEST(PipelineCacheSaves, TwoThreadsLeaveOneWholeFile) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder.path() / "Cache" / "pipelines.bin";
  // Large enough that two unguarded writes of the one ".part" file would overlap.
  const std::vector<std::uint8_t> first(1 << 20, 0x11);
  const std::vector<std::uint8_t> second((1 << 20) + 4096, 0x22);
  std::atomic<int> failures{0};
  const auto saver = [&](const std::vector<std::uint8_t>& data) {
    return [&] {
      for (int i = 0; i < 24; ++i) {
        if (!pipeline_cache::write_sealed(data, path)) {
          failures.fetch_add(1);
        }
      }
    };
  };
  std::thread a = primitives::thread::start("pipeline cache", saver(first));
  std::thread b = primitives::thread::start("renderer drop", saver(second));
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  const std::vector<std::uint8_t> file = testing::read_bytes(path);
  const auto data = pipeline_cache::unseal(file);
  ASSERT_TRUE(data.has_value()) << "the file is not whole (" << file.size() << " bytes)";
  const std::vector<std::uint8_t> kept(data->begin(), data->end());
  EXPECT_TRUE(kept == first || kept == second);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Cache" / "pipelines.part"));
}

}  // namespace
}  // namespace ostrel::engine
