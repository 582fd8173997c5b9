// The unit kernel of operator precedence: expressions grown at random over every i32 operator
// the writer spells between its operands (and remainders, which take the dividend's sign), each
// written in WGSL with parentheses around every operation and worked out here on the tree itself.
// The writer keeps only the parentheses GLSL needs, so a dropped one that mattered gives another
// tree and other bits.

#include "kernels.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ostrel::wgsl::testing {

namespace {

enum class Kind : std::uint8_t {
  Operand,  // a, b, c or d
  Literal,
  Add,
  Sub,
  Mul,
  DivByThree,
  RemByFive,
  RemByFour,
  And,
  Or,
  Xor,
  ShiftLeft,    // by a literal amount
  ShiftRight,   // by a literal amount
  ShiftByLeft,  // by the right side's bits, modulo 32
  Negate,
  Complement,
  Select,  // select(a, b, l cmp r) or select(a, b, (l cmp r) && / || (l2 cmp r2))
  Count,
};

struct Node {
  Kind kind = Kind::Operand;
  std::uint32_t value = 0;  // the operand's index, the literal's bits or the shift amount
  int a = -1;
  int b = -1;
  // Select: the comparisons and how they join (0: one comparison, 1: &&, 2: ||).
  int l = -1;
  int r = -1;
  int l2 = -1;
  int r2 = -1;
  std::uint8_t compare = 0;
  std::uint8_t compare2 = 0;
  std::uint8_t join = 0;
};

constexpr const char* kCompare[] = {"<", "<=", ">", ">=", "==", "!="};

class Grower {
 public:
  explicit Grower(std::uint32_t seed) : state_(seed) {}

  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

  int grow(int depth) {
    if (depth <= 0 || next(6) == 0) {
      return leaf(next(4) != 0);
    }
    Node node;
    node.kind = static_cast<Kind>(2 + next(static_cast<std::uint32_t>(Kind::Count) - 2));
    switch (node.kind) {
      case Kind::Negate:
      case Kind::Complement:
        node.a = grow(depth - 1);
        break;
      case Kind::ShiftLeft:
      case Kind::ShiftRight:
        node.a = grow(depth - 1);
        node.value = next(32);
        break;
      case Kind::DivByThree:
      case Kind::RemByFive:
      case Kind::RemByFour:
        node.a = grow(depth - 1);
        break;
      case Kind::Select:
        node.a = grow(depth - 1);
        node.b = grow(depth - 1);
        node.l = grow(depth - 1);
        node.r = grow(depth - 1);
        node.compare = static_cast<std::uint8_t>(next(6));
        node.join = static_cast<std::uint8_t>(next(3));
        if (node.join != 0) {
          node.l2 = grow(depth - 2);
          node.r2 = grow(depth - 2);
          node.compare2 = static_cast<std::uint8_t>(next(6));
        }
        break;
      default:
        node.a = grow(depth - 1);
        node.b = grow(depth - 1);
        break;
    }
    // An operation of literals alone is worked out by the front end, where WGSL refuses an
    // overflow: every operation reads an operand.
    if (node.kind != Kind::Negate && node.kind != Kind::Complement && !reads_operand(node.a)) {
      node.a = leaf(true);
    }
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
  }

  std::string wgsl(int id) const {
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    switch (n.kind) {
      case Kind::Operand:
        return std::string(1, "abcd"[n.value]);
      case Kind::Literal:
        return fmt::format("{}", as_int(n.value));
      case Kind::Add:
        return infix(n, "+");
      case Kind::Sub:
        return infix(n, "-");
      case Kind::Mul:
        return infix(n, "*");
      case Kind::And:
        return infix(n, "&");
      case Kind::Or:
        return infix(n, "|");
      case Kind::Xor:
        return infix(n, "^");
      case Kind::DivByThree:
        return fmt::format("({} / 3)", wgsl(n.a));
      case Kind::RemByFive:
        return fmt::format("({} % 5)", wgsl(n.a));
      case Kind::RemByFour:
        return fmt::format("({} % 4)", wgsl(n.a));
      case Kind::ShiftLeft:
        return fmt::format("({} << {}u)", wgsl(n.a), n.value);
      case Kind::ShiftRight:
        return fmt::format("({} >> {}u)", wgsl(n.a), n.value);
      case Kind::ShiftByLeft:
        return fmt::format("({} << bitcast<u32>({}))", wgsl(n.a), wgsl(n.b));
      case Kind::Negate:
        return fmt::format("(-{})", wgsl(n.a));
      case Kind::Complement:
        return fmt::format("(~{})", wgsl(n.a));
      case Kind::Select: {
        std::string condition =
            fmt::format("({} {} {})", wgsl(n.l), kCompare[n.compare], wgsl(n.r));
        if (n.join != 0) {
          condition = fmt::format("({} {} ({} {} {}))", condition, n.join == 1 ? "&&" : "||",
                                  wgsl(n.l2), kCompare[n.compare2], wgsl(n.r2));
        }
        return fmt::format("select({}, {}, {})", wgsl(n.a), wgsl(n.b), condition);
      }
      case Kind::Count:
        break;
    }
    return {};
  }

