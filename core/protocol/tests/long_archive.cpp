// Sweeps that need gigabytes of memory; registered only with OSTREL_LONG_TESTS.

#include <ostrel/protocol/archive.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace ostrel::protocol;

TEST(ArchiveLong, AstringBeyondThirtyBitsIsRefusedInsteadOfWrittenWithACorruptLength) {
  const std::string text(std::size_t{0x40000000}, 'a');
  Writer writer;
  EXPECT_EQ(writer.astring(text), std::unexpected(MessageError::unencodable(
                                      "byte string", "string longer than 0x3FFFFFFF bytes")));
  EXPECT_TRUE(writer.buf().empty());
}

TEST(ArchiveLong, AstringOfThirtyBitsIsWritten) {
  const std::string text(std::size_t{0x3FFFFFFF}, 'b');
  Writer writer;
  ASSERT_TRUE(writer.astring(text).has_value());
  ASSERT_EQ(writer.size(), 4u + 0x3FFFFFFF);
  EXPECT_EQ(Bytes(writer.buf().begin(), writer.buf().begin() + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ArchiveLong, PHashCountMustFitTwentyFourBits) {
  PHash<std::uint32_t, std::uint32_t> table;
  table.entries.resize(0x1000000);
  Writer writer;
  auto write_u32 = [](Writer& w, std::uint32_t v) { w.u32(v); };
  EXPECT_EQ(writer.phash(table, write_u32),
            std::unexpected(
                MessageError::unencodable("PHashTable::count", "count does not fit in 24 bits")));
  EXPECT_TRUE(writer.buf().empty());
  table.entries.resize(0xFFFFFF);
  ASSERT_TRUE(writer.phash(table, write_u32).has_value());
  EXPECT_EQ(writer.size(), 4u + 8u * 0xFFFFFF);
}
