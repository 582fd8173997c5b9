#pragma once

#include <cstdint>
#include <string>

namespace ostrel::physics {

// The result of every collision test and of a whole move.
enum class TransitionState : std::uint8_t {
  Invalid = 0,
  Ok = 1,
  Collided = 2,
  // The check position was moved and the step must be tested again.
  Adjusted = 3,
  // The check position was moved along a surface.
  Slid = 4,
};

// "Invalid", "Ok", "Collided", "Adjusted", "Slid".
void write_form(std::string& out, TransitionState state);

}  // namespace ostrel::physics
