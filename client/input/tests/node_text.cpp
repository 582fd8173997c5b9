#include <ostrel/input/node_text.hpp>

#include <gtest/gtest.h>

#include <string>

namespace ostrel::input {
namespace {

FileNode node(NodeName name, std::vector<FileNode> children = {}) {
  return FileNode{std::move(name), std::move(children)};
}
FileNode text(std::string name, std::vector<FileNode> children = {}) {
  return node(NodeName::of_text(std::move(name)), std::move(children));
}
FileNode root_of(std::vector<FileNode> children) {
  return text("", std::move(children));
}

FileNode read(std::string_view input) {
  auto root = read_file_nodes(input);
  EXPECT_TRUE(root) << input << ": " << (root ? "" : root.error().message());
  return root ? *root : FileNode{};
}

TEST(NodeReader, SeparatorsBracketsAndCommentsShapeTheTree) {
  EXPECT_EQ(read("a, b"), read("a b"));
  EXPECT_EQ(read("a, b"), root_of({text("a"), text("b")}));
  EXPECT_EQ(read("a[b]"), read("a [ b ]"));
  EXPECT_EQ(read("a ( b c ) d { e }"),
            root_of({text("a", {text("b"), text("c")}), text("d", {text("e")})}));
  EXPECT_EQ(read("a [ ]"), read("a"));
  EXPECT_EQ(read("x#y\nz"), root_of({text("x"), text("z")}));
  EXPECT_EQ(read("x\"y"), root_of({text("x\"y")}));
  EXPECT_EQ(read("a # [ never\n [ b ]"), root_of({text("a", {text("b")})}));
  // Every Unicode white space splits words, not only the ASCII ones.
  EXPECT_EQ(read("a\xC2\xA0"
                 "b\xE3\x80\x80"
                 "c\xE2\x80\x8A"
                 "d\x0B"
                 "e"),
            root_of({text("a"), text("b"), text("c"), text("d"), text("e")}));
  for (std::string_view empty : {"", "  \n\t", "# only a comment", " , ,\r\n# x\n"}) {
    EXPECT_TRUE(read(empty).children.empty()) << empty;
  }
}

TEST(NodeReader, EveryByteSplitsOrJoinsLongWordsWhereverItStands) {
  // Long words and runs of spaces, so that the reader's bulk steps meet every byte value at
  // every place of their blocks, checked against the byte sets the format names.
  const std::string_view separators("\t\n\v\f\r ,", 7);
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    for (std::size_t before = 1; before <= 34; before += 3) {
      const std::string head(before, 'w');
      const std::string tail(40 - before, 'v');
      const std::string input = head + byte + tail;
      const auto root = read_file_nodes(input);
      const std::string where = std::to_string(value) + " after " + std::to_string(before);
      if (separators.find(byte) != std::string_view::npos) {
        ASSERT_TRUE(root) << where;
        EXPECT_EQ(*root, root_of({text(head), text(tail)})) << where;
      } else if (byte == '#') {
        ASSERT_TRUE(root) << where;
        EXPECT_EQ(*root, root_of({text(head)})) << where;
      } else if (byte == '[' || byte == '(' || byte == '{') {
        ASSERT_FALSE(root) << where;
        EXPECT_TRUE(root.error().message().starts_with("a list is never closed")) << where;
      } else if (byte == ']' || byte == ')' || byte == '}') {
        ASSERT_FALSE(root) << where;
        EXPECT_EQ(root.error().message(), std::string("unexpected '") + byte + "'") << where;
      } else {
        // The quotation mark inside a word, control bytes and lone bytes beyond ASCII (no
        // white space) belong to the word.
        ASSERT_TRUE(root) << where;
        EXPECT_EQ(*root, root_of({text(input)})) << where;
      }
    }
  }
  for (std::size_t spaces = 1; spaces <= 40; ++spaces) {
    // Appended in place: a literal followed by "+" makes g++ 12 at -O3 see an overlapping
    // copy in the string's insert that cannot happen.
    const std::string input = std::string("x")
                                  .append(spaces, ' ')
                                  .append("[")
                                  .append(spaces, '\n')
                                  .append("y")
                                  .append(spaces, '\t')
                                  .append("]");
    EXPECT_EQ(read(input), root_of({text("x", {text("y")})})) << spaces;
  }
  // A character of white space beyond ASCII in the middle of a long word splits it too.
  EXPECT_EQ(read(std::string(20, 'p') + "\xE3\x80\x80" + std::string(20, 'q')),
            root_of({text(std::string(20, 'p')), text(std::string(20, 'q'))}));
  EXPECT_EQ(read(std::string(20, 'p') + "\xC3\xA9" + std::string(20, 'q')),
            root_of({text(std::string(20, 'p') + "\xC3\xA9" + std::string(20, 'q'))}));
}

TEST(NodeReader, WordsReadAsHexNumbersOrText) {
  struct Case {
    std::string_view input;
    NodeName name;
    std::string written;
  };
  for (const Case& c : {
           Case{"0x1f", NodeName::hex(31), "0x0000001F"},
           Case{"0X+FFFFFFFF", NodeName::hex(0xFFFFFFFF), "0xFFFFFFFF"},
           Case{"0x", NodeName::of_text("0x"), "0x"},
           Case{"0xG1", NodeName::of_text("0xG1"), "0xG1"},
           Case{"0x100000000", NodeName::of_text("0x100000000"), "0x100000000"},
           Case{"4294967295", NodeName::number(4294967295U), "4294967295"},
           Case{"4294967296", NodeName::of_text("4294967296"), "4294967296"},
           Case{"+12", NodeName::number(12), "12"},
           Case{"007", NodeName::number(7), "7"},
           Case{"-5", NodeName::of_text("-5"), "-5"},
           Case{"\"7\"", NodeName::of_text("7"), "7"},
           Case{"\"\"", NodeName::of_text(""), ""},
       }) {
    const FileNode root = read(c.input);
    ASSERT_EQ(root.children.size(), 1U) << c.input;
    EXPECT_EQ(root.children[0].name, c.name) << c.input;
    EXPECT_EQ(root.children[0].name.as_text(), c.written) << c.input;
  }
}

TEST(NodeReader, QuotedTextsTakeEscapesAndEverythingElseLiterally) {
  struct Case {
    std::string_view input;
    std::string text;
  };
  for (const Case& c :
       {Case{R"("a\nb")", "a\nb"}, Case{R"("a\rb\tc")", "a\rb\tc"}, Case{"\"a\\\nb\"", "a\nb"},
        Case{R"("say \"hi\"")", "say \"hi\""}, Case{R"("back\\slash")", "back\\slash"},
        Case{R"("\q")", "q"}, Case{"\"\\\xC2\xA0\"", "\xC2\xA0"},
        Case{"\"a [ b ] # c\n\"", "a [ b ] # c\n"}}) {
    const FileNode root = read(c.input);
    ASSERT_EQ(root.children.size(), 1U) << c.input;
    EXPECT_EQ(root.children[0].name, NodeName::of_text(c.text)) << c.input;
  }
}

