#include <ostrel/input/node_text.hpp>

#include "flat_nodes.hpp"

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/hex_digit.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <optional>

namespace ostrel::input {

namespace {

constexpr std::uint32_t kWrapBudget = 80;
constexpr std::uint32_t kWrapLevels = 3;

// What a byte does outside a quoted text.
enum ByteClass : std::uint8_t { kWordByte, kSeparator, kComment, kOpen, kClose, kQuote, kHigh };

constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t byte = 0x80; byte < classes.size(); ++byte) {
    classes[byte] = kHigh;
  }
  // ASCII, the whole of a usual file: tab to carriage return, space and the comma.
  for (unsigned char c : {'\t', '\n', '\v', '\f', '\r', ' ', ','}) {
    classes[c] = kSeparator;
  }
  for (unsigned char c : {'[', '(', '{'}) {
    classes[c] = kOpen;
  }
  for (unsigned char c : {']', ')', '}'}) {
    classes[c] = kClose;
  }
  classes['#'] = kComment;
  classes['"'] = kQuote;
  return classes;
}();

ByteClass class_of(char c) {
  return static_cast<ByteClass>(kByteClasses[static_cast<unsigned char>(c)]);
}

// Sixteen bytes looked at together, so that the end of a word or of a run of spaces is found
// without a branch per byte (a reader's time goes mostly to the branches it guesses wrong).
// The vector extension of g++ and clang, which every target of theirs supports.
constexpr std::size_t kBlockSize = 16;
using Block = unsigned char __attribute__((vector_size(kBlockSize)));
using BlockMask = signed char __attribute__((vector_size(kBlockSize)));

Block block_at(const char* at) {
  Block block;
  std::memcpy(&block, at, kBlockSize);
  return block;
}

// The number of leading bytes whose mask is 0: kBlockSize when none is set.
std::size_t leading_clear(BlockMask mask) {
  std::array<std::uint64_t, 2> halves{};
  static_assert(sizeof(halves) == kBlockSize);
  std::memcpy(halves.data(), &mask, kBlockSize);
  // Each byte of the mask is 0 or 0xFF: one bit of each, in byte order, gathered into the top
  // byte of the product. No branch on which half holds the first set byte, which no guess
  // gets right.
  constexpr std::uint64_t kOneBitEach =
      std::endian::native == std::endian::little ? 0x8040201008040201ULL : 0x0102040810204080ULL;
  const auto gathered = [](std::uint64_t half) {
    return static_cast<std::uint32_t>(((half & kOneBitEach) * 0x0101010101010101ULL) >> 56);
  };
  const std::uint32_t bits = gathered(halves[0]) | gathered(halves[1]) << 8 | 1U << kBlockSize;
  return static_cast<std::size_t>(std::countr_zero(bits));
}

BlockMask ascii_separators(Block b) {
  return (b - 9) < 5 || b == ' ' || b == ',';
}

// The bytes class_of puts outside kWordByte and kQuote.
BlockMask word_enders(Block b) {
  return ascii_separators(b) || b == '#' || b == '[' || b == ']' || b == '(' || b == ')' ||
         b == '{' || b == '}' || b >= 0x80;
}

// The first byte from `at` on that is not an ASCII separator.
std::size_t skip_ascii_separators(std::string_view text, std::size_t at) {
  while (at + kBlockSize <= text.size()) {
    const std::size_t n = leading_clear(~ascii_separators(block_at(text.data() + at)));
    at += n;
    if (n < kBlockSize) {
      return at;
    }
  }
  while (at < text.size() && class_of(text[at]) == kSeparator) {
    ++at;
  }
  return at;
}

// The first byte from `at` on that is neither an ASCII byte of a word nor a quotation mark.
std::size_t skip_ascii_word(std::string_view text, std::size_t at) {
  while (at + kBlockSize <= text.size()) {
    const std::size_t n = leading_clear(word_enders(block_at(text.data() + at)));
    at += n;
    if (n < kBlockSize) {
      return at;
    }
  }
  while (at < text.size() && (class_of(text[at]) == kWordByte || class_of(text[at]) == kQuote)) {
    ++at;
  }
  return at;
}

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

