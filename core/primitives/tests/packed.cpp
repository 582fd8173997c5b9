#include <ostrel/primitives/packed.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ostrel::primitives {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The writer's side of the forms, written here from their definition.
Bytes compressed_form(std::uint32_t value) {
  if (value < 0x80) {
    return {static_cast<std::uint8_t>(value)};
  }
  if (value < 0x4000) {
    return {static_cast<std::uint8_t>(0x80 | (value >> 8)), static_cast<std::uint8_t>(value)};
  }
  return {static_cast<std::uint8_t>(0xC0 | (value >> 24)), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

TEST(Packed, CompressedU32ReadsEachFormAtItsBoundaries) {
  for (std::uint32_t value : {0u, 0x7Fu, 0x80u, 0x3FFFu, 0x4000u, 0x123456u, 0x3FFFFFFFu}) {
    Bytes bytes = compressed_form(value);
    const std::size_t width = bytes.size();
    bytes.push_back(0xEE);  // a following byte is not read
    const auto read = packed::compressed_u32(bytes);
    ASSERT_TRUE(read.has_value()) << value;
    EXPECT_EQ(read->value, value);
    EXPECT_EQ(read->length, width) << value;
  }
  EXPECT_EQ(compressed_form(0x7F).size(), 1u);
  EXPECT_EQ(compressed_form(0x80).size(), 2u);
  EXPECT_EQ(compressed_form(0x4000).size(), 4u);
}

TEST(Packed, CompressedU32FourByteFormKeepsItsLowHalfLittleEndian) {
  const Bytes bytes{0xC1, 0x23, 0x45, 0x67};
  const auto read = packed::compressed_u32(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->value, 0x01236745u);
}

TEST(Packed, CompressedU32NamesWhereACutReadStopped) {
  const struct {
    Bytes bytes;
    packed::Short cut;
  } cases[] = {
      {{}, {0, 1}},     {{0x80}, {1, 2}},       {{0xBF}, {1, 2}},
      {{0xC0}, {1, 2}}, {{0xC0, 0x01}, {2, 4}}, {{0xFF, 0x01, 0x02}, {2, 4}},
  };
  for (const auto& one : cases) {
    const auto read = packed::compressed_u32(one.bytes);
    ASSERT_FALSE(read.has_value()) << one.bytes.size();
    EXPECT_EQ(read.error(), one.cut) << one.bytes.size();
  }
}

TEST(Packed, DataIdDeltaReadsBothFormsAtTheirBoundary) {
  const struct {
    Bytes bytes;
    std::uint32_t value;
    std::size_t length;
  } cases[] = {
      {{0x00, 0x00}, 0, 2},
      {{0xFF, 0x7F}, 0x7FFF, 2},
      {{0x00, 0x80, 0x00, 0x00}, 0, 4},
      {{0x01, 0x80, 0x02, 0x00}, 0x10002, 4},
      // Bit 14 of the first word carries nothing.
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x3FFFFFFF, 4},
      {{0xFF, 0xBF, 0xFF, 0xFF}, 0x3FFFFFFF, 4},
  };
  for (const auto& one : cases) {
    const auto read = packed::data_id_delta(one.bytes);
    ASSERT_TRUE(read.has_value()) << one.value;
    EXPECT_EQ(read->value, one.value);
    EXPECT_EQ(read->length, one.length);
  }
  EXPECT_EQ(packed::data_id_delta(Bytes{0xFF}).error(), (packed::Short{0, 2}));
  EXPECT_EQ(packed::data_id_delta(Bytes{0x00, 0x80, 0x01}).error(), (packed::Short{2, 4}));
  EXPECT_TRUE(packed::data_id_delta(Bytes{0xFF, 0x7F, 0x01}).has_value());
}

}  // namespace
}  // namespace ostrel::primitives
