#include <ostrel/client-platform/present_error.hpp>
#include <ostrel/client-platform/report_gate.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::client_platform {
namespace {

using primitives::LocalTime;

TEST(ReportGate, OpensAtMostOnceInFiveSeconds) {
  struct Step {
    double now;
    bool ready;
  };
  const std::vector<Step> steps{
      {100.0, true},  {100.5, false}, {104.999, false}, {105.0, true},
      {109.9, false}, {110.0, true},  {200.0, true},    {50.0, false},
  };
  ReportGate gate;
  EXPECT_FALSE(gate.last());
  std::optional<double> opened;
  for (const auto& step : steps) {
    EXPECT_EQ(gate.ready(LocalTime{step.now}), step.ready) << step.now;
    if (step.ready) {
      opened = step.now;
    }
    ASSERT_TRUE(gate.last());
    // A closed gate keeps the time it last opened.
    EXPECT_EQ(gate.last()->value, *opened);
  }
}

TEST(PresentError, DisplaysItsText) {
  const PresentError error{"no device"};
  EXPECT_EQ(error.display(), "no device");
  EXPECT_EQ(primitives::to_form(error), "PresentError(\"no device\")");
}

}  // namespace
}  // namespace ostrel::client_platform
