#pragma once

// One record read from the store and decoded with the reading of the era of the container
// that serves it; none when either fails.

#include <ostrel/dat/store.hpp>

#include <optional>
#include <utility>

namespace ostrel::world_data::detail {

template <class T>
std::optional<T> read_decoded(const dat::RetailDatStore& store, dat::DbType kind,
                              primitives::DataId id) {
  const auto bytes = store.read_typed(kind, id);
  if (!bytes) {
    return std::nullopt;
  }
  auto decoded = T::decode_payload_in(store.era_of(id), id, *bytes);
  if (!decoded) {
    return std::nullopt;
  }
  return std::move(decoded).value();
}

}  // namespace ostrel::world_data::detail
