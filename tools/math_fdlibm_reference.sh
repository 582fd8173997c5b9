#!/usr/bin/env bash
# Writes core/primitives/tests/math_fdlibm_table.hpp: reference results of sin, cos, asin, acos
# and atan for a fixed set of inputs, taken from musl's maths library (Debian's musl-tools),
# whose five functions come from the same BSD lineage of the classic library. The test then
# checks the facade against them bit for bit.
# Usage: tools/math_fdlibm_reference.sh [--check]
#   --check  compare the generated text with the committed file instead of writing it
set -euo pipefail
cd "$(dirname "$0")/.."
out=core/primitives/tests/math_fdlibm_table.hpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/reference.c" <<'C'
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint64_t state = 0x9E3779B97F4A7C15u;
static uint64_t next(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
static double from_bits(uint64_t b) { double d; memcpy(&d, &b, 8); return d; }
static uint64_t to_bits(double d) { uint64_t b; memcpy(&b, &d, 8); return b; }

static void row(double x) {
  printf("    {0x%016llXu, 0x%016llXu, 0x%016llXu, 0x%016llXu, 0x%016llXu, 0x%016llXu},\n",
         (unsigned long long)to_bits(x), (unsigned long long)to_bits(sin(x)),
         (unsigned long long)to_bits(cos(x)), (unsigned long long)to_bits(asin(x)),
         (unsigned long long)to_bits(acos(x)), (unsigned long long)to_bits(atan(x)));
}

int main(void) {
  const double fixed[] = {
      0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 0x1p-30, 0x1p-27, 0x1p-26, 1e-8,
      0.1, 0.25, 0.4375, 0.5, 0.6875, 0.7853981633974483, 0.7853981633974484, 0.975, 1.0, -1.0,
      1.1875, 1.5, 1.5707963267948966, 2.0, 2.4375, 3.0, 3.141592653589793,
      4.71238898038469, 6.283185307179586, 10.0, 100.0, 1e6, 1686629713.0, 1e9, 1e15,
      3.4e38, 1e22, -1e22, 1e100, 1e200, 1e300, 1.7976931348623157e308,
      -1.7976931348623157e308, 0x1p66, 0x1p1000, 5.0e-324, 0.999999999999, -0.5,
      0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+2,
      0x1.921fb54442d18p+2, 0x1.921fb54442d18p+20, 0x1.921fb54442d18p+21,
      6381956970095103.0 * 0x1p797, 5.319372648326541e+255,
  };
  for (size_t i = 0; i < sizeof fixed / sizeof fixed[0]; ++i) row(fixed[i]);
  /* Spread: any bit pattern, the unit interval, moderate and huge magnitudes, and values a few
     units away from multiples of pi/2. */
  for (int i = 0; i < 600; ++i) {
    double x;
    uint64_t r = next();
    switch (i % 6) {
      case 0: x = from_bits(r & 0x7FEFFFFFFFFFFFFFu) * ((r >> 62) & 1 ? -1 : 1); break;
      case 1: x = (double)(r >> 11) * 0x1p-53 * 2.0 - 1.0; break;
      case 2: x = (double)(r >> 11) * 0x1p-53 * 20.0 - 10.0; break;
      case 3: x = ldexp(1.0 + (double)(r >> 12) * 0x1p-52, (int)(r % 2046) - 1022); break;
      case 4: x = ((double)(r >> 11) * 0x1p-53 - 0.5) * 1e6; break;
      default: {
        double k = (double)(int64_t)(r % 200000) - 100000;
        x = from_bits(to_bits(k * 1.5707963267948966) + (next() % 16) - 8);
        break;
      }
    }
    row(x);
  }
  return 0;
}
C
musl-gcc -O2 -static -ffp-contract=off -o "$work/reference" "$work/reference.c"
{
  echo "// Written by tools/math_fdlibm_reference.sh from musl's maths library; do not edit by hand."
  echo "#pragma once"
  echo ""
  echo "#include <cstdint>"
  echo ""
  echo "namespace ostrel::primitives::test {"
  echo ""
  echo "// Bit patterns of x, sin(x), cos(x), asin(x), acos(x) and atan(x)."
  echo "struct FdlibmRow {"
  echo "  std::uint64_t x, sin, cos, asin, acos, atan;"
  echo "};"
  echo ""
  echo "inline constexpr FdlibmRow kFdlibmRows[] = {"
  "$work/reference"
  echo "};"
  echo ""
  echo "}  // namespace ostrel::primitives::test"
} | clang-format-19 --assume-filename="$PWD/$out" >"$work/table.hpp"
if [ "${1:-}" = "--check" ]; then
  if ! cmp -s "$work/table.hpp" "$out"; then
    echo "math_fdlibm_reference: $out is not what musl's maths library gives" >&2
    exit 1
  fi
else
  cp "$work/table.hpp" "$out"
fi
