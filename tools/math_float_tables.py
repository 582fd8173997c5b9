#!/usr/bin/env python3
"""Writes core/primitives/src/math_float_tables.hpp: the tables of the single-precision
exponential and logarithm, as constants the compiler places in read-only data.

- 2^(j/64) for j = 0 .. 63, each the nearest double;
- for the centres c = 0.75 + i/256 (i = 0 .. 192): 1/c rounded to 29 bits (ties to even), so
  that a float times it is exact in double precision, and minus the natural and the binary
  logarithm of that rounded reciprocal, each the nearest double;
- sin(j pi/32) for j = 0 .. 63, each the nearest double (exactly 0 and 1 where those are the
  values).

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


def pi_decimal() -> decimal.Decimal:
    """pi by Machin's formula at the context's precision."""
    def arctan_inverse(n: int) -> decimal.Decimal:
        x = decimal.Decimal(1) / n
        x2 = x * x
        total = decimal.Decimal(0)
        term = x
        k = 0
        while term != 0:
            total += term / (2 * k + 1) if k % 2 == 0 else -term / (2 * k + 1)
            term *= x2
            k += 1
        return total
    return 4 * (4 * arctan_inverse(5) - arctan_inverse(239))


def sin_decimal(a: decimal.Decimal) -> decimal.Decimal:
    """sin(a) for |a| <= 7 by its Taylor series at the context's precision."""
    total = decimal.Decimal(0)
    term = a
    n = 1
    while term != 0:
        total += term
        term = -term * a * a / ((n + 1) * (n + 2))
        n += 2
    return total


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

    pi = pi_decimal()
    sines = []
    for j in range(64):
        if j % 32 == 0:
            sines.append(Fraction(0))
        elif j % 16 == 0:
            sines.append(Fraction(1 if j == 16 else -1))
        else:
            sines.append(Fraction(sin_decimal(pi * j / 32)))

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
    lines += [
        "};",
        "",
        "// sin(j pi/32), the nearest double.",
        "inline constexpr std::array<double, 64> kSinThirtySecondsOfPi = {",
    ]
    lines += [f"    {hex_double(v)}," for v in sines]
    lines += ["};", "", "}  // namespace ostrel::primitives::math::detail"]
    out = ROOT / "core/primitives/src/math_float_tables.hpp"
    write_or_check(sys.argv[1:], out, "\n".join(lines) + "\n", "decimal expansions",
                   lambda message: sys.exit(f"math_float_tables: {message}"))


if __name__ == "__main__":
    main()
