#pragma once

// Toward-zero double operations of the BC1 to BC3 reference arithmetic: mul_tz, add_tz,
// sub_tz, div_tz (the exact result rounded toward zero to a double), single_tz (a double
// rounded toward zero to a single) and int_tz (a single truncated to i32; NaN and values
// outside the i32 range give INT32_MIN).

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel::codecs::reference_arith {

#include <ostrel/codecs/reference_arith.inc>

}  // namespace ostrel::codecs::reference_arith
