#pragma once

// Checks shared by the message-family tests: bodies written as hex text, exact-byte round
// trips through the generic body routines, and the sweep that cuts a body at every
// position and demands the error of the field the cut falls in.

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/error.hpp>
#include <ostrel/protocol/opcodes.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::protocol::checks {

// "11 00 0A ff" -> bytes; anything but hex digits is ignored.
inline Bytes hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      continue;
    }
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return out;
}

// The record writes exactly `body` after its opcode, and `body` reads back to the record.
template <class T>
void expect_body(const T& record, const Bytes& body) {
  auto written = write_body(record);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  EXPECT_EQ(*written, body) << primitives::to_form(record);
  auto read = read_body<T>(ByteView(body));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, record) << primitives::to_form(*read);
}

// Written, then read back, the record is unchanged.
template <class T>
void expect_round_trip(const T& record) {
  auto written = write_body(record);
  ASSERT_TRUE(written.has_value()) << written.error().message();
  auto read = read_body<T>(ByteView(*written));
  ASSERT_TRUE(read.has_value()) << read.error().message() << " " << primitives::to_form(record);
  EXPECT_EQ(*read, record) << primitives::to_form(*read);
}

// Every proper prefix of a body fails, and the failure names a field the cut falls in: an
// UnexpectedEof whose field starts at or before the cut and ends after it, with exactly
// the bytes up to the cut available; or a declared length or count that the bytes left
// cannot hold.
template <class T>
void expect_cut_everywhere(const Bytes& body, std::size_t header_len = kBareHeaderLen) {
  for (std::size_t cut = 0; cut < body.size(); ++cut) {
    const ByteView prefix(body.data(), cut);
    auto read = read_body<T>(prefix, header_len);
    ASSERT_FALSE(read.has_value()) << "a body cut to " << cut << " bytes read";
    const MessageError& error = read.error();
    const std::size_t end = header_len + cut;
    if (error.kind == MessageError::Kind::UnexpectedEof) {
      EXPECT_LE(error.at, end) << "cut " << cut << ": " << error.message();
      EXPECT_GT(error.at + error.needed, end) << "cut " << cut << ": " << error.message();
      EXPECT_EQ(error.at + error.available, end) << "cut " << cut << ": " << error.message();
    } else {
      ASSERT_EQ(error.kind, MessageError::Kind::LengthOverrun)
          << "cut " << cut << ": " << error.message();
      // Counts of elements are checked against bytes left, so len is not always bytes.
      EXPECT_LT(error.available, cut + 1) << "cut " << cut << ": " << error.message();
    }
  }
}

// The master opcode table's name for a code, or "" when it has no row.
inline std::string table_name(std::uint32_t code) {
  auto name = Opcode(code).name();
  return name ? std::string(*name) : std::string();
}

}  // namespace ostrel::protocol::checks
