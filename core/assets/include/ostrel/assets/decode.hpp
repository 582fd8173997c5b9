#pragma once

// The frame every decoded record type plugs into. A record type `T` derives from
// `Decode<T>` and provides `static AssetResult<T> decode(dat::Cursor&)`, its modern reading;
// a kind stored differently in the classic containers also provides `decode_classic`, which
// hides the default below. The whole-payload entry points run a reading from offset 0,
// demand that it ends exactly at the payload's end and, for a record with a `DataId id`
// field, that the id it declares is the one the directory gave.

#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/try.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <type_traits>

namespace ostrel::assets {

// A record type that carries its own id as a `DataId id` field.
template <class T>
concept CarriesId = requires(const T& record) {
  requires std::is_same_v<std::remove_cvref_t<decltype(record.id)>, DataId>;
};

// Trailing when the reading stopped short of the end, Overrun when it went past it.
AssetResult<void> check_consumed(const dat::Cursor& cursor);

template <class T>
struct Decode {
  // Kinds stored alike in both eras read the classic containers with the modern reading.
  static AssetResult<T> decode_classic(dat::Cursor& cursor) { return T::decode(cursor); }

  // The modern reading over a whole payload.
  static AssetResult<T> decode_payload(DataId id, std::span<const std::uint8_t> payload) {
    return run(id, payload, ContainerEra::Modern);
  }

  // The reading the container's era selects, over a whole payload.
  static AssetResult<T> decode_payload_in(ContainerEra era, DataId id,
                                          std::span<const std::uint8_t> payload) {
    return run(id, payload, era);
  }

  friend bool operator==(const Decode&, const Decode&) = default;

 private:
  static AssetResult<T> run(DataId id, std::span<const std::uint8_t> payload, ContainerEra era) {
    dat::Cursor cursor(payload);
    auto record = era == ContainerEra::Classic ? T::decode_classic(cursor) : T::decode(cursor);
    if (!record) {
      return record;
    }
    // Leftover bytes are reported before a wrong id: a payload that is both too long and
    // of another id says so about its length.
    OSTREL_TRY_VOID(check_consumed(cursor));
    if constexpr (CarriesId<T>) {
      if (record->id != id) {
        return std::unexpected(AssetError::id_mismatch(id, record->id));
      }
    }
    return record;
  }
};

}  // namespace ostrel::assets
