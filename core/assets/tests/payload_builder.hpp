#pragma once

// Builds record payloads byte by byte, little-endian, for the decoder tests.

#include <ostrel/assets/decode.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::assets::test {

class Payload {
 public:
  std::vector<std::uint8_t> bytes;

  std::size_t size() const { return bytes.size(); }

  Payload& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Payload& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Payload& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Payload& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Payload& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Payload& u64(std::uint64_t v) { return u32(v & 0xFFFFFFFF).u32(v >> 32); }
  Payload& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Payload& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
  Payload& f32s(std::initializer_list<float> values) {
    for (float v : values) {
      f32(v);
    }
    return *this;
  }
  Payload& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  Payload& raw(std::initializer_list<std::uint8_t> values) {
    bytes.insert(bytes.end(), values);
    return *this;
  }
  Payload& append(const Payload& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }
  // Zero bytes up to the next multiple of 4.
  Payload& align4() {
    while (bytes.size() % 4 != 0) {
      bytes.push_back(0);
    }
    return *this;
  }
  // The game's packed u32: 1 byte below 0x80, 2 below 0x4000, else 4.
  Payload& compressed(std::uint32_t v) {
    if (v < 0x80) {
      return u8(static_cast<std::uint8_t>(v));
    }
    if (v < 0x4000) {
      return u8(static_cast<std::uint8_t>(0x80 | (v >> 8))).u8(v & 0xFF);
    }
    return u8(static_cast<std::uint8_t>(0xC0 | (v >> 24))).u8((v >> 16) & 0xFF).u16(v & 0xFFFF);
  }
  // Seven f32: origin then rotation w, x, y, z.
  Payload& frame(float ox, float oy, float oz, float w, float x, float y, float z) {
    return f32s({ox, oy, oz, w, x, y, z});
  }
  Payload& identity_frame(float ox = 0, float oy = 0, float oz = 0) {
    return frame(ox, oy, oz, 1, 0, 0, 0);
  }
  // A u16 length, the bytes, then alignment to 4.
  Payload& packobj_string(std::string_view text) {
    u16(static_cast<std::uint16_t>(text.size()));
    for (char c : text) {
      u8(static_cast<std::uint8_t>(c));
    }
    return align4();
  }

  std::vector<std::uint8_t> cut(std::size_t length) const {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
  }
  std::vector<std::uint8_t> with_extra(std::size_t n) const {
    auto out = bytes;
    out.insert(out.end(), n, 0xAB);
    return out;
  }
};

inline DataId id(std::uint32_t value) {
  return DataId{value};
}

template <class T>
void expect_overrun(const AssetResult<T>& result, std::uint64_t missing) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, AssetError::Kind::Dat);
  EXPECT_EQ(result.error().dat.kind, dat::DatError::Kind::Overrun) << result.error().message();
  EXPECT_EQ(result.error().dat.size, missing) << result.error().message();
}

template <class T>
void expect_trailing(const AssetResult<T>& result, std::uint64_t left) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, AssetError::Kind::Dat);
  EXPECT_EQ(result.error().dat.kind, dat::DatError::Kind::Trailing) << result.error().message();
  EXPECT_EQ(result.error().dat.size, left) << result.error().message();
}

template <class T>
void expect_unsupported(const AssetResult<T>& result, std::string_view what, std::uint32_t value) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, AssetError::Kind::Unsupported) << result.error().message();
  EXPECT_EQ(result.error().what, what);
  EXPECT_EQ(result.error().value, value);
}

// Every prefix shorter than `accepted_from` bytes fails with Overrun (never a crash or a
// success), and the whole payload decodes.
template <class T>
void expect_prefixes_overrun(ContainerEra era, DataId record_id, const Payload& payload,
                             std::size_t accepted_from) {
  for (std::size_t length = 0; length < accepted_from; ++length) {
    auto cut = payload.cut(length);
    auto result = T::decode_payload_in(era, record_id, cut);
    ASSERT_FALSE(result.has_value()) << "prefix of " << length << " bytes decoded";
    EXPECT_EQ(result.error().kind, AssetError::Kind::Dat) << result.error().message();
    EXPECT_EQ(result.error().dat.kind, dat::DatError::Kind::Overrun)
        << "prefix of " << length << ": " << result.error().message();
  }
  auto whole = T::decode_payload_in(era, record_id, payload.bytes);
  EXPECT_TRUE(whole.has_value()) << (whole ? "" : whole.error().message());
}

}  // namespace ostrel::assets::test
