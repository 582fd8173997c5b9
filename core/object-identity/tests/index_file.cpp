#include <ostrel/object-identity/index.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity_support.hpp"

namespace ostrel::object_identity {
namespace {

using identitytest::run;

std::optional<ObjectIdentity> parse(std::string text) {
  return run([&](Pace& pace) { return ObjectIdentity::parse_paced(text, pace); });
}

std::string text_of(const ObjectIdentity& index) {
  return run([&](Pace& pace) { return index.to_text_paced(pace); });
}

const std::string kHeader = "velmir object identity 6\n";

ObjectIdentity full_index() {
  ObjectIdentity index;
  index.kept_ids = {0x01000002, 0x01000001, 0x08000010};
  index.same_shape = {0x01000001};
  index.bare_parts[{9, 0x01000100}] = {{{0x05000001, 0x05000002}}, {}, 0x01000200};
  index.bare_parts[{2, 0x01000101}] = {
      {}, {{0x05000003, 0x05000004}, {0x05000005, 0x05000006}}, 0x01000201};
  index.rooms = {0x01010100, 0x01010101, 0x01020100};
  index.remodel_parts[0x02000001] = {0x01000001, 0x01000002};
  index.hair_styles[{1, 0x01000300}] = {{{}, {}, 0x01000400},
                                        {{{0x05000007, 0x05000008}}, {}, 0x01000401}};
  index.palette_translations[0x04000010] = 0x04000020;
  return index;
}

TEST(IndexFile, WritesEverySectionInOrderAndSorted) {
  const std::string expected = kHeader +
                               "s 01000001\n"
                               "s 01000002\n"
                               "s 08000010\n"
                               "g 01000001\n"
                               "b 2 01000101 01000201  05000003>05000004,05000005>05000006\n"
                               "b 9 01000100 01000200 05000001>05000002 \n"
                               "c 01010100 2\n"
                               "c 01020100 1\n"
                               "h 1 01000300 01000400  \n"
                               "h 1 01000300 01000401 05000007>05000008 \n"
                               "r 02000001 01000001,01000002\n"
                               "p 04000010 04000020\n";
  EXPECT_EQ(text_of(full_index()), expected);
}

TEST(IndexFile, ReadsBackWhatItWrote) {
  const ObjectIdentity index = full_index();
  const auto back = parse(text_of(index));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, index);
  // The empty own changes read back as empty lists.
  EXPECT_TRUE(back->bare_parts.at({9, 0x01000100}).own_changes.empty());
}

TEST(IndexFile, RoomRunsCarryAcrossLandblocks) {
  ObjectIdentity index;
  index.rooms = {0x0101FFFE, 0x0101FFFF, 0x01020000, 0x01020001, 0x01020005};
  EXPECT_EQ(text_of(index), kHeader + "c 0101FFFE 4\nc 01020005 1\n");
}

TEST(IndexFile, CrlfReadsLikeLf) {
  const std::string lf = text_of(full_index());
  std::string crlf;
  for (const char c : lf) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  EXPECT_EQ(parse(crlf), parse(lf));
  ASSERT_TRUE(parse(crlf).has_value());
  EXPECT_EQ(*parse(crlf), full_index());
}

TEST(IndexFile, HeaderOnlyIsAnEmptyIndex) {
  for (const std::string& text : {kHeader, std::string("velmir object identity 6")}) {
    const auto index = parse(text);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(*index, ObjectIdentity{});
  }
}

TEST(IndexFile, ReadsTheLinesAsWrittenByHand) {
  const auto index = parse(kHeader +
                           "s +1f\n"
                           "c 00000100 3\n"
                           "c FFFFFFFF 1\n"
                           "c 00000500 0\n"
                           "b 1 00000002 00000003 ,,00000004>00000005, \n"
                           "b 1 00000002 00000009  \n"
                           "h 4 00000006 00000007  \n"
                           "h 4 00000006 00000008  \n"
                           "r 00000010 00000011\n"
                           "r 00000010 00000012,00000013\n"
                           "p 00000020 00000021\n"
                           "p 00000020 00000022");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->kept_ids, (IdSet{0x1F}));
  EXPECT_EQ(index->rooms, (IdSet{0x100, 0x101, 0x102, 0xFFFFFFFF}));
  // A later line of the same key replaces the earlier one.
  ASSERT_EQ(index->bare_parts.size(), 1U);
  EXPECT_EQ(index->bare_parts.at({1, 2}), (BarePart{{}, {}, 9}));
  // Hair styles append in file order.
  ASSERT_EQ(index->hair_styles.at({4, 6}).size(), 2U);
  EXPECT_EQ(index->hair_styles.at({4, 6})[0].other_part, 7U);
  EXPECT_EQ(index->hair_styles.at({4, 6})[1].other_part, 8U);
  EXPECT_EQ(index->remodel_parts.at(0x10), (std::vector<std::uint32_t>{0x12, 0x13}));
  EXPECT_EQ(index->palette_translations.at(0x20), 0x22U);
}

