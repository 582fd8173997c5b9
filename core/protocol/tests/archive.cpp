#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/archive.hpp>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace ostrel::protocol;
using ostrel::primitives::to_form;

namespace ostrel::protocol {

// Failures print in their diagnostic form.
void PrintTo(const MessageError& error, std::ostream* out) {
  *out << to_form(error);
}

}  // namespace ostrel::protocol

namespace {

// "03 00 61" -> {0x03, 0x00, 0x61}
Bytes hex(std::string_view text) {
  Bytes bytes;
  int high = -1;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

MessageError eof(std::size_t at, std::size_t needed, std::size_t available) {
  return MessageError::unexpected_eof(at, needed, available);
}

template <class T>
std::unexpected<MessageError> fails(MessageError error) {
  return std::unexpected(error);
}

Result<std::uint32_t> read_u32(Reader& reader) {
  return reader.u32();
}
void write_u32(Writer& writer, std::uint32_t value) {
  writer.u32(value);
}

// A 4-byte id wrapper like the protocol's object ids.
struct TestId {
  std::uint32_t raw = 0;
  explicit TestId(std::uint32_t value) : raw(value) {}
  bool operator==(const TestId&) const = default;
};

void write_form(std::string& out, const TestId& id) {
  out += "TestId(";
  ostrel::primitives::write_hex(out, id.raw, 8);
  out += ')';
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Fixed-width numbers, raw bytes, alignment.

TEST(Archive, FixedWidthNumbersAreLittleEndian) {
  Writer writer;
  writer.u8(0x12);
  writer.u16(0x1234);
  writer.u32(0x12345678);
  writer.u64(0x0102030405060708);
  writer.i32(-2);
  writer.i64(-3);
  writer.f32(1.0f);
  writer.f64(-2.5);
  const Bytes expected =
      hex("12 3412 78563412 0807060504030201 FEFFFFFF FDFFFFFFFFFFFFFF 0000803F 00000000000004C0");
  EXPECT_EQ(writer.buf(), expected);

  Reader reader(expected, 4);
  EXPECT_EQ(reader.u8(), 0x12);
  EXPECT_EQ(reader.u16(), 0x1234);
  EXPECT_EQ(reader.u32(), 0x12345678u);
  EXPECT_EQ(reader.u64(), 0x0102030405060708u);
  EXPECT_EQ(reader.i32(), -2);
  EXPECT_EQ(reader.i64(), -3);
  EXPECT_EQ(reader.f32(), 1.0f);
  EXPECT_EQ(reader.f64(), -2.5);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.offset(), 4 + expected.size());
}

TEST(Archive, FloatBitPatternsSurviveUnchanged) {
  const std::uint32_t quiet_nan_with_payload = 0x7FC01234;
  const std::uint64_t negative_zero = 0x8000000000000000;
  Writer writer;
  writer.f32(std::bit_cast<float>(quiet_nan_with_payload));
  writer.f64(std::bit_cast<double>(negative_zero));
  Reader reader(writer.buf());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*reader.f32()), quiet_nan_with_payload);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*reader.f64()), negative_zero);
}

TEST(Archive, EmptyReader) {
  Reader reader(ByteView{}, 16);
  EXPECT_EQ(reader.u8(), fails<std::uint8_t>(eof(16, 1, 0)));
  EXPECT_TRUE(reader.rest().empty());
  EXPECT_TRUE(reader.align4().has_value());
  Reader unaligned(ByteView{}, 5);
  EXPECT_EQ(unaligned.align4(), fails<void>(eof(5, 3, 0)));
}

TEST(Archive, ShortFixedReadFailsAtTheMessageOffsetAndLeavesThePosition) {
  const Bytes data = hex("01 02 03 04 05 06");
  Reader reader(data, 12);
  ASSERT_EQ(reader.u16(), 0x0201);
  EXPECT_EQ(reader.u64(), fails<std::uint64_t>(eof(14, 8, 4)));
  EXPECT_EQ(reader.pos(), 2u);
  EXPECT_EQ(reader.f64(), fails<double>(eof(14, 8, 4)));
  EXPECT_EQ(reader.u32(), 0x06050403u);
  EXPECT_EQ(reader.i32(), fails<std::int32_t>(eof(18, 4, 0)));
}

// One number of type T read the way a message codec reads it.
template <class T>
Result<T> read_one(Reader& reader) {
  if constexpr (std::same_as<T, std::uint16_t>) {
    return reader.u16();
  } else if constexpr (std::same_as<T, std::uint32_t>) {
    return reader.u32();
  } else if constexpr (std::same_as<T, std::int32_t>) {
    return reader.i32();
  } else if constexpr (std::same_as<T, std::uint64_t>) {
    return reader.u64();
  } else if constexpr (std::same_as<T, float>) {
    return reader.f32();
  } else {
    return reader.f64();
  }
}

// The bits of a number, so that floats compare bit for bit.
template <class T>
auto bits_of(T value) {
  if constexpr (sizeof(T) == 2) {
    return std::bit_cast<std::uint16_t>(value);
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<std::uint32_t>(value);
  } else {
    return std::bit_cast<std::uint64_t>(value);
  }
}

// A run read at once leaves the same numbers, position and failure as the same reads made
// one at a time.
template <class T>
void expect_run_reads_as_single_reads(const Bytes& data, std::size_t count) {
  SCOPED_TRACE(::testing::Message()
               << sizeof(T) << "-byte numbers, " << count << " from " << data.size() << " bytes");
  Reader single(data, 12);
  std::vector<T> expected;
  Result<void> single_result;
  for (std::size_t i = 0; i < count; ++i) {
    auto value = read_one<T>(single);
    if (!value) {
      single_result = std::unexpected(value.error());
      break;
    }
    expected.push_back(*value);
  }
  Reader bulk(data, 12);
  std::vector<T> got(count, T{});
  EXPECT_EQ(bulk.fixed_run(std::span<T>(got)), single_result);
  EXPECT_EQ(bulk.pos(), single.pos());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(bits_of(got[i]), bits_of(expected[i])) << "number " << i;
  }
}

TEST(Archive, FixedRunReadsAsSingleReadsWouldWholeOrCutShort) {
  Bytes data(37);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(0x80 + i * 7);
  }
  for (std::size_t count : {0, 1, 4, 9, 18, 19, 40}) {
    expect_run_reads_as_single_reads<std::uint16_t>(data, count);
    expect_run_reads_as_single_reads<std::uint32_t>(data, count);
    expect_run_reads_as_single_reads<std::int32_t>(data, count);
    expect_run_reads_as_single_reads<std::uint64_t>(data, count);
    expect_run_reads_as_single_reads<float>(data, count);
    expect_run_reads_as_single_reads<double>(data, count);
  }
  // A short run names the first number that is missing, at its message offset.
  Reader reader(data, 12);
  std::vector<std::uint32_t> ten(10);
  EXPECT_EQ(reader.fixed_run(std::span<std::uint32_t>(ten)), fails<void>(eof(12 + 36, 4, 1)));
  EXPECT_EQ(ten[8], static_cast<std::uint32_t>(data[32] | (data[33] << 8) | (data[34] << 16) |
                                               (static_cast<std::uint32_t>(data[35]) << 24)));
}

