#include <ostrel/data-sets/client_layers.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's first request for the list may come from any thread, several at once: every
// one of them gets the one list, opened once.
TEST(ClientLayersThreads, ThreadsAskingAtOnceShareOneList) {
  constexpr int kThreads = 8;
  std::array<const std::vector<ostrel::dat::ClientLayer>*, kThreads> seen{};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.push_back(ostrel::primitives::thread::start("layers " + std::to_string(i), [&seen, i] {
      seen[i] = &ostrel::data_sets::client_layers();
    }));
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const auto* list : seen) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, seen[0]);
    EXPECT_EQ(list->size(), 1U);
  }
  EXPECT_EQ(&ostrel::data_sets::client_layers(), seen[0]);
}

}  // namespace
