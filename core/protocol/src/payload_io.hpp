#pragma once

// Early-return helpers for the payload readers and writers: every field read can fail, and
// a failure ends the whole record with that field's error, so no partial record escapes.

#include <ostrel/protocol/archive.hpp>

#include <expected>
#include <utility>

// Reads one field into `target` or returns the field's error from the enclosing function.
#define OSTREL_READ(target, expr)                          \
  do {                                                     \
    auto ostrel_read_result_ = (expr);                     \
    if (!ostrel_read_result_) {                            \
      return std::unexpected(ostrel_read_result_.error()); \
    }                                                      \
    (target) = std::move(*ostrel_read_result_);            \
  } while (false)

// Runs a step that yields Result<void> (or any Result) and passes its error on.
#define OSTREL_TRY(expr)                                  \
  do {                                                    \
    auto ostrel_try_result_ = (expr);                     \
    if (!ostrel_try_result_) {                            \
      return std::unexpected(ostrel_try_result_.error()); \
    }                                                     \
  } while (false)