TEST(Archive, PackedFixedListReadsAsAPackedListOfSingleNumbers) {
  const std::vector<Bytes> cases = {
      hex("03000000 01000000 02000000 EFBEADDE"),     // whole
      hex("03000000 01000000 02000000 EFBEADDE 77"),  // whole, a byte after it
      hex("00000000"),                                // empty
      hex("00000000 01"),                             // empty, a byte after it
      hex("03000000 01000000 02000000 EFBE"),         // cut inside the last number
      hex("03000000 01000000 02000000"),              // cut at a number's edge
      hex("05000000 01000000"),                       // count beyond the bytes left
      hex("0300"),                                    // the count itself cut short
      hex(""),
  };
  for (const Bytes& data : cases) {
    SCOPED_TRACE(::testing::Message() << data.size() << " bytes");
    Reader single(data, 4);
    Reader bulk(data, 4);
    EXPECT_EQ(bulk.packed_fixed_list<std::uint32_t>(), single.packed_list(read_u32));
    EXPECT_EQ(bulk.pos(), single.pos());
    Reader single_short(data, 4);
    Reader bulk_short(data, 4);
    EXPECT_EQ(bulk_short.packed_fixed_list<std::uint16_t>(),
              single_short.packed_list([](Reader& r) { return r.u16(); }));
    EXPECT_EQ(bulk_short.pos(), single_short.pos());
  }
}

TEST(Archive, BytesAndRestAreViewsIntoTheMessage) {
  const Bytes data = hex("AA BB CC DD EE");
  Reader reader(data, 4);
  auto run = reader.bytes(2);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->data(), data.data());
  EXPECT_EQ(run->size(), 2u);
  EXPECT_EQ(reader.bytes(4), fails<ByteView>(eof(6, 4, 3)));
  EXPECT_EQ(reader.pos(), 2u);
  auto rest = reader.rest();
  EXPECT_EQ(rest.data(), data.data() + 2);
  EXPECT_EQ(rest.size(), 3u);
  EXPECT_TRUE(reader.at_end());
  EXPECT_TRUE(reader.rest().empty());
  EXPECT_TRUE(reader.bytes(0).has_value());
}

TEST(Archive, AlignmentCountsFromTheMessageStartNotThePosition) {
  struct Case {
    std::size_t base;
    std::size_t taken_before;
    std::size_t padding;
  };
  const std::vector<Case> cases = {
      {4, 0, 0},  {4, 1, 3}, {4, 2, 2}, {4, 3, 1}, {12, 4, 0},
      {16, 1, 3}, {0, 5, 3}, {6, 0, 2}, {7, 0, 1}, {6, 2, 0},
  };
  // Padding bytes are skipped whatever their values.
  const Bytes data = hex("FF FF FF FF FF FF FF FF FF FF");
  for (const auto& c : cases) {
    Reader reader(data, c.base);
    ASSERT_TRUE(reader.bytes(c.taken_before).has_value());
    ASSERT_TRUE(reader.align4().has_value());
    EXPECT_EQ(reader.pos(), c.taken_before + c.padding) << c.base << " " << c.taken_before;

    Writer writer(c.base);
    writer.bytes(Bytes(c.taken_before, 0x11));
    writer.align4();
    Bytes expected(c.taken_before, 0x11);
    expected.resize(c.taken_before + c.padding, 0);
    EXPECT_EQ(writer.buf(), expected) << c.base << " " << c.taken_before;
  }
}

TEST(Archive, AlignmentFailsWhenThePaddingIsMissing) {
  const Bytes data = hex("01 02");
  Reader reader(data, 4);
  ASSERT_TRUE(reader.u8().has_value());
  EXPECT_EQ(reader.align4(), fails<void>(eof(5, 3, 1)));
  EXPECT_EQ(reader.pos(), 1u);
}

// ---------------------------------------------------------------------------------------
// compressed_u32

TEST(Archive, CompressedU32WritesTheShortestForm) {
  const std::vector<std::pair<std::uint32_t, const char*>> cases = {
      {0, "00"},
      {5, "05"},
      {0x7F, "7F"},
      {0x80, "80 80"},
      {0x1234, "92 34"},
      {0x3FFF, "BF FF"},
      {0x4000, "C0 00 00 40"},
      {0x12345678, "D2 34 78 56"},
      {0x3FFFFFFF, "FF FF FF FF"},
      {0x00ABCDEF, "C0 AB EF CD"},
  };
  for (const auto& [value, text] : cases) {
    Writer writer;
    ASSERT_TRUE(writer.compressed_u32(value).has_value());
    EXPECT_EQ(writer.buf(), hex(text)) << std::hex << value;
    Reader reader(writer.buf(), 4);
    EXPECT_EQ(reader.compressed_u32(), value) << std::hex << value;
    EXPECT_TRUE(reader.at_end());
  }
}

TEST(Archive, CompressedU32ReadsLongerFormsThanNeeded) {
  const std::vector<std::pair<const char*, std::uint32_t>> cases = {
      {"C0 00 05 00", 5},
      {"80 05", 5},
      {"80 00", 0},
      {"C0 00 00 00", 0},
  };
  for (const auto& [text, value] : cases) {
    const Bytes data = hex(text);
    Reader reader(data);
    EXPECT_EQ(reader.compressed_u32(), value) << text;
    EXPECT_TRUE(reader.at_end()) << text;
  }
}

TEST(Archive, CompressedU32AboveThirtyBitsIsRefusedNotCorrupted) {
  for (std::uint32_t value : {0x40000000u, 0x80000000u, 0xFFFFFFFFu}) {
    Writer writer;
    writer.u8(0xAA);
    EXPECT_EQ(writer.compressed_u32(value),
              fails<void>(MessageError::unencodable("compressed u32", "value exceeds 0x3FFFFFFF")));
    EXPECT_EQ(writer.buf(), hex("AA"));
  }
}

TEST(Archive, CompressedU32TruncatedByByteGroup) {
  struct Case {
    const char* bytes;
    MessageError error;
    std::size_t pos_after;
  };
  const std::vector<Case> cases = {
      {"", eof(4, 1, 0), 0},   {"80", eof(5, 1, 0), 1},    {"BF", eof(5, 1, 0), 1},
      {"C0", eof(5, 1, 0), 1}, {"C0 01", eof(6, 2, 0), 2}, {"C0 01 02", eof(6, 2, 1), 2},
  };
  for (const auto& c : cases) {
    const Bytes data = hex(c.bytes);
    Reader reader(data, 4);
    EXPECT_EQ(reader.compressed_u32(), fails<std::uint32_t>(c.error)) << c.bytes;
    EXPECT_EQ(reader.pos(), c.pos_after) << c.bytes;
  }
}

