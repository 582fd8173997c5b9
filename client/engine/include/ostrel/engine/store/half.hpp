#pragma once

// Half floats as the store packs them into its GPU words: the top ten mantissa bits kept
// (truncated, never rounded) and the exponent rebiased. The shaders read them with the
// hardware's half-float unpacking; the packing is the store's own so that it is the same on
// every machine.

#include <cstdint>

namespace ostrel::engine {

// The half float of `value`: its sign, and a magnitude below 2^-14 (or not a number) as 0; a
// magnitude over 65504, the largest half, is held at it.
std::uint16_t half_truncated(float value);

}  // namespace ostrel::engine
