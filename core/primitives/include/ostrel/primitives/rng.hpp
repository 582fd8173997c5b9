#pragma once

// The game's random generator: ran2 of Numerical Recipes, two combined multiplicative
// congruential generators behind a 32-entry Bays-Durham shuffle. The server and the game's
// own client draw from it for motion variations, sound variations and character creation, so
// its sequence and the two rolls built on it are reproduced bit for bit.
//
// A Ran2 is a plain value owned by one user; nothing here is shared or global.

#include <array>
#include <cstdint>
#include <string>

namespace ostrel::primitives {

struct Ran2 {
  static constexpr std::int32_t kIm1 = 2147483563;
  static constexpr std::int32_t kIm2 = 2147483399;
  static constexpr std::int32_t kIa1 = 40014;
  static constexpr std::int32_t kIa2 = 40692;
  static constexpr std::int32_t kIq1 = 53668;
  static constexpr std::int32_t kIr1 = 12211;
  static constexpr int kNtab = 32;
  static constexpr std::int32_t kNdiv = 1 + (kIm1 - 1) / kNtab;  // 67108862
  static constexpr double kAm = 1.0 / kIm1;
  static constexpr double kRnmx = 0.99999988;

  std::array<std::int32_t, kNtab> iv{};  // the shuffle table
  std::int32_t idum = 1;                 // first generator's state
  std::int32_t idum2 = 1;                // second generator's state
  std::int32_t iy = 0;                   // last shuffled output, 1 to kIm1 - 1 once seeded

  // Seeds 0 and 1 give the same generator.
  static Ran2 from_seed(std::uint32_t seed);

  friend bool operator==(const Ran2&, const Ran2&) = default;
};

// One step of the generator: a double in [kAm, kRnmx].
double draw(Ran2& rng);

// A float between lo and hi (either order); lo == hi returns lo without drawing.
float roll_f32(Ran2& rng, float lo, float hi);

// An integer from the smaller to the larger of lo and hi, both included; lo == hi returns lo
// without drawing. Spans above 2^31 keep the game's bias towards min + 2^31.
std::int32_t roll_i32(Ran2& rng, std::int32_t lo, std::int32_t hi);

void write_form(std::string& out, const Ran2& rng);

}  // namespace ostrel::primitives