// ---------------------------------------------------------------------------------------
// packed_data_id

TEST(Archive, PackedDataIdWritesTheDeltaFromTheKnownType) {
  const std::uint32_t icon = 0x06000000;
  const std::vector<std::pair<std::uint32_t, const char*>> cases = {
      {icon + 0x1234, "34 12"},
      {icon + 0x4000, "00 80 00 40"},
      {icon + 0x10000, "01 80 00 00"},
      {0, "00 00"},
      {icon, "00 00"},
      {icon + 0x3FFF, "FF 3F"},
      {icon + 0x3FFFFFFF, "FF BF FF FF"},
      {icon + 0x12345678, "34 92 78 56"},
  };
  for (const auto& [id, text] : cases) {
    Writer writer;
    ASSERT_TRUE(writer.packed_data_id(icon, id).has_value()) << std::hex << id;
    EXPECT_EQ(writer.buf(), hex(text)) << std::hex << id;
    Reader reader(writer.buf());
    EXPECT_EQ(reader.packed_data_id(icon), id == 0 ? icon : id) << std::hex << id;
  }
}

TEST(Archive, PackedDataIdRefusesDeltasBeyondThirtyBits) {
  const std::uint32_t icon = 0x06000000;
  const MessageError refused =
      MessageError::unencodable("packed data id", "delta from the known type exceeds 0x3FFFFFFF");
  for (std::uint32_t id : {icon + 0x40000000u, icon - 1, 0x00000001u, 0x05FFFFFFu}) {
    Writer writer;
    EXPECT_EQ(writer.packed_data_id(icon, id), fails<void>(refused)) << std::hex << id;
    EXPECT_TRUE(writer.buf().empty());
  }
}

TEST(Archive, PackedDataIdReaderTakesShortFormsUpTo0x7FFFAndIgnoresBit14) {
  const std::uint32_t palette = 0x04000000;
  const std::vector<std::pair<const char*, std::uint32_t>> cases = {
      {"00 00", palette},
      {"34 12", palette + 0x1234},
      {"FF 7F", palette + 0x7FFF},
      {"00 C0 34 12", palette + 0x1234},
      {"00 80 34 12", palette + 0x1234},
      {"FF FF FF FF", palette + 0x3FFFFFFF},
  };
  for (const auto& [text, id] : cases) {
    const Bytes data = hex(text);
    Reader reader(data);
    EXPECT_EQ(reader.packed_data_id(palette), id) << text;
    EXPECT_TRUE(reader.at_end()) << text;
  }
  // The addition wraps at 32 bits.
  const Bytes wrap = hex("01 00");
  Reader reader(wrap);
  EXPECT_EQ(reader.packed_data_id(0xFFFFFFFF), 0u);
}

TEST(Archive, PackedDataIdTruncations) {
  const std::vector<std::pair<const char*, MessageError>> cases = {
      {"", eof(4, 2, 0)},
      {"12", eof(4, 2, 1)},
      {"01 80", eof(6, 2, 0)},
      {"01 80 00", eof(6, 2, 1)},
  };
  for (const auto& [text, error] : cases) {
    const Bytes data = hex(text);
    Reader reader(data, 4);
    EXPECT_EQ(reader.packed_data_id(0x06000000), fails<std::uint32_t>(error)) << text;
  }
}

TEST(Archive, PackedDataIdShortLimitIsTheWritersSetting) {
  Writer writer;
  writer.short_id_limit = 0x100;
  ASSERT_TRUE(writer.packed_data_id(0x05000000, 0x050000FF).has_value());
  ASSERT_TRUE(writer.packed_data_id(0x05000000, 0x05000100).has_value());
  EXPECT_EQ(writer.buf(), hex("FF 00 00 80 00 01"));
  EXPECT_EQ(Writer().short_id_limit, 0x4000u);
}

// ---------------------------------------------------------------------------------------
// pstring

TEST(Archive, PstringIsPaddedToTheMessageAlignment) {
  struct Case {
    std::string text;
    std::size_t base;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"abc", 4, "03 00 61 62 63 00 00 00"},
      {"abc", 6, "03 00 61 62 63 00"},
      {"", 4, "00 00 00 00"},
      {"", 6, "00 00"},
      {"ab", 0, "02 00 61 62"},
      {"\u00E9\u20AC", 4, "02 00 E9 80"},
      {std::string("a\0b", 3), 4, "03 00 61 00 62 00 00 00"},
  };
  for (const auto& c : cases) {
    Writer writer(c.base);
    ASSERT_TRUE(writer.pstring(c.text).has_value()) << c.text;
    EXPECT_EQ(writer.buf(), hex(c.bytes)) << c.text << " at " << c.base;
    Reader reader(writer.buf(), c.base);
    EXPECT_EQ(reader.pstring(), c.text) << c.text;
    EXPECT_TRUE(reader.at_end()) << c.text;
  }
}

TEST(Archive, PstringDropsOnlyTheLastZeroByte) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"01 00 00 00", ""},
      {"03 00 61 00 00 00 00 00", std::string("a\0", 2)},
      {"02 00 61 62", "ab"},
      {"03 00 00 00 00 00 00 00", std::string("\0", 1) + std::string("\0", 1)},
      {"01 00 80 00", "\u20AC"},
  };
  for (const auto& [text, expected] : cases) {
    const Bytes data = hex(text);
    Reader reader(data, 4);
    EXPECT_EQ(reader.pstring(), expected) << text;
    EXPECT_TRUE(reader.at_end()) << text;
  }
}

TEST(Archive, PstringLengthThresholds) {
  const std::string just_short(0xFFFE, 'x');
  Writer writer(4);
  ASSERT_TRUE(writer.pstring(just_short).has_value());
  ASSERT_EQ(writer.size(), 2u + 0xFFFE + 0);  // ends at offset 0x10004: aligned
  EXPECT_EQ(Bytes(writer.buf().begin(), writer.buf().begin() + 3), hex("FE FF 78"));

  const std::string long_form(0xFFFF, 'y');
  Writer long_writer(4);
  ASSERT_TRUE(long_writer.pstring(long_form).has_value());
  EXPECT_EQ(Bytes(long_writer.buf().begin(), long_writer.buf().begin() + 7),
            hex("FF FF FF FF 00 00 79"));
  // 6 + 0xFFFF bytes end at offset 0x10009; three padding bytes follow.
  ASSERT_EQ(long_writer.size(), 6u + 0xFFFF + 3);
  EXPECT_EQ(long_writer.buf().back(), 0);
  Reader reader(long_writer.buf(), 4);
  EXPECT_EQ(reader.pstring(), long_form);
  EXPECT_TRUE(reader.at_end());
}

