#include <ostrel/primitives/text.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::primitives {

namespace {

// Best fit for every unit; reports whether anything was lost: a unit with no byte, or a
// unit other than "?" itself that came out as "?" (the fullwidth question mark does).
NarrowedText narrow_units(std::u16string_view units) {
  NarrowedText result;
  result.bytes.reserve(units.size());
  for (char16_t unit : units) {
    auto byte = cp1252::best_fit_byte(unit);
    if (!byte || (*byte == '?' && unit != u'?')) {
      result.lossy = true;
      break;
    }
    result.bytes.push_back(*byte);
  }
  if (result.lossy) {
    // Once anything is lost, every non-ASCII unit is escaped, also those that had a byte.
    result.bytes = cp1252::escape_non_ascii(units);
  }
  return result;
}

bool supported(std::uint32_t code_page) {
  return code_page == 0 || code_page == 1252;
}

std::u16string widen_bytes(cp1252::ByteView bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    units.push_back(cp1252::byte_to_unit(byte));
  }
  return units;
}

}  // namespace

void write_form(std::string& out, const HostEncoding& encoding) {
  out += encoding.form();
}

void write_form(std::string& out, const Cp1252& encoding) {
  out += encoding.form();
}

std::optional<cp1252::Bytes> Cp1252::narrow(std::u16string_view units) const {
  if (units.size() >= kMaxTextElements) {
    return std::nullopt;
  }
  return narrow_units(units).bytes;
}

std::optional<std::u16string> Cp1252::widen(cp1252::ByteView bytes) const {
  if (bytes.size() >= kMaxTextElements) {
    return std::nullopt;
  }
  return widen_bytes(bytes);
}

cp1252::Bytes Cp1252::english_ws_field(std::u16string_view units) const {
  return primitives::english_ws_field(units);
}

cp1252::Bytes english_ws_field(std::u16string_view units) {
  cp1252::Bytes bytes;
  for (char16_t unit : units) {
    if (unit == 0) {
      break;
    }
    auto byte = cp1252::best_fit_byte(unit);
    if (!byte || (*byte == '?' && unit != u'?')) {
      break;
    }
    bytes.push_back(*byte);
  }
  return bytes;
}

std::string display(ChatConversionError error) {
  switch (error) {
    case ChatConversionError::UnsupportedCodePage:
      return "The host code page is not supported for chat text.";
    case ChatConversionError::TooLong:
      return "The chat text is too long to convert.";
  }
  return "The chat text could not be converted.";
}

void write_form(std::string& out, ChatConversionError error) {
  switch (error) {
    case ChatConversionError::UnsupportedCodePage:
      out += "UnsupportedCodePage";
      return;
    case ChatConversionError::TooLong:
      out += "TooLong";
      return;
  }
  out += "Unknown";
}

void write_form(std::string& out, const NarrowedText& text) {
  RecordForm(out, "NarrowedText").field("bytes", text.bytes).field("lossy", text.lossy).end();
}

std::expected<std::u16string, ChatConversionError> ChatConversion::to_wpstring(
    cp1252::ByteView bytes) const {
  if (bytes.size() >= kMaxTextElements) {
    return std::unexpected(ChatConversionError::TooLong);
  }
  if (!supported(ansi_code_page)) {
    return std::unexpected(ChatConversionError::UnsupportedCodePage);
  }
  return widen_bytes(bytes);
}

std::expected<NarrowedText, ChatConversionError> ChatConversion::to_spstring(
    std::u16string_view units) const {
  if (units.size() >= kMaxTextElements) {
    return std::unexpected(ChatConversionError::TooLong);
  }
  if (!supported(ansi_code_page)) {
    return std::unexpected(ChatConversionError::UnsupportedCodePage);
  }
  return narrow_units(units);
}

void write_form(std::string& out, const ChatConversion& conversion) {
  RecordForm(out, "ChatConversion")
      .field("ansi_code_page", conversion.ansi_code_page)
      .field("table", conversion.table)
      .end();
}

}  // namespace ostrel::primitives
