#include <ostrel/dat/archive.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/dat/packobj.hpp>

#include <gtest/gtest.h>

#include "print.hpp"

#include <bit>
#include <cmath>
#include <vector>

namespace {

using namespace ostrel::dat;
using Bytes = std::vector<std::uint8_t>;
using ostrel::primitives::DataId;

// Builds payloads field by field for the cursor cases.
struct Payload {
  Bytes bytes;
  Payload& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Payload& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Payload& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Payload& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  Payload& raw(std::initializer_list<std::uint8_t> v) {
    bytes.insert(bytes.end(), v);
    return *this;
  }
};

TEST(Cursor, ReadsFixedWidthNumbersLittleEndian) {
  Payload p;
  p.raw({0x01, 0x02, 0x03, 0xFE, 0xFF, 0x04, 0x05, 0x06, 0x07, 0xFF, 0xFF, 0xFF, 0xFF});
  p.raw({1, 2, 3, 4, 5, 6, 7, 8}).f32(1.5F);
  const double d = -2.25;
  const auto bits = std::bit_cast<std::uint64_t>(d);
  p.u8(0xAA);  // the double sits at an odd position: no alignment
  p.u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
  Cursor c(p.bytes);
  EXPECT_EQ(c.u8().value(), 0x01);
  EXPECT_EQ(c.u16().value(), 0x0302);
  EXPECT_EQ(c.i16().value(), -2);
  EXPECT_EQ(c.u32().value(), 0x07060504U);
  EXPECT_EQ(c.i32().value(), -1);
  EXPECT_EQ(c.u64().value(), 0x0807060504030201ULL);
  EXPECT_EQ(c.f32().value(), 1.5F);
  EXPECT_EQ(c.u8().value(), 0xAA);
  EXPECT_EQ(c.f64().value(), -2.25);
  EXPECT_TRUE(c.at_end());
  EXPECT_EQ(c.u32().error(), DatError::overrun(4));
}

TEST(Cursor, CompressedU32) {
  struct Case {
    Bytes bytes;
    std::uint32_t value;
    std::size_t pos;
  };
  for (const auto& c : std::vector<Case>{{{0x7F}, 127, 1},
                                         {{0x80, 0x80}, 128, 2},
                                         {{0xBF, 0xFF}, 16383, 2},
                                         {{0xC0, 0x01, 0x02, 0x03}, 0x00010302, 4},
                                         {{0xFF, 0xFF, 0xFF, 0xFF}, 0x3FFFFFFF, 4}}) {
    Cursor cursor(c.bytes);
    EXPECT_EQ(cursor.compressed_u32().value(), c.value);
    EXPECT_EQ(cursor.pos, c.pos);
  }
  struct Short {
    Bytes bytes;
    std::uint64_t missing;
  };
  for (const auto& c : std::vector<Short>{
           {{}, 1}, {{0x80}, 1}, {{0xC0}, 1}, {{0xC0, 0x01}, 2}, {{0xC0, 0x01, 0x02}, 1}}) {
    Cursor cursor(c.bytes);
    EXPECT_EQ(cursor.compressed_u32().error(), DatError::overrun(c.missing));
  }
}

TEST(Cursor, PackobjStringAlignsButNeverPastTheEnd) {
  {
    const Bytes bytes{0x03, 0x00, 'A', 'B', 'C'};
    Cursor c(bytes);
    EXPECT_EQ(c.packobj_string().value(), "ABC");
    EXPECT_EQ(c.pos, 5U);
  }
  {
    const Bytes bytes{0x04, 0x00, 'A', 'B', 'C', 0x00, 0xEE, 0xEE, 0x09};
    Cursor c(bytes);
    EXPECT_EQ(c.packobj_string().value(), "ABC");
    EXPECT_EQ(c.pos, 8U);
    EXPECT_EQ(c.u8().value(), 0x09);
  }
  {
    const Bytes bytes{0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'h', 'i', 0, 0, 0, 0};
    Cursor c(bytes);
    EXPECT_EQ(c.packobj_string().value(), "hi");
    EXPECT_EQ(c.pos, 8U);
  }
  {
    // A single NUL is the empty text; bytes from 0x80 go through Windows-1252.
    const Bytes nul{0x01, 0x00, 0x00, 0x00};
    Cursor c(nul);
    EXPECT_EQ(c.packobj_string().value(), "");
    const Bytes euro{0x02, 0x00, 0x80, 0xE9};
    Cursor e(euro);
    EXPECT_EQ(e.packobj_string().value(), "\u20AC\u00E9");
  }
  {
    const Bytes cut{0x05, 0x00, 'A', 'B'};
    Cursor c(cut);
    EXPECT_EQ(c.packobj_string().error(), DatError::overrun(3));
  }
}

TEST(Cursor, ArchiveStrings) {
  const Bytes narrow{0x03, 'a', 0x81, 0x9F};
  Cursor n(narrow);
  EXPECT_EQ(n.archive_string().value(), "a\u0081\u0178");
  EXPECT_TRUE(n.at_end());

  const Bytes wide{0x02, 0x3D, 0xD8, 0x41, 0x00};
  Cursor w(wide);
  EXPECT_EQ(w.archive_wstring().value(), "\uFFFDA");

  const Bytes pair{0x02, 0x3D, 0xD8, 0x00, 0xDE};
  Cursor p(pair);
  EXPECT_EQ(p.archive_wstring().value(), "\U0001F600");

  const Bytes cut{0x03, 0x41, 0x00};
  Cursor c(cut);
  EXPECT_EQ(c.archive_wstring().error(), DatError::overrun(4));
}

TEST(Cursor, DataIdOfKnownType) {
  const Bytes two{0x34, 0x12};
  Cursor a(two);
  EXPECT_EQ(a.data_id_of_known_type(DataId{0x06000000}).value(), DataId{0x06001234});
  EXPECT_EQ(a.pos, 2U);
  const Bytes four{0x01, 0x80, 0x34, 0x12};
  Cursor b(four);
  EXPECT_EQ(b.data_id_of_known_type(DataId{0x06000000}).value(), DataId{0x06011234});
  EXPECT_EQ(b.pos, 4U);
  // The sum wraps at 32 bits.
  const Bytes wrap{0x02, 0x00};
  Cursor w(wrap);
  EXPECT_EQ(w.data_id_of_known_type(DataId{0xFFFFFFFF}).value(), DataId{1});
}

TEST(Cursor, PlacedFrameKeepsOnlyUnitRotations) {
  struct Case {
    float w, x, y, z;
    bool kept;
  };
  for (const auto& c : std::vector<Case>{{0, 0, 0, 0, false},
                                         {0.9995F, 0, 0, 0, true},
                                         {0.9994F, 0, 0, 0, false},
                                         {0.5F, 0.5F, 0.5F, 0.5F, true},
                                         {std::nanf(""), 0, 0, 0, false}}) {
    Payload p;
    p.f32(1).f32(2).f32(3).f32(c.w).f32(c.x).f32(c.y).f32(c.z);
    Cursor cursor(p.bytes);
    const auto frame = cursor.placed_frame().value();
    EXPECT_EQ(frame.origin.x, 1.0F);
    EXPECT_EQ(frame.origin.z, 3.0F);
    if (c.kept) {
      EXPECT_EQ(frame.rotation.w, c.w);
      EXPECT_EQ(frame.rotation.x, c.x);
    } else {
      EXPECT_EQ(frame.rotation.w, 1.0F) << c.w;
      EXPECT_EQ(frame.rotation.x, 0.0F);
    }
  }
  // A not-a-number origin also drops the rotation, but the origin stays as read.
  Payload nan_origin;
  nan_origin.f32(std::nanf("")).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0);
  Cursor cursor(nan_origin.bytes);
  const auto frame = cursor.placed_frame().value();
  EXPECT_TRUE(std::isnan(frame.origin.x));
  EXPECT_EQ(frame.rotation.w, 1.0F);
  EXPECT_EQ(frame.rotation.x, 0.0F);
}