TEST(Archive, PstringRefusesTextOutsideWindows1252AndWritesNothing) {
  for (const char* text : {"\u0100", "ok\u2603", "\U0001F600"}) {
    Writer writer(4);
    writer.u8(1);
    EXPECT_EQ(writer.pstring(text),
              fails<void>(MessageError::unencodable(
                  "byte string", "character has no windows-1252 representation")));
    EXPECT_EQ(writer.buf(), hex("01"));
    EXPECT_EQ(writer.astring(text),
              fails<void>(MessageError::unencodable(
                  "byte string", "character has no windows-1252 representation")));
    EXPECT_EQ(writer.buf(), hex("01"));
  }
}

TEST(Archive, PstringMalformedInputs) {
  struct Case {
    const char* bytes;
    MessageError error;
  };
  const std::vector<Case> cases = {
      {"", eof(4, 2, 0)},
      {"03", eof(4, 2, 1)},
      {"FF FF", eof(6, 4, 0)},
      {"FF FF 01 00 00", eof(6, 4, 3)},
      {"05 00 61 62 63", MessageError::length_overrun("string byte length", 5, 3)},
      {"FF FF FF FF FF FF 00", MessageError::length_overrun("string byte length", 0xFFFFFFFF, 1)},
      // The text is complete but its padding is missing.
      {"03 00 61 62 63", eof(9, 3, 0)},
      {"01 00 61", eof(7, 1, 0)},
  };
  for (const auto& c : cases) {
    const Bytes data = hex(c.bytes);
    Reader reader(data, 4);
    EXPECT_EQ(reader.pstring(), fails<std::string>(c.error)) << c.bytes;
  }
}

// ---------------------------------------------------------------------------------------
// astring

TEST(Archive, AstringHasACompressedLengthAndNoPadding) {
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"abc", hex("03 61 62 63")},
      {"", hex("00")},
      {"\u00E9", hex("01 E9")},
      {std::string(0x80, 'z'), concat(hex("80 80"), Bytes(0x80, 'z'))},
      {std::string(0x4000, 'q'), concat(hex("C0 00 00 40"), Bytes(0x4000, 'q'))},
  };
  for (const auto& [text, bytes] : cases) {
    Writer writer(5);
    ASSERT_TRUE(writer.astring(text).has_value());
    EXPECT_EQ(writer.buf(), bytes) << text.size();
    Reader reader(bytes, 5);
    EXPECT_EQ(reader.astring(), text);
    EXPECT_TRUE(reader.at_end());
  }
  // No zero byte is left out.
  const Bytes zero = hex("02 61 00");
  Reader reader(zero);
  EXPECT_EQ(reader.astring(), std::string("a\0", 2));
}

TEST(Archive, AstringMalformedInputs) {
  const std::vector<std::pair<const char*, MessageError>> cases = {
      {"", eof(0, 1, 0)},
      {"04 61 62 63", MessageError::length_overrun("string byte length", 4, 3)},
      {"80", eof(1, 1, 0)},
      {"C0 10 00 00 61", MessageError::length_overrun("string byte length", 0x100000, 1)},
  };
  for (const auto& [text, error] : cases) {
    const Bytes data = hex(text);
    Reader reader(data);
    EXPECT_EQ(reader.astring(), fails<std::string>(error)) << text;
  }
}

// ---------------------------------------------------------------------------------------
// Packed lists