  // The value on the operands' words, with i32's wrapping arithmetic worked in u32.
  std::uint32_t eval(int id, std::span<const std::uint32_t> in) const {
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    auto left = [&] { return eval(n.a, in); };
    auto right = [&] { return eval(n.b, in); };
    switch (n.kind) {
      case Kind::Operand:
        return in[n.value];
      case Kind::Literal:
        return n.value;
      case Kind::Add:
        return left() + right();
      case Kind::Sub:
        return left() - right();
      case Kind::Mul:
        return left() * right();
      case Kind::And:
        return left() & right();
      case Kind::Or:
        return left() | right();
      case Kind::Xor:
        return left() ^ right();
      case Kind::DivByThree:
        return word(as_int(left()) / 3);
      case Kind::RemByFive:
        return word(as_int(left()) % 5);
      case Kind::RemByFour:
        return word(as_int(left()) % 4);
      case Kind::ShiftLeft:
        return left() << n.value;
      case Kind::ShiftRight:
        return word(as_int(left()) >> n.value);
      case Kind::ShiftByLeft:
        return left() << (right() & 31u);
      case Kind::Negate:
        return 0u - left();
      case Kind::Complement:
        return ~left();
      case Kind::Select: {
        bool condition = compare(n.compare, eval(n.l, in), eval(n.r, in));
        if (n.join != 0) {
          const bool second = compare(n.compare2, eval(n.l2, in), eval(n.r2, in));
          condition = n.join == 1 ? condition && second : condition || second;
        }
        return condition ? right() : left();
      }
      case Kind::Count:
        break;
    }
    return 0;
  }

 private:
  int leaf(bool operand) {
    Node node;
    if (operand) {
      node.kind = Kind::Operand;
      node.value = next(4);
    } else {
      static constexpr std::int32_t kLiterals[] = {0, 1, 2, 3, 7, 255, 4096, 65535, 123456789};
      node.kind = Kind::Literal;
      node.value = word(kLiterals[next(static_cast<std::uint32_t>(std::size(kLiterals)))]);
    }
    nodes_.push_back(node);
    return static_cast<int>(nodes_.size()) - 1;
  }

  bool reads_operand(int id) const {
    const Node& n = nodes_[static_cast<std::size_t>(id)];
    if (n.kind == Kind::Operand) {
      return true;
    }
    for (const int child : {n.a, n.b, n.l, n.r, n.l2, n.r2}) {
      if (child >= 0 && reads_operand(child)) {
        return true;
      }
    }
    return false;
  }

  std::string infix(const Node& n, const char* symbol) const {
    return fmt::format("({} {} {})", wgsl(n.a), symbol, wgsl(n.b));
  }

  static bool compare(std::uint8_t op, std::uint32_t x, std::uint32_t y) {
    const std::int32_t l = as_int(x);
    const std::int32_t r = as_int(y);
    switch (op) {
      case 0:
        return l < r;
      case 1:
        return l <= r;
      case 2:
        return l > r;
      case 3:
        return l >= r;
      case 4:
        return l == r;
      default:
        return l != r;
    }
  }

  std::uint32_t state_;
  std::vector<Node> nodes_;
};

constexpr std::uint32_t kExpressions = 40;

}  // namespace

void append_operator_kernels(std::vector<UnitKernel>& kernels) {
  auto grower = std::make_shared<Grower>(0x9E3779B9u);
  std::vector<int> roots;
  std::string body =
      "  let a = bitcast<i32>(operand(i, 0u));\n"
      "  let b = bitcast<i32>(operand(i, 1u));\n"
      "  let c = bitcast<i32>(operand(i, 2u));\n"
      "  let d = bitcast<i32>(operand(i, 3u));\n";
  for (std::uint32_t k = 0; k < kExpressions; ++k) {
    roots.push_back(grower->grow(5));
    body += fmt::format("  result(i, {}u, bitcast<u32>({}));\n", k, grower->wgsl(roots.back()));
  }
  // Operands at the ends of the range and between, and scattered ones.
  static constexpr std::int32_t kEdges[] = {0, 1, -1, 2, -3, 31, 32, kMin, kMax, 0x12345678};
  std::vector<std::uint32_t> words;
  for (const std::int32_t x : kEdges) {
    for (const std::int32_t y : kEdges) {
      words.insert(words.end(), {word(x), word(y), word(y) - word(x), word(x ^ 0x5A5A5A5A)});
    }
  }
  Grower scatter(0x51ED270Bu);
  for (int n = 0; n < 256; ++n) {
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t high = scatter.next(1u << 16);
      words.push_back((high << 16) | scatter.next(1u << 16));
    }
  }
  kernels.push_back(UnitKernel{"operator precedence", unit_kernel_text(4, kExpressions, body), 4,
                               kExpressions, words, [grower, roots](auto in, auto out) {
                                 for (std::size_t k = 0; k < roots.size(); ++k) {
                                   out[k] = grower->eval(roots[k], in);
                                 }
                               }});
}

}  // namespace ostrel::wgsl::testing
