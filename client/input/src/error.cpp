#include <ostrel/input/error.hpp>

#include <ostrel/assets/error.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::input {

InputError InputError::dat(const assets::AssetError& error) {
  return InputError{Kind::Dat, error.message(), 0, 0};
}

InputError InputError::mismatch(std::string what, std::uint32_t found, std::uint32_t expected) {
  return InputError{Kind::Mismatch, std::move(what), found, expected};
}

InputError InputError::malformed(std::string what) {
  return InputError{Kind::Malformed, std::move(what), 0, 0};
}

InputError InputError::message_of(std::string text) {
  return InputError{Kind::Message, std::move(text), 0, 0};
}

InputError InputError::io(std::string text) {
  return InputError{Kind::Io, std::move(text), 0, 0};
}

std::string InputError::message() const {
  switch (kind) {
    case Kind::Dat:
      return fmt::format("dat decode: {}", text);
    case Kind::Mismatch:
      return fmt::format("{}: got 0x{:08X}, expected 0x{:08X}", text, found, expected);
    case Kind::Malformed:
      return fmt::format("malformed: {}", text);
    case Kind::Message:
      return text;
    case Kind::Io:
      return fmt::format("i/o error: {}", text);
  }
  return text;
}

void write_form(std::string& out, const InputError& error) {
  static constexpr const char* kKinds[] = {"Dat", "Mismatch", "Malformed", "Message", "Io"};
  primitives::RecordForm(out, kKinds[static_cast<int>(error.kind)])
      .field("text", error.text)
      .field("found", error.found)
      .field("expected", error.expected)
      .end();
}

}  // namespace ostrel::input
