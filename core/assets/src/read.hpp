#pragma once

// Shared by the readers: a failed read hands its error back unchanged (OSTREL_TRY converts a
// container error to an AssetError on the way).

#include <ostrel/assets/error.hpp>
#include <ostrel/dat/packobj.hpp>
#include <ostrel/primitives/try.hpp>

#include <expected>
#include <utility>

namespace ostrel::assets::detail {

// A counted list read with an element reader returning AssetResult<T>; grows one element at a
// time so that a damaged count fails at the end of the payload instead of reserving memory.
template <class Reader>
auto read_list(dat::Cursor& cursor, std::uint64_t count, Reader&& read)
    -> AssetResult<std::vector<typename std::invoke_result_t<Reader&, dat::Cursor&>::value_type>> {
  using T = typename std::invoke_result_t<Reader&, dat::Cursor&>::value_type;
  std::vector<T> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto element = read(cursor);
    if (!element) {
      return std::unexpected(AssetError(element.error()));
    }
    out.push_back(std::move(*element));
  }
  return out;
}

}  // namespace ostrel::assets::detail
