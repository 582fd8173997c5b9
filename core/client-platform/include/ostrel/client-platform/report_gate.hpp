#pragma once

// A gate on the monotonic clock that lets an action through at most once every five seconds.

#include <ostrel/primitives/time.hpp>

#include <optional>
#include <string>

namespace ostrel::client_platform {

class ReportGate {
 public:
  static constexpr double kIntervalSeconds = 5.0;

  // True, recording `now`, when the gate has never opened or at least five whole seconds
  // have passed since it last did; otherwise false, changing nothing.
  bool ready(primitives::LocalTime now);

  std::optional<primitives::LocalTime> last() const { return last_; }

 private:
  std::optional<primitives::LocalTime> last_;
};

}  // namespace ostrel::client_platform
