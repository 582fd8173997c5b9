#pragma once

// The bodies of the rows of request_operations.hpp; only the request_operations_N.cpp units
// include this, each instantiating its own range of kinds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include <ostrel/primitives/record_form.hpp>

#include "request_operations.hpp"

namespace ostrel::client_model::request_detail {

template <std::size_t I>
struct KindOperations {
  using Record = std::variant_alternative_t<I, RequestRecord>;

  // Every alternative is a message record whose opcode is the one its kind row names, so a
  // kinds list edited out of step with the message catalogue stops the build.
  static_assert(protocol::Message<Record>, "a request kind carries a message record");
  static_assert(Record::OPCODE == kRequestKinds[I].opcode,
                "the record's opcode is the one its kind row names");

  static const Record& of(const RequestRecord& record) { return *std::get_if<I>(&record); }

  static void copy(void* to, const RequestRecord& from) {
    ::new (to) RequestRecord(std::in_place_index<I>, of(from));
  }
  static void move(void* to, RequestRecord& from) noexcept {
    ::new (to) RequestRecord(std::in_place_index<I>, std::move(*std::get_if<I>(&from)));
  }
  static void adopt(void* to, void* record) noexcept {
    ::new (to) RequestRecord(std::in_place_index<I>, std::move(*static_cast<Record*>(record)));
  }
  static void destroy(RequestRecord& record) noexcept { std::destroy_at(std::get_if<I>(&record)); }
  static bool equal(const RequestRecord& a, const RequestRecord& b) { return of(a) == of(b); }
  static protocol::Result<protocol::Bytes> write_body(const RequestRecord& record) {
    return protocol::write_body(of(record));
  }
  static void write_form(std::string& out, const RequestRecord& record) {
    using primitives::write_form;
    using protocol::write_form;
    write_form(out, of(record));
  }

  static constexpr RecordOperations row{&copy,  &move,       &adopt,     &destroy,
                                        &equal, &write_body, &write_form};
};

template <std::size_t First, std::size_t... J>
constexpr std::array<RecordOperations, sizeof...(J)> rows_from(std::index_sequence<J...>) {
  return {{KindOperations<First + J>::row...}};
}

template <std::size_t U>
std::span<const RecordOperations> unit_operations() {
  constexpr std::size_t first = U * kKindsPerUnit;
  constexpr std::size_t count = std::min(kKindsPerUnit, kRequestKindCount - first);
  static constexpr std::array<RecordOperations, count> rows =
      rows_from<first>(std::make_index_sequence<count>{});
  return rows;
}

}  // namespace ostrel::client_model::request_detail
