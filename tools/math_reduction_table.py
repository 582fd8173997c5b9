#!/usr/bin/env python3
"""Writes core/primitives/src/math_reduction_table.hpp: the binary digits of 2/pi and pi/2 in
24-bit chunks, used by the large-argument reduction of the sine and cosine.

The digits come from pi computed here with Machin's formula in integer arithmetic; nothing is
read from outside.
Usage: tools/math_reduction_table.py [--check]
  --check  compare the generated text with the committed file instead of writing it
"""

import sys

from generated_cpp import ROOT, write_or_check

BITS = 24 * 80 + 64  # more digits than the tables need, plus guard bits


def arctan_inverse(n: int, scale_bits: int) -> int:
    """atan(1/n) * 2^scale_bits, truncated."""
    one = 1 << scale_bits
    term = one // n
    total = term
    n2 = n * n
    k = 1
    sign = -1
    while term:
        term //= n2
        total += sign * (term // (2 * k + 1))
        sign = -sign
        k += 1
    return total


def pi_scaled(scale_bits: int) -> int:
    guard = 64
    s = scale_bits + guard
    pi = 4 * (4 * arctan_inverse(5, s) - arctan_inverse(239, s))
    return pi >> guard


def main() -> None:
    pi = pi_scaled(BITS)  # pi * 2^BITS
    two_over_pi = (1 << (2 * BITS + 1)) // pi  # 2/pi * 2^BITS
    chunks_2pi = 70
    ipio2 = [(two_over_pi >> (BITS - 24 * (i + 1))) & 0xFFFFFF for i in range(chunks_2pi)]
    half_pi = pi >> 1  # pi/2 * 2^BITS
    pio2_chunks = 8
    # The first chunk holds the integer bit and 23 fraction bits.
    pio2 = [(half_pi >> (BITS - 23 - 24 * i)) & 0xFFFFFF for i in range(pio2_chunks)]

    lines = [
        "// Written by tools/math_reduction_table.py; do not edit by hand.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace ostrel::primitives::math::detail {",
        "",
        "// 2/pi in 24-bit chunks: 2/pi = sum of kTwoOverPi[i] * 2^(-24 (i + 1)).",
        f"inline constexpr std::array<std::int32_t, {chunks_2pi}> kTwoOverPi = {{",
    ]
    for i in range(0, chunks_2pi, 6):
        lines.append("    " + ", ".join(f"0x{v:06X}" for v in ipio2[i:i + 6]) + ",")
    lines.append("};")
    lines.append("")
    lines.append("// pi/2 in 24-bit chunks: kPiOverTwo[i] = chunk i * 2^(-23 - 24 i).")
    lines.append(f"inline constexpr std::array<double, {pio2_chunks}> kPiOverTwo = {{")
    for i, v in enumerate(pio2):
        lines.append(f"    0x{v:06X}p{-23 - 24 * i},")
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace ostrel::primitives::math::detail")
    out = ROOT / "core/primitives/src/math_reduction_table.hpp"
    write_or_check(sys.argv[1:], out, "\n".join(lines) + "\n", "digits of pi",
                   lambda message: sys.exit(f"math_reduction_table: {message}"))


if __name__ == "__main__":
    main()
