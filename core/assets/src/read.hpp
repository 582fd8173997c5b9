#pragma once

// Early-return helpers for the readers: a failed read hands its error back unchanged.

#include <ostrel/assets/error.hpp>
#include <ostrel/dat/packobj.hpp>

#include <expected>
#include <utility>

#define OSTREL_ASSETS_CONCAT_INNER(a, b) a##b
#define OSTREL_ASSETS_CONCAT(a, b) OSTREL_ASSETS_CONCAT_INNER(a, b)

// TRY(auto x, cursor.u32()); declares x from a successful result or returns the error.
#define TRY(declaration, expression) \
  TRY_IMPL(OSTREL_ASSETS_CONCAT(try_result_, __LINE__), declaration, expression)
#define TRY_IMPL(result, declaration, expression)                         \
  auto result = (expression);                                             \
  if (!result) {                                                          \
    return std::unexpected(::ostrel::assets::AssetError(result.error())); \
  }                                                                       \
  declaration = std::move(*result)

// For results without a value (skips).
#define TRY_VOID(expression)                                                         \
  do {                                                                               \
    auto try_void_result = (expression);                                             \
    if (!try_void_result) {                                                          \
      return std::unexpected(::ostrel::assets::AssetError(try_void_result.error())); \
    }                                                                                \
  } while (false)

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
