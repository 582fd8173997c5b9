#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/error.hpp>

#include <gtest/gtest.h>

#include <vector>

using ostrel::primitives::to_form;
using ostrel::protocol::MessageError;

namespace {

struct TextCase {
  MessageError error;
  const char* display;
  const char* form;
};

}  // namespace

TEST(MessageError, DisplayAndDiagnosticFormsOfEveryVariant) {
  const std::vector<TextCase> cases = {
      {MessageError::unexpected_eof(12, 4, 2),
       "unexpected end of buffer: needed 4 bytes at offset 12, 2 available",
       "UnexpectedEof { at: 12, needed: 4, available: 2 }"},
      {MessageError::trailing_bytes(2), "2 trailing bytes after decoding the message body",
       "TrailingBytes { left: 2 }"},
      {MessageError::bad_magic(0xF7B1, 0xF7B0), "bad magic: expected 0xF7B1, found 0x0000F7B0",
       "BadMagic { expected: 63409, found: 63408 }"},
      {MessageError::bad_magic(0x1, 0xDEADBEEF), "bad magic: expected 0x0001, found 0xDEADBEEF",
       "BadMagic { expected: 1, found: 3735928559 }"},
      {MessageError::bad_magic(0x12345, 0xab), "bad magic: expected 0x12345, found 0x000000AB",
       "BadMagic { expected: 74565, found: 171 }"},
      {MessageError::opcode_mismatch(0xF7B0, 0x2BB),
       "opcode mismatch: dispatched as 0xF7B0, body says 0x000002BB",
       "OpcodeMismatch { expected: 63408, found: 699 }"},
      {MessageError::invalid_value("hash-table size", 0),
       "field `hash-table size` holds invalid value 0",
       "InvalidValue { field: \"hash-table size\", value: 0 }"},
      {MessageError::invalid_value("SerializeIntrusiveHashTable::bucket_index", 23),
       "field `SerializeIntrusiveHashTable::bucket_index` holds invalid value 23",
       "InvalidValue { field: \"SerializeIntrusiveHashTable::bucket_index\", value: 23 }"},
      {MessageError::length_overrun("list count", 5, 4),
       "field `list count` declares length 5, which exceeds the 4 bytes available",
       "LengthOverrun { field: \"list count\", len: 5, available: 4 }"},
      {MessageError::unsupported("appraisal", "old form"), "`appraisal` is not decoded: old form",
       "Unsupported { field: \"appraisal\", note: \"old form\" }"},
      {MessageError::unencodable("byte string", "string longer than 4 GiB"),
       "cannot encode `byte string`: string longer than 4 GiB",
       "Unencodable { field: \"byte string\", reason: \"string longer than 4 GiB\" }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.display);
    EXPECT_EQ(display(c.error), c.display);
    EXPECT_EQ(fmt::format("{}", c.error), c.display);
    EXPECT_EQ(to_form(c.error), c.form);
  }
}

TEST(MessageError, NumbersPrintInDecimalWithoutLeadingZeros) {
  EXPECT_EQ(MessageError::unexpected_eof(0, 1, 0).message(),
            "unexpected end of buffer: needed 1 bytes at offset 0, 0 available");
  EXPECT_EQ(MessageError::length_overrun("string byte length", 4294967295u, 1048576).message(),
            "field `string byte length` declares length 4294967295, which exceeds the 1048576 "
            "bytes available");
  EXPECT_EQ(MessageError::invalid_value("x", 18446744073709551615u).message(),
            "field `x` holds invalid value 18446744073709551615");
}

TEST(MessageError, VariantsKeepTheirOrderAndCompareByAllFields) {
  EXPECT_EQ(static_cast<int>(MessageError::Kind::UnexpectedEof), 0);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::TrailingBytes), 1);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::BadMagic), 2);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::OpcodeMismatch), 3);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::InvalidValue), 4);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::LengthOverrun), 5);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::Unsupported), 6);
  EXPECT_EQ(static_cast<int>(MessageError::Kind::Unencodable), 7);
  EXPECT_EQ(MessageError::bad_magic(1, 2), MessageError::bad_magic(1, 2));
  EXPECT_NE(MessageError::bad_magic(1, 2), MessageError::opcode_mismatch(1, 2));
  EXPECT_NE(MessageError::invalid_value("a", 1), MessageError::invalid_value("b", 1));
  EXPECT_EQ(to_form(MessageError::Kind::LengthOverrun), "LengthOverrun");
}