// The length of the separator (white space or a comma) at `at`, or 0.
std::size_t separator_at(std::string_view text, std::size_t at) {
  const ByteClass byte_class = class_of(text[at]);
  if (byte_class != kHigh) {
    return byte_class == kSeparator ? 1 : 0;
  }
  const auto decoded = primitives::utf8::decode_at(text, at);
  return decoded.code && client_contract::is_white_space(*decoded.code) ? decoded.length : 0;
}

// The text cut into words, quoted texts and brackets, one at a time.
class Lexer {
 public:
  enum class Kind : std::uint8_t { End, Word, Quoted, Open, Close, Failed };

  explicit Lexer(std::string_view text) : text_(text) {}

  [[gnu::always_inline]] Kind next() {
    const std::size_t size = text_.size();
    std::size_t at = at_;
    for (;;) {
      at = skip_ascii_separators(text_, at);
      if (at == size) {
        at_ = at;
        return Kind::End;
      }
      const char c = text_[at];
      // One jump on the byte's class, whose target follows the file's pattern.
      switch (class_of(c)) {
        case kWordByte:
          return word(at);
        case kOpen:
          at_ = at + 1;
          bracket_ = c;
          return Kind::Open;
        case kClose:
          at_ = at + 1;
          bracket_ = c;
          return Kind::Close;
        case kQuote:
          at_ = at;
          return quoted();
        case kComment: {
          const std::size_t end = text_.find('\n', at);
          at = end == std::string_view::npos ? size : end + 1;
          continue;
        }
        case kSeparator:
          ++at;
          continue;
        case kHigh:
          // A byte of a character beyond ASCII: Unicode white space, or the start of a word.
          if (const std::size_t n = separator_at(text_, at); n != 0) {
            at += n;
            continue;
          }
          return word(at);
      }
    }
  }

  // Reads the rest of the text, for the failure of a lexeme that does not end.
  Kind finish() {
    Kind kind = Kind::End;
    do {
      kind = next();
    } while (kind != Kind::End && kind != Kind::Failed);
    return kind;
  }

  // The last word's or quoted text's text; a quoted text with escapes views `unescaped_`.
  std::string_view text() const { return lexeme_; }
  bool unescaped() const { return unescaped_now_; }
  char bracket() const { return bracket_; }
  InputError failure() const { return InputError::message_of(std::string(failure_)); }

 private:
  Kind word(std::size_t start) {
    const std::size_t size = text_.size();
    // The first byte is neither a bracket, a comment nor a separator.
    std::size_t at = skip_ascii_word(text_, start + 1);
    // A character beyond ASCII belongs to the word unless it is white space.
    while (at < size && class_of(text_[at]) == kHigh && separator_at(text_, at) == 0) {
      at = skip_ascii_word(text_, at + 1);
    }
    at_ = at;
    lexeme_ = text_.substr(start, at - start);
    return Kind::Word;
  }

  Kind quoted() {
    ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\') {
      ++at_;
    }
    unescaped_now_ = false;
    if (at_ < text_.size() && text_[at_] == '"') {
      lexeme_ = text_.substr(start, at_ - start);
      ++at_;
      return Kind::Quoted;
    }
    return escaped(start);
  }

  // A quoted text with an escape, or with no end at all.
  Kind escaped(std::size_t start) {
    std::string& out = unescaped_;
    out.assign(text_.substr(start, at_ - start));
    while (at_ < text_.size()) {
      const char q = text_[at_];
      if (q == '"') {
        ++at_;
        lexeme_ = out;
        unescaped_now_ = true;
        return Kind::Quoted;
      }
      if (q == '\\') {
        if (at_ + 1 >= text_.size()) {
          failure_ = "unterminated escape";
          return Kind::Failed;
        }
        const char e = text_[at_ + 1];
        if (e == 'n') {
          out += '\n';
        } else if (e == 'r') {
          out += '\r';
        } else if (e == 't') {
          out += '\t';
        } else {
          // Any other character stands for itself, a whole one.
          const auto decoded = primitives::utf8::decode_at(text_, at_ + 1);
          out.append(text_.substr(at_ + 1, decoded.length));
          at_ += 1 + decoded.length;
          continue;
        }
        at_ += 2;
        continue;
      }
      out += q;
      ++at_;
    }
    failure_ = "unterminated string";
    return Kind::Failed;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string_view lexeme_;
  std::string unescaped_;
  std::string_view failure_;
  char bracket_ = 0;
  bool unescaped_now_ = false;
};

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
  detail::NumberText buffer;
  return std::string(detail::name_text(detail::FlatName{kind, text, value}, buffer));
}

