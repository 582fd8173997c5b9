#pragma once

#include <cstdint>
#include <span>

namespace ostrel::client_contract::links {

struct CodeRange {
  char32_t first = 0;
  char32_t last = 0;
};

// The code points that are letters or digits, as sorted, disjoint, non-adjacent ranges.
std::span<const CodeRange> alphanumeric_ranges();

}  // namespace ostrel::client_contract::links
