#include <ostrel/primitives/le.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ostrel::primitives {
namespace {

// The host's own load, where the host is little-endian, as the reference.
template <class T>
T host_load(const std::uint8_t* p) {
  static_assert(std::endian::native == std::endian::little);
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(0xF1 - 7 * i);
  }
  return bytes;
}

TEST(Le, LoadsAtEveryOffsetIncludingOddOnes) {
  const auto bytes = counting_bytes(19);
  const std::span<const std::uint8_t> view(bytes);
  for (std::size_t at = 0; at + 8 <= bytes.size(); ++at) {
    EXPECT_EQ(le::u16(view, at), host_load<std::uint16_t>(bytes.data() + at)) << at;
    EXPECT_EQ(le::u32(view, at), host_load<std::uint32_t>(bytes.data() + at)) << at;
    EXPECT_EQ(le::u64(view, at), host_load<std::uint64_t>(bytes.data() + at)) << at;
    EXPECT_EQ(le::u16(bytes.data() + at), le::u16(view, at)) << at;
    EXPECT_EQ(le::u32(bytes.data() + at), le::u32(view, at)) << at;
    EXPECT_EQ(le::u64(bytes.data() + at), le::u64(view, at)) << at;
  }
}

TEST(Le, LowByteComesFirst) {
  const std::array<std::uint8_t, 8> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
  EXPECT_EQ(le::u16(bytes, 0), 0x0201);
  EXPECT_EQ(le::u32(bytes, 1), 0x05040302u);
  EXPECT_EQ(le::u64(bytes, 0), 0x8807060504030201ull);
}

TEST(Le, StoresAndAppendsAreReadBackAtOddOffsets) {
  constexpr std::uint16_t a = 0xBEEF;
  constexpr std::uint32_t b = 0xDEADC0DE;
  constexpr std::uint64_t c = 0x0123456789ABCDEFull;
  std::vector<std::uint8_t> out{0xAA};
  le::append_u16(out, a);
  le::append_u32(out, b);
  le::append_u64(out, c);
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(le::u16(out, 1), a);
  EXPECT_EQ(le::u32(out, 3), b);
  EXPECT_EQ(le::u64(out, 7), c);

  // The stores leave every byte outside the value they name untouched.
  std::vector<std::uint8_t> put(16, 0x5A);
  le::put_u16(put.data() + 1, a);
  le::put_u32(put.data() + 3, b);
  le::put_u64(put.data() + 7, c);
  EXPECT_EQ(put[0], 0x5A);
  EXPECT_EQ(put[15], 0x5A);
  EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), put.begin() + 1));

  std::vector<std::uint8_t> span_put(9, 0x5A);
  le::put_u32(std::span<std::uint8_t>(span_put), 5, b);
  EXPECT_EQ(le::u32(span_put, 5), b);
  EXPECT_EQ(span_put[4], 0x5A);
}

}  // namespace
}  // namespace ostrel::primitives
