#include "lexer.hpp"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace ostrel::wgsl::detail {

namespace {

bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_ident_char(char c) {
  return is_ident_start(c) || (c >= '0' && c <= '9');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct Punct {
  std::string_view text;
  Tok kind;
};

// Longest first, so that ">>=" is taken before ">>" and ">".
constexpr Punct kPunctuation[] = {
    {">>=", Tok::ShiftRightEqual},
    {"<<=", Tok::ShiftLeftEqual},
    {"&&", Tok::AndAnd},
    {"||", Tok::OrOr},
    {"->", Tok::Arrow},
    {"==", Tok::EqualEqual},
    {"!=", Tok::NotEqual},
    {">=", Tok::GreaterEqual},
    {"<=", Tok::LessEqual},
    {">>", Tok::ShiftRight},
    {"<<", Tok::ShiftLeft},
    {"--", Tok::MinusMinus},
    {"++", Tok::PlusPlus},
    {"+=", Tok::PlusEqual},
    {"-=", Tok::MinusEqual},
    {"*=", Tok::StarEqual},
    {"/=", Tok::SlashEqual},
    {"%=", Tok::PercentEqual},
    {"&=", Tok::AndEqual},
    {"|=", Tok::OrEqual},
    {"^=", Tok::XorEqual},
    {"&", Tok::And},
    {"@", Tok::At},
    {"/", Tok::Slash},
    {"!", Tok::Bang},
    {"[", Tok::LBracket},
    {"]", Tok::RBracket},
    {"{", Tok::LBrace},
    {"}", Tok::RBrace},
    {":", Tok::Colon},
    {",", Tok::Comma},
    {"=", Tok::Equal},
    {">", Tok::Greater},
    {"<", Tok::Less},
    {"%", Tok::Percent},
    {"-", Tok::Minus},
    {".", Tok::Period},
    {"+", Tok::Plus},
    {"|", Tok::Or},
    {"(", Tok::LParen},
    {")", Tok::RParen},
    {";", Tok::Semicolon},
    {"*", Tok::Star},
    {"~", Tok::Tilde},
    {"^", Tok::Xor},
};

// For each ASCII character, the punctuation it begins, in the list's (longest first) order.
struct PunctStarts {
  std::array<std::uint8_t, 4> index{};
  std::uint8_t count = 0;
};

constexpr std::array<PunctStarts, 128> kPunctuationByFirst = [] {
  std::array<PunctStarts, 128> table{};
  for (std::size_t i = 0; i < std::size(kPunctuation); ++i) {
    PunctStarts& starts = table[static_cast<unsigned char>(kPunctuation[i].text[0])];
    starts.index[starts.count++] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

class Lexer {
 public:
  Lexer(std::string_view label, std::string_view source, std::vector<Token>& tokens)
      : label_(label), source_(source), tokens_(tokens) {}

  std::expected<void, WgslError> run() {
    while (true) {
      if (auto skipped = skip_space_and_comments(); !skipped) {
        return std::unexpected(skipped.error());
      }
      if (at_ >= source_.size()) {
        break;
      }
      const char c = source_[at_];
      if (is_digit(c) || (c == '.' && at_ + 1 < source_.size() && is_digit(source_[at_ + 1]))) {
        if (auto number = read_number(); !number) {
          return std::unexpected(number.error());
        }
        continue;
      }
      if (is_ident_start(c)) {
        const std::size_t start = at_;
        while (at_ < source_.size() && is_ident_char(source_[at_])) {
          ++at_;
        }
        const std::string_view text = source_.substr(start, at_ - start);
        if (text == "_") {
          push(Tok::Underscore, start);
        } else if (text.starts_with("__")) {
          return std::unexpected(fail(start, WgslError::Kind::Invalid,
                                      fmt::format("{} begins with two underscores, which WGSL "
                                                  "keeps for itself",
                                                  text)));
        } else {
          push(Tok::Ident, start);
        }
        continue;
      }
      bool matched = false;
      const PunctStarts& starts = kPunctuationByFirst[static_cast<unsigned char>(c) & 0x7f];
      for (std::size_t k = 0; k < starts.count; ++k) {
        const Punct& punct = kPunctuation[starts.index[k]];
        if (punct.text[0] == c && source_.substr(at_).starts_with(punct.text)) {
          const std::size_t start = at_;
          at_ += punct.text.size();
          push(punct.kind, start);
          matched = true;
          break;
        }
      }
      if (!matched) {
        if (static_cast<unsigned char>(c) >= 0x80) {
          return std::unexpected(
              fail(at_, WgslError::Kind::Unsupported,
                   "a character outside ASCII stands outside a comment; this front end takes "
                   "ASCII names only"));
        }
        return std::unexpected(fail(at_, WgslError::Kind::Syntax,
                                    fmt::format("the character '{}' is not part of WGSL", c)));
      }
    }
    tokens_.push_back(Token{Tok::End, static_cast<std::uint32_t>(source_.size()), 0});
    discover_templates();
    return {};
  }

 private:
  WgslError fail(std::size_t offset, WgslError::Kind kind, std::string detail) const {
    return error_at(label_, source_, static_cast<std::uint32_t>(offset), kind, std::move(detail));
  }

  void push(Tok kind, std::size_t start) {
    tokens_.push_back(
        Token{kind, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at_ - start)});
  }

  std::expected<void, WgslError> skip_space_and_comments() {
    while (at_ < source_.size()) {
      const char c = source_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++at_;
        continue;
      }
      if (c == '/' && at_ + 1 < source_.size() && source_[at_ + 1] == '/') {
        while (at_ < source_.size() && source_[at_] != '\n') {
          ++at_;
        }
        continue;
      }
      if (c == '/' && at_ + 1 < source_.size() && source_[at_ + 1] == '*') {
        // Block comments nest in WGSL.
        const std::size_t start = at_;
        int depth = 0;
        do {
          if (at_ + 1 < source_.size() && source_[at_] == '/' && source_[at_ + 1] == '*') {
            ++depth;
            at_ += 2;
          } else if (at_ + 1 < source_.size() && source_[at_] == '*' && source_[at_ + 1] == '/') {
            --depth;
            at_ += 2;
          } else if (at_ < source_.size()) {
            ++at_;
          } else {
            return std::unexpected(
                fail(start, WgslError::Kind::Syntax, "this block comment is never closed"));
          }
        } while (depth > 0);
        continue;
      }
      break;
    }
    return {};
  }

  std::expected<void, WgslError> read_number() {
    const std::size_t start = at_;
    if (source_[at_] == '0' && at_ + 1 < source_.size() &&
        (source_[at_ + 1] == 'x' || source_[at_ + 1] == 'X')) {
      at_ += 2;
      const std::size_t digits = at_;
      while (at_ < source_.size() && is_hex_digit(source_[at_])) {
        ++at_;
      }
      if (at_ < source_.size() &&
          (source_[at_] == '.' || source_[at_] == 'p' || source_[at_] == 'P')) {
        return std::unexpected(fail(start, WgslError::Kind::Unsupported,
                                    "hexadecimal floating-point literals are outside the WGSL "
                                    "this front end takes"));
      }
      if (at_ == digits) {
        return std::unexpected(
            fail(start, WgslError::Kind::Syntax, "a hexadecimal literal needs digits"));
      }
      if (at_ < source_.size() && (source_[at_] == 'i' || source_[at_] == 'u')) {
        ++at_;
      }
      return finish_number(start, Tok::Int);
    }
    bool is_float = false;
    while (at_ < source_.size() && is_digit(source_[at_])) {
      ++at_;
    }
    const std::size_t whole_end = at_;
    if (at_ < source_.size() && source_[at_] == '.') {
      is_float = true;
      ++at_;
      while (at_ < source_.size() && is_digit(source_[at_])) {
        ++at_;
      }
    }
    if (at_ < source_.size() && (source_[at_] == 'e' || source_[at_] == 'E')) {
      std::size_t exponent = at_ + 1;
      if (exponent < source_.size() && (source_[exponent] == '+' || source_[exponent] == '-')) {
        ++exponent;
      }
      if (exponent < source_.size() && is_digit(source_[exponent])) {
        is_float = true;
        at_ = exponent;
        while (at_ < source_.size() && is_digit(source_[at_])) {
          ++at_;
        }
      }
    }
    if (at_ < source_.size()) {
      const char suffix = source_[at_];
      if (suffix == 'h') {
        return std::unexpected(
            fail(start, WgslError::Kind::Unsupported,
                 "f16 is outside the WGSL this front end takes (house rule: no f16)"));
      }
      if (suffix == 'f') {
        is_float = true;
        ++at_;
      } else if (!is_float && (suffix == 'i' || suffix == 'u')) {
        ++at_;
      }
    }
    if (!is_float && whole_end - start > 1 && source_[start] == '0') {
      return std::unexpected(
          fail(start, WgslError::Kind::Syntax, "a decimal integer literal cannot begin with 0"));
    }
    return finish_number(start, is_float ? Tok::Float : Tok::Int);
  }

  std::expected<void, WgslError> finish_number(std::size_t start, Tok kind) {
    if (at_ < source_.size() && is_ident_char(source_[at_])) {
      return std::unexpected(fail(
          start, WgslError::Kind::Syntax,
          fmt::format("{} is not a number WGSL reads", source_.substr(start, at_ - start + 1))));
    }
    push(kind, start);
    return {};
  }

  // WGSL's template list discovery, over tokens: an identifier followed by '<' opens a
  // candidate list, which a '>' at the same bracket depth closes; an assignment, ';', '{' or
  // ':' ends every candidate, a closing bracket and '&&' or '||' end those at their depth.
  void discover_templates() {
    struct Pending {
      std::size_t index;
      int depth;
    };
    std::vector<Pending> pending;
    int depth = 0;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const Tok kind = tokens_[i].kind;
      switch (kind) {
        case Tok::Ident:
          if (i + 1 < tokens_.size() && tokens_[i + 1].kind == Tok::Less) {
            pending.push_back(Pending{i + 1, depth});
            ++i;
          }
          break;
        case Tok::Greater:
        case Tok::GreaterEqual:
        case Tok::ShiftRight:
        case Tok::ShiftRightEqual:
          if (!pending.empty() && pending.back().depth == depth) {
            tokens_[pending.back().index].kind = Tok::TemplateStart;
            pending.pop_back();
            split_closing(i);
          }
          break;
        case Tok::LParen:
        case Tok::LBracket:
          ++depth;
          break;
        case Tok::RParen:
        case Tok::RBracket:
          while (!pending.empty() && pending.back().depth == depth) {
            pending.pop_back();
          }
          depth = depth > 0 ? depth - 1 : 0;
          break;
        case Tok::Equal:
        case Tok::PlusEqual:
        case Tok::MinusEqual:
        case Tok::StarEqual:
        case Tok::SlashEqual:
        case Tok::PercentEqual:
        case Tok::AndEqual:
        case Tok::OrEqual:
        case Tok::XorEqual:
        case Tok::ShiftLeftEqual:
        case Tok::Semicolon:
        case Tok::LBrace:
        case Tok::Colon:
          pending.clear();
          depth = 0;
          break;
        case Tok::AndAnd:
        case Tok::OrOr:
          while (!pending.empty() && pending.back().depth == depth) {
            pending.pop_back();
          }
          break;
        default:
          break;
      }
    }
  }

  // Makes token i a template end of one character; what followed the '>' in the same token
  // (">" of ">>", "=" of ">=") becomes a token of its own after it.
  void split_closing(std::size_t i) {
    const Token whole = tokens_[i];
    Tok rest = Tok::End;
    switch (whole.kind) {
      case Tok::GreaterEqual:
        rest = Tok::Equal;
        break;
      case Tok::ShiftRight:
        rest = Tok::Greater;
        break;
      case Tok::ShiftRightEqual:
        rest = Tok::GreaterEqual;
        break;
      default:
        break;
    }
    tokens_[i] = Token{Tok::TemplateEnd, whole.offset, 1};
    if (rest != Tok::End) {
      tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     Token{rest, whole.offset + 1, whole.length - 1});
    }
  }

