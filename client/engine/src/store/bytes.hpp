#pragma once

// Little-endian stores of the store's GPU records. Every machine the renderer runs on is
// little-endian, so a value's own bytes are its record bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ostrel::engine::store_bytes {

static_assert(std::endian::native == std::endian::little,
              "the GPU records are written as the machine holds its numbers");

template <class T>
  requires(std::is_arithmetic_v<T> && sizeof(T) == 4)
inline void put(std::byte* out, std::size_t at, T value) {
  std::memcpy(out + at, &value, 4);
}

}  // namespace ostrel::engine::store_bytes
