#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/try.hpp>

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/packed.hpp>
#include <ostrel/primitives/utf16.hpp>

#include <bit>
#include <cmath>
#include <cstring>

namespace ostrel::dat {

DatResult<const std::uint8_t*> Cursor::take(std::size_t count) {
  if (count > len - pos) {
    return std::unexpected(DatError::overrun(pos + count - len));
  }
  const std::uint8_t* at = data + pos;
  pos += count;
  return at;
}

namespace {

template <class T>
T load(const std::uint8_t* at) {
  namespace le = primitives::le;
  if constexpr (sizeof(T) == 1) {
    return static_cast<T>(at[0]);
  } else if constexpr (sizeof(T) == 2) {
    return static_cast<T>(le::u16(at));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(le::u32(at));
  } else {
    return std::bit_cast<T>(le::u64(at));
  }
}

}  // namespace

#define OSTREL_DAT_FIXED_READER(name, type)            \
  DatResult<type> Cursor::name() {                     \
    return load<type>(OSTREL_TRY(take(sizeof(type)))); \
  }

OSTREL_DAT_FIXED_READER(u8, std::uint8_t)
OSTREL_DAT_FIXED_READER(u16, std::uint16_t)
OSTREL_DAT_FIXED_READER(i16, std::int16_t)
OSTREL_DAT_FIXED_READER(u32, std::uint32_t)
OSTREL_DAT_FIXED_READER(i32, std::int32_t)
OSTREL_DAT_FIXED_READER(u64, std::uint64_t)
OSTREL_DAT_FIXED_READER(f32, float)
OSTREL_DAT_FIXED_READER(f64, double)

#undef OSTREL_DAT_FIXED_READER

DatResult<primitives::DataId> Cursor::data_id() {
  auto value = OSTREL_TRY(u32());
  return primitives::DataId{value};
}

DatResult<primitives::Vec3> Cursor::vec3() {
  auto at = OSTREL_TRY(take(12));
  return primitives::Vec3{load<float>(at), load<float>(at + 4), load<float>(at + 8)};
}

DatResult<primitives::Frame> Cursor::frame() {
  auto at = OSTREL_TRY(take(28));
  const std::uint8_t* p = at;
  primitives::Frame frame;
  frame.origin = {load<float>(p), load<float>(p + 4), load<float>(p + 8)};
  frame.rotation = {load<float>(p + 12), load<float>(p + 16), load<float>(p + 20),
                    load<float>(p + 24)};
  return frame;
}

DatResult<primitives::Frame> Cursor::placed_frame() {
  auto read = frame();
  if (!read) {
    return read;
  }
  primitives::Frame frame = *read;
  const auto& q = frame.rotation;
  const auto& o = frame.origin;
  // The norm is taken in single precision, as the game does, so the tolerance lands on the
  // same quaternions.
  const float norm = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  const bool any_nan = std::isnan(o.x) || std::isnan(o.y) || std::isnan(o.z) || std::isnan(q.w) ||
                       std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z);
  const float tolerance = std::bit_cast<float>(std::uint32_t{0x3A83126E});
  if (any_nan || std::isnan(norm) || std::fabs(norm - 1.0F) > tolerance) {
    frame.rotation = primitives::Quat{1.0F, 0.0F, 0.0F, 0.0F};
  }
  return frame;
}

DatResult<std::uint32_t> Cursor::compressed_u32() {
  const std::size_t start = pos;
  const auto read = primitives::packed::compressed_u32({data + pos, len - pos});
  if (!read) {
    // The bytes before the step that ran out stay taken, as a byte-wise read leaves them.
    pos = start + read.error().taken;
    return std::unexpected(DatError::overrun(start + read.error().needed - len));
  }
  pos += read->length;
  return read->value;
}

DatResult<std::span<const std::uint8_t>> Cursor::bytes(std::size_t count) {
  auto at = OSTREL_TRY(take(count));
  return std::span<const std::uint8_t>(at, count);
}

DatResult<void> Cursor::skip(std::size_t count) {
  OSTREL_TRY_VOID(take(count));
  return {};
}

void Cursor::align4() {
  const std::size_t aligned = (pos + 3) & ~static_cast<std::size_t>(3);
  pos = aligned < len ? aligned : len;
}

DatResult<std::string> Cursor::archive_string() {
  auto count = OSTREL_TRY(compressed_u32());
  auto text = OSTREL_TRY(bytes(count));
  return primitives::cp1252::decode(text);
}

DatResult<std::span<const std::uint8_t>> Cursor::packobj_string_bytes() {
  auto short_length = OSTREL_TRY(u16());
  std::uint32_t count = short_length;
  if (count == 0xFFFF) {
    auto long_length = OSTREL_TRY(u32());
    count = long_length;
  }
  auto text = OSTREL_TRY(bytes(count));
  align4();
  auto out = text;
  if (!out.empty() && out.back() == 0) {
    out = out.first(out.size() - 1);
  }
  return out;
}

DatResult<std::string> Cursor::packobj_string() {
  auto text = OSTREL_TRY(packobj_string_bytes());
  return primitives::cp1252::decode(text);
}

DatResult<std::string> Cursor::archive_wstring() {
  auto count = OSTREL_TRY(compressed_u32());
  auto raw = OSTREL_TRY(bytes(static_cast<std::size_t>(count) * 2));
  std::u16string units;
  units.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    units.push_back(static_cast<char16_t>(primitives::le::u16(raw, 2 * i)));
  }
  return *primitives::utf16::to_utf8(units, primitives::utf16::Policy::Lenient);
}

DatResult<primitives::DataId> Cursor::data_id_of_known_type(primitives::DataId base) {
  const std::size_t start = pos;
  const auto read = primitives::packed::data_id_delta({data + pos, len - pos});
  if (!read) {
    pos = start + read.error().taken;
    return std::unexpected(DatError::overrun(start + read.error().needed - len));
  }
  pos += read->length;
  return primitives::DataId{base.value + read->value};
}

}  // namespace ostrel::dat
