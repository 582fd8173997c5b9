#pragma once

// Helpers for the payload record tests: byte fixtures written as hex text, reads and
// writes at a chosen message offset, and the sweep that cuts a record's bytes at every
// position.

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/error.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::protocol::fixtures {

// "11 00 0A ff" -> bytes; spaces and line breaks are ignored.
inline Bytes hex_bytes(std::string_view text) {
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

inline Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

inline void put_u16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Writes a record into a writer whose first byte sits at message offset `base`.
template <Record T>
Result<Bytes> write_at(const T& record, std::size_t base = 4) {
  Writer writer(base);
  if (auto done = write_record(writer, record); !done) {
    return std::unexpected(done.error());
  }
  return std::move(writer).finish();
}

// Reads a record from bytes that start at message offset `base`; `used` gets the bytes read.
template <Record T>
Result<T> read_at(const Bytes& bytes, std::size_t base = 4, std::size_t* used = nullptr) {
  Reader reader(bytes, base);
  Result<T> record = T::read(reader);
  if (used != nullptr) {
    *used = reader.pos();
  }
  return record;
}

// Reads the bytes back, demands that every byte is used, and writes the record again: the
// bytes must come out identical.
template <Record T>
T expect_round_trip(const Bytes& bytes, std::size_t base = 4) {
  std::size_t used = 0;
  Result<T> record = read_at<T>(bytes, base, &used);
  EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message());
  if (!record) {
    return T{};
  }
  EXPECT_EQ(used, bytes.size());
  Result<Bytes> again = write_at(*record, base);
  EXPECT_TRUE(again.has_value()) << (again ? "" : again.error().message());
  if (again) {
    EXPECT_EQ(*again, bytes);
  }
  return *record;
}

// Every proper prefix of a record's bytes must fail, with a short-input error that names
// a place inside the prefix: an UnexpectedEof whose offset plus the bytes available is the
// end of the prefix, or a count found larger than what is left.
template <class Read>
void expect_every_cut_fails(const Bytes& full, std::size_t base, Read read) {
  for (std::size_t length = 0; length < full.size(); ++length) {
    Reader reader(ByteView(full).first(length), base);
    auto result = read(reader);
    ASSERT_FALSE(result.has_value()) << "a cut at " << length << " bytes was read";
    const MessageError& error = result.error();
    if (error.kind == MessageError::Kind::UnexpectedEof) {
      EXPECT_EQ(error.at + error.available, base + length) << "cut at " << length;
      EXPECT_GT(error.needed, error.available) << "cut at " << length;
      EXPECT_LE(error.at, base + length) << "cut at " << length;
    } else {
      EXPECT_EQ(error.kind, MessageError::Kind::LengthOverrun)
          << "cut at " << length << ": " << error.message();
    }
  }
}

template <Record T>
void expect_every_cut_fails(const Bytes& full, std::size_t base = 4) {
  expect_every_cut_fails(full, base, [](Reader& reader) { return T::read(reader); });
}

template <class T>
std::string form(const T& value) {
  return primitives::to_form(value);
}

}  // namespace ostrel::protocol::fixtures
