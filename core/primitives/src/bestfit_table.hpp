#pragma once

// Windows' best-fit mapping for code page 1252, restricted to the units above U+00FF that
// have no exact byte; sorted by unit for binary search. Written by tools/gen_bestfit_table.py.

#include <cstdint>
#include <span>

namespace ostrel::primitives::cp1252 {

struct BestFitEntry {
  char16_t unit;
  std::uint8_t byte;
};

std::span<const BestFitEntry> best_fit_table();

}  // namespace ostrel::primitives::cp1252
