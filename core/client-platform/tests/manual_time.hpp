#pragma once

// A time source that moves only when the test moves it or something sleeps on it, so that
// clocks, pacers and timers are tested without waiting and without the wall clock.

#include <ostrel/client-platform/clock.hpp>

#include <chrono>
#include <optional>
#include <vector>

namespace ostrel::client_platform::testing {

class ManualTime final : public TimeSource {
 public:
  std::chrono::nanoseconds monotonic() const override { return now; }
  std::optional<std::chrono::nanoseconds> since_epoch() const override {
    if (!epoch) {
      return std::nullopt;
    }
    return *epoch + now;
  }
  void sleep_for(std::chrono::nanoseconds duration) override {
    sleeps.push_back(duration);
    now += duration;
  }
  void yield() override { ++yields; }

  void advance(std::chrono::nanoseconds duration) { now += duration; }

  std::chrono::nanoseconds now{0};
  // The system time at monotonic zero; none for a system time before the epoch.
  std::optional<std::chrono::nanoseconds> epoch;
  std::vector<std::chrono::nanoseconds> sleeps;
  int yields = 0;
};

}  // namespace ostrel::client_platform::testing
