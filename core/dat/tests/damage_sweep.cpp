#include "damage_sweep.hpp"

#include <gtest/gtest.h>

namespace {

TEST(DamageSweep, RandomDamageIsRefusedOrReadWithinBounds) {
  dattest::damage_sweep(250, 1);
}

}  // namespace
