#pragma once

// The project's one way to pass a failure up: every fallible step returns std::expected, and
// a caller that cannot handle the failure returns it unchanged (or converted, where the
// caller's error type is constructible from the callee's) to its own caller.
//
//   auto header = OSTREL_TRY(read_header(bytes));   // the value, or the error returned
//   OSTREL_TRY_VOID(cursor.skip(4));                 // a step whose value is not wanted
//
// OSTREL_TRY is a statement expression (accepted by g++ and clang alike), so it yields the
// value and can stand in a declaration or an argument.

#include <expected>
#include <utility>

#define OSTREL_TRY(expr)                                             \
  ({                                                                 \
    auto ostrel_try_result_ = (expr);                                \
    if (!ostrel_try_result_) {                                       \
      return std::unexpected(std::move(ostrel_try_result_).error()); \
    }                                                                \
    std::move(ostrel_try_result_).value();                           \
  })

#define OSTREL_TRY_VOID(expr)                                        \
  do {                                                               \
    auto ostrel_try_result_ = (expr);                                \
    if (!ostrel_try_result_) {                                       \
      return std::unexpected(std::move(ostrel_try_result_).error()); \
    }                                                                \
  } while (false)
