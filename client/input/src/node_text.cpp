#include <ostrel/input/node_text.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/hex_digit.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <optional>

namespace ostrel::input {

namespace {

constexpr std::uint32_t kWrapBudget = 80;
constexpr std::uint32_t kWrapLevels = 3;

struct Token {
  enum class Kind : std::uint8_t { Word, Quoted, Open, Close };
  Kind kind = Kind::Word;
  std::string text;
  // The bracket itself.
  char bracket = 0;
};

char closer_of(char open) {
  switch (open) {
    case '[':
      return ']';
    case '(':
      return ')';
    default:
      return '}';
  }
}

bool is_open(char c) {
  return c == '[' || c == '(' || c == '{';
}
bool is_close(char c) {
  return c == ']' || c == ')' || c == '}';
}

// The length of the separator (white space or a comma) at `at`, or 0.
std::size_t separator_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) {
    // ASCII, the whole of a usual file: tab to carriage return, space and the comma.
    return (byte >= 0x09 && byte <= 0x0D) || byte == ' ' || byte == ',' ? 1 : 0;
  }
  const auto decoded = primitives::utf8::decode_at(text, at);
  return decoded.code && client_contract::is_white_space(*decoded.code) ? decoded.length : 0;
}

InputResult<std::vector<Token>> tokens_of(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t n = separator_at(text, at); n != 0) {
      at += n;
      continue;
    }
    const char c = text[at];
    if (c == '#') {
      const std::size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (is_open(c)) {
      tokens.push_back(Token{Token::Kind::Open, {}, c});
      ++at;
      continue;
    }
    if (is_close(c)) {
      tokens.push_back(Token{Token::Kind::Close, {}, c});
      ++at;
      continue;
    }
    if (c == '"') {
      std::string quoted;
      ++at;
      bool closed = false;
      while (at < text.size()) {
        const char q = text[at];
        if (q == '"') {
          ++at;
          closed = true;
          break;
        }
        if (q == '\\') {
          if (at + 1 >= text.size()) {
            return std::unexpected(InputError::message_of("unterminated escape"));
          }
          const char e = text[at + 1];
          if (e == 'n') {
            quoted += '\n';
          } else if (e == 'r') {
            quoted += '\r';
          } else if (e == 't') {
            quoted += '\t';
          } else {
            // Any other character stands for itself, a whole one.
            const auto decoded = primitives::utf8::decode_at(text, at + 1);
            quoted.append(text.substr(at + 1, decoded.length));
            at += 1 + decoded.length;
            continue;
          }
          at += 2;
          continue;
        }
        quoted += q;
        ++at;
      }
      if (!closed) {
        return std::unexpected(InputError::message_of("unterminated string"));
      }
      tokens.push_back(Token{Token::Kind::Quoted, std::move(quoted), 0});
      continue;
    }
    const std::size_t start = at;
    while (at < text.size()) {
      const char w = text[at];
      if (w == '#' || is_open(w) || is_close(w) || separator_at(text, at) != 0) {
        break;
      }
      ++at;
    }
    tokens.push_back(Token{Token::Kind::Word, std::string(text.substr(start, at - start)), 0});
  }
  return tokens;
}

// An unsigned number of the given base (optional leading "+") that fits 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view digits, std::uint32_t base) {
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    const auto digit = primitives::hex_digit(c);
    if (!digit || static_cast<std::uint32_t>(*digit) >= base) {
      return std::nullopt;
    }
    value = value * base + static_cast<std::uint32_t>(*digit);
    if (value > 0xFFFFFFFFU) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

NodeName word_name(std::string word) {
  if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    if (const auto value = parse_u32(std::string_view(word).substr(2), 16)) {
      return NodeName::hex(*value);
    }
  }
  if (const auto value = parse_u32(word, 10)) {
    return NodeName::number(*value);
  }
  return NodeName::of_text(std::move(word));
}

bool needs_quotes(std::string_view text) {
  if (text.empty()) {
    return true;
  }
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    switch (c) {
      case '"':
      case '#':
      case '(':
      case ')':
      case ',':
      case '[':
      case '\\':
      case ']':
      case '{':
      case '}':
        return true;
      default:
        break;
    }
    // Every character the reader splits words at, Unicode white space beyond ASCII too.
    if (const std::size_t n = separator_at(text, at); n != 0) {
      return true;
    }
    at += primitives::utf8::decode_at(text, at).length;
  }
  return false;
}

}  // namespace

