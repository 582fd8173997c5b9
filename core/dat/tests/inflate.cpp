// Compressed records: zlib's own compressor makes the streams, which are then cut and
// damaged.

#include <ostrel/dat/inflate.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include "dat_builder.hpp"

namespace ostrel::dat {
namespace {

using dattest::Bytes;

Bytes zlib_of(const Bytes& data) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes out(length);
  EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  out.resize(length);
  return out;
}

Bytes record_of(const Bytes& data, std::uint32_t declared) {
  Bytes out{static_cast<std::uint8_t>(declared), static_cast<std::uint8_t>(declared >> 8),
            static_cast<std::uint8_t>(declared >> 16), static_cast<std::uint8_t>(declared >> 24)};
  const Bytes stream = zlib_of(data);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

std::string reason_of(const DatResult<Bytes>& result) {
  EXPECT_FALSE(result.has_value());
  if (result || result.error().kind != DatError::Kind::Malformed) {
    return "not malformed";
  }
  return std::string(result.error().reason);
}

TEST(Inflate, RoundTripsARecord) {
  const Bytes data = dattest::pattern(5000, 3);
  auto out = inflate::decompress_ddd_record(record_of(data, 5000));
  ASSERT_TRUE(out.has_value()) << out.error().message();
  EXPECT_EQ(*out, data);
}

TEST(Inflate, RecordLengthChecks) {
  auto short_record = inflate::decompress_ddd_record(Bytes(19, 0));
  EXPECT_EQ(short_record.error(), DatError::compressed_short(19));
  Bytes big = record_of(dattest::pattern(100, 1), 0x4000001);
  EXPECT_EQ(inflate::decompress_ddd_record(big).error(), DatError::compressed_too_large(0x4000001));
  // 20 bytes go on to the zlib checks.
  Bytes twenty(20, 0);
  EXPECT_EQ(reason_of(inflate::decompress_ddd_record(twenty)),
            "the zlib compression method is not deflate");
}

TEST(Inflate, HeaderRefusalsInOrder) {
  struct Case {
    Bytes stream;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{}, "an empty zlib stream"},
      {{0x78}, "a one-byte zlib stream"},
      {{0x77, 0x9C, 0, 0, 0, 0}, "the zlib compression method is not deflate"},
      {{0x88, 0x98, 0, 0, 0, 0}, "a zlib window above 32 KiB"},
      {{0x78, 0x9D, 0, 0, 0, 0}, "the zlib header check fails"},
      {{0x78, 0xBB, 0, 0, 0, 0}, "a zlib preset dictionary, which no sender uses"},
      {{0x78, 0x9C, 0x03, 0x00, 0x00}, "a zlib stream with no room for its checksum"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reason_of(inflate::inflate_zlib(c.stream, 0)), c.reason) << c.reason;
  }
  // 0x78 0x9C passes the check: the empty stream inflates to nothing.
  auto empty = inflate::inflate_zlib(zlib_of({}), 0);
  ASSERT_TRUE(empty.has_value()) << empty.error().message();
  EXPECT_TRUE(empty->empty());
}

TEST(Inflate, DeclaredLengthBoundsTheOutput) {
  const Bytes data = dattest::pattern(1000, 9);
  const Bytes stream = zlib_of(data);
  EXPECT_EQ(reason_of(inflate::inflate_zlib(stream, 999)),
            "the stream expands past the declared length");
  EXPECT_EQ(inflate::inflate_zlib(stream, 1001).error(), DatError::inflated_size(1000, 1001));
}

TEST(Inflate, TruncatedCorruptedAndBadChecksum) {
  const Bytes data = dattest::pattern(4000, 5);
  const Bytes stream = zlib_of(data);
  Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  cut.insert(cut.end(), {0, 0, 0, 0});
  EXPECT_EQ(reason_of(inflate::inflate_zlib(cut, 4000)), "the stream ends before its final block");
  Bytes corrupt = stream;
  corrupt[2] = 0xFF;  // the first block header: reserved block type 3
  EXPECT_EQ(reason_of(inflate::inflate_zlib(corrupt, 4000)), "a malformed deflate stream");
  Bytes wrong_sum = stream;
  wrong_sum.back() ^= 0x01;
  EXPECT_EQ(reason_of(inflate::inflate_zlib(wrong_sum, 4000)), "the zlib adler-32 does not match");
  EXPECT_EQ(inflate::inflate_zlib(wrong_sum, 4000).error().message(),
            "the compressed record is malformed: the zlib adler-32 does not match");
}

}  // namespace
}  // namespace ostrel::dat
