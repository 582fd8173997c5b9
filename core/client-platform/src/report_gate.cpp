#include <ostrel/client-platform/report_gate.hpp>

namespace ostrel::client_platform {

bool ReportGate::ready(primitives::LocalTime now) {
  if (last_ && !(now.value - last_->value >= kIntervalSeconds)) {
    return false;
  }
  last_ = now;
  return true;
}

}  // namespace ostrel::client_platform
