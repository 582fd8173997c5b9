#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <ostrel/primitives/cp1252.hpp>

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
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  }
  if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(value));
  } else if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<double>(value);
  } else {
    return static_cast<T>(value);
  }
}

}  // namespace

std::string utf16_to_utf8(std::span<const char16_t> units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      primitives::utf8::append(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                        (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      primitives::utf8::append(out, 0xFFFD);
    } else {
      primitives::utf8::append(out, unit);
    }
  }
  return out;
}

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
  auto overrun = [&](std::size_t width) {
    return std::unexpected(DatError::overrun(start + width - len));
  };
  if (pos >= len) {
    return overrun(1);
  }
  const std::uint8_t b0 = data[pos++];
  if (b0 < 0x80) {
    return b0;
  }
  if (b0 < 0xC0) {
    if (pos >= len) {
      return overrun(2);
    }
    const std::uint8_t b1 = data[pos++];
    return (static_cast<std::uint32_t>(b0 & 0x3F) << 8) | b1;
  }
  // The high half is b0 and b1; the low half follows as one little-endian u16.
  if (pos >= len) {
    return overrun(2);
  }
  const std::uint8_t b1 = data[pos++];
  if (len - pos < 2) {
    return overrun(4);
  }
  const std::uint32_t low = static_cast<std::uint32_t>(data[pos] | (data[pos + 1] << 8));
  pos += 2;
  return (static_cast<std::uint32_t>(b0 & 0x3F) << 24) | (static_cast<std::uint32_t>(b1) << 16) |
         low;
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
    units.push_back(static_cast<char16_t>((raw)[2 * i] | ((raw)[2 * i + 1] << 8)));
  }
  return utf16_to_utf8(units);
}

DatResult<primitives::DataId> Cursor::data_id_of_known_type(primitives::DataId base) {
  auto w0 = OSTREL_TRY(u16());
  if (w0 < 0x8000) {
    return primitives::DataId{base.value + w0};
  }
  auto w1 = OSTREL_TRY(u16());
  return primitives::DataId{base.value + (static_cast<std::uint32_t>(w0 & 0x3FFF) << 16) + w1};
}

}  // namespace ostrel::dat
