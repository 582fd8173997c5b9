#!/usr/bin/env python3
"""Writes core/primitives/src/math_float_tables.hpp: the tables of the single-precision
exponential and logarithm, as constants the compiler places in read-only data.

- 2^(j/64) for j = 0 .. 63, each the nearest double;
- for the centres c = 0.75 + i/256 (i = 0 .. 192): 1/c rounded to 29 bits (ties to even), so
  that a float times it is exact in double precision, and minus the natural and the binary
  logarithm of that rounded reciprocal, each the nearest double.

The values come from Python's decimal arithmetic at 80 digits, far beyond the one rounding to
double that follows; nothing is read from outside.
Usage: tools/math_float_tables.py [--check]
  --check  compare the generated text with the committed file instead of writing it
"""

import decimal
import sys
from fractions import Fraction

from generated_cpp import ROOT, write_or_check

LOG_TABLE_SIZE = 193


def nearest_to_bits(q: Fraction, bits: int) -> Fraction:
    """q > 0 rounded to the given number of significant bits, ties to even."""
    e = 0
    while q * Fraction(2) ** e >= 2 ** bits:
        e -= 1
    while q * Fraction(2) ** e < 2 ** (bits - 1):
        e += 1
    return Fraction(round(q * Fraction(2) ** e)) / Fraction(2) ** e


def hex_double(q) -> str:
    return float(q).hex()


def main() -> None:
    decimal.getcontext().prec = 80
    ln2 = decimal.Decimal(2).ln()
    exp2 = [Fraction((ln2 * j / 64).exp()) for j in range(64)]
    recip = [nearest_to_bits(Fraction(256, 192 + i), 29) for i in range(LOG_TABLE_SIZE)]
    minus_log = []
    minus_log2 = []
    for r in recip:
        d = decimal.Decimal(r.numerator) / decimal.Decimal(r.denominator)  # exact: r is dyadic
        minus_log.append(-Fraction(d.ln()))
        minus_log2.append(-Fraction(d.ln() / ln2))

    lines = [
        "// Written by tools/math_float_tables.py; do not edit by hand.",
        "#pragma once",
        "",
        "#include <array>",
        "",
        "namespace ostrel::primitives::math::detail {",
        "",
        "// 2^(j/64), the nearest double.",
        "inline constexpr std::array<double, 64> kExp2SixtyFourths = {",
    ]
    lines += [f"    {hex_double(v)}," for v in exp2]
    lines += [
        "};",
        "",
        f"inline constexpr int kFloatLogTableSize = {LOG_TABLE_SIZE};",
        "",
        "// 1 / (0.75 + i/256) rounded to 29 bits.",
        "inline constexpr std::array<double, kFloatLogTableSize> kLogReciprocal29 = {",
    ]
    lines += [f"    {hex_double(v)}," for v in recip]
    lines += [
        "};",
        "",
        "// -log(kLogReciprocal29[i]), the nearest double.",
        "inline constexpr std::array<double, kFloatLogTableSize> kMinusLogReciprocal29 = {",
    ]
    lines += [f"    {hex_double(v)}," for v in minus_log]
    lines += [
        "};",
        "",
        "// -log2(kLogReciprocal29[i]), the nearest double.",
        "inline constexpr std::array<double, kFloatLogTableSize> kMinusLog2Reciprocal29 = {",
    ]
    lines += [f"    {hex_double(v)}," for v in minus_log2]
    lines += ["};", "", "}  // namespace ostrel::primitives::math::detail"]
    out = ROOT / "core/primitives/src/math_float_tables.hpp"
    write_or_check(sys.argv[1:], out, "\n".join(lines) + "\n", "decimal expansions",
                   lambda message: sys.exit(f"math_float_tables: {message}"))


if __name__ == "__main__":
    main()
