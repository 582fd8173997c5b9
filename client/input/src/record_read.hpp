#pragma once

// A data record read whole by its decoder: the record must end where the decoder stops.

#include <ostrel/input/error.hpp>

#include <ostrel/assets/decode.hpp>
#include <ostrel/dat/cursor.hpp>

#include <cstdint>
#include <span>

namespace ostrel::input::detail {

template <class Record>
InputResult<Record> decode_whole(std::span<const std::uint8_t> bytes) {
  dat::Cursor cursor(bytes);
  auto record = Record::decode(cursor);
  if (!record) {
    return std::unexpected(InputError::dat(record.error()));
  }
  if (auto consumed = assets::check_consumed(cursor); !consumed) {
    return std::unexpected(InputError::dat(consumed.error()));
  }
  return std::move(*record);
}

}  // namespace ostrel::input::detail
