#pragma once

// The parsed text: expressions, statements and module-scope declarations in flat arenas,
// referring to each other by index. Names and literals view the source text, which outlives
// the tree.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrel::wgsl::detail {

using ExprId = std::uint32_t;
using StmtId = std::uint32_t;
inline constexpr std::uint32_t kNone = 0xFFFFFFFF;

enum class Op : std::uint8_t {
  None,
  // Binary.
  Add,
  Sub,
  Mul,
  Div,
  Rem,
  And,
  Or,
  Xor,
  ShiftLeft,
  ShiftRight,
  LogicalAnd,
  LogicalOr,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  // Unary.
  Negate,
  Not,
  Complement,
  Deref,
  AddressOf,
};

enum class ExprKind : std::uint8_t {
  Ident,     // name, optional template arguments in `list`
  IntLit,    // text (digits with an optional suffix)
  FloatLit,  // text
  BoolLit,   // value
  Unary,     // op, a
  Binary,    // op, a, b
  Call,      // a: the callee (an Ident with its template arguments), list: arguments
  Member,    // a . name (a member or a swizzle)
  Index,     // a [ b ]
};

struct Expr {
  ExprKind kind = ExprKind::Ident;
  Op op = Op::None;
  bool value = false;
  std::uint32_t offset = 0;  // where the expression begins in the source
  std::string_view text;
  ExprId a = kNone;
  ExprId b = kNone;
  std::uint32_t list_begin = 0;  // into Tree::lists
  std::uint32_t list_count = 0;
};

struct Attribute {
  std::string_view name;
  std::uint32_t offset = 0;
  std::uint32_t args_begin = 0;  // expressions, into Tree::lists
  std::uint32_t args_count = 0;
};

struct AttributeList {
  std::uint32_t begin = 0;  // into Tree::attributes
  std::uint32_t count = 0;
};

enum class StmtKind : std::uint8_t {
  Block,     // children
  Let,       // name, type (or kNone), init
  Var,       // name, type (or kNone), init (or kNone)
  Const,     // name, type (or kNone), init
  Assign,    // lhs (a), rhs (b)
  Compound,  // lhs (a) op= rhs (b)
  Increment,
  Decrement,
  Phony,   // _ = b
  Call,    // an expression statement: a call (a)
  If,      // cond (a), body (first child), else (second child, or kNone)
  Switch,  // selector (a), clauses
  For,     // init, cond (a, or kNone), update, body
  While,   // cond (a), body
  Loop,    // body
  Break,
  BreakIf,
  Continue,
  Continuing,
  Return,  // a, or kNone
  Discard,
  Empty,
};

struct SwitchClause {
  std::uint32_t offset = 0;
  std::uint32_t selectors_begin = 0;  // expressions into Tree::lists; kNone stands for default
  std::uint32_t selectors_count = 0;
  StmtId body = kNone;
};

struct Stmt {
  StmtKind kind = StmtKind::Empty;
  Op op = Op::None;
  std::uint32_t offset = 0;
  std::string_view name;
  ExprId type = kNone;
  ExprId a = kNone;
  ExprId b = kNone;
  StmtId init = kNone;           // for: the initialiser statement
  StmtId update = kNone;         // for: the update statement
  StmtId body = kNone;           // if, for, while, loop
  StmtId other = kNone;          // if: the else branch (an If or a Block)
  std::uint32_t list_begin = 0;  // block: statements into Tree::stmt_lists; switch: clauses
  std::uint32_t list_count = 0;
};

struct StructMember {
  std::string_view name;
  std::uint32_t offset = 0;
  ExprId type = kNone;
  AttributeList attributes;
};

struct StructDecl {
  std::string_view name;
  std::uint32_t offset = 0;
  std::vector<StructMember> members;
};

// var at module scope, const and override.
enum class GlobalKind : std::uint8_t { Var, Const, Override };

struct GlobalDecl {
  GlobalKind kind = GlobalKind::Var;
  std::string_view name;
  std::uint32_t offset = 0;
  AttributeList attributes;
  // var<...>: the address space and access mode, as expressions (identifiers).
  std::uint32_t template_begin = 0;
  std::uint32_t template_count = 0;
  std::uint32_t template_offset = 0;
  ExprId type = kNone;
  ExprId init = kNone;
};

struct Param {
  std::string_view name;
  std::uint32_t offset = 0;
  ExprId type = kNone;
  AttributeList attributes;
};

struct FnDecl {
  std::string_view name;
  std::uint32_t offset = 0;
  AttributeList attributes;
  std::vector<Param> params;
  ExprId return_type = kNone;
  AttributeList return_attributes;
  StmtId body = kNone;
};

enum class DeclKind : std::uint8_t { Struct, Global, Fn };

struct DeclRef {
  DeclKind kind = DeclKind::Struct;
  std::uint32_t index = 0;
};

struct Enable {
  std::string_view name;
  std::uint32_t offset = 0;
};

struct Tree {
  std::vector<Expr> exprs;
  std::vector<ExprId> lists;
  std::vector<Stmt> stmts;
  std::vector<StmtId> stmt_lists;
  std::vector<SwitchClause> clauses;
  std::vector<Attribute> attributes;
  std::vector<StructDecl> structs;
  std::vector<GlobalDecl> globals;
  std::vector<FnDecl> fns;
  std::vector<DeclRef> decls;  // in the text's order
  std::vector<Enable> enables;
};

}  // namespace ostrel::wgsl::detail
