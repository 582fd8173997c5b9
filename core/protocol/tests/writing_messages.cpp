#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/writing_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every writing_messages message, made by the family test.
struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(WritingMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {WritingBookData::OPCODE, "Writing_BookData"},
      {WritingBookModifyPage::OPCODE, "Writing_BookModifyPage"},
      {WritingBookAddPage::OPCODE, "Writing_BookAddPage"},
      {WritingBookDeletePage::OPCODE, "Writing_BookDeletePage"},
      {WritingBookPageData::OPCODE, "Writing_BookPageData"},
      {WritingBookOpen::OPCODE, "Writing_BookOpen"},
      {WritingBookModifyPageResponse::OPCODE, ""},
      {WritingBookAddPageResponse::OPCODE, "Writing_BookAddPageResponse"},
      {WritingBookDeletePageResponse::OPCODE, "Writing_BookDeletePageResponse"},
      {BookPageDataResponse::OPCODE, "Writing_BookPageDataResponse"},
      {WritingSetInscription::OPCODE, "Writing_SetInscription"},
      {ItemGetInscriptionResponse::OPCODE, "Item_GetInscriptionResponse"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(WritingMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    WritingBookData v;
    v.book_id = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    WritingBookModifyPage v;
    v.book_id = ObjectId{0x50000001};
    v.page = 258;
    v.text = "t3";
    check_sample(v);
  }
  {
    WritingBookAddPage v;
    v.book_id = ObjectId{0x50000001};
    check_sample(v);
  }
  {
    WritingBookDeletePage v;
    v.book_id = ObjectId{0x50000001};
    v.page = 258;
    check_sample(v);
  }
  {
    WritingBookPageData v;
    v.book_id = ObjectId{0x50000001};
    v.page = 258;
    check_sample(v);
  }
  {
    WritingBookModifyPageResponse v;
    v.book_id = ObjectId{0x50000001};
    v.page_number = 258;
    v.success = -4;
    check_sample(v);
  }
  {
    WritingBookAddPageResponse v;
    v.book_id = ObjectId{0x50000001};
    v.page_number = 258;
    v.success = -4;
    check_sample(v);
  }
  {
    WritingBookDeletePageResponse v;
    v.book_id = ObjectId{0x50000001};
    v.page_number = 258;
    v.success = -4;
    check_sample(v);
  }
  {
    WritingSetInscription v;
    v.object_id = ObjectId{0x50000001};
    v.text = "t2";
    check_sample(v);
  }
  {
    ItemGetInscriptionResponse v;
    v.object = ObjectId{0x50000001};
    v.unknown = 258;
    v.inscription = "t3";
    v.scribe_name = "t4";
    v.scribe_account = "t5";
    check_sample(v);
  }
}

// object 1, page 2, then the page: author 0x50000001, names "A" and "", the marker...
constexpr std::string_view kPageHead =
    "01 00 00 00 02 00 00 00 01 00 00 50 01 00 41 00 00 00 00 00";

TEST(WritingMessages, PageMarkersDecideWhatFollows) {
  struct Case {
    const char* rest;
    std::optional<std::uint16_t> version;
    std::int32_t text_included;
    std::int32_t ignore_author;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"02 00 FF FF 01 00 00 00 01 00 00 00 01 00 78 00", 2, 1, 1, "x"},
      {"01 00 FF FF 01 00 78 00", 1, 1, 0, "x"},
      {"00 00 00 00", std::nullopt, 0, 0, std::nullopt},
      {"01 00 00 00 01 00 78 00", std::nullopt, 1, 0, "x"},
  };
  for (const Case& c : cases) {
    const Bytes body = hex(std::string(kPageHead) + c.rest);
    auto read = read_body<BookPageDataResponse>(ByteView(body));
    ASSERT_TRUE(read.has_value()) << c.rest << ": " << read.error().message();
    EXPECT_EQ(read->data.version, c.version) << c.rest;
    EXPECT_EQ(read->data.text_included, c.text_included) << c.rest;
    EXPECT_EQ(read->data.ignore_author, c.ignore_author) << c.rest;
    EXPECT_EQ(read->data.page_text, c.text) << c.rest;
    checks::expect_body(*read, body);
    checks::expect_cut_everywhere<BookPageDataResponse>(body);
  }
}

TEST(WritingMessages, PagesThatCannotReadBackAreNotWritten) {
  PageData quiet{ObjectId{1}, "A", "", 2, 0, 0, "dropped"};
  auto written = write_body(BookPageDataResponse{ObjectId{1}, 2, quiet});
  ASSERT_TRUE(written.has_value());
  auto back = read_body<BookPageDataResponse>(ByteView(*written));
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->data.page_text.has_value());

  PageData missing{ObjectId{1}, "A", "", std::nullopt, 1, 0, std::nullopt};
  auto refused = write_body(BookPageDataResponse{ObjectId{1}, 2, missing});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            MessageError::unencodable("page text", "textIncluded is set but no text is present"));

  // A bare flag word that looks like a version marker would come back as a version.
  PageData marker_like{ObjectId{1}, "A", "", std::nullopt, -65536, 0, "x"};
  auto ambiguous = write_body(BookPageDataResponse{ObjectId{1}, 2, marker_like});
  ASSERT_FALSE(ambiguous.has_value());
  EXPECT_EQ(ambiguous.error().kind, MessageError::Kind::Unencodable);
  PageData below{ObjectId{1}, "A", "", std::nullopt, 0x7FFFFFFF, 0, "x"};
  checks::expect_round_trip(BookPageDataResponse{ObjectId{1}, 2, below});
}

TEST(WritingMessages, ABookOpensWithBothPageLimits) {
  WritingBookOpen open{ObjectId{0x80000001}, 10, PageDataList{10, 1000, {}}, "ab",
                       ObjectId{7},          "S"};
  checks::expect_body(open, hex("01 00 00 80 0A 00 00 00 0A 00 00 00 E8 03 00 00 00 00 00 00"
                                "02 00 61 62 07 00 00 00 01 00 53 00"));
  open.inscription = "abc";
  auto body = write_body(open);
  ASSERT_TRUE(body.has_value());
  // The scribe follows the inscription's padding.
  EXPECT_EQ(Bytes(body->begin() + 20, body->begin() + 32),
            hex("03 00 61 62 63 00 00 00 07 00 00 00"));
  checks::expect_cut_everywhere<WritingBookOpen>(*body);
}

}  // namespace
}  // namespace ostrel::protocol