std::string_view detail::name_text(const FlatName& name, NumberText& buffer) {
  const std::uint32_t value = name.value;
  switch (name.kind) {
    case NodeName::Kind::Text:
      return name.text;
    case NodeName::Kind::Number: {
      const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
      return {buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data())};
    }
    case NodeName::Kind::Hex: {
      // "0x" and eight upper-case digits.
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      buffer[0] = '0';
      buffer[1] = 'x';
      for (std::size_t i = 0; i < 8; ++i) {
        buffer[2 + i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
      }
      return {buffer.data(), 10};
    }
  }
  return name.text;
}

std::uint32_t detail::FlatTree::child(std::uint32_t node, std::uint32_t i) const {
  std::uint32_t at = first_child(node);
  for (; i > 0; --i) {
    at = next_sibling(at);
  }
  return at;
}

void detail::FlatTree::clear() {
  nodes_.clear();
  own_texts_.clear();
}

InputResult<void> detail::FlatTree::read(std::string_view text, NodeSink* sink) {
  clear();
  if (sink == nullptr) {
    // A key map's text holds about one node per nine bytes: room for one per six keeps the
    // list from growing.
    nodes_.reserve(text.size() / 6 + 1);
  }
  nodes_.push_back(FlatNode{});
  struct Open {
    std::uint32_t node;
    char closer;
  };
  // The lists open now, innermost last; the root stands at the bottom.
  std::array<Open, kMaxNodeDepth + 1> open{};
  std::size_t depth = 1;
  constexpr std::uint32_t kNoName = 0xFFFFFFFF;
  std::uint32_t last_name = kNoName;
  // A node read whole, at `node_depth`: the sink's, if it wants it.
  const auto complete = [&](std::uint32_t node, std::size_t node_depth) {
    if (sink != nullptr && node_depth <= NodeSink::kMaxDepth &&
        sink->take(*this, node, node_depth, nodes_[kRoot].child_count, open[node_depth - 1].node)) {
      nodes_.resize(node);
    }
  };
  Lexer lexer(text);
  for (;;) {
    using Kind = Lexer::Kind;
    const Kind kind = lexer.next();
    if (kind == Kind::End) {
      break;
    }
    std::optional<InputError> misplaced;
    switch (kind) {
      case Kind::End:
        break;
      case Kind::Failed:
        return std::unexpected(lexer.failure());
      case Kind::Word:
      case Kind::Quoted: {
        if (last_name != kNoName) {
          complete(last_name, depth);
        }
        const auto at = static_cast<std::uint32_t>(nodes_.size());
        // Written in place: a node built aside and copied in stalls on its own stores.
        FlatNode& node = nodes_.emplace_back();
        if (kind == Kind::Word) {
          node.text = lexer.text();
          node.form = FlatNode::kWord;
        } else if (lexer.unescaped()) {
          node.text = own_texts_.emplace_front(lexer.text());
        } else {
          node.text = lexer.text();
        }
        node.end = at + 1;
        ++nodes_[open[depth - 1].node].child_count;
        last_name = at;
        break;
      }
      case Kind::Open:
        if (last_name == kNoName) {
          misplaced = InputError::message_of(fmt::format("unexpected '{}'", lexer.bracket()));
        } else if (depth > kMaxNodeDepth) {
          misplaced = InputError::message_of(
              fmt::format("lists nest deeper than {} levels", kMaxNodeDepth));
        } else {
          open[depth++] = Open{last_name, closer_of(lexer.bracket())};
          last_name = kNoName;
        }
        break;
      case Kind::Close:
        if (depth == 1) {
          misplaced = InputError::message_of(fmt::format("unexpected '{}'", lexer.bracket()));
        } else if (open[depth - 1].closer != lexer.bracket()) {
          misplaced = InputError::message_of(fmt::format("'{}' closes a list opened for '{}'",
                                                         lexer.bracket(), open[depth - 1].closer));
        } else {
          if (last_name != kNoName) {
            complete(last_name, depth);
            last_name = kNoName;
          }
          const std::uint32_t closed = open[depth - 1].node;
          nodes_[closed].end = static_cast<std::uint32_t>(nodes_.size());
          --depth;
          complete(closed, depth);
        }
        break;
    }
    if (misplaced) {
      // The whole text is cut into lexemes before its shape counts: a string left open
      // later on wins over a misplaced bracket.
      if (lexer.finish() == Kind::Failed) {
        return std::unexpected(lexer.failure());
      }
      return std::unexpected(std::move(*misplaced));
    }
  }
  if (depth > 1) {
    return std::unexpected(InputError::message_of(
        fmt::format("a list is never closed with '{}'", open[depth - 1].closer)));
  }
  if (last_name != kNoName) {
    complete(last_name, depth);
  }
  nodes_[kRoot].end = static_cast<std::uint32_t>(nodes_.size());
  return {};
}

