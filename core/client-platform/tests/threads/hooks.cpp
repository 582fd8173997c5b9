#include <ostrel/client-platform/clock.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::client_platform {
namespace {

// Readers on other threads see either no hook (the neutral 0) or the installed one, never a
// half-made one, while the main thread installs it.
TEST(HostHooks, ReadersOnOtherThreadsSeeNothingOrTheInstalledHook) {
  std::atomic<bool> installed{false};
  std::atomic<int> wrong{0};
  std::atomic<int> saw_hook{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.push_back(primitives::thread::start("hook reader " + std::to_string(i), [&] {
      bool done = false;
      while (!done) {
        // One last round after the installation, which must see it.
        done = installed.load(std::memory_order_acquire);
        const auto offset = local_utc_offset_secs(1000);
        if (offset == 3600) {
          saw_hook.fetch_add(1, std::memory_order_relaxed);
        } else if (offset != 0 || done) {
          wrong.fetch_add(1, std::memory_order_relaxed);
        }
      }
    }));
  }
  EXPECT_TRUE(install_local_utc_offset([](std::int64_t) { return 3600; }));
  installed.store(true, std::memory_order_release);
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(saw_hook.load(), 4);
}

}  // namespace
}  // namespace ostrel::client_platform