TEST(NodeReader, MalformedTextsGiveTheirReasons) {
  struct Case {
    std::string input;
    std::string message;
  };
  const std::vector<Case> cases{
      {"a \"never closed", "unterminated string"},
      {"a \"ends in an escape\\", "unterminated escape"},
      {"[ a ]", "unexpected '['"},
      {"a [ [ b ] ]", "unexpected '['"},
      {"a [ b ] ( c )", "unexpected '('"},
      {"a ]", "unexpected ']'"},
      {"a [ b ] }", "unexpected '}'"},
      {"a [ b )", "')' closes a list opened for ']'"},
      {"a { b ]", "']' closes a list opened for '}'"},
      {"a [ b", "a list is never closed with ']'"},
      {"a [ b ( c", "a list is never closed with ')'"},
      // The text is cut into tokens first: a string left open wins over an earlier bracket.
      {"] \"open", "unterminated string"},
  };
  for (const auto& c : cases) {
    const auto root = read_file_nodes(c.input);
    ASSERT_FALSE(root) << c.input;
    EXPECT_EQ(root.error(), InputError::message_of(c.message)) << c.input;
  }
}

std::string nested(std::size_t levels) {
  std::string out;
  for (std::size_t i = 0; i < levels; ++i) {
    out += "a [ ";
  }
  out += "leaf";
  out.append(levels * 2, ' ');
  for (std::size_t i = 0; i < levels; ++i) {
    out[out.size() - 2 * levels + 2 * i] = ']';
  }
  return out;
}

