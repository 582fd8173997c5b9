#pragma once

// The creature and the stepping harness, with the tests' counting helpers.

#include "creature.hpp"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace ostrel::animation::testing {

template <class Kind>
std::size_t count_of(const std::vector<AnimEvent>& events) {
  std::size_t n = 0;
  for (const auto& e : events) {
    n += std::holds_alternative<Kind>(e) ? 1 : 0;
  }
  return n;
}
template <class Kind>
std::size_t count_of(const std::vector<MotionEffect>& effects) {
  std::size_t n = 0;
  for (const auto& e : effects) {
    n += std::holds_alternative<Kind>(e) ? 1 : 0;
  }
  return n;
}

}  // namespace ostrel::animation::testing
