#pragma once

// The input layer's one error. Every record and key-map text is outside input: a failure
// carries its reason and never a typed character or the text of a key.

#include <cstdint>
#include <expected>
#include <string>

namespace ostrel::assets {
struct AssetError;
}

namespace ostrel::input {

struct InputError {
  enum class Kind : std::uint8_t {
    Dat,        // the data decoder's error: "dat decode: {}"
    Mismatch,   // a field that must hold one value: "{}: got 0x{:08X}, expected 0x{:08X}"
    Malformed,  // a fixed reason: "malformed: {}"
    Message,    // a key-map text's reason, shown alone
    Io,         // an operating-system error: "i/o error: {}"
  };

  Kind kind = Kind::Message;
  std::string text;
  std::uint32_t found = 0;
  std::uint32_t expected = 0;

  static InputError dat(const assets::AssetError& error);
  static InputError mismatch(std::string what, std::uint32_t found, std::uint32_t expected);
  static InputError malformed(std::string what);
  static InputError message_of(std::string text);
  static InputError io(std::string text);

  std::string message() const;

  friend bool operator==(const InputError&, const InputError&) = default;
};

void write_form(std::string& out, const InputError& error);

template <class T>
using InputResult = std::expected<T, InputError>;

}  // namespace ostrel::input