  std::string_view label_;
  std::string_view source_;
  std::size_t at_ = 0;
  std::vector<Token>& tokens_;
};

}  // namespace

std::string describe(Tok kind) {
  switch (kind) {
    case Tok::End:
      return "the end of the text";
    case Tok::Ident:
      return "a name";
    case Tok::Int:
      return "an integer literal";
    case Tok::Float:
      return "a floating-point literal";
    case Tok::TemplateStart:
      return "'<'";
    case Tok::TemplateEnd:
      return "'>'";
    default:
      break;
  }
  for (const Punct& punct : kPunctuation) {
    if (punct.kind == kind) {
      return fmt::format("'{}'", punct.text);
    }
  }
  return "a token";
}

Place place_of(std::string_view source, std::uint32_t offset) {
  Place place;
  const std::size_t end = offset < source.size() ? offset : source.size();
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(source[i]);
    if (c == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      // A continuation byte of UTF-8 does not begin a character.
      ++place.column;
    }
  }
  return place;
}

WgslError error_at(std::string_view label, std::string_view source, std::uint32_t offset,
                   WgslError::Kind kind, std::string detail) {
  const Place place = place_of(source, offset);
  return WgslError{kind, std::string(label), place.line, place.column, std::move(detail)};
}

std::expected<void, WgslError> tokenize(std::string_view label, std::string_view source,
                                        std::vector<Token>& tokens) {
  tokens.clear();
  return Lexer(label, source, tokens).run();
}

}  // namespace ostrel::wgsl::detail