TEST(Archive, PackedListOfU32RoundTrips) {
  const std::vector<std::uint32_t> items = {1, 2, 0xDEADBEEF};
  Writer writer(4);
  ASSERT_TRUE(writer.packed_list(items, write_u32).has_value());
  EXPECT_EQ(writer.buf(), hex("03000000 01000000 02000000 EFBEADDE"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.packed_list(read_u32), items);
  EXPECT_TRUE(reader.at_end());
}

TEST(Archive, PackedListOfPstringsKeepsEachStringsPadding) {
  const std::vector<std::string> names = {"a", "bcd", ""};
  Writer writer(4);
  ASSERT_TRUE(
      writer.packed_list(names, [](Writer& w, const std::string& s) { return w.pstring(s); })
          .has_value());
  EXPECT_EQ(writer.buf(), hex("03000000 0100 61 00 0300 626364 000000 0000 0000"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.packed_list([](Reader& r) { return r.pstring(); }), names);
  EXPECT_TRUE(reader.at_end());
}

TEST(Archive, PackedListEmptyAndOverlongCounts) {
  const Bytes empty = hex("00000000");
  Reader reader(empty);
  auto list = reader.packed_list(read_u32);
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(reader.pos(), 4u);

  // A count of 5 with 4 bytes left fails before any element is read.
  const Bytes overlong = hex("05000000 01020304");
  Reader overlong_reader(overlong, 4);
  int calls = 0;
  auto counted = [&](Reader& r) {
    ++calls;
    return r.u8();
  };
  EXPECT_EQ(overlong_reader.packed_list(counted),
            fails<std::vector<std::uint8_t>>(MessageError::length_overrun("list count", 5, 4)));
  EXPECT_EQ(calls, 0);
}

TEST(Archive, PackedListReturnsTheElementsFailureUnchanged) {
  // Two u32 elements are declared, one and a half arrive.
  const Bytes data = hex("02000000 01000000 0200");
  Reader reader(data, 4);
  EXPECT_EQ(reader.packed_list(read_u32), fails<std::vector<std::uint32_t>>(eof(12, 4, 2)));

  const MessageError own = MessageError::invalid_value("element", 7);
  const Bytes two = hex("02000000 07 08");
  Reader element_fails(two);
  auto picky = [&](Reader& r) -> Result<std::uint8_t> {
    auto v = r.u8();
    if (v && *v == 7) {
      return std::unexpected(own);
    }
    return v;
  };
  EXPECT_EQ(element_fails.packed_list(picky), fails<std::vector<std::uint8_t>>(own));
}

TEST(Archive, PackedListWriterStopsAtTheFirstFailure) {
  const std::vector<std::string> names = {"ok", "\u2603", "never"};
  Writer writer;
  auto result =
      writer.packed_list(names, [](Writer& w, const std::string& s) { return w.pstring(s); });
  EXPECT_EQ(result, fails<void>(MessageError::unencodable(
                        "byte string", "character has no windows-1252 representation")));
  // What went out before the failure stays in the buffer; the encoder drops the writer.
  EXPECT_EQ(writer.buf(), hex("03000000 0200 6F6B"));
}

TEST(Archive, CollectionsNeverReserveMoreThanTheBytesLeftCanCarry) {
  struct Big {
    std::array<std::uint8_t, 4096> payload;
  };
  const Bytes data(1000, 0);
  const Reader reader(data);
  // u32 elements: 1000 bytes carry 250 of them whatever the count says.
  EXPECT_EQ(reader.reservation<std::uint32_t>(0xFFFFFFFF), 250u);
  EXPECT_EQ(reader.reservation<std::uint32_t>(10), 10u);
  EXPECT_EQ(reader.reservation<std::uint32_t>(1000, 8), 125u);
  // A large record in memory is bounded by the memory limit, not only by the bytes.
  EXPECT_EQ(reader.reservation<Big>(1000, 1), 256u);
  const Bytes large(8 << 20, 0);
  const Reader large_reader(large);
  EXPECT_LE(large_reader.reservation<Big>(0xFFFFFFFF) * sizeof(Big), std::size_t{1} << 20);
  EXPECT_EQ(large_reader.reservation<std::uint8_t>(0xFFFFFFFF), std::size_t{1} << 20);
}

TEST(Archive, HostileListOfLargeRecordsStillReads) {
  // 4096 one-byte elements that each become a 4 KiB record in memory: read whole, grown
  // as they arrive rather than reserved from the count.
  struct Big {
    std::uint8_t tag = 0;
    std::array<std::uint8_t, 4095> padding{};
  };
  Bytes data = hex("00100000");
  data.resize(4 + 4096, 0x5A);
  Reader reader(data);
  auto list = reader.packed_list(
      [](Reader& r) -> Result<Big> {
        auto tag = r.u8();
        if (!tag) {
          return std::unexpected(tag.error());
        }
        return Big{.tag = *tag};
      },
      1);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->size(), 4096u);
  EXPECT_EQ(list->back().tag, 0x5A);
}

// ---------------------------------------------------------------------------------------
// Packed hash tables

TEST(Archive, PackedHashHeaders) {
  struct Case {
    const char* bytes;
    Result<PackedHashHeader> header;
  };
  const std::vector<Case> cases = {
      {"00000000", PackedHashHeader{.table_size = 0, .count = 0}},
      {"00004000", PackedHashHeader{.table_size = 64, .count = 0}},
      {"03000000 AABBCCDD", std::unexpected(MessageError::invalid_value("hash-table size", 0))},
      {"03004000 AABB", std::unexpected(MessageError::length_overrun("hash-table count", 3, 2))},
      {"0100FFFF 00", PackedHashHeader{.table_size = 0xFFFF, .count = 1}},
      {"000040", std::unexpected(eof(16, 4, 3))},
  };
  for (const auto& c : cases) {
    const Bytes data = hex(c.bytes);
    Reader reader(data, 16);
    EXPECT_EQ(reader.packed_hash_header(), c.header) << c.bytes;
  }
}

TEST(Archive, PackedHashKeepsDuplicateKeysInWireOrder) {
  const PackedHash<std::uint32_t, std::uint32_t> table{.table_size = 64,
                                                       .entries = {{5, 1}, {3, 2}, {5, 3}}};
  Writer writer(4);
  ASSERT_TRUE(writer.packed_hash(table, write_u32).has_value());
  EXPECT_EQ(writer.buf(), hex("03004000 05000000 01000000 03000000 02000000 05000000 03000000"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.packed_hash<std::uint32_t>(read_u32), table);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(to_form(table), "PackedHash { table_size: 64, entries: [(5, 1), (3, 2), (5, 3)] }");
}

TEST(Archive, PackedHashWithTextKeysPadsEachKey) {
  const PackedHash<std::string, std::uint32_t> table{.table_size = 2,
                                                     .entries = {{"ab", 7}, {"c", 8}}};
  Writer writer(4);
  ASSERT_TRUE(writer.packed_hash(table, write_u32).has_value());
  EXPECT_EQ(writer.buf(), hex("02000200 0200 6162 07000000 0100 63 00 08000000"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.packed_hash<std::string>(read_u32), table);
  EXPECT_EQ(to_form(table), "PackedHash { table_size: 2, entries: [(\"ab\", 7), (\"c\", 8)] }");
}

TEST(Archive, PackedHashWithIdKeysAndTextValues) {
  const PackedHash<TestId, std::string> table{.table_size = 16,
                                              .entries = {{TestId(0x50000001), "x"}}};
  Writer writer(4);
  ASSERT_TRUE(
      writer.packed_hash(table, [](Writer& w, const std::string& s) { return w.pstring(s); })
          .has_value());
  EXPECT_EQ(writer.buf(), hex("01001000 01000050 0100 78 00"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.packed_hash<TestId>([](Reader& r) { return r.pstring(); }), table);
  EXPECT_EQ(to_form(table),
            "PackedHash { table_size: 16, entries: [(TestId(0x50000001), \"x\")] }");
}

TEST(Archive, PackedHashWriterRefusesWhatSixteenBitsCannotHold) {
  const MessageError refused =
      MessageError::unencodable("hash table", "count or table size exceeds 0xFFFF");
  PackedHash<std::uint32_t, std::uint32_t> wide{.table_size = 0x10000, .entries = {{1, 2}}};
  Writer writer;
  EXPECT_EQ(writer.packed_hash(wide, write_u32), fails<void>(refused));
  EXPECT_TRUE(writer.buf().empty());

  PackedHash<std::uint32_t, std::uint32_t> crowded{.table_size = 16, .entries = {}};
  crowded.entries.resize(0x10000);
  EXPECT_EQ(writer.packed_hash(crowded, write_u32), fails<void>(refused));
  EXPECT_EQ(writer.packed_hash_in_bucket_order(crowded, std::identity{}, write_u32),
            fails<void>(refused));
  EXPECT_TRUE(writer.buf().empty());

  crowded.entries.resize(0xFFFF);
  crowded.table_size = 0xFFFF;
  ASSERT_TRUE(writer.packed_hash(crowded, write_u32).has_value());
  EXPECT_EQ(Bytes(writer.buf().begin(), writer.buf().begin() + 4), hex("FFFFFFFF"));
}

TEST(Archive, PackedHashReadFailuresOfKeysAndValues) {
  // A text key whose length overruns; a value cut short.
  const Bytes bad_key = hex("01000100 0900 61");
  Reader key_reader(bad_key, 4);
  EXPECT_EQ(key_reader.packed_hash<std::string>(read_u32),
            (fails<PackedHash<std::string, std::uint32_t>>(
                MessageError::length_overrun("string byte length", 9, 1))));
  const Bytes short_value = hex("01000100 01000000 0200");
  Reader value_reader(short_value, 4);
  EXPECT_EQ(value_reader.packed_hash<std::uint32_t>(read_u32),
            (fails<PackedHash<std::uint32_t, std::uint32_t>>(eof(12, 4, 2))));
}

TEST(Archive, ElfKeyHash) {
  EXPECT_EQ(elf_key_hash("abc"), 0x6783u);
  EXPECT_EQ(elf_key_hash("\u00E9"), 0x0FFFFF19u);  // the byte 0xE9 counts as -23
  EXPECT_EQ(elf_key_hash(""), 0u);
  EXPECT_EQ(elf_key_hash("\u2603"), elf_key_hash("?"));  // hashed as its lossy byte
  // Long keys fold the top nibble back in.
  EXPECT_EQ(elf_hash(hex("61 62 63 64 65 66 67 68 69")), [] {
    std::uint32_t h = 0;
    for (std::uint32_t c : {0x61u, 0x62u, 0x63u, 0x64u, 0x65u, 0x66u, 0x67u, 0x68u, 0x69u}) {
      h = (h << 4) + c;
      if (std::uint32_t g = h & 0xF0000000u) {
        h ^= g >> 24;
        h &= 0x0FFFFFFFu;
      }
    }
    return h;
  }());
}

TEST(Archive, PackedHashInBucketOrderSortsStablyByBucket) {
  // One-letter keys hash to their byte: a 97, b 98, c 99, d 100, e 101.
  const PackedHash<std::string, std::uint32_t> table{
      .table_size = 4, .entries = {{"c", 1}, {"a", 2}, {"d", 3}, {"b", 4}, {"e", 5}}};
  Writer writer(4);
  ASSERT_TRUE(writer.packed_hash_in_bucket_order(table, elf_key_hash, write_u32).has_value());
  Reader reader(writer.buf(), 4);
  auto written = reader.packed_hash<std::string>(read_u32);
  ASSERT_TRUE(written.has_value());
  // Buckets: d 0, a 1, e 1 (a stays before e), b 2, c 3.
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"d", 3}, {"a", 2}, {"e", 5}, {"b", 4}, {"c", 1}};
  EXPECT_EQ(written->entries, expected);
  EXPECT_EQ(written->table_size, 4u);
}

TEST(Archive, PackedHashInBucketOrderWithOneOrNoBucketKeepsStoredOrder) {
  for (std::uint32_t size : {0u, 1u}) {
    const PackedHash<std::string, std::uint32_t> table{.table_size = size,
                                                       .entries = {{"c", 1}, {"a", 2}, {"b", 3}}};
    Writer ordered(4);
    Writer plain(4);
    ASSERT_TRUE(ordered.packed_hash_in_bucket_order(table, elf_key_hash, write_u32).has_value());
    ASSERT_TRUE(plain.packed_hash(table, write_u32).has_value());
    EXPECT_EQ(ordered.buf(), plain.buf()) << size;
  }
}

// ---------------------------------------------------------------------------------------
// PHash tables and intrusive hash headers

TEST(Archive, PHashRoundTripsAndClampsTheBucketIndex) {
  const PHash<TestId, std::uint32_t> table{
      .bucket_index = 3, .entries = {{TestId(0x50000001), 7}, {TestId(0x50000002), 8}}};
  Writer writer(4);
  ASSERT_TRUE(writer.phash(table, write_u32).has_value());
  EXPECT_EQ(writer.buf(), hex("02000003 01000050 07000000 02000050 08000000"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.phash<TestId>(read_u32), table);
  EXPECT_EQ(to_form(table),
            "PHash { bucket_index: 3, entries: [(TestId(0x50000001), 7), (TestId(0x50000002), "
            "8)] }");

  const Bytes top = hex("01000030 09000000 0A000000");
  Reader clamped(top, 4);
  auto read = clamped.phash<std::uint32_t>(read_u32);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->bucket_index, 22);
  Writer back(4);
  ASSERT_TRUE(back.phash(*read, write_u32).has_value());
  EXPECT_EQ(back.buf(), hex("01000016 09000000 0A000000"));
}

TEST(Archive, ObjectIdKeysTravelAsFourByteNumbers) {
  using ostrel::primitives::ObjectId;
  const PHash<ObjectId, std::uint32_t> table{.bucket_index = 1,
                                             .entries = {{ObjectId{0x50000001}, 3}}};
  Writer writer(4);
  ASSERT_TRUE(writer.phash(table, write_u32).has_value());
  EXPECT_EQ(writer.buf(), hex("01000001 01000050 03000000"));
  Reader reader(writer.buf(), 4);
  EXPECT_EQ(reader.phash<ObjectId>(read_u32), table);
  EXPECT_EQ(to_form(table), "PHash { bucket_index: 1, entries: [(ObjectId(0x50000001), 3)] }");

  const PackedHash<ObjectId, std::uint32_t> hash{.table_size = 8, .entries = {{ObjectId{7}, 9}}};
  Writer hash_writer(4);
  ASSERT_TRUE(hash_writer.packed_hash(hash, write_u32).has_value());
  EXPECT_EQ(hash_writer.buf(), hex("01000800 07000000 09000000"));
  Reader hash_reader(hash_writer.buf(), 4);
  EXPECT_EQ(hash_reader.packed_hash<ObjectId>(read_u32), hash);
}

TEST(Archive, PHashMalformedInputs) {
  const std::vector<std::pair<const char*, MessageError>> cases = {
      {"050000 ", eof(4, 4, 3)},
      {"05000016 01020304", MessageError::length_overrun("PHashTable::count", 5, 4)},
      {"FFFFFF00", MessageError::length_overrun("PHashTable::count", 0xFFFFFF, 0)},
      {"01000000 01000000 0200", eof(12, 4, 2)},
  };
  for (const auto& [text, error] : cases) {
    const Bytes data = hex(text);
    Reader reader(data, 4);
    EXPECT_EQ(reader.phash<std::uint32_t>(read_u32),
              (fails<PHash<std::uint32_t, std::uint32_t>>(error)))
        << text;
  }
}

TEST(Archive, IntrusiveHashHeaders) {
  struct Case {
    const char* bytes;
    Result<IntrusiveHashHeader> header;
    std::size_t pos_after;
  };
  const std::vector<Case> cases = {
      {"16 02 AA BB", IntrusiveHashHeader{.count = 2, .bucket_index = 22}, 2},
      {"00 00", IntrusiveHashHeader{.count = 0, .bucket_index = 0}, 2},
      {"05 80 03 AA BB CC", IntrusiveHashHeader{.count = 3, .bucket_index = 5}, 3},
      {"17 00",
       std::unexpected(
           MessageError::invalid_value("SerializeIntrusiveHashTable::bucket_index", 23)),
       1},
      {"FF 00",
       std::unexpected(
           MessageError::invalid_value("SerializeIntrusiveHashTable::bucket_index", 255)),
       1},
      {"01 03 AA",
       std::unexpected(MessageError::length_overrun("SerializeIntrusiveHashTable::count", 3, 1)),
       2},
      {"01", std::unexpected(eof(9, 1, 0)), 1},
      {"01 C0 00", std::unexpected(eof(11, 2, 0)), 3},
      {"", std::unexpected(eof(8, 1, 0)), 0},
  };
  for (const auto& c : cases) {
    const Bytes data = hex(c.bytes);
    Reader reader(data, 8);
    EXPECT_EQ(reader.intrusive_hash_header(), c.header) << c.bytes;
    EXPECT_EQ(reader.pos(), c.pos_after) << c.bytes;
  }
  EXPECT_EQ(to_form(IntrusiveHashHeader{.count = 2, .bucket_index = 22}),
            "IntrusiveHashHeader { count: 2, bucket_index: 22 }");
}

// ---------------------------------------------------------------------------------------
// Malformed input sweep: a message of every field kind, cut at every length.

namespace {

struct Sample {
  std::uint32_t opcode = 0;
  std::uint32_t count = 0;
  std::uint32_t data_id = 0;
  std::string name;
  std::string note;
  std::vector<std::uint32_t> list;
  PackedHash<std::string, std::uint32_t> table;
  PHash<std::uint32_t, std::uint32_t> phash;
  std::uint64_t stamp = 0;
  IntrusiveHashHeader intrusive;

  bool operator==(const Sample&) const = default;
};

Result<void> write_sample(Writer& w, const Sample& s) {
  w.u32(s.opcode);
  if (auto r = w.compressed_u32(s.count); !r)
    return r;
  if (auto r = w.packed_data_id(0x06000000, s.data_id); !r)
    return r;
  if (auto r = w.pstring(s.name); !r)
    return r;
  if (auto r = w.astring(s.note); !r)
    return r;
  w.align4();
  if (auto r = w.packed_list(s.list, write_u32); !r)
    return r;
  if (auto r = w.packed_hash(s.table, write_u32); !r)
    return r;
  if (auto r = w.phash(s.phash, write_u32); !r)
    return r;
  w.u64(s.stamp);
  w.u8(s.intrusive.bucket_index);
  return w.compressed_u32(s.intrusive.count);
}

Result<Sample> read_sample(Reader& r) {
  Sample s;
#define TAKE(target, expr)                   \
  do {                                       \
    auto value = (expr);                     \
    if (!value) {                            \
      return std::unexpected(value.error()); \
    }                                        \
    target = std::move(*value);              \
  } while (false)
  TAKE(s.opcode, r.u32());
  TAKE(s.count, r.compressed_u32());
  TAKE(s.data_id, r.packed_data_id(0x06000000));
  TAKE(s.name, r.pstring());
  TAKE(s.note, r.astring());
  if (auto a = r.align4(); !a) {
    return std::unexpected(a.error());
  }
  TAKE(s.list, r.packed_list(read_u32));
  TAKE(s.table, r.packed_hash<std::string>(read_u32));
  TAKE(s.phash, r.phash<std::uint32_t>(read_u32));
  TAKE(s.stamp, r.u64());
  TAKE(s.intrusive, r.intrusive_hash_header());
#undef TAKE
  return s;
}

}  // namespace

TEST(Archive, EveryTruncationOfAMessageFailsWithinItsBytes) {
  Sample sample{.opcode = 0xF7B0,
                .count = 0x4321,
                .data_id = 0x06012345,
                .name = "Caf\u00E9",
                .note = "note",
                .list = {1, 2, 3},
                .table = {.table_size = 8, .entries = {{"k", 1}, {"key", 2}}},
                .phash = {.bucket_index = 4, .entries = {{9, 10}}},
                .stamp = 0x1122334455667788,
                .intrusive = {.count = 0, .bucket_index = 22}};
  Writer writer;
  ASSERT_TRUE(write_sample(writer, sample).has_value());
  const Bytes whole = writer.buf();
  {
    Reader reader(whole);
    EXPECT_EQ(read_sample(reader), sample);
    EXPECT_TRUE(reader.at_end());
  }
  for (std::size_t length = 0; length < whole.size(); ++length) {
    // A buffer of exactly the cut length, so any read past it is caught by the sanitizer.
    auto cut = std::make_unique<std::uint8_t[]>(length + 1);
    std::copy_n(whole.begin(), length, cut.get());
    Reader reader(ByteView(cut.get(), length));
    auto result = read_sample(reader);
    ASSERT_FALSE(result.has_value()) << length;
    const MessageError& error = result.error();
    switch (error.kind) {
      case MessageError::Kind::UnexpectedEof:
        EXPECT_LE(error.at, length) << length;
        EXPECT_EQ(error.available, length - error.at) << length;
        EXPECT_GT(error.needed, error.available) << length;
        break;
      case MessageError::Kind::LengthOverrun:
        EXPECT_GT(error.len, error.available) << length;
        EXPECT_LT(error.available, length) << length;
        break;
      default:
        ADD_FAILURE() << "cut at " << length << ": " << error.message();
    }
    EXPECT_LE(reader.pos(), length);
  }
}

TEST(Archive, CorruptedBytesAtEveryPositionNeverReadOutOfBounds) {
  Sample sample{.opcode = 0xF7B1,
                .count = 0x80,
                .data_id = 0x06004000,
                .name = "Sho",
                .note = "\u00E9t\u00E9",
                .list = {7},
                .table = {.table_size = 4, .entries = {{"lock", 3}}},
                .phash = {.bucket_index = 22, .entries = {{1, 2}}},
                .stamp = 1,
                .intrusive = {.count = 1, .bucket_index = 3}};
  Writer writer;
  ASSERT_TRUE(write_sample(writer, sample).has_value());
  const Bytes whole = writer.buf();
  // Values that turn a length, count or header into its largest or oddest form.
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x16, 0x17, 0x7F, 0x80, 0xBF, 0xC0, 0xFE, 0xFF}) {
      auto copy = std::make_unique<std::uint8_t[]>(whole.size());
      std::copy(whole.begin(), whole.end(), copy.get());
      copy[at] = value;
      Reader reader(ByteView(copy.get(), whole.size()));
      auto result = read_sample(reader);
      EXPECT_LE(reader.pos(), whole.size());
      if (!result) {
        const MessageError& error = result.error();
        EXPECT_TRUE(error.kind == MessageError::Kind::UnexpectedEof ||
                    error.kind == MessageError::Kind::LengthOverrun ||
                    error.kind == MessageError::Kind::InvalidValue)
            << at << ": " << error.message();
        if (error.kind == MessageError::Kind::UnexpectedEof) {
          EXPECT_EQ(error.at + error.available, whole.size()) << at;
        }
      }
    }
  }
}