TEST(IndexFile, ReadsThePairListsOfALine) {
  const auto index = parse(kHeader + "b 1 00000002 00000003 ,,00000004>00000005, 6>7\n");
  ASSERT_TRUE(index.has_value());
  const BarePart& part = index->bare_parts.at({1, 2});
  EXPECT_EQ(part.other_changes, (std::vector<TextureChange>{{4, 5}}));
  EXPECT_EQ(part.own_changes, (std::vector<TextureChange>{{6, 7}}));
}

TEST(IndexFile, RefusesTheWholeFile) {
  // The longest run a file may hold is one landblock's interior cells, 0x0100 to 0xFFFD.
  const std::string longest = std::to_string(0xFFFD - 0x0100 + 1);
  const std::string too_long = std::to_string(0xFFFD - 0x0100 + 2);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no text", ""},
      {"another header", "velmir object identity 5\n"},
      {"blank line", kHeader + "s 00000001\n\ns 00000002\n"},
      {"blank line at the end", kHeader + "s 00000001\n\n"},
      {"unknown tag", kHeader + "x 00000001\n"},
      {"no space at the second byte", kHeader + "s00000001\n"},
      {"tag alone", kHeader + "s\n"},
      {"b with four fields", kHeader + "b 1 00000002 00000003 \n"},
      {"b with six fields", kHeader + "b 1 00000002 00000003   \n"},
      {"pair without arrow", kHeader + "b 1 00000002 00000003 00000004 \n"},
      {"empty r list", kHeader + "r 00000001 \n"},
      {"r with an empty piece", kHeader + "r 00000001 00000002,\n"},
      {"r without list", kHeader + "r 00000001\n"},
      {"c past FFFFFFFF", kHeader + "c FFFFFFFF 2\n"},
      {"c longer than a landblock", kHeader + "c 01010100 " + too_long + "\n"},
      {"c near the top run too long", kHeader + "c 00000001 4294967295\n"},
      {"negative number", kHeader + "p 00000001 -1\n"},
      {"overflow", kHeader + "s 100000000\n"},
      {"sign alone", kHeader + "s +\n"},
      {"two signs", kHeader + "s ++1\n"},
      {"hex count", kHeader + "c 00000100 A\n"},
      {"trailing space in s", kHeader + "s 00000001 \n"},
      {"p with one field", kHeader + "p 00000001\n"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_FALSE(parse(text).has_value()) << name;
  }
  // The longest run is still read.
  const auto kept = parse(kHeader + "c 01010100 " + longest + "\n");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->rooms.size(), static_cast<std::size_t>(0xFFFD - 0x0100 + 1));
}

TEST(IndexFile, CountsOneUnitPerLineAfterTheHeader) {
  Pace pace;
  std::uint64_t slices = 0;
  const auto index = run_to_end(
      ObjectIdentity::parse_paced(kHeader + "s 00000001\ns 00000002\np 00000001 00000002\n", pace),
      pace, Budget{0}, &slices);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(pace.units(), 3U);
  EXPECT_EQ(slices, 4U);
}

TEST(IndexFile, WritingCountsAUnitAfterEachIdSectionAndPerRoomsAndLandblocks) {
  ObjectIdentity index;
  index.rooms = {0x01010100, 0x01020100};
  Pace pace;
  const std::string text = run_to_end(index.to_text_paced(pace), pace, identitytest::kWholeSlice);
  // s and g, one for the first room, one for the first landblock.
  EXPECT_EQ(pace.units(), 4U);
  EXPECT_FALSE(text.empty());
}

}  // namespace
}  // namespace ostrel::object_identity
