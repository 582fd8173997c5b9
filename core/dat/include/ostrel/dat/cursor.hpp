#pragma once

// The reader every record decoder reads a payload through: little-endian numbers, the
// game's packed numbers, its two kinds of 8-bit strings and its 16-bit string, packed data
// ids, vectors and frames. Running past the end of the payload is its one failure
// (Overrun, naming how far the failed field reached beyond the end).

#include <ostrel/dat/error.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/space.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ostrel::dat {

class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> payload)
      : data(payload.data()), len(payload.size()) {}

  // The payload, borrowed; positions count from its start.
  const std::uint8_t* data = nullptr;
  std::size_t len = 0;
  std::size_t pos = 0;

  std::size_t remaining() const { return len - pos; }
  bool at_end() const { return pos == len; }

  DatResult<std::uint8_t> u8();
  DatResult<std::uint16_t> u16();
  DatResult<std::int16_t> i16();
  DatResult<std::uint32_t> u32();
  DatResult<std::int32_t> i32();
  DatResult<std::uint64_t> u64();
  DatResult<float> f32();
  DatResult<double> f64();
  DatResult<primitives::DataId> data_id();
  DatResult<primitives::Vec3> vec3();
  // Origin x, y, z then rotation w, x, y, z.
  DatResult<primitives::Frame> frame();
  // As `frame`, with a rotation that is not a unit quaternion (within 0.001) or not a number
  // replaced by the identity.
  DatResult<primitives::Frame> placed_frame();
  // 1 byte below 0x80, 2 bytes from 0x80 (14 bits), 4 bytes from 0xC0 (30 bits, the low
  // half a little-endian u16).
  DatResult<std::uint32_t> compressed_u32();
  // A compressed length, then that many Windows-1252 bytes; no alignment.
  DatResult<std::string> archive_string();
  // A u16 length (0xFFFF: a u32 length follows), the bytes without a trailing NUL, then
  // alignment to 4 (never past the end).
  DatResult<std::string> packobj_string();
  DatResult<std::span<const std::uint8_t>> packobj_string_bytes();
  // A compressed length, then that many UTF-16 units; unpaired surrogates become U+FFFD.
  DatResult<std::string> archive_wstring();
  // A u16 offset from `base` (below 0x8000), or two u16 giving a 30-bit offset.
  DatResult<primitives::DataId> data_id_of_known_type(primitives::DataId base);

  // `count` raw bytes, borrowed.
  DatResult<std::span<const std::uint8_t>> bytes(std::size_t count);
  DatResult<void> skip(std::size_t count);
  // Moves to the next multiple of 4 from the payload's start, never past its end.
  void align4();

 private:
  // Checks that `count` bytes remain; else the Overrun of a field of that width here.
  DatResult<const std::uint8_t*> take(std::size_t count);
};

}  // namespace ostrel::dat
