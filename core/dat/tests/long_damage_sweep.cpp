#include "damage_sweep.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LongDamageSweep, ManyRoundsOfRandomDamage) {
  for (std::uint32_t seed = 2; seed < 42; ++seed) {
    dattest::damage_sweep(500, seed);
  }
}

}  // namespace
