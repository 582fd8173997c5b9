#include <ostrel/protocol/error.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::protocol {

using primitives::RecordForm;

MessageError MessageError::unexpected_eof(std::size_t at, std::size_t needed,
                                          std::size_t available) {
  MessageError error;
  error.kind = Kind::UnexpectedEof;
  error.at = at;
  error.needed = needed;
  error.available = available;
  return error;
}

MessageError MessageError::trailing_bytes(std::size_t left) {
  MessageError error;
  error.kind = Kind::TrailingBytes;
  error.left = left;
  return error;
}

MessageError MessageError::bad_magic(std::uint32_t expected, std::uint32_t found) {
  MessageError error;
  error.kind = Kind::BadMagic;
  error.expected = expected;
  error.found = found;
  return error;
}

MessageError MessageError::opcode_mismatch(std::uint32_t expected, std::uint32_t found) {
  MessageError error;
  error.kind = Kind::OpcodeMismatch;
  error.expected = expected;
  error.found = found;
  return error;
}

MessageError MessageError::invalid_value(std::string_view field, std::uint64_t value) {
  MessageError error;
  error.kind = Kind::InvalidValue;
  error.field = field;
  error.value = value;
  return error;
}

MessageError MessageError::length_overrun(std::string_view field, std::size_t len,
                                          std::size_t available) {
  MessageError error;
  error.kind = Kind::LengthOverrun;
  error.field = field;
  error.len = len;
  error.available = available;
  return error;
}

MessageError MessageError::unsupported(std::string_view field, std::string_view note) {
  MessageError error;
  error.kind = Kind::Unsupported;
  error.field = field;
  error.note = note;
  return error;
}

MessageError MessageError::unencodable(std::string_view field, std::string_view reason) {
  MessageError error;
  error.kind = Kind::Unencodable;
  error.field = field;
  error.reason = reason;
  return error;
}

std::string MessageError::message() const {
  switch (kind) {
    case Kind::UnexpectedEof:
      return fmt::format("unexpected end of buffer: needed {} bytes at offset {}, {} available",
                         needed, at, available);
    case Kind::TrailingBytes:
      return fmt::format("{} trailing bytes after decoding the message body", left);
    case Kind::BadMagic:
      return fmt::format("bad magic: expected 0x{:04X}, found 0x{:08X}", expected, found);
    case Kind::OpcodeMismatch:
      return fmt::format("opcode mismatch: dispatched as 0x{:04X}, body says 0x{:08X}", expected,
                         found);
    case Kind::InvalidValue:
      return fmt::format("field `{}` holds invalid value {}", field, value);
    case Kind::LengthOverrun:
      return fmt::format("field `{}` declares length {}, which exceeds the {} bytes available",
                         field, len, available);
    case Kind::Unsupported:
      return fmt::format("`{}` is not decoded: {}", field, note);
    case Kind::Unencodable:
      return fmt::format("cannot encode `{}`: {}", field, reason);
  }
  return "unknown message error";
}

std::string_view kind_name(MessageError::Kind kind) {
  switch (kind) {
    case MessageError::Kind::UnexpectedEof:
      return "UnexpectedEof";
    case MessageError::Kind::TrailingBytes:
      return "TrailingBytes";
    case MessageError::Kind::BadMagic:
      return "BadMagic";
    case MessageError::Kind::OpcodeMismatch:
      return "OpcodeMismatch";
    case MessageError::Kind::InvalidValue:
      return "InvalidValue";
    case MessageError::Kind::LengthOverrun:
      return "LengthOverrun";
    case MessageError::Kind::Unsupported:
      return "Unsupported";
    case MessageError::Kind::Unencodable:
      return "Unencodable";
  }
  return "Unknown";
}

std::string display(const MessageError& error) {
  return error.message();
}

void write_form(std::string& out, MessageError::Kind kind) {
  out += kind_name(kind);
}

void write_form(std::string& out, const MessageError& error) {
  RecordForm form(out, kind_name(error.kind));
  switch (error.kind) {
    case MessageError::Kind::UnexpectedEof:
      form.field("at", error.at).field("needed", error.needed).field("available", error.available);
      break;
    case MessageError::Kind::TrailingBytes:
      form.field("left", error.left);
      break;
    case MessageError::Kind::BadMagic:
    case MessageError::Kind::OpcodeMismatch:
      form.field("expected", error.expected).field("found", error.found);
      break;
    case MessageError::Kind::InvalidValue:
      form.field("field", error.field).field("value", error.value);
      break;
    case MessageError::Kind::LengthOverrun:
      form.field("field", error.field).field("len", error.len).field("available", error.available);
      break;
    case MessageError::Kind::Unsupported:
      form.field("field", error.field).field("note", error.note);
      break;
    case MessageError::Kind::Unencodable:
      form.field("field", error.field).field("reason", error.reason);
      break;
  }
  form.end();
}

}  // namespace ostrel::protocol
