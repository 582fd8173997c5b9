#pragma once

// The one failure type of the protocol library. Every read and write of a message field
// reports its failure as a MessageError value, and callers pass it on unchanged.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::protocol {

struct MessageError {
  // In this order; the numbers are stable.
  enum class Kind : std::uint8_t {
    UnexpectedEof,   // at, needed, available
    TrailingBytes,   // left
    BadMagic,        // expected, found
    OpcodeMismatch,  // expected, found
    InvalidValue,    // field, value
    LengthOverrun,   // field, len, available
    Unsupported,     // field, note
    Unencodable,     // field, reason
  };

  Kind kind = Kind::UnexpectedEof;
  // Offsets count from the first byte of the message's opcode.
  std::size_t at = 0;
  std::size_t needed = 0;
  std::size_t available = 0;
  std::size_t left = 0;
  std::size_t len = 0;
  std::uint32_t expected = 0;
  std::uint32_t found = 0;
  std::uint64_t value = 0;
  // Constant texts written into the program (string literals): the error only views them.
  std::string_view field;
  std::string_view note;
  std::string_view reason;

  static MessageError unexpected_eof(std::size_t at, std::size_t needed, std::size_t available);
  static MessageError trailing_bytes(std::size_t left);
  static MessageError bad_magic(std::uint32_t expected, std::uint32_t found);
  static MessageError opcode_mismatch(std::uint32_t expected, std::uint32_t found);
  static MessageError invalid_value(std::string_view field, std::uint64_t value);
  static MessageError length_overrun(std::string_view field, std::size_t len,
                                     std::size_t available);
  static MessageError unsupported(std::string_view field, std::string_view note);
  static MessageError unencodable(std::string_view field, std::string_view reason);

  // The display text, what the log shows when a message cannot be read or written:
  // "unexpected end of buffer: needed 4 bytes at offset 12, 2 available".
  std::string message() const;

  bool operator==(const MessageError&) const = default;
};

std::string_view kind_name(MessageError::Kind kind);

// The display text; the same as error.message().
std::string display(const MessageError& error);

// Diagnostic form: "UnexpectedEof { at: 12, needed: 4, available: 2 }".
void write_form(std::string& out, const MessageError& error);
void write_form(std::string& out, MessageError::Kind kind);

}  // namespace ostrel::protocol

// fmt::format("{}", error) gives the display text.
template <>
struct fmt::formatter<ostrel::protocol::MessageError> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const ostrel::protocol::MessageError& error, FormatContext& context) const {
    const std::string text = error.message();
    return fmt::formatter<std::string_view>::format(std::string_view(text), context);
  }
};
