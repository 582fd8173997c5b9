#pragma once

// The node tree kept flat: every node in one list in reading order, a node's children right
// after it, each child's subtree ending where the next child begins. The names view the text
// they were read from (or the `FileNode`s they were copied from), so reading a text makes no
// string per word; only a quoted text with escapes gets one of its own.

#include <ostrel/input/node_text.hpp>

#include <array>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::input::detail {

// A name as a reader sees it.
struct FlatName {
  NodeName::Kind kind = NodeName::Kind::Text;
  std::string_view text;
  std::uint32_t value = 0;

  std::optional<std::uint32_t> numeric() const {
    return kind == NodeName::Kind::Text ? std::nullopt : std::optional(value);
  }
};

// The value of each byte as a digit of any base up to 16, 0xFF for any other byte.
inline constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(0xFF);
  for (int i = 0; i < 10; ++i) {
    values['0' + i] = static_cast<std::uint8_t>(i);
  }
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::uint8_t>(10 + i);
    values['A' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}();

// An unsigned number of the base (optional leading "+") that fits 32 bits.
template <std::uint32_t Base>
std::optional<std::uint32_t> parse_u32(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    const std::uint32_t digit = kDigitValues[static_cast<unsigned char>(c)];
    if (digit >= Base) {
      return std::nullopt;
    }
    value = value * Base + digit;
    if (value > 0xFFFFFFFFU) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

// A bare word's name: "0x" and up to eight hexadecimal digits, a decimal number that fits
// 32 bits, else a text.
inline FlatName word_name(std::string_view word) {
  // Both numeric forms begin with a digit or "+"; names do not.
  if (word.empty() ||
      (word.front() != '+' && kDigitValues[static_cast<unsigned char>(word.front())] >= 10)) {
    return FlatName{NodeName::Kind::Text, word, 0};
  }
  if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    if (const auto value = parse_u32<16>(word.substr(2))) {
      return FlatName{NodeName::Kind::Hex, {}, *value};
    }
  }
  if (const auto value = parse_u32<10>(word)) {
    return FlatName{NodeName::Kind::Number, {}, *value};
  }
  return FlatName{NodeName::Kind::Text, word, 0};
}

struct FlatNode {
  // Numeric or not: a bare word of the text is read as a number only when it is looked at,
  // where the reader's branch on its kind is the one that guesses best.
  static constexpr std::uint8_t kWord = 0xFF;

  // A Text name's text, or the bare word.
  std::string_view text;
  std::uint32_t value = 0;
  // One past the last node of this node's subtree.
  std::uint32_t end = 0;
  std::uint32_t child_count = 0;
  // A NodeName::Kind, or kWord.
  std::uint8_t form = static_cast<std::uint8_t>(NodeName::Kind::Text);
};

// Room for the written text of a numeric name ("0x" and eight digits, or ten decimal ones).
using NumberText = std::array<char, 16>;

// The written text of a name, as NodeName::as_text gives it; a numeric one is written into
// `buffer`.
std::string_view name_text(const FlatName& name, NumberText& buffer);

class FlatTree;

// Takes the nodes of a tree as they are read whole, so that a reader can use a large list
// item by item instead of keeping it all. A node is given once its subtree is complete,
// children before their parent.
class NodeSink {
 public:
  // Nodes deeper than this are not given.
  static constexpr std::size_t kMaxDepth = 3;

  // A node at `depth` (the root's children are at 1) under `parent`, whose top-level
  // ancestor is the root's child number `top` (from 1). Whether the tree may drop the node
  // and its subtree now.
  virtual bool take(const FlatTree& tree, std::uint32_t node, std::size_t depth, std::uint32_t top,
                    std::uint32_t parent) = 0;

 protected:
  ~NodeSink() = default;
};

class FlatTree {
 public:
  static constexpr std::uint32_t kRoot = 0;

  const FlatNode& operator[](std::uint32_t node) const { return nodes_[node]; }
  std::uint32_t first_child(std::uint32_t node) const { return node + 1; }
  std::uint32_t next_sibling(std::uint32_t node) const { return nodes_[node].end; }
  // The i-th child; `i` below the child count.
  std::uint32_t child(std::uint32_t node, std::uint32_t i) const;
  FlatName name(std::uint32_t node) const {
    const FlatNode& n = nodes_[node];
    if (n.form == FlatNode::kWord) {
      return word_name(n.text);
    }
    return FlatName{static_cast<NodeName::Kind>(n.form), n.text, n.value};
  }
  std::string_view text_of(std::uint32_t node, NumberText& buffer) const {
    return name_text(name(node), buffer);
  }

  // Reads a text already decoded as UTF-8; the tree views it, so it must outlive the tree.
  // With a sink, the nodes it takes are dropped as soon as they are read.
  InputResult<void> read(std::string_view text, NodeSink* sink = nullptr);
  // Gives a whole tree's nodes to the sink in the order `read` would.
  void replay(NodeSink& sink) const;
  // A copy of a tree whose names it views; the tree must outlive this one.
  void copy(const FileNode& root);
  // A root with these children.
  void copy_children(std::span<const FileNode> children);
  FileNode to_file_node(std::uint32_t node = kRoot) const;

 private:
  void clear();
  std::uint32_t append(const FileNode& node);

  std::vector<FlatNode> nodes_;
  // Texts that the source does not hold as they read: quoted ones with escapes.
  std::forward_list<std::string> own_texts_;
};

}  // namespace ostrel::input::detail
