#pragma once

// The one-line text form every plain record prints in, for logs, reports and the message
// texts handed to plugins:
//
//   Name { a: 1, b: 2.0 }      a record, fields in declaration order
//   Name                       a record without fields, or an enumeration's variant
//   Name(value)                a record or variant that wraps one value
//   None / Some(x)             optional values
//   [a, b]                     lists
//   "text"                     text, with \" \\ \n \r \t \0 and \u{hex} escapes
//
// A type takes part by providing, in its own namespace, a function found by argument-
// dependent lookup:
//
//   void write_form(std::string& out, const MyRecord& value);
//
// usually written with RecordForm:
//
//   void write_form(std::string& out, const Vec3& v) {
//     RecordForm(out, "Vec3").field("x", v.x).field("y", v.y).field("z", v.z).end();
//   }

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::primitives {

void write_form(std::string& out, bool value);
void write_form(std::string& out, double value);
void write_form(std::string& out, float value);
void write_form(std::string& out, std::string_view text);
inline void write_form(std::string& out, const std::string& text) {
  write_form(out, std::string_view(text));
}
inline void write_form(std::string& out, const char* text) {
  write_form(out, std::string_view(text));
}
void write_form(std::string& out, std::u16string_view text);
inline void write_form(std::string& out, const std::u16string& text) {
  write_form(out, std::u16string_view(text));
}

void write_signed(std::string& out, std::int64_t value);
void write_unsigned(std::string& out, std::uint64_t value);

template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
           !std::same_as<T, char32_t> && !std::same_as<T, char8_t> && !std::same_as<T, wchar_t>)
void write_form(std::string& out, T value) {
  if constexpr (std::is_signed_v<T>) {
    write_signed(out, static_cast<std::int64_t>(value));
  } else {
    write_unsigned(out, static_cast<std::uint64_t>(value));
  }
}

// Hexadecimal forms as the protocol's texts spell them: "0x" then upper-case digits,
// zero-padded to `digits`.
std::string hex(std::uint64_t value, int digits);
void write_hex(std::string& out, std::uint64_t value, int digits);

template <class T>
void write_form(std::string& out, const std::optional<T>& value);
template <class T, class A>
void write_form(std::string& out, const std::vector<T, A>& items);
template <class T, std::size_t N>
void write_form(std::string& out, const std::array<T, N>& items);
template <class T>
void write_form(std::string& out, std::span<const T> items);
template <class A, class B>
void write_form(std::string& out, const std::pair<A, B>& pair);

template <class T>
void write_list(std::string& out, const T& items) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) {
      out += ", ";
    }
    first = false;
    write_form(out, item);
  }
  out += ']';
}

template <class T>
void write_form(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  write_form(out, *value);
  out += ')';
}

template <class T, class A>
void write_form(std::string& out, const std::vector<T, A>& items) {
  write_list(out, items);
}

template <class T, std::size_t N>
void write_form(std::string& out, const std::array<T, N>& items) {
  write_list(out, items);
}

template <class T>
void write_form(std::string& out, std::span<const T> items) {
  write_list(out, items);
}

// A pair prints as a parenthesised tuple: (key, value).
template <class A, class B>
void write_form(std::string& out, const std::pair<A, B>& pair) {
  out += '(';
  write_form(out, pair.first);
  out += ", ";
  write_form(out, pair.second);
  out += ')';
}

// Builds "Name { a: 1, b: 2 }"; with no fields, "Name".
class RecordForm {
 public:
  RecordForm(std::string& out, std::string_view name) : out_(out) { out_ += name; }
  RecordForm(const RecordForm&) = delete;
  RecordForm& operator=(const RecordForm&) = delete;

  template <class T>
  RecordForm& field(std::string_view name, const T& value) {
    out_ += fields_ == 0 ? " { " : ", ";
    ++fields_;
    out_ += name;
    out_ += ": ";
    write_form(out_, value);
    return *this;
  }

  // Adds a field whose value text is already written.
  RecordForm& raw_field(std::string_view name, std::string_view text);

  void end() {
    if (fields_ > 0) {
      out_ += " }";
    }
  }

 private:
  std::string& out_;
  int fields_ = 0;
};

// "Name(value)", for records and variants that wrap one value.
template <class T>
void write_wrapped(std::string& out, std::string_view name, const T& value) {
  out += name;
  out += '(';
  write_form(out, value);
  out += ')';
}

template <class T>
std::string to_form(const T& value) {
  std::string out;
  write_form(out, value);
  return out;
}

}  // namespace ostrel::primitives
