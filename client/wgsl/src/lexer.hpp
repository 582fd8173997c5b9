#pragma once

// WGSL's tokens, with the template lists of the text found (the '<' and '>' that open and
// close `array<f32, 4>` told apart from the comparisons) as WGSL's own discovery finds them.

#include <ostrel/wgsl/error.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::wgsl::detail {

enum class Tok : std::uint8_t {
  End,
  Ident,
  Int,
  Float,
  And,
  AndAnd,
  Arrow,
  At,
  Slash,
  Bang,
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  Colon,
  Comma,
  Equal,
  EqualEqual,
  NotEqual,
  Greater,
  GreaterEqual,
  ShiftRight,
  Less,
  LessEqual,
  ShiftLeft,
  Percent,
  Minus,
  MinusMinus,
  Period,
  Plus,
  PlusPlus,
  Or,
  OrOr,
  LParen,
  RParen,
  Semicolon,
  Star,
  Tilde,
  Underscore,
  Xor,
  PlusEqual,
  MinusEqual,
  StarEqual,
  SlashEqual,
  PercentEqual,
  AndEqual,
  OrEqual,
  XorEqual,
  ShiftRightEqual,
  ShiftLeftEqual,
  TemplateStart,
  TemplateEnd,
};

// The token's text as a sentence shows it: "';'", "an identifier".
std::string describe(Tok kind);

struct Token {
  Tok kind = Tok::End;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// One-based line and column (in characters) of a byte offset.
struct Place {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};
Place place_of(std::string_view source, std::uint32_t offset);

// An error at a byte offset of the source.
WgslError error_at(std::string_view label, std::string_view source, std::uint32_t offset,
                   WgslError::Kind kind, std::string detail);

// The tokens of the text into `tokens` (emptied first), ending with one End token, template
// lists marked. The caller's list keeps its storage, so that one list read into again and
// again touches no fresh memory.
std::expected<void, WgslError> tokenize(std::string_view label, std::string_view source,
                                        std::vector<Token>& tokens);

}  // namespace ostrel::wgsl::detail
