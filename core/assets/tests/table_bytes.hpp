#pragma once

// Builds record payloads byte by byte for the table decoder tests.

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::assets::test {

struct Bytes {
  std::vector<std::uint8_t> data;

  Bytes& u8(std::uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    return u8(static_cast<std::uint8_t>(v >> 8));
  }
  Bytes& u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    return u16(static_cast<std::uint16_t>(v >> 16));
  }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    return u32(static_cast<std::uint32_t>(v >> 32));
  }
  Bytes& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Bytes& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
  Bytes& raw(std::string_view text) {
    for (char c : text) {
      u8(static_cast<std::uint8_t>(c));
    }
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  Bytes& align4() {
    while (data.size() % 4 != 0) {
      u8(0);
    }
    return *this;
  }
  Bytes& compressed(std::uint32_t v) {
    if (v < 0x80) {
      return u8(static_cast<std::uint8_t>(v));
    }
    if (v < 0x4000) {
      u8(static_cast<std::uint8_t>(0x80 | (v >> 8)));
      return u8(static_cast<std::uint8_t>(v));
    }
    u8(static_cast<std::uint8_t>(0xC0 | (v >> 24)));
    u8(static_cast<std::uint8_t>(v >> 16));
    return u16(static_cast<std::uint16_t>(v));
  }
  // Compressed length, then the bytes.
  Bytes& archive_string(std::string_view text) {
    compressed(static_cast<std::uint32_t>(text.size()));
    return raw(text);
  }
  // Compressed length, then UTF-16 units (ASCII only here).
  Bytes& archive_wstring(std::u16string_view text) {
    compressed(static_cast<std::uint32_t>(text.size()));
    for (char16_t unit : text) {
      u16(static_cast<std::uint16_t>(unit));
    }
    return *this;
  }
  // u16 length, the bytes, padding to 4 from the payload's start.
  Bytes& packobj_string(std::string_view text) {
    u16(static_cast<std::uint16_t>(text.size()));
    raw(text);
    return align4();
  }
  // As packobj_string with each byte's halves exchanged.
  Bytes& scrambled(std::string_view text) {
    u16(static_cast<std::uint16_t>(text.size()));
    for (char c : text) {
      const auto b = static_cast<std::uint8_t>(c);
      u8(static_cast<std::uint8_t>(((b << 4) | (b >> 4)) & 0xFF));
    }
    return align4();
  }
  // u32 length, the bytes, padding to 4.
  Bytes& classic_string(std::string_view text) {
    u32(static_cast<std::uint32_t>(text.size()));
    raw(text);
    return align4();
  }
  Bytes& append(const Bytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
  }

  std::span<const std::uint8_t> span() const { return data; }
  std::size_t size() const { return data.size(); }
};

}  // namespace ostrel::assets::test
