#pragma once

// The message-record contract and the generic routines that turn bodies into records and
// records into bytes. Every message record of the catalogue is a plain value type with
//
//   static constexpr std::uint32_t OPCODE = 0x0046;     // its opcode, action or event type
//   static Result<TrainSkill> read(Reader& reader);     // fields in wire order
//   Result<void> write(Writer& writer) const;           // or `void` when it cannot fail
//   void write_form(std::string& out, const TrainSkill&);  // in its namespace (ADL)
//
// and owns all its data. Nothing else is needed for it to be read from a body, written as
// a bare message, packed as a game action or event, and printed: one instance of each
// routine per record type.
//
// Offsets: a body after its opcode starts at message offset 4, a game-action body at 12, a
// game-event body at 16. The reader of a body must carry that offset as its base, or
// string padding, align4 and every error offset come out wrong; the routines taking raw
// body bytes therefore take the header length, 4 unless said otherwise.

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/error.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace ostrel::protocol {

// Header lengths in front of a body, and so the base of the body's reader.
inline constexpr std::size_t kBareHeaderLen = 4;     // the opcode
inline constexpr std::size_t kActionHeaderLen = 12;  // 0xF7B1, sequence, action type
inline constexpr std::size_t kEventHeaderLen = 16;   // 0xF7B0, object, sequence, event type

namespace codecs_detail {

template <class R>
concept WriteResult = std::is_void_v<R> || std::same_as<R, Result<void>>;

using primitives::write_form;

template <class T>
concept Printable = requires(std::string& out, const T& record) { write_form(out, record); };

}  // namespace codecs_detail

// What the codec routines need of a message record (or of a payload record, which has no
// OPCODE: see Record).
template <class T>
concept Record = std::movable<T> && codecs_detail::Printable<T> &&
                 requires(Reader& reader, Writer& writer, const T& record) {
                   { T::read(reader) } -> std::same_as<Result<T>>;
                   requires codecs_detail::WriteResult<decltype(record.write(writer))>;
                 };

template <class T>
concept Message = Record<T> && requires {
  { T::OPCODE } -> std::convertible_to<std::uint32_t>;
};

// The record's write with its result made uniform: records of plain numbers write `void`.
template <Record T>
Result<void> write_record(Writer& writer, const T& record) {
  if constexpr (std::is_void_v<decltype(record.write(writer))>) {
    record.write(writer);
    return {};
  } else {
    return record.write(writer);
  }
}

// Reads a T from the reader's position and demands that nothing follows it: bytes left
// over are TrailingBytes (left = their count), and the record is dropped.
template <Message T>
Result<T> read_body(Reader body) {
  Result<T> record = T::read(body);
  if (!record) {
    return record;
  }
  if (!body.at_end()) {
    return std::unexpected(MessageError::trailing_bytes(body.remaining()));
  }
  return record;
}

// A body that must be consumed exactly; `header_len` is the number of message bytes in
// front of it (4 after an opcode, 16 for a body that split_ui_blob hands out).
template <Message T>
Result<T> read_body(ByteView body, std::size_t header_len = kBareHeaderLen) {
  return read_body<T>(Reader(body, header_len));
}

// As read_body, but up to three zero bytes may follow the record: senders pad some bodies
// to a multiple of four. Four bytes or more, or a non-zero byte among up to three, are
// TrailingBytes.
template <Message T>
Result<T> read_body_padded(Reader body) {
  Result<T> record = T::read(body);
  if (!record) {
    return record;
  }
  const std::size_t left = body.remaining();
  if (left == 0) {
    return record;
  }
  if (left <= 3) {
    bool all_zero = true;
    for (std::uint8_t byte : body.rest()) {
      all_zero = all_zero && byte == 0;
    }
    if (all_zero) {
      return record;
    }
  }
  return std::unexpected(MessageError::trailing_bytes(left));
}

template <Message T>
Result<T> read_body_padded(ByteView body, std::size_t header_len = kBareHeaderLen) {
  return read_body_padded<T>(Reader(body, header_len));
}

// The record's body alone, without an opcode, laid out as it will be after a 4-byte
// opcode or a wrapper header (all are multiples of four long).
template <Message T>
Result<Bytes> write_body(const T& record) {
  Writer writer(kBareHeaderLen);
  if (Result<void> done = write_record(writer, record); !done) {
    return std::unexpected(done.error());
  }
  return std::move(writer).finish();
}

// A whole bare message: the record's opcode, then its body. No partial blob is handed
// out when the write fails.
template <Message T>
Result<Bytes> write_blob(const T& record) {
  Writer writer(0);
  writer.u32(static_cast<std::uint32_t>(T::OPCODE));
  if (Result<void> done = write_record(writer, record); !done) {
    return std::unexpected(done.error());
  }
  return std::move(writer).finish();
}

namespace codecs {

// The generic decoder of one record type for message texts: reads the body at the given
// header length with the padded fit and gives the record's one-line text form. One
// instance per record type makes a row of a decoder table.
template <Message T>
Result<std::string> dec(ByteView body, std::size_t header_len) {
  Result<T> record = read_body_padded<T>(body, header_len);
  if (!record) {
    return std::unexpected(record.error());
  }
  return primitives::to_form(*record);
}

}  // namespace codecs

}  // namespace ostrel::protocol
