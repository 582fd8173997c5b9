#pragma once

// Counted lists read with one element reader, and the packable hash table's header.

#include <ostrel/dat/cursor.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/primitives/try.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ostrel::dat {

// What the hash-table headers announce: the decoder reads `count` entries after them.
struct HashHeader {
  std::uint32_t buckets = 0;
  std::uint32_t count = 0;
  std::optional<std::uint8_t> bucket_size_index;
  friend bool operator==(const HashHeader&, const HashHeader&) = default;
};

void write_form(std::string& out, const HashHeader& header);

namespace packobj {

// `count` elements, each read by `read(cursor)` returning DatResult<T>. The list grows one
// element at a time, so a damaged count cannot reserve more than the payload can carry; the
// first failing element ends the read with its error.
template <class Reader>
auto read_n(Cursor& cursor, std::uint64_t count, Reader&& read)
    -> DatResult<std::vector<typename std::invoke_result_t<Reader&, Cursor&>::value_type>> {
  using T = typename std::invoke_result_t<Reader&, Cursor&>::value_type;
  std::vector<T> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto element = OSTREL_TRY(read(cursor));
    out.push_back(std::move(element));
  }
  return out;
}

// One u32: count in the low 16 bits, buckets in the high 16; entries without buckets are
// refused.
DatResult<HashHeader> packable_hash_table_header(Cursor& cursor);

}  // namespace packobj

}  // namespace ostrel::dat
