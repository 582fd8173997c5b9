#pragma once

// The nested-node text the key-map files are written in: a tree of named nodes, each name
// followed by an optional bracketed list of child nodes. `read_file_nodes` reads it,
// `Formatter` writes it.

#include <ostrel/input/error.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::input {

struct NodeName {
  enum class Kind : std::uint8_t {
    Text,    // a string, possibly empty
    Number,  // written in decimal
    Hex,     // written as "0x" and eight upper-case hexadecimal digits
  };

  Kind kind = Kind::Text;
  std::string text;
  std::uint32_t value = 0;

  static NodeName of_text(std::string text) { return NodeName{Kind::Text, std::move(text), 0}; }
  static NodeName number(std::uint32_t value) { return NodeName{Kind::Number, {}, value}; }
  static NodeName hex(std::uint32_t value) { return NodeName{Kind::Hex, {}, value}; }

  bool is_numeric() const { return kind != Kind::Text; }
  // The written text of each form; readers compare names through it.
  std::string as_text() const;

  friend bool operator==(const NodeName&, const NodeName&) = default;
};

struct FileNode {
  NodeName name;
  std::vector<FileNode> children;

  friend bool operator==(const FileNode&, const FileNode&) = default;
};

// A damaged or hostile file nests no deeper than this; a real key map nests six levels.
inline constexpr std::size_t kMaxNodeDepth = 64;

// The tree of a text already decoded as UTF-8: a root with an empty text name whose
// children are the file's top-level nodes.
InputResult<FileNode> read_file_nodes(std::string_view text);

// Writes a tree in the layout the key-map files use: one node per line where a list is wide,
// a short list on one line with its parent.
class Formatter {
 public:
  // Appends the node's children to the output.
  void format_subnodes(const FileNode& node);
  const std::string& output() const { return out_; }
  std::string take() { return std::move(out_); }

  // How wide a node would be written, looking at most `levels` deep and stopping as soon as
  // the budget is exceeded.
  static std::uint32_t check_wrap_tree(const FileNode& node, std::uint32_t budget,
                                       std::uint32_t levels);

 private:
  void write_name(const NodeName& name);
  void indent();

  std::string out_;
  std::uint32_t depth_ = 0;
  bool lines_ = true;
  bool line_feed_due_ = false;
};

}  // namespace ostrel::input
