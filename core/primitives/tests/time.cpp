#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/time.hpp>

#include <gtest/gtest.h>

namespace ostrel::primitives {
namespace {

TEST(Time, DiagnosticFormsNameTheClock) {
  EXPECT_EQ(to_form(ServerTime{12.5}), "ServerTime(12.5)");
  EXPECT_EQ(to_form(LocalTime{3.0}), "LocalTime(3.0)");
  EXPECT_EQ(to_form(ServerTime{1e-5}), "ServerTime(1e-5)");
}

TEST(Time, OrderIsByValue) {
  EXPECT_LT(ServerTime{1.0}, ServerTime{2.0});
  EXPECT_EQ(LocalTime{2.0}, LocalTime{2.0});
}

}  // namespace
}  // namespace ostrel::primitives
