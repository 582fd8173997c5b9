#include "parser.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace ostrel::wgsl::detail {

namespace {

constexpr std::string_view kKeywords[] = {
    "alias",   "break",      "case",    "const", "const_assert", "continue", "continuing",
    "default", "diagnostic", "discard", "else",  "enable",       "false",    "fn",
    "for",     "if",         "let",     "loop",  "override",     "requires", "return",
    "struct",  "switch",     "true",    "var",   "while",
};

// WGSL's reserved words (a name a later WGSL may take, or one of another shading language).
constexpr std::string_view kReserved[] = {
    "NULL",
    "Self",
    "abstract",
    "active",
    "alignas",
    "alignof",
    "as",
    "asm",
    "asm_fragment",
    "async",
    "attribute",
    "auto",
    "await",
    "become",
    "cast",
    "catch",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "coherent",
    "column_major",
    "common",
    "compile",
    "compile_fragment",
    "concept",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "crate",
    "debugger",
    "decltype",
    "delete",
    "demote",
    "demote_to_helper",
    "do",
    "dynamic_cast",
    "enum",
    "explicit",
    "export",
    "extends",
    "extern",
    "external",
    "fallthrough",
    "filter",
    "final",
    "finally",
    "friend",
    "from",
    "fxgroup",
    "get",
    "goto",
    "groupshared",
    "highp",
    "impl",
    "implements",
    "import",
    "inline",
    "instanceof",
    "interface",
    "layout",
    "lowp",
    "macro",
    "macro_rules",
    "match",
    "mediump",
    "meta",
    "mod",
    "module",
    "move",
    "mut",
    "mutable",
    "namespace",
    "new",
    "nil",
    "noexcept",
    "noinline",
    "nointerpolation",
    "noperspective",
    "null",
    "nullptr",
    "of",
    "operator",
    "package",
    "packoffset",
    "partition",
    "pass",
    "patch",
    "pixelfragment",
    "precise",
    "precision",
    "premerge",
    "priv",
    "protected",
    "pub",
    "public",
    "readonly",
    "ref",
    "regardless",
    "register",
    "reinterpret_cast",
    "require",
    "resource",
    "restrict",
    "self",
    "set",
    "shared",
    "sizeof",
    "smooth",
    "snorm",
    "static",
    "static_assert",
    "static_cast",
    "std",
    "subroutine",
    "super",
    "target",
    "template",
    "this",
    "thread_local",
    "throw",
    "trait",
    "try",
    "type",
    "typedef",
    "typeid",
    "typename",
    "typeof",
    "union",
    "unless",
    "unorm",
    "unsafe",
    "unsized",
    "use",
    "using",
    "varying",
    "virtual",
    "volatile",
    "wgsl",
    "where",
    "with",
    "writeonly",
    "yield",
};

template <class T>
using Result = std::expected<T, WgslError>;

bool is_assignment_op(Tok kind) {
  switch (kind) {
    case Tok::PlusEqual:
    case Tok::MinusEqual:
    case Tok::StarEqual:
    case Tok::SlashEqual:
    case Tok::PercentEqual:
    case Tok::AndEqual:
    case Tok::OrEqual:
    case Tok::XorEqual:
    case Tok::ShiftLeftEqual:
    case Tok::ShiftRightEqual:
      return true;
    default:
      return false;
  }
}

Op compound_op(Tok kind) {
  switch (kind) {
    case Tok::PlusEqual:
      return Op::Add;
    case Tok::MinusEqual:
      return Op::Sub;
    case Tok::StarEqual:
      return Op::Mul;
    case Tok::SlashEqual:
      return Op::Div;
    case Tok::PercentEqual:
      return Op::Rem;
    case Tok::AndEqual:
      return Op::And;
    case Tok::OrEqual:
      return Op::Or;
    case Tok::XorEqual:
      return Op::Xor;
    case Tok::ShiftLeftEqual:
      return Op::ShiftLeft;
    case Tok::ShiftRightEqual:
      return Op::ShiftRight;
    default:
      return Op::None;
  }
}

Op relational_op(Tok kind) {
  switch (kind) {
    case Tok::EqualEqual:
      return Op::Equal;
    case Tok::NotEqual:
      return Op::NotEqual;
    case Tok::Less:
      return Op::Less;
    case Tok::LessEqual:
      return Op::LessEqual;
    case Tok::Greater:
      return Op::Greater;
    case Tok::GreaterEqual:
      return Op::GreaterEqual;
    default:
      return Op::None;
  }
}

Op multiplicative_op(Tok kind) {
  switch (kind) {
    case Tok::Star:
      return Op::Mul;
    case Tok::Slash:
      return Op::Div;
    case Tok::Percent:
      return Op::Rem;
    default:
      return Op::None;
  }
}

Op additive_op(Tok kind) {
  switch (kind) {
    case Tok::Plus:
      return Op::Add;
    case Tok::Minus:
      return Op::Sub;
    default:
      return Op::None;
  }
}

Op bitwise_op(Tok kind) {
  switch (kind) {
    case Tok::And:
      return Op::And;
    case Tok::Or:
      return Op::Or;
    case Tok::Xor:
      return Op::Xor;
    default:
      return Op::None;
  }
}

// Any token that continues an expression as a binary operator.
bool is_binary_token(Tok kind) {
  return relational_op(kind) != Op::None || multiplicative_op(kind) != Op::None ||
         additive_op(kind) != Op::None || bitwise_op(kind) != Op::None || kind == Tok::ShiftLeft ||
         kind == Tok::ShiftRight || kind == Tok::AndAnd || kind == Tok::OrOr;
}

class Parser {
 public:
  Parser(std::string_view label, std::string_view source, std::span<const Token> tokens,
         Tree storage)
      : label_(label), source_(source), tokens_(tokens), tree_(std::move(storage)) {}