void detail::FlatTree::replay(NodeSink& sink) const {
  std::uint32_t top = 0;
  for (std::uint32_t a = first_child(kRoot); a < nodes_[kRoot].end; a = next_sibling(a)) {
    ++top;
    for (std::uint32_t b = first_child(a); b < nodes_[a].end; b = next_sibling(b)) {
      for (std::uint32_t c = first_child(b); c < nodes_[b].end; c = next_sibling(c)) {
        sink.take(*this, c, 3, top, b);
      }
      sink.take(*this, b, 2, top, a);
    }
    sink.take(*this, a, 1, top, kRoot);
  }
}

std::uint32_t detail::FlatTree::append(const FileNode& node) {
  const auto at = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(FlatNode{node.name.text, node.name.value, 0,
                            static_cast<std::uint32_t>(node.children.size()),
                            static_cast<std::uint8_t>(node.name.kind)});
  for (const FileNode& child : node.children) {
    append(child);
  }
  nodes_[at].end = static_cast<std::uint32_t>(nodes_.size());
  return at;
}

void detail::FlatTree::copy(const FileNode& root) {
  clear();
  append(root);
}

void detail::FlatTree::copy_children(std::span<const FileNode> children) {
  clear();
  nodes_.push_back(FlatNode{{}, 0, 0, static_cast<std::uint32_t>(children.size())});
  for (const FileNode& child : children) {
    append(child);
  }
  nodes_[kRoot].end = static_cast<std::uint32_t>(nodes_.size());
}

FileNode detail::FlatTree::to_file_node(std::uint32_t node) const {
  const FlatNode& flat = nodes_[node];
  const FlatName flat_name = name(node);
  FileNode out{NodeName{flat_name.kind, std::string(flat_name.text), flat_name.value}, {}};
  out.children.reserve(flat.child_count);
  for (std::uint32_t child = first_child(node); child < flat.end; child = next_sibling(child)) {
    out.children.push_back(to_file_node(child));
  }
  return out;
}

InputResult<FileNode> read_file_nodes(std::string_view text) {
  detail::FlatTree tree;
  OSTREL_TRY_VOID(tree.read(text));
  return tree.to_file_node();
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
