#include <ostrel/client-model/objects/request.hpp>

#include <array>
#include <cstddef>
#include <utility>

#include "request_operations.hpp"

namespace ostrel::client_model {

namespace {

using request_detail::RecordOperations;

template <std::size_t... U>
constexpr std::array<std::span<const RecordOperations> (*)(), sizeof...(U)> units_of(
    std::index_sequence<U...>) {
  return {{&request_detail::unit_operations<U>...}};
}

constexpr auto kUnits = units_of(std::make_index_sequence<request_detail::kOperationUnits>{});

const RecordOperations& operations(RequestKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return kUnits[index / request_detail::kKindsPerUnit]()[index % request_detail::kKindsPerUnit];
}

}  // namespace

void Request::adopt(RequestKind kind, void* record) noexcept {
  operations(kind).adopt(&record_, record);
}

Request::Request(const Request& other) {
  operations(other.kind()).copy(&record_, other.record_);
}

Request::Request(Request&& other) noexcept {
  operations(other.kind()).move(&record_, other.record_);
}

Request& Request::operator=(const Request& other) {
  if (this != &other) {
    // The copy is made first, so that a copy that fails leaves this request as it was.
    Request copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Request& Request::operator=(Request&& other) noexcept {
  if (this != &other) {
    operations(kind()).destroy(record_);
    operations(other.kind()).move(&record_, other.record_);
  }
  return *this;
}

Request::~Request() {
  operations(kind()).destroy(record_);
}

bool Request::operator==(const Request& other) const {
  return kind() == other.kind() && operations(kind()).equal(record_, other.record_);
}

protocol::Result<protocol::Bytes> Request::write_body() const {
  return operations(kind()).write_body(record_);
}

void write_form(std::string& out, const Request& request) {
  out += request.info().name;
  out += '(';
  operations(request.kind()).write_form(out, request.record());
  out += ')';
}

void send_spellbook_filter(RequestSink& sink, std::uint32_t filter_mask) {
  sink.send(protocol::CharacterSpellbookFilterEvent{filter_mask});
}

}  // namespace ostrel::client_model