TEST(Cursor, FrameAndVectorOrder) {
  Payload p;
  for (int i = 1; i <= 10; ++i) {
    p.f32(static_cast<float>(i));
  }
  Cursor c(p.bytes);
  const auto v = c.vec3().value();
  EXPECT_EQ(v.x, 1.0F);
  EXPECT_EQ(v.y, 2.0F);
  EXPECT_EQ(v.z, 3.0F);
  const auto f = c.frame().value();
  EXPECT_EQ(f.origin.x, 4.0F);
  EXPECT_EQ(f.rotation.w, 7.0F);
  EXPECT_EQ(f.rotation.z, 10.0F);
}

TEST(PackObj, ReadNStopsAtTheFirstFailure) {
  Payload p;
  p.u32(1).u32(2);
  Cursor c(p.bytes);
  EXPECT_EQ(packobj::read_n(c, 3, [](Cursor& cur) { return cur.u32(); }).error(),
            DatError::overrun(4));
  Cursor d(p.bytes);
  EXPECT_EQ(packobj::read_n(d, 2, [](Cursor& cur) { return cur.u32(); }).value(),
            (std::vector<std::uint32_t>{1, 2}));
  Cursor e(p.bytes);
  EXPECT_TRUE(packobj::read_n(e, 0, [](Cursor& cur) { return cur.u32(); }).value().empty());
  EXPECT_EQ(e.pos, 0U);
  // A huge count over a short payload fails without reserving from the count.
  Cursor huge(p.bytes);
  EXPECT_EQ(packobj::read_n(huge, 0xFFFFFFFFULL, [](Cursor& cur) { return cur.packobj_string(); })
                .error()
                .kind,
            DatError::Kind::Overrun);
}

TEST(PackObj, HashHeaders) {
  Payload packable;
  packable.u32(0x00020005);
  Cursor a(packable.bytes);
  EXPECT_EQ(packobj::packable_hash_table_header(a).value(), (HashHeader{2, 5, std::nullopt}));

  Payload no_buckets;
  no_buckets.u32(0x00000005);
  Cursor b(no_buckets.bytes);
  const auto error = packobj::packable_hash_table_header(b).error();
  EXPECT_EQ(error, DatError::hash_count(0, 5));
  EXPECT_EQ(error.message(), "hash table declares 5 entries in 0 buckets");

  Payload empty;
  empty.u32(0);
  Cursor e(empty.bytes);
  EXPECT_EQ(packobj::packable_hash_table_header(e).value(), (HashHeader{0, 0, std::nullopt}));

  const Bytes table{22, 0x81, 0x00};
  Cursor t(table);
  EXPECT_EQ(archive::intrusive_hash_table_header(t).value(), (HashHeader{50331599, 256, 22}));
  const Bytes bad{23, 0};
  Cursor u(bad);
  EXPECT_EQ(archive::intrusive_hash_table_header(u).error(), DatError::bucket_index(23));
  EXPECT_EQ(DatError::bucket_index(23).message(), "hash-table bucket-size index 23 is 23 or more");

  const Bytes list{0x80, 0x80, 0x05};
  Cursor l(list);
  EXPECT_EQ(archive::intrusive_hash_list_header(l).value(), (HashHeader{128, 5, std::nullopt}));
}

}  // namespace
