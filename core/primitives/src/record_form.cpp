#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf16.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace ostrel::primitives {

namespace {

// Lays out the shortest round-trip digits of a finite, non-zero value. `scientific` is the
// text std::to_chars gives in scientific form ("-1.2345e+06"): a mantissa with at most one
// digit before the point and a signed exponent.
void lay_out(std::string& out, std::string_view scientific) {
  bool negative = false;
  if (!scientific.empty() && scientific.front() == '-') {
    negative = true;
    scientific.remove_prefix(1);
  }
  const auto e = scientific.find('e');
  const std::string_view mantissa = scientific.substr(0, e);
  int exponent = 0;
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                  scientific.data() + scientific.size(), exponent);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') {
      digits += c;
    }
  }
  if (negative) {
    out += '-';
  }
  // Plain notation from 0.0001 up to below 1e16, exponent form outside.
  if (exponent < -4 || exponent >= 16) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += fmt::format("{}", exponent);
    return;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return;
  }
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    out += ".0";
    return;
  }
  out.append(digits, 0, whole);
  out += '.';
  out.append(digits, whole);
}

template <class F>
void write_float(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  lay_out(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void write_code_point(std::string& out, char32_t c) {
  switch (c) {
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    return;
  }
  utf8::append(out, c);
}

}  // namespace

void write_form(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void write_form(std::string& out, double value) {
  write_float(out, value);
}

void write_form(std::string& out, float value) {
  write_float(out, value);
}

void write_signed(std::string& out, std::int64_t value) {
  out += fmt::format("{}", value);
}

void write_unsigned(std::string& out, std::uint64_t value) {
  out += fmt::format("{}", value);
}

void write_form(std::string& out, std::string_view text) {
  out += '"';
  // UTF-8 in, escapes for control characters; a byte that is not valid UTF-8 prints as
  // U+FFFD so the text stays one line of valid UTF-8.
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = utf8::decode_at(text, i);
    write_code_point(out, decoded.code.value_or(0xFFFD));
    i += decoded.length;
  }
  out += '"';
}

void write_form(std::string& out, std::u16string_view text) {
  out += '"';
  // An unpaired surrogate prints as U+FFFD, as a bad UTF-8 byte does above.
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = utf16::decode_at(text, i);
    write_code_point(out, decoded.code.value_or(0xFFFD));
    i += decoded.length;
  }
  out += '"';
}

std::string hex(std::uint64_t value, int digits) {
  return fmt::format("0x{:0{}X}", value, digits);
}

void write_hex(std::string& out, std::uint64_t value, int digits) {
  out += hex(value, digits);
}

RecordForm& RecordForm::raw_field(std::string_view name, std::string_view text) {
  out_ += fields_ == 0 ? " { " : ", ";
  ++fields_;
  out_ += name;
  out_ += ": ";
  out_ += text;
  return *this;
}

}  // namespace ostrel::primitives