TEST(Archive, OversizedCountsAndBadHeadersInOneTable) {
  // Every collection header with a count that the bytes cannot carry, and the headers the
  // archive refuses outright; each answers its own error before touching the elements.
  struct Case {
    const char* bytes;
    std::function<Result<void>(Reader&)> read;
    MessageError error;
  };
  auto list = [](Reader& r) -> Result<void> {
    auto v = r.packed_list(read_u32);
    if (!v)
      return std::unexpected(v.error());
    return {};
  };
  auto text_list = [](Reader& r) -> Result<void> {
    auto v = r.packed_list([](Reader& e) { return e.pstring(); });
    if (!v)
      return std::unexpected(v.error());
    return {};
  };
  auto hash = [](Reader& r) -> Result<void> {
    auto v = r.packed_hash<std::uint32_t>(read_u32);
    if (!v)
      return std::unexpected(v.error());
    return {};
  };
  auto phash = [](Reader& r) -> Result<void> {
    auto v = r.phash<std::uint32_t>(read_u32);
    if (!v)
      return std::unexpected(v.error());
    return {};
  };
  const std::vector<Case> cases = {
      {"FFFFFFFF", list, MessageError::length_overrun("list count", 0xFFFFFFFF, 0)},
      {"00000100 00", list, MessageError::length_overrun("list count", 0x10000, 1)},
      {"02000000 0100 61 00", text_list, eof(12, 2, 0)},
      {"FFFFFFFF", hash, MessageError::length_overrun("hash-table count", 0xFFFF, 0)},
      {"FFFF0000", hash, MessageError::invalid_value("hash-table size", 0)},
      {"FFFFFF7F", phash, MessageError::length_overrun("PHashTable::count", 0xFFFFFF, 0)},
      {"0200", list, eof(4, 4, 2)},
  };
  for (const auto& c : cases) {
    const Bytes data = hex(c.bytes);
    Reader reader(data, 4);
    EXPECT_EQ(c.read(reader), fails<void>(c.error)) << c.bytes;
  }
}

