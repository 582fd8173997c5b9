#pragma once

// What a request does with its record, one row of plain functions per kind: making a copy,
// moving, ending, comparing and writing the record of that kind alone. The rows are
// instantiated a few kinds to a unit (request_operations_0.cpp ...), so that no unit holds
// the code of all the record types at once; request.cpp only looks the row up.

#include <cstddef>
#include <span>
#include <string>

#include <ostrel/client-model/objects/request.hpp>

namespace ostrel::client_model::request_detail {

struct RecordOperations {
  // Each makes a variant holding the alternative of the row's kind at `to`.
  void (*copy)(void* to, const RequestRecord& from);
  void (*move)(void* to, RequestRecord& from) noexcept;
  // `record` points at a record of the row's kind, which is moved from.
  void (*adopt)(void* to, void* record) noexcept;
  // Ends the alternative; the variant's storage is then free to be made again.
  void (*destroy)(RequestRecord& record) noexcept;
  // Both sides hold the row's kind.
  bool (*equal)(const RequestRecord& a, const RequestRecord& b);
  protocol::Result<protocol::Bytes> (*write_body)(const RequestRecord& record);
  void (*write_form)(std::string& out, const RequestRecord& record);
};

inline constexpr std::size_t kKindsPerUnit = 19;
inline constexpr std::size_t kOperationUnits = 8;
static_assert(kKindsPerUnit * kOperationUnits >= kRequestKindCount,
              "every kind needs a unit: add request_operations_N.cpp and count it here");
static_assert(kKindsPerUnit * (kOperationUnits - 1) < kRequestKindCount,
              "a unit would hold no kind");

// The rows of the kinds from U * kKindsPerUnit on, in kind order; each is instantiated in
// request_operations_U.cpp.
template <std::size_t U>
std::span<const RecordOperations> unit_operations();

}  // namespace ostrel::client_model::request_detail
