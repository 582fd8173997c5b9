// The BC1 to BC3 colour encoder with the processor rounding toward zero in its toward-zero
// passes: the same blocks as the residual-based reference arithmetic, several times faster.
// This unit alone is built with -frounding-math.

#include <ostrel/codecs/d3dx_bc.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace ostrel::codecs::d3dx_bc {

namespace rounding_mode {
#include "rounding_mode_arith.inc"

#include "d3dx_bc_encode.inc"
}  // namespace rounding_mode

namespace {

// Notes the caller's rounding mode for the passes to nearest and puts it back on the way out.
class CallerRounding {
 public:
  CallerRounding() : mode_(std::fegetround()) { rounding_mode::caller_rounding = mode_; }
  ~CallerRounding() { std::fesetround(mode_); }
  CallerRounding(const CallerRounding&) = delete;
  CallerRounding& operator=(const CallerRounding&) = delete;

 private:
  int mode_;
};

}  // namespace

Block8 encode_rgb(const TexelBlock& block, bool transparent_allowed) {
  const CallerRounding caller;
  return rounding_mode::encode_rgb_reference(block, transparent_allowed);
}

}  // namespace ostrel::codecs::d3dx_bc