namespace {

// Records of a name and a list, written as a stream: names of every short length with a high
// byte or a terminator in some, one in the long length form, lists of 0 to 9 numbers.
Bytes record_stream() {
  Writer writer(4);
  for (std::uint32_t n = 0; n < 48; ++n) {
    std::string name(n % 41, static_cast<char>('a' + n % 26));
    if (n % 7 == 3 && !name.empty()) {
      name.replace(name.size() / 2, 1, "\xC3\xA9");  // e acute: not ASCII on the wire
    }
    EXPECT_TRUE(writer.pstring(name));
    std::vector<std::uint32_t> items;
    for (std::uint32_t k = 0; k < n % 10; ++k) {
      items.push_back(n * 1000 + k);
    }
    EXPECT_TRUE(writer.packed_list(items, [](Writer& w, std::uint32_t v) { w.u32(v); }));
  }
  // A name with its terminator counted, and one of 0xFFFF bytes in the long form.
  writer.u16(4);
  for (const std::uint8_t byte :
       {std::uint8_t{'a'}, std::uint8_t{'b'}, std::uint8_t{'c'}, std::uint8_t{0}}) {
    writer.u8(byte);
  }
  writer.u16(0);  // padding to the next multiple of four
  writer.u32(0);
  EXPECT_TRUE(writer.pstring(std::string(0xFFFF, 'x')));
  writer.u32(0);
  return std::move(writer).finish();
}

// Reads the stream record by record both ways, from each cut of it: every value, position and
// failure of a read into kept storage is that of a fresh read.
void expect_reused_reads_match(ByteView bytes) {
  Reader fresh(bytes, 4);
  Reader reused(bytes, 4);
  Reader reused_bulk(bytes, 4);
  std::string name = "a name longer than any short string keeps";
  std::vector<std::uint32_t> items(64, 7);
  std::vector<std::uint32_t> bulk_items(3, 9);
  while (!fresh.at_end()) {
    const auto want_name = fresh.pstring();
    const auto got_name = reused.pstring_into(name);
    ASSERT_EQ(want_name.has_value(), got_name.has_value()) << fresh.pos();
    EXPECT_EQ(reused_bulk.pstring_into(name).has_value(), got_name.has_value());
    if (!want_name) {
      EXPECT_EQ(want_name.error(), got_name.error());
      EXPECT_EQ(fresh.pos(), reused.pos());
      return;
    }
    EXPECT_EQ(*want_name, name);
    EXPECT_EQ(fresh.pos(), reused.pos());
    const auto want_items = fresh.packed_list([](Reader& r) { return r.u32(); });
    const auto got_items = reused.packed_list_into(items, [](Reader& r) { return r.u32(); });
    const auto got_bulk = reused_bulk.packed_fixed_list_into(bulk_items);
    ASSERT_EQ(want_items.has_value(), got_items.has_value()) << fresh.pos();
    ASSERT_EQ(want_items.has_value(), got_bulk.has_value()) << fresh.pos();
    EXPECT_EQ(fresh.pos(), reused.pos());
    EXPECT_EQ(fresh.pos(), reused_bulk.pos());
    if (!want_items) {
      EXPECT_EQ(want_items.error(), got_items.error());
      EXPECT_EQ(want_items.error(), got_bulk.error());
      return;
    }
    EXPECT_EQ(*want_items, items);
    EXPECT_EQ(*want_items, bulk_items);
  }
}

}  // namespace

