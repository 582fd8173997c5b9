#pragma once

// Lets failed assertions show container errors as their text.

#include <ostrel/dat/error.hpp>

#include <ostream>

namespace ostrel::dat {

inline void PrintTo(const DatError& error, std::ostream* out) {
  *out << error.message();
}

}  // namespace ostrel::dat