  Result<Tree> run() {
    // A text has fewer expressions than tokens (about half): room for that many up front
    // spares the copies (and fresh pages) of a growing list; pages never written cost nothing.
    tree_.exprs.reserve(tokens_.size());
    while (is_word("enable") || is_word("requires") || is_word("diagnostic")) {
      OSTREL_TRY_VOID(directive());
    }
    while (peek() != Tok::End) {
      if (peek() == Tok::Semicolon) {
        advance();
        continue;
      }
      OSTREL_TRY_VOID(global_decl());
    }
    return std::move(tree_);
  }

 private:
  // --- tokens ------------------------------------------------------------------------------

  Tok peek(std::size_t ahead = 0) const {
    const std::size_t i = at_ + ahead;
    return i < tokens_.size() ? tokens_[i].kind : Tok::End;
  }

  const Token& token(std::size_t ahead = 0) const {
    const std::size_t i = std::min(at_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }

  std::string_view text(const Token& t) const { return source_.substr(t.offset, t.length); }

  bool is_word(std::string_view word, std::size_t ahead = 0) const {
    return peek(ahead) == Tok::Ident && text(token(ahead)) == word;
  }

  const Token& advance() {
    const Token& t = token();
    if (at_ < tokens_.size() - 1) {
      ++at_;
    }
    return t;
  }

  WgslError fail_at(std::uint32_t offset, WgslError::Kind kind, std::string detail) const {
    return error_at(label_, source_, offset, kind, std::move(detail));
  }

  WgslError unexpected(std::string_view wanted) const {
    const Token& t = token();
    const std::string found = t.kind == Tok::Ident || t.kind == Tok::Int || t.kind == Tok::Float
                                  ? fmt::format("'{}'", text(t))
                                  : describe(t.kind);
    return fail_at(t.offset, WgslError::Kind::Syntax,
                   fmt::format("expected {} but found {}", wanted, found));
  }

  Result<Token> expect(Tok kind) {
    if (peek() != kind) {
      return std::unexpected(unexpected(describe(kind)));
    }
    return advance();
  }

  Result<Token> expect_word(std::string_view word) {
    if (!is_word(word)) {
      return std::unexpected(unexpected(fmt::format("'{}'", word)));
    }
    return advance();
  }

  // A name being declared: not a keyword nor a reserved word.
  Result<Token> declared_name() {
    if (peek() != Tok::Ident) {
      return std::unexpected(unexpected("a name"));
    }
    const Token& t = token();
    if (is_keyword(text(t))) {
      return std::unexpected(fail_at(
          t.offset, WgslError::Kind::Syntax,
          fmt::format("{} is a keyword or reserved word of WGSL and cannot be a name", text(t))));
    }
    return advance();
  }

  // --- arenas ------------------------------------------------------------------------------

  ExprId add(Expr expr) {
    tree_.exprs.push_back(expr);
    return static_cast<ExprId>(tree_.exprs.size() - 1);
  }

  StmtId add(Stmt stmt) {
    tree_.stmts.push_back(stmt);
    return static_cast<StmtId>(tree_.stmts.size() - 1);
  }

  std::uint32_t add_list(const std::vector<ExprId>& items) {
    const auto begin = static_cast<std::uint32_t>(tree_.lists.size());
    tree_.lists.insert(tree_.lists.end(), items.begin(), items.end());
    return begin;
  }

  // --- directives and declarations ---------------------------------------------------------

  Result<void> directive() {
    const Token& word = advance();
    if (text(word) != "enable") {
      return std::unexpected(fail_at(word.offset, WgslError::Kind::Unsupported,
                                     fmt::format("'{}' directives are outside the WGSL this "
                                                 "front end takes",
                                                 text(word))));
    }
    while (true) {
      const Token name = OSTREL_TRY(expect(Tok::Ident));
      tree_.enables.push_back(Enable{text(name), name.offset});
      if (peek() == Tok::Comma) {
        advance();
        if (peek() == Tok::Semicolon) {
          break;
        }
        continue;
      }
      break;
    }
    OSTREL_TRY_VOID(expect(Tok::Semicolon));
    return {};
  }

  Result<AttributeList> attributes() {
    AttributeList list{static_cast<std::uint32_t>(tree_.attributes.size()), 0};
    while (peek() == Tok::At) {
      const std::uint32_t at = advance().offset;
      const Token name = OSTREL_TRY(expect(Tok::Ident));
      Attribute attribute{text(name), at, 0, 0};
      if (peek() == Tok::LParen) {
        advance();
        std::vector<ExprId> args;
        while (peek() != Tok::RParen) {
          args.push_back(OSTREL_TRY(expression()));
          if (peek() != Tok::Comma) {
            break;
          }
          advance();
        }
        OSTREL_TRY_VOID(expect(Tok::RParen));
        attribute.args_begin = add_list(args);
        attribute.args_count = static_cast<std::uint32_t>(args.size());
      }
      tree_.attributes.push_back(attribute);
      ++list.count;
    }
    return list;
  }

  Result<void> global_decl() {
    const std::uint32_t start = token().offset;
    const AttributeList attrs = OSTREL_TRY(attributes());
    if (is_word("var")) {
      return global_var(attrs);
    }
    if (is_word("override")) {
      return global_value(GlobalKind::Override, attrs);
    }
    if (is_word("fn")) {
      return function(attrs);
    }
    if (is_word("const")) {
      if (attrs.count > 0) {
        return std::unexpected(
            fail_at(start, WgslError::Kind::Invalid, "a const declaration takes no attributes"));
      }
      return global_value(GlobalKind::Const, attrs);
    }
    if (is_word("struct")) {
      if (attrs.count > 0) {
        return std::unexpected(
            fail_at(start, WgslError::Kind::Invalid, "a struct declaration takes no attributes"));
      }
      return structure();
    }
    if (is_word("let")) {
      return std::unexpected(fail_at(token().offset, WgslError::Kind::Invalid,
                                     "let declarations belong inside functions; write const or "
                                     "var at module scope"));
    }
    if (is_word("alias") || is_word("const_assert")) {
      return std::unexpected(fail_at(
          token().offset, WgslError::Kind::Unsupported,
          fmt::format("{} declarations are outside the WGSL this front end takes", text(token()))));
    }
    if (is_word("enable") || is_word("requires") || is_word("diagnostic")) {
      return std::unexpected(fail_at(token().offset, WgslError::Kind::Syntax,
                                     fmt::format("the {} directive must come before every "
                                                 "declaration",
                                                 text(token()))));
    }
    return std::unexpected(unexpected("a declaration"));
  }

  Result<void> global_var(AttributeList attrs) {
    const Token var = advance();
    GlobalDecl decl;
    decl.kind = GlobalKind::Var;
    decl.attributes = attrs;
    decl.template_offset = var.offset;
    if (peek() == Tok::TemplateStart) {
      decl.template_offset = token().offset;
      std::vector<ExprId> args = OSTREL_TRY(template_list());
      decl.template_begin = add_list(args);
      decl.template_count = static_cast<std::uint32_t>(args.size());
    }
    const Token name = OSTREL_TRY(declared_name());
    decl.name = text(name);
    decl.offset = name.offset;
    if (peek() == Tok::Colon) {
      advance();
      decl.type = OSTREL_TRY(type_expr());
    }
    if (peek() == Tok::Equal) {
      advance();
      decl.init = OSTREL_TRY(expression());
    }
    OSTREL_TRY_VOID(expect(Tok::Semicolon));
    tree_.globals.push_back(decl);
    tree_.decls.push_back(
        DeclRef{DeclKind::Global, static_cast<std::uint32_t>(tree_.globals.size() - 1)});
    return {};
  }

  Result<void> global_value(GlobalKind kind, AttributeList attrs) {
    advance();
    GlobalDecl decl;
    decl.kind = kind;
    decl.attributes = attrs;
    const Token name = OSTREL_TRY(declared_name());
    decl.name = text(name);
    decl.offset = name.offset;
    if (peek() == Tok::Colon) {
      advance();
      decl.type = OSTREL_TRY(type_expr());
    }
    if (kind == GlobalKind::Const || peek() == Tok::Equal) {
      OSTREL_TRY_VOID(expect(Tok::Equal));
      decl.init = OSTREL_TRY(expression());
    }
    OSTREL_TRY_VOID(expect(Tok::Semicolon));
    tree_.globals.push_back(decl);
    tree_.decls.push_back(
        DeclRef{DeclKind::Global, static_cast<std::uint32_t>(tree_.globals.size() - 1)});
    return {};
  }

  Result<void> structure() {
    advance();
    StructDecl decl;
    const Token name = OSTREL_TRY(declared_name());
    decl.name = text(name);
    decl.offset = name.offset;
    OSTREL_TRY_VOID(expect(Tok::LBrace));
    while (peek() != Tok::RBrace) {
      StructMember member;
      member.attributes = OSTREL_TRY(attributes());
      const Token member_name = OSTREL_TRY(declared_name());
      member.name = text(member_name);
      member.offset = member_name.offset;
      OSTREL_TRY_VOID(expect(Tok::Colon));
      member.type = OSTREL_TRY(type_expr());
      decl.members.push_back(member);
      if (peek() != Tok::Comma) {
        break;
      }
      advance();
    }
    OSTREL_TRY_VOID(expect(Tok::RBrace));
    if (peek() == Tok::Semicolon) {
      advance();
    }
    tree_.structs.push_back(std::move(decl));
    tree_.decls.push_back(
        DeclRef{DeclKind::Struct, static_cast<std::uint32_t>(tree_.structs.size() - 1)});
    return {};
  }

  Result<void> function(AttributeList attrs) {
    advance();
    FnDecl decl;
    decl.attributes = attrs;
    const Token name = OSTREL_TRY(declared_name());
    decl.name = text(name);
    decl.offset = name.offset;
    OSTREL_TRY_VOID(expect(Tok::LParen));
    while (peek() != Tok::RParen) {
      Param param;
      param.attributes = OSTREL_TRY(attributes());
      const Token param_name = OSTREL_TRY(declared_name());
      param.name = text(param_name);
      param.offset = param_name.offset;
      OSTREL_TRY_VOID(expect(Tok::Colon));
      param.type = OSTREL_TRY(type_expr());
      decl.params.push_back(param);
      if (peek() != Tok::Comma) {
        break;
      }
      advance();
    }
    OSTREL_TRY_VOID(expect(Tok::RParen));
    if (peek() == Tok::Arrow) {
      advance();
      decl.return_attributes = OSTREL_TRY(attributes());
      decl.return_type = OSTREL_TRY(type_expr());
    }
    decl.body = OSTREL_TRY(compound());
    tree_.fns.push_back(std::move(decl));
    tree_.decls.push_back(DeclRef{DeclKind::Fn, static_cast<std::uint32_t>(tree_.fns.size() - 1)});
    return {};
  }

  // --- types and template lists ------------------------------------------------------------

  Result<std::vector<ExprId>> template_list() {
    OSTREL_TRY_VOID(expect(Tok::TemplateStart));
    std::vector<ExprId> args;
    while (peek() != Tok::TemplateEnd) {
      args.push_back(OSTREL_TRY(expression()));
      if (peek() != Tok::Comma) {
        break;
      }
      advance();
    }
    OSTREL_TRY_VOID(expect(Tok::TemplateEnd));
    return args;
  }

  // A name with an optional template list: `f32`, `array<vec3<f32>, 4>`, `S`.
  Result<ExprId> type_expr() {
    if (peek() != Tok::Ident) {
      return std::unexpected(unexpected("a type"));
    }
    return templated_ident();
  }

  Result<ExprId> templated_ident() {
    const Token name = advance();
    Expr expr;
    expr.kind = ExprKind::Ident;
    expr.offset = name.offset;
    expr.text = text(name);
    if (peek() == Tok::TemplateStart) {
      std::vector<ExprId> args = OSTREL_TRY(template_list());
      expr.list_begin = add_list(args);
      expr.list_count = static_cast<std::uint32_t>(args.size());
    }
    return add(expr);
  }

  // --- statements --------------------------------------------------------------------------

  Result<StmtId> compound() {
    const AttributeList attrs = OSTREL_TRY(attributes());
    if (attrs.count > 0) {
      return std::unexpected(fail_at(tree_.attributes[attrs.begin].offset,
                                     WgslError::Kind::Unsupported,
                                     "attributes on statements are outside the WGSL this front "
                                     "end takes"));
    }
    const Token open = OSTREL_TRY(expect(Tok::LBrace));
    std::vector<StmtId> children;
    while (peek() != Tok::RBrace) {
      if (peek() == Tok::End) {
        return std::unexpected(unexpected("'}'"));
      }
      children.push_back(OSTREL_TRY(statement()));
    }
    advance();
    return block(open.offset, children);
  }

  StmtId block(std::uint32_t offset, const std::vector<StmtId>& children) {
    Stmt stmt;
    stmt.kind = StmtKind::Block;
    stmt.offset = offset;
    stmt.list_begin = static_cast<std::uint32_t>(tree_.stmt_lists.size());
    stmt.list_count = static_cast<std::uint32_t>(children.size());
    tree_.stmt_lists.insert(tree_.stmt_lists.end(), children.begin(), children.end());
    return add(stmt);
  }

  Result<StmtId> statement() {
    const Token& first = token();
    Stmt stmt;
    stmt.offset = first.offset;
    if (first.kind == Tok::Semicolon) {
      advance();
      stmt.kind = StmtKind::Empty;
      return add(stmt);
    }
    if (first.kind == Tok::LBrace || first.kind == Tok::At) {
      return compound();
    }
    if (first.kind == Tok::Ident) {
      const std::string_view word = text(first);
      if (word == "return") {
        advance();
        stmt.kind = StmtKind::Return;
        if (peek() != Tok::Semicolon) {
          stmt.a = OSTREL_TRY(expression());
        }
        OSTREL_TRY_VOID(expect(Tok::Semicolon));
        return add(stmt);
      }
      if (word == "if") {
        return if_statement();
      }
      if (word == "switch") {
        return switch_statement();
      }
      if (word == "loop") {
        return loop_statement();
      }
      if (word == "for") {
        return for_statement();
      }
      if (word == "while") {
        advance();
        stmt.kind = StmtKind::While;
        stmt.a = OSTREL_TRY(expression());
        stmt.body = OSTREL_TRY(compound());
        return add(stmt);
      }
      if (word == "break") {
        advance();
        if (is_word("if")) {
          return std::unexpected(
              fail_at(first.offset, WgslError::Kind::Invalid,
                      "break if may only end a continuing block, and continuing blocks are "
                      "outside the WGSL this front end takes; write if (...) { break; }"));
        }
        stmt.kind = StmtKind::Break;
        OSTREL_TRY_VOID(expect(Tok::Semicolon));
        return add(stmt);
      }
      if (word == "continue") {
        advance();
        stmt.kind = StmtKind::Continue;
        OSTREL_TRY_VOID(expect(Tok::Semicolon));
        return add(stmt);
      }
      if (word == "discard") {
        advance();
        stmt.kind = StmtKind::Discard;
        OSTREL_TRY_VOID(expect(Tok::Semicolon));
        return add(stmt);
      }
      if (word == "continuing") {
        return std::unexpected(continuing_refused(first.offset));
      }
      if (word == "const_assert") {
        return std::unexpected(fail_at(first.offset, WgslError::Kind::Unsupported,
                                       "const_assert is outside the WGSL this front end takes"));
      }
      if (word == "var" || word == "let" || word == "const") {
        const StmtId decl = OSTREL_TRY(value_decl());
        OSTREL_TRY_VOID(expect(Tok::Semicolon));
        return decl;
      }
    }
    const StmtId simple = OSTREL_TRY(simple_statement());
    OSTREL_TRY_VOID(expect(Tok::Semicolon));
    return simple;
  }

  WgslError continuing_refused(std::uint32_t offset) const {
    return fail_at(offset, WgslError::Kind::Unsupported,
                   "continuing blocks are outside the WGSL this front end takes (house rule: "
                   "no continuing blocks); put the step at the end of the loop's body");
  }

  // var, let and const inside a function (no ';').
  Result<StmtId> value_decl() {
    const Token word = advance();
    Stmt stmt;
    stmt.offset = word.offset;
    const std::string_view kind = text(word);
    stmt.kind = kind == "var" ? StmtKind::Var : kind == "let" ? StmtKind::Let : StmtKind::Const;
    if (stmt.kind == StmtKind::Var && peek() == Tok::TemplateStart) {
      const std::uint32_t list_offset = token().offset;
      const std::vector<ExprId> args = OSTREL_TRY(template_list());
      const bool function_space = args.size() == 1 &&
                                  tree_.exprs[args.front()].kind == ExprKind::Ident &&
                                  tree_.exprs[args.front()].text == "function";
      if (!function_space) {
        return std::unexpected(fail_at(list_offset, WgslError::Kind::Invalid,
                                       "a var inside a function is in the function address "
                                       "space"));
      }
    }
    const Token name = OSTREL_TRY(declared_name());
    stmt.name = text(name);
    stmt.offset = name.offset;
    if (peek() == Tok::Colon) {
      advance();
      stmt.type = OSTREL_TRY(type_expr());
    }
    if (stmt.kind != StmtKind::Var || peek() == Tok::Equal) {
      OSTREL_TRY_VOID(expect(Tok::Equal));
      stmt.a = OSTREL_TRY(expression());
    }
    return add(stmt);
  }

  // An assignment, increment, decrement, phony assignment or call (no ';').
  Result<StmtId> simple_statement() {
    Stmt stmt;
    stmt.offset = token().offset;
    if (peek() == Tok::Underscore) {
      advance();
      OSTREL_TRY_VOID(expect(Tok::Equal));
      stmt.kind = StmtKind::Phony;
      stmt.b = OSTREL_TRY(expression());
      return add(stmt);
    }
    const ExprId target = OSTREL_TRY(unary());
    const Tok next = peek();
    if (next == Tok::Equal) {
      advance();
      stmt.kind = StmtKind::Assign;
      stmt.a = target;
      stmt.b = OSTREL_TRY(expression());
      return add(stmt);
    }
    if (is_assignment_op(next)) {
      advance();
      stmt.kind = StmtKind::Compound;
      stmt.op = compound_op(next);
      stmt.a = target;
      stmt.b = OSTREL_TRY(expression());
      return add(stmt);
    }
    if (next == Tok::PlusPlus || next == Tok::MinusMinus) {
      advance();
      stmt.kind = next == Tok::PlusPlus ? StmtKind::Increment : StmtKind::Decrement;
      stmt.a = target;
      return add(stmt);
    }
    if (tree_.exprs[target].kind == ExprKind::Call) {
      stmt.kind = StmtKind::Call;
      stmt.a = target;
      return add(stmt);
    }
    return std::unexpected(unexpected("an assignment or a call"));
  }

  Result<StmtId> if_statement() {
    const Token word = advance();
    Stmt stmt;
    stmt.kind = StmtKind::If;
    stmt.offset = word.offset;
    stmt.a = OSTREL_TRY(expression());
    stmt.body = OSTREL_TRY(compound());
    if (is_word("else")) {
      advance();
      if (is_word("if")) {
        stmt.other = OSTREL_TRY(if_statement());
      } else {
        stmt.other = OSTREL_TRY(compound());
      }
    }
    return add(stmt);
  }

  Result<StmtId> switch_statement() {
    const Token word = advance();
    Stmt stmt;
    stmt.kind = StmtKind::Switch;
    stmt.offset = word.offset;
    stmt.a = OSTREL_TRY(expression());
    OSTREL_TRY_VOID(expect(Tok::LBrace));
    std::vector<SwitchClause> clauses;
    while (peek() != Tok::RBrace) {
      SwitchClause clause;
      clause.offset = token().offset;
      std::vector<ExprId> selectors;
      if (is_word("default")) {
        advance();
        selectors.push_back(kNone);
      } else {
        OSTREL_TRY_VOID(expect_word("case"));
        while (true) {
          if (is_word("default")) {
            advance();
            selectors.push_back(kNone);
          } else {
            selectors.push_back(OSTREL_TRY(expression()));
          }
          if (peek() != Tok::Comma) {
            break;
          }
          advance();
          if (peek() == Tok::Colon || peek() == Tok::LBrace) {
            break;
          }
        }
      }
      if (peek() == Tok::Colon) {
        advance();
      }
      clause.body = OSTREL_TRY(compound());
      clause.selectors_begin = add_list(selectors);
      clause.selectors_count = static_cast<std::uint32_t>(selectors.size());
      clauses.push_back(clause);
    }
    advance();
    stmt.list_begin = static_cast<std::uint32_t>(tree_.clauses.size());
    stmt.list_count = static_cast<std::uint32_t>(clauses.size());
    tree_.clauses.insert(tree_.clauses.end(), clauses.begin(), clauses.end());
    return add(stmt);
  }

  Result<StmtId> loop_statement() {
    const Token word = advance();
    const Token open = OSTREL_TRY(expect(Tok::LBrace));
    std::vector<StmtId> children;
    while (peek() != Tok::RBrace) {
      if (peek() == Tok::End) {
        return std::unexpected(unexpected("'}'"));
      }
      if (is_word("continuing")) {
        return std::unexpected(continuing_refused(token().offset));
      }
      children.push_back(OSTREL_TRY(statement()));
    }
    advance();
    Stmt stmt;
    stmt.kind = StmtKind::Loop;
    stmt.offset = word.offset;
    stmt.body = block(open.offset, children);
    return add(stmt);
  }

  Result<StmtId> for_statement() {
    const Token word = advance();
    OSTREL_TRY_VOID(expect(Tok::LParen));
    Stmt stmt;
    stmt.kind = StmtKind::For;
    stmt.offset = word.offset;
    if (peek() != Tok::Semicolon) {
      if (is_word("var") || is_word("let") || is_word("const")) {
        stmt.init = OSTREL_TRY(value_decl());
      } else {
        stmt.init = OSTREL_TRY(simple_statement());
      }
    }
    OSTREL_TRY_VOID(expect(Tok::Semicolon));
    if (peek() != Tok::Semicolon) {
      stmt.a = OSTREL_TRY(expression());
    }
    OSTREL_TRY_VOID(expect(Tok::Semicolon));
    if (peek() != Tok::RParen) {
      stmt.update = OSTREL_TRY(simple_statement());
    }
    OSTREL_TRY_VOID(expect(Tok::RParen));
    stmt.body = OSTREL_TRY(compound());
    return add(stmt);
  }

  // --- expressions -------------------------------------------------------------------------

  WgslError mixed(std::uint32_t offset, Tok first, Tok second) const {
    return fail_at(offset, WgslError::Kind::Syntax,
                   fmt::format("WGSL does not order {} against {}: add parentheses",
                               describe(first), describe(second)));
  }

  // A binary operator where WGSL's grammar takes none: `a < b & c`, `a + b | c`.
  WgslError needs_parentheses() const {
    return fail_at(token().offset, WgslError::Kind::Syntax,
                   fmt::format("{} cannot follow this expression in WGSL without parentheses",
                               describe(peek())));
  }

  ExprId binary(Op op, ExprId a, ExprId b) {
    Expr expr;
    expr.kind = ExprKind::Binary;
    expr.op = op;
    expr.offset = tree_.exprs[a].offset;
    expr.a = a;
    expr.b = b;
    return add(expr);
  }

  Result<ExprId> expression() {
    const ExprId first = OSTREL_TRY(unary());
    const Tok next = peek();
    if (bitwise_op(next) != Op::None) {
      // binary_and_expression '&' unary_expression, and the same for '|' and '^': one
      // operator only, and nothing else after it.
      ExprId lhs = first;
      while (peek() == next) {
        advance();
        const ExprId rhs = OSTREL_TRY(unary());
        lhs = binary(bitwise_op(next), lhs, rhs);
      }
      if (is_binary_token(peek())) {
        return std::unexpected(mixed(token().offset, next, peek()));
      }
      return lhs;
    }
    ExprId lhs = OSTREL_TRY(relational(first));
    const Tok logical = peek();
    if (logical == Tok::AndAnd || logical == Tok::OrOr) {
      while (peek() == logical) {
        advance();
        const ExprId rhs_first = OSTREL_TRY(unary());
        const ExprId rhs = OSTREL_TRY(relational(rhs_first));
        lhs = binary(logical == Tok::AndAnd ? Op::LogicalAnd : Op::LogicalOr, lhs, rhs);
      }
      if (is_binary_token(peek())) {
        return std::unexpected(mixed(token().offset, logical, peek()));
      }
    } else if (is_binary_token(peek())) {
      return std::unexpected(needs_parentheses());
    }
    return lhs;
  }

  Result<ExprId> relational(ExprId first) {
    const ExprId lhs = OSTREL_TRY(shift(first));
    const Op op = relational_op(peek());
    if (op == Op::None) {
      return lhs;
    }
    const Tok op_token = peek();
    advance();
    const ExprId rhs_first = OSTREL_TRY(unary());
    const ExprId rhs = OSTREL_TRY(shift(rhs_first));
    if (relational_op(peek()) != Op::None) {
      return std::unexpected(fail_at(token().offset, WgslError::Kind::Syntax,
                                     fmt::format("comparisons do not chain in WGSL: {} after {} "
                                                 "needs parentheses",
                                                 describe(peek()), describe(op_token))));
    }
    return binary(op, lhs, rhs);
  }

  Result<ExprId> shift(ExprId first) {
    const Tok next = peek();
    if (next == Tok::ShiftLeft || next == Tok::ShiftRight) {
      advance();
      const ExprId rhs = OSTREL_TRY(unary());
      const Tok after = peek();
      if (multiplicative_op(after) != Op::None || additive_op(after) != Op::None ||
          after == Tok::ShiftLeft || after == Tok::ShiftRight || bitwise_op(after) != Op::None) {
        return std::unexpected(mixed(token().offset, next, after));
      }
      return binary(next == Tok::ShiftLeft ? Op::ShiftLeft : Op::ShiftRight, first, rhs);
    }
    const ExprId sum = OSTREL_TRY(additive(first));
    const Tok after = peek();
    if (after == Tok::ShiftLeft || after == Tok::ShiftRight) {
      return std::unexpected(fail_at(token().offset, WgslError::Kind::Syntax,
                                     "the operands of a shift must be unary expressions in "
                                     "WGSL: add parentheses"));
    }
    if (bitwise_op(after) != Op::None && sum != first) {
      return std::unexpected(needs_parentheses());
    }
    return sum;
  }

  Result<ExprId> additive(ExprId first) {
    ExprId lhs = OSTREL_TRY(multiplicative(first));
    while (additive_op(peek()) != Op::None) {
      const Op op = additive_op(advance().kind);
      const ExprId rhs_first = OSTREL_TRY(unary());
      const ExprId rhs = OSTREL_TRY(multiplicative(rhs_first));
      lhs = binary(op, lhs, rhs);
    }
    return lhs;
  }

  Result<ExprId> multiplicative(ExprId first) {
    ExprId lhs = first;
    while (multiplicative_op(peek()) != Op::None) {
      const Op op = multiplicative_op(advance().kind);
      const ExprId rhs = OSTREL_TRY(unary());
      lhs = binary(op, lhs, rhs);
    }
    return lhs;
  }

  Result<ExprId> unary() {
    Op op = Op::None;
    switch (peek()) {
      case Tok::Minus:
        op = Op::Negate;
        break;
      case Tok::Bang:
        op = Op::Not;
        break;
      case Tok::Tilde:
        op = Op::Complement;
        break;
      case Tok::Star:
        op = Op::Deref;
        break;
      case Tok::And:
        op = Op::AddressOf;
        break;
      case Tok::AndAnd: {
        // "&&x" is two address-of operators, which WGSL refuses anyway.
        return std::unexpected(fail_at(token().offset, WgslError::Kind::Invalid,
                                       "a pointer cannot be taken of a pointer"));
      }
      case Tok::MinusMinus:
        return std::unexpected(fail_at(token().offset, WgslError::Kind::Syntax,
                                       "'--' is a statement in WGSL, not an operator; write "
                                       "- (-x) for a double negation"));
      default:
        return postfix();
    }
    const Token op_token = advance();
    const ExprId operand = OSTREL_TRY(unary());
    Expr expr;
    expr.kind = ExprKind::Unary;
    expr.op = op;
    expr.offset = op_token.offset;
    expr.a = operand;
    return add(expr);
  }

  Result<ExprId> postfix() {
    ExprId base = OSTREL_TRY(primary());
    while (true) {
      if (peek() == Tok::Period) {
        advance();
        const Token member = OSTREL_TRY(expect(Tok::Ident));
        Expr expr;
        expr.kind = ExprKind::Member;
        expr.offset = tree_.exprs[base].offset;
        expr.text = text(member);
        expr.a = base;
        base = add(expr);
        continue;
      }
      if (peek() == Tok::LBracket) {
        advance();
        const ExprId index = OSTREL_TRY(expression());
        OSTREL_TRY_VOID(expect(Tok::RBracket));
        Expr expr;
        expr.kind = ExprKind::Index;
        expr.offset = tree_.exprs[base].offset;
        expr.a = base;
        expr.b = index;
        base = add(expr);
        continue;
      }
      return base;
    }
  }

  Result<ExprId> primary() {
    const Token& first = token();
    Expr expr;
    expr.offset = first.offset;
    switch (first.kind) {
      case Tok::Int:
        advance();
        expr.kind = ExprKind::IntLit;
        expr.text = text(first);
        return add(expr);
      case Tok::Float:
        advance();
        expr.kind = ExprKind::FloatLit;
        expr.text = text(first);
        return add(expr);
      case Tok::LParen: {
        advance();
        const ExprId inner = OSTREL_TRY(expression());
        OSTREL_TRY_VOID(expect(Tok::RParen));
        return inner;
      }
      case Tok::Ident: {
        const std::string_view word = text(first);
        if (word == "true" || word == "false") {
          advance();
          expr.kind = ExprKind::BoolLit;
          expr.value = word == "true";
          return add(expr);
        }
        const ExprId callee = OSTREL_TRY(templated_ident());
        if (peek() != Tok::LParen) {
          return callee;
        }
        advance();
        std::vector<ExprId> args;
        while (peek() != Tok::RParen) {
          args.push_back(OSTREL_TRY(expression()));
          if (peek() != Tok::Comma) {
            break;
          }
          advance();
        }
        OSTREL_TRY_VOID(expect(Tok::RParen));
        expr.kind = ExprKind::Call;
        expr.a = callee;
        expr.list_begin = add_list(args);
        expr.list_count = static_cast<std::uint32_t>(args.size());
        return add(expr);
      }
      default:
        return std::unexpected(unexpected("an expression"));
    }
  }

  std::string_view label_;
  std::string_view source_;
  std::span<const Token> tokens_;
  std::size_t at_ = 0;
  Tree tree_;
};

}  // namespace

bool is_keyword(std::string_view name) {
  // Every declared name is looked up: one hashed set of both lists, made once.
  static const std::unordered_set<std::string_view> words = [] {
    std::unordered_set<std::string_view> all(std::begin(kKeywords), std::end(kKeywords));
    all.insert(std::begin(kReserved), std::end(kReserved));
    return all;
  }();
  return words.contains(name);
}

std::expected<Tree, WgslError> parse(std::string_view label, std::string_view source,
                                     std::span<const Token> tokens, Tree storage) {
  return Parser(label, source, tokens, std::move(storage)).run();
}

}  // namespace ostrel::wgsl::detail
