// Eight threads at once, as the pipeline jobs compile: each reads, translates and compiles the
// kernels on its own compiler, and all translate one shared module, giving the words one
// thread alone gives.

#include "kernels.hpp"

#include <ostrel/primitives/thread.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::wgsl {
namespace {

namespace thread = primitives::thread;

constexpr int kThreads = 8;

std::vector<std::string> texts() {
  std::vector<std::string> all;
  for (const testing::UnitKernel& kernel : testing::unit_kernels()) {
    all.push_back(kernel.wgsl);
  }
  all.push_back(testing::frame_offsets_kernel());
  all.push_back(testing::fragment_shader());
  all.push_back(testing::binding_array_kernel(true));
  all.push_back(testing::ray_query_kernel(true));
  return all;
}

// Every entry point's words, text after text.
std::vector<std::vector<std::uint32_t>> compiled(const std::vector<std::string>& all) {
  std::vector<std::vector<std::uint32_t>> words;
  for (const std::string& text : all) {
    auto code = compile("threaded", text);
    if (!code) {
      return {};
    }
    for (const EntryCode& entry : code->entries) {
      words.push_back(entry.spirv);
    }
  }
  return words;
}

TEST(Threads, EightThreadsCompileTheSameWordsAsOne) {
  const std::vector<std::string> all = texts();
  const auto alone = compiled(all);
  ASSERT_GT(alone.size(), all.size());
  std::vector<std::vector<std::vector<std::uint32_t>>> results(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(
        thread::start("wgsl " + std::to_string(t), [&, t] { results[t] = compiled(all); }));
  }
  for (auto& worker : workers) {
    worker.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], alone) << "thread " << t;
  }
}

TEST(Threads, OneModuleIsTranslatedOnEightThreadsAtOnce) {
  auto module = Module::read("frame offsets", testing::frame_offsets_kernel());
  ASSERT_TRUE(module) << module.error().message();
  auto alone = module->translate("main");
  ASSERT_TRUE(alone);
  std::atomic<int> differing{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(thread::start("wgsl " + std::to_string(t), [&] {
      for (int i = 0; i < 4; ++i) {
        auto translation = module->translate("main");
        if (!translation || translation->glsl != alone->glsl) {
          differing.fetch_add(1);
        }
      }
    }));
  }
  for (auto& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(differing.load(), 0);
}

}  // namespace
}  // namespace ostrel::wgsl
