#pragma once

// The iteration list record (id 0xFFFF0001): the numbers of the data updates a container
// holds, packed as single 31-bit words and runs of consecutive numbers.

#include <ostrel/dat/error.hpp>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace ostrel::dat::iteration {

// A count above this is refused, so that a damaged record cannot make the reader build a
// list larger than any real container holds.
inline constexpr std::int32_t kMaxCount = 0x100000;

DatResult<std::vector<std::int32_t>> decode(std::span<const std::uint8_t> bytes);

// Stretches of three or more consecutive numbers become runs; any other number a single
// word. A number that a single 31-bit word cannot carry (2^30 or more, or below -2^30) is
// written as a run of length 1, so that it reads back unchanged.
std::vector<std::uint8_t> encode(std::span<const std::int32_t> numbers);

struct Summary {
  std::uint32_t count = 0;
  std::int32_t latest = 0;
  friend bool operator==(const Summary&, const Summary&) = default;
};

// The count of numbers produced and the largest of them (never below 0), without building
// the list.
DatResult<Summary> summarize(std::span<const std::uint8_t> bytes);

}  // namespace ostrel::dat::iteration