std::string NodeName::as_text() const {
  switch (kind) {
    case Kind::Text:
      return text;
    case Kind::Number:
      return std::to_string(value);
    case Kind::Hex:
      return fmt::format("0x{:08X}", value);
  }
  return text;
}

InputResult<FileNode> read_file_nodes(std::string_view text) {
  const auto tokens = OSTREL_TRY(tokens_of(text));
  FileNode root;
  struct Open {
    FileNode* node;
    char closer;
  };
  // The lists open now, innermost last; the root stands at the bottom. A node on this stack
  // stays put: its own parent gains no children while it is open.
  std::vector<Open> open{Open{&root, 0}};
  FileNode* last_name = nullptr;
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::Kind::Word:
      case Token::Kind::Quoted: {
        NodeName name = token.kind == Token::Kind::Quoted ? NodeName::of_text(token.text)
                                                          : word_name(token.text);
        last_name = &open.back().node->children.emplace_back(FileNode{std::move(name), {}});
        break;
      }
      case Token::Kind::Open: {
        if (last_name == nullptr) {
          return std::unexpected(
              InputError::message_of(fmt::format("unexpected '{}'", token.bracket)));
        }
        if (open.size() > kMaxNodeDepth) {
          return std::unexpected(InputError::message_of(
              fmt::format("lists nest deeper than {} levels", kMaxNodeDepth)));
        }
        open.push_back(Open{last_name, closer_of(token.bracket)});
        last_name = nullptr;
        break;
      }
      case Token::Kind::Close: {
        if (open.size() == 1) {
          return std::unexpected(
              InputError::message_of(fmt::format("unexpected '{}'", token.bracket)));
        }
        if (open.back().closer != token.bracket) {
          return std::unexpected(InputError::message_of(fmt::format(
              "'{}' closes a list opened for '{}'", token.bracket, open.back().closer)));
        }
        open.pop_back();
        last_name = nullptr;
        break;
      }
    }
  }
  if (open.size() > 1) {
    return std::unexpected(InputError::message_of(
        fmt::format("a list is never closed with '{}'", open.back().closer)));
  }
  return root;
}

std::uint32_t Formatter::check_wrap_tree(const FileNode& node, std::uint32_t budget,
                                         std::uint32_t levels) {
  if (levels == 0) {
    return budget + 1;
  }
  std::uint32_t w = static_cast<std::uint32_t>(node.name.as_text().size());
  if (node.children.empty()) {
    return w;
  }
  w += 6;
  if (w > budget) {
    return w;
  }
  for (const FileNode& child : node.children) {
    w += check_wrap_tree(child, w > budget ? 0 : budget - w, levels - 1);
    if (w > budget) {
      break;
    }
  }
  return w;
}

void Formatter::indent() {
  out_.append(std::size_t{2} * depth_, ' ');
}

void Formatter::write_name(const NodeName& name) {
  const std::string text = name.as_text();
  if (name.kind != NodeName::Kind::Text || !needs_quotes(text)) {
    out_ += text;
    return;
  }
  out_ += '"';
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '"' || c == '\\') {
      out_ += '\\';
    }
    out_ += c;
  }
  out_ += '"';
}

void Formatter::format_subnodes(const FileNode& node) {
  bool first = true;
  for (const FileNode& child : node.children) {
    if (depth_ == 0) {
      line_feed_due_ = true;
    }
    bool wide = false;
    if (lines_) {
      wide = check_wrap_tree(child, kWrapBudget, kWrapLevels) > kWrapBudget;
      if (line_feed_due_ || (!first && wide)) {
        out_ += '\n';
        line_feed_due_ = false;
      }
    } else if (line_feed_due_) {
      out_ += '\n';
      line_feed_due_ = false;
    }
    if (lines_ && depth_ > 0) {
      indent();
    }
    write_name(child.name);
    if (!child.children.empty()) {
      const bool outer_lines = lines_;
      lines_ = wide;
      out_ += wide ? '\n' : ' ';
      if (lines_ && depth_ > 0) {
        indent();
      }
      out_ += '[';
      out_ += lines_ ? '\n' : ' ';
      ++depth_;
      format_subnodes(child);
      --depth_;
      if (depth_ > 0 && lines_) {
        indent();
      }
      out_ += ']';
      line_feed_due_ = lines_;
      lines_ = outer_lines;
    }
    out_ += lines_ ? '\n' : ' ';
    first = false;
  }
}

}  // namespace ostrel::input