TEST(Archive, ReadsIntoKeptStorageGiveWhatFreshReadsGive) {
  const Bytes stream = record_stream();
  expect_reused_reads_match(stream);
  // Every cut of the stream fails where and as a fresh read fails.
  for (std::size_t cut = 0; cut < stream.size(); cut += cut < 2000 ? 1 : 997) {
    SCOPED_TRACE(cut);
    expect_reused_reads_match(ByteView(stream).first(cut));
  }
}

TEST(Archive, ReadsIntoKeptStorageKeepItsRoom) {
  Writer writer(0);
  const std::vector<std::uint32_t> longer(12, 5);
  const std::vector<std::uint32_t> shorter = {1, 2, 3};
  EXPECT_TRUE(writer.packed_list(longer, [](Writer& w, std::uint32_t v) { w.u32(v); }));
  EXPECT_TRUE(writer.packed_list(shorter, [](Writer& w, std::uint32_t v) { w.u32(v); }));
  EXPECT_TRUE(writer.pstring(std::string(40, 'n')));
  EXPECT_TRUE(writer.pstring("short"));
  const Bytes bytes = std::move(writer).finish();
  Reader reader(bytes);
  std::vector<std::uint32_t> items;
  ASSERT_TRUE(reader.packed_list_into(items, [](Reader& r) { return r.u32(); }));
  const std::uint32_t* storage = items.data();
  ASSERT_TRUE(reader.packed_list_into(items, [](Reader& r) { return r.u32(); }));
  EXPECT_EQ(items, shorter);
  EXPECT_EQ(items.data(), storage);
  std::string text;
  ASSERT_TRUE(reader.pstring_into(text));
  const char* text_storage = text.data();
  ASSERT_TRUE(reader.pstring_into(text));
  EXPECT_EQ(text, "short");
  EXPECT_EQ(text.data(), text_storage);
}