TEST(NodeReader, ListsNestNoDeeperThanSixtyFourLevels) {
  const auto deepest = read_file_nodes(nested(kMaxNodeDepth));
  ASSERT_TRUE(deepest) << deepest.error().message();
  const FileNode* at = &*deepest;
  std::size_t depth = 0;
  while (!at->children.empty()) {
    at = &at->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, kMaxNodeDepth + 1);
  EXPECT_EQ(at->name, NodeName::of_text("leaf"));

  const auto deeper = read_file_nodes(nested(kMaxNodeDepth + 1));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().message(), "lists nest deeper than 64 levels");
  // A few kilobytes of opening brackets are refused the same way, with no deep recursion.
  std::string hostile = "a";
  for (int i = 0; i < 20000; ++i) {
    hostile += "[a";
  }
  const auto refused = read_file_nodes(hostile);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "lists nest deeper than 64 levels");
}

std::string formatted(const FileNode& root) {
  Formatter formatter;
  formatter.format_subnodes(root);
  return formatter.take();
}

TEST(NodeWriter, ShortListsStayOnOneLineAndWideOnesOpenUp) {
  const FileNode root = root_of({
      text("a", {text("b"), text("c")}),
      text("wide", {text(std::string(40, 'x'), {text("1")}), text(std::string(40, 'y'))}),
      text("deep", {text("l1", {text("l2", {text("l3")})})}),
      text("last"),
  });
  EXPECT_EQ(formatted(root),
            "\na [ b c ]\n"
            "\nwide\n[\n  " +
                std::string(40, 'x') + " [ 1 ]\n  " + std::string(40, 'y') +
                "\n]\n"
                "\ndeep\n[\n  l1 [ l2 [ l3 ] ]\n]\n"
                "\nlast\n");
}

TEST(NodeWriter, TheWidthEstimateStopsAtItsBudgetAndDepth) {
  const FileNode leafy = text("abc", {text("de"), text("f")});
  EXPECT_EQ(Formatter::check_wrap_tree(text("abcd"), 80, 3), 4U);
  EXPECT_EQ(Formatter::check_wrap_tree(leafy, 80, 3), 3U + 6 + 2 + 1);
  EXPECT_EQ(Formatter::check_wrap_tree(leafy, 80, 0), 81U);
  EXPECT_EQ(Formatter::check_wrap_tree(leafy, 4, 3), 9U);  // over the budget before the list
  const FileNode three_below = text("a", {text("b", {text("c", {text("d")})})});
  EXPECT_GT(Formatter::check_wrap_tree(three_below, 80, 3), 80U);
  EXPECT_LE(Formatter::check_wrap_tree(three_below.children[0], 80, 3), 80U);
}

TEST(NodeWriter, TextsThatTheReaderWouldSplitOrMisreadAreQuoted) {
  struct Case {
    std::string name;
    std::string written;
  };
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"", "\"\""},
           Case{"User Defined Keymap", "\"User Defined Keymap\""},
           Case{"a#b", "\"a#b\""},
           Case{"x,y", "\"x,y\""},
           Case{"q\"uote", "\"q\\\"uote\""},
           Case{"back\\slash", "\"back\\\\slash\""},
           Case{"line\nfeed", "\"line\\\nfeed\""},
           Case{"cr\rhere", "\"cr\\\rhere\""},
           Case{"tab\there", "\"tab\there\""},
           Case{"(paren)", "\"(paren)\""},
           Case{"no\xC2\xA0"
                "break",
                "\"no\xC2\xA0"
                "break\""},
           Case{"ideo\xE3\x80\x80space", "\"ideo\xE3\x80\x80space\""},
           Case{"vertical\x0Btab", "\"vertical\x0Btab\""},
           Case{"caf\xC3\xA9", "caf\xC3\xA9"},
       }) {
    const FileNode root = root_of({text(c.name)});
    EXPECT_EQ(formatted(root), "\n" + c.written + "\n") << c.name;
    EXPECT_EQ(read(formatted(root)), root) << c.name;
  }
}

TEST(NodeWriter, WritingWhatWasReadAndReadingItAgainKeepsTheTree) {
  const std::string input =
      "top [ \"with space\" [ 0x1F 12 word ] second ( x { y } ) ]\n"
      "other [ a, b, c, \"\\\"\", \"\xE2\x80\xA8\" ]";
  const FileNode tree = read(input);
  const std::string once = formatted(tree);
  EXPECT_EQ(read(once), tree);
  EXPECT_EQ(formatted(read(once)), once);
}

}  // namespace
}  // namespace ostrel::input
