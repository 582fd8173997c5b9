#pragma once

// Text between the program (UTF-8, UTF-16 units) and the host's 8-bit code page.
// HostEncoding is the seam through which the runtime converts host text; Cp1252 is its
// Windows-1252 implementation. ChatConversion converts chat text for a host code page.

#include <ostrel/primitives/cp1252.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::primitives {

// Inputs of this many elements or more are refused: the range of a signed 32-bit count.
inline constexpr std::size_t kMaxTextElements = 2'147'483'647;

class HostEncoding {
 public:
  virtual ~HostEncoding() = default;

  // The diagnostic form: "Cp1252" for the Windows-1252 implementation.
  virtual std::string form() const = 0;
  // The units as 8-bit host text; none when the input is too long or cannot be converted.
  virtual std::optional<cp1252::Bytes> narrow(std::u16string_view units) const = 0;
  // The bytes as UTF-16 units; none when the input is too long or cannot be converted.
  virtual std::optional<std::u16string> widen(cp1252::ByteView bytes) const = 0;
  // The host's ANSI code page number.
  virtual std::uint32_t acp() const = 0;
  // The 8-bit form of a zero-terminated English wide-string field, cut at the first unit
  // that has no 8-bit form.
  virtual cp1252::Bytes english_ws_field(std::u16string_view units) const = 0;
};

// Shared by the runtime.
using HostEncodingHandle = std::shared_ptr<const HostEncoding>;

void write_form(std::string& out, const HostEncoding& encoding);

// Windows-1252 as the host code page.
class Cp1252 final : public HostEncoding {
 public:
  std::string form() const override { return "Cp1252"; }
  // Best fit for each unit; when anything is lost, the whole input escaped instead
  // (escape_non_ascii), so the text stays readable.
  std::optional<cp1252::Bytes> narrow(std::u16string_view units) const override;
  std::optional<std::u16string> widen(cp1252::ByteView bytes) const override;
  std::uint32_t acp() const override { return 1252; }
  cp1252::Bytes english_ws_field(std::u16string_view units) const override;
};

void write_form(std::string& out, const Cp1252& encoding);

// Up to the first zero unit, each unit's best-fit byte; stops without error at the first
// unit with no byte, or that is not "?" but maps to "?".
cp1252::Bytes english_ws_field(std::u16string_view units);

enum class ChatConversionError : std::uint8_t {
  UnsupportedCodePage = 0,  // the code page is neither 0 nor 1252
  TooLong = 1,              // 2,147,483,647 elements or more
};

std::string display(ChatConversionError error);
void write_form(std::string& out, ChatConversionError error);

// The host text and whether anything was lost (then the text is the escaped form).
struct NarrowedText {
  cp1252::Bytes bytes;
  bool lossy = false;

  bool operator==(const NarrowedText&) const = default;
};

void write_form(std::string& out, const NarrowedText& text);

// The chat text conversion of a host code page.
struct ChatConversion {
  std::uint32_t ansi_code_page = 0;  // 0 stands for 1252
  bool table = false;                // kept for the host code page that owns it; not consulted

  std::expected<std::u16string, ChatConversionError> to_wpstring(cp1252::ByteView bytes) const;
  std::expected<NarrowedText, ChatConversionError> to_spstring(std::u16string_view units) const;

  bool operator==(const ChatConversion&) const = default;
};

void write_form(std::string& out, const ChatConversion& conversion);

}  // namespace ostrel::primitives
