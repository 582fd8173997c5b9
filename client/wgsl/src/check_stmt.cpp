// Function bodies: declarations, assignments, control flow, and whether a function that
// returns a value always does.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::wgsl::detail {

namespace {

// Whether the place an expression names stays the same while it is used again later: its
// indices are constants, lets or parameters, never variables read anew nor calls.
bool stable_value(const Program& p, ExprId id);

bool stable_place(const Program& p, ExprId id) {
  const Expr& e = p.tree.exprs[id];
  switch (e.kind) {
    case ExprKind::Ident:
      return true;
    case ExprKind::Member:
      return stable_place(p, e.a);
    case ExprKind::Index:
      return stable_place(p, e.a) && stable_value(p, e.b);
    case ExprKind::Unary:
      return (e.op == Op::Deref || e.op == Op::AddressOf) && stable_place(p, e.a);
    default:
      return false;
  }
}

bool stable_value(const Program& p, ExprId id) {
  const Expr& e = p.tree.exprs[id];
  const ExprInfo& info = p.exprs[id];
  if (info.value) {
    return true;
  }
  switch (e.kind) {
    case ExprKind::Ident:
      return !info.reference;
    case ExprKind::Unary:
      return e.op != Op::Deref && stable_value(p, e.a);
    case ExprKind::Binary:
      return stable_value(p, e.a) && stable_value(p, e.b);
    case ExprKind::Member:
    case ExprKind::Index:
      return !info.reference && stable_value(p, e.a) &&
             (e.kind == ExprKind::Member || stable_value(p, e.b));
    default:
      return false;
  }
}

bool has_call(const Program& p, ExprId id) {
  if (id == kNone) {
    return false;
  }
  const Expr& e = p.tree.exprs[id];
  if (e.kind == ExprKind::Call) {
    return true;
  }
  return has_call(p, e.a) || (e.kind != ExprKind::Member && has_call(p, e.b));
}

}  // namespace

Result<void> Checker::check_body(std::uint32_t fn) {
  const FnDecl& decl = program_.tree.fns[fn];
  fn_ = FnContext{fn, 0, 0};
  scope_.clear();
  scope_marks_.clear();
  push_scope();
  for (std::uint32_t i = 0; i < decl.params.size(); ++i) {
    OSTREL_TRY_VOID(declare_local(decl.params[i].name, RefKind::Param, i, decl.params[i].offset));
  }
  OSTREL_TRY_VOID(block(decl.body, false));
  pop_scope();
  fn_ = FnContext{};
  if (program_.fns[fn].result != types_.void_type() && !always_returns(decl.body)) {
    return std::unexpected(
        fail(decl.offset, WgslError::Kind::Invalid,
             fmt::format("{} can reach its end without returning a value", decl.name)));
  }
  return {};
}

Result<void> Checker::block(StmtId id, bool new_scope) {
  const Stmt& s = program_.tree.stmts[id];
  if (new_scope) {
    push_scope();
  }
  for (std::uint32_t i = 0; i < s.list_count; ++i) {
    OSTREL_TRY_VOID(stmt(program_.tree.stmt_lists[s.list_begin + i]));
  }
  if (new_scope) {
    pop_scope();
  }
  return {};
}

Result<void> Checker::stmt(StmtId id) {
  const Stmt& s = program_.tree.stmts[id];
  auto condition = [&](ExprId cond, std::string_view what) -> Result<void> {
    OSTREL_TRY_VOID(expr(cond));
    return expect_type(cond, types_.bool_type(), fmt::format("the condition of {}", what));
  };
  switch (s.kind) {
    case StmtKind::Block:
      return block(id, true);
    case StmtKind::Let:
    case StmtKind::Var:
    case StmtKind::Const:
      return value_decl(id);
    case StmtKind::Assign:
    case StmtKind::Compound:
    case StmtKind::Increment:
    case StmtKind::Decrement:
    case StmtKind::Phony:
      return assignment(id);
    case StmtKind::Call:
      return expr(s.a);
    case StmtKind::If:
      OSTREL_TRY_VOID(condition(s.a, "if"));
      OSTREL_TRY_VOID(block(s.body, true));
      if (s.other != kNone) {
        return stmt(s.other);
      }
      return {};
    case StmtKind::Switch:
      return switch_stmt(id);
    case StmtKind::For: {
      push_scope();
      if (s.init != kNone) {
        OSTREL_TRY_VOID(stmt(s.init));
      }
      if (s.a != kNone) {
        OSTREL_TRY_VOID(condition(s.a, "for"));
      }
      ++fn_.loop_depth;
      if (s.update != kNone) {
        OSTREL_TRY_VOID(stmt(s.update));
      }
      OSTREL_TRY_VOID(block(s.body, true));
      --fn_.loop_depth;
      pop_scope();
      return {};
    }
    case StmtKind::While:
      OSTREL_TRY_VOID(condition(s.a, "while"));
      ++fn_.loop_depth;
      OSTREL_TRY_VOID(block(s.body, true));
      --fn_.loop_depth;
      return {};
    case StmtKind::Loop:
      ++fn_.loop_depth;
      OSTREL_TRY_VOID(block(s.body, true));
      --fn_.loop_depth;
      return {};
    case StmtKind::Break:
      if (fn_.loop_depth == 0 && fn_.switch_depth == 0) {
        return std::unexpected(
            fail(s.offset, WgslError::Kind::Invalid, "break stands outside a loop or switch"));
      }
      return {};
    case StmtKind::Continue:
      if (fn_.loop_depth == 0) {
        return std::unexpected(
            fail(s.offset, WgslError::Kind::Invalid, "continue stands outside a loop"));
      }
      return {};
    case StmtKind::Return: {
      const TypeId result = program_.fns[fn_.fn].result;
      if (s.a == kNone) {
        if (result != types_.void_type()) {
          return std::unexpected(
              fail(s.offset, WgslError::Kind::TypeMismatch,
                   fmt::format("this function returns {}; return one", type_name(result))));
        }
        return {};
      }
      OSTREL_TRY_VOID(expr(s.a));
      if (result == types_.void_type()) {
        return std::unexpected(
            fail(s.offset, WgslError::Kind::TypeMismatch, "this function returns no value"));
      }
      return expect_type(s.a, result, "the returned value");
    }
    case StmtKind::Discard: {
      FnInfo& info = program_.fns[fn_.fn];
      if (!info.uses_discard) {
        info.uses_discard = true;
        info.discard_offset = s.offset;
      }
      return {};
    }
    case StmtKind::Empty:
      return {};
    case StmtKind::BreakIf:
    case StmtKind::Continuing:
      return std::unexpected(fail(s.offset, WgslError::Kind::Unsupported,
                                  "continuing blocks are outside the WGSL this front end takes"));
  }
  return {};
}

Result<void> Checker::value_decl(StmtId id) {
  const Stmt& s = program_.tree.stmts[id];
  TypeId declared = kNone;
  if (s.type != kNone) {
    declared = OSTREL_TRY(resolve_type(s.type));
  }
  if (s.a != kNone) {
    OSTREL_TRY_VOID(expr(s.a));
    if (declared != kNone) {
      OSTREL_TRY_VOID(expect_type(s.a, declared, fmt::format("the value of {}", s.name)));
    } else {
      OSTREL_TRY_VOID(require_value(s.a));
      if (s.kind != StmtKind::Const) {
        OSTREL_TRY_VOID(concretize_default(s.a));
      }
    }
  }
  const TypeId type = declared != kNone ? declared : program_.exprs[s.a].type;
  const Type& t = types_[type];
  switch (s.kind) {
    case StmtKind::Let:
      if (t.kind == TypeKind::Pointer) {
        if (!stable_place(program_, s.a)) {
          return std::unexpected(fail(program_.tree.exprs[s.a].offset, WgslError::Kind::Unsupported,
                                      "this front end takes a pointer let only where its "
                                      "indices are constants, lets or parameters"));
        }
      } else if (!types_.is_constructible(type, program_.structs)) {
        return std::unexpected(fail(s.offset, WgslError::Kind::TypeMismatch,
                                    fmt::format("a let cannot hold {}", type_name(type))));
      }
      break;
    case StmtKind::Var:
      if (s.a == kNone && declared == kNone) {
        return std::unexpected(fail(s.offset, WgslError::Kind::Invalid,
                                    fmt::format("the var {} needs a type or a value", s.name)));
      }
      if (t.kind == TypeKind::RayQuery) {
        if (s.a != kNone) {
          return std::unexpected(
              fail(s.offset, WgslError::Kind::Invalid, "a ray_query var takes no initializer"));
        }
      } else if (!types_.is_constructible(type, program_.structs)) {
        return std::unexpected(
            fail(s.offset, WgslError::Kind::TypeMismatch,
                 fmt::format("a var in a function cannot hold {}", type_name(type))));
      }
      break;
    default: {
      const ExprInfo& init = program_.exprs[s.a];
      if (!init.constant) {
        return std::unexpected(fail(program_.tree.exprs[s.a].offset, WgslError::Kind::Invalid,
                                    fmt::format("the value of the const {} must be a constant "
                                                "expression",
                                                s.name)));
      }
      program_.stmt_values[id] = init.value;
      break;
    }
  }
  program_.stmt_types[id] = s.kind == StmtKind::Const ? program_.exprs[s.a].type : type;
  return declare_local(s.name, RefKind::Local, id, s.offset);
}

Result<void> Checker::assignment(StmtId id) {
  const Stmt& s = program_.tree.stmts[id];
  if (s.kind == StmtKind::Phony) {
    OSTREL_TRY_VOID(expr(s.b));
    OSTREL_TRY_VOID(require_value(s.b));
    return concretize_default(s.b);
  }
  OSTREL_TRY_VOID(expr(s.a));
  const ExprInfo& target = program_.exprs[s.a];
  const Expr& target_expr = program_.tree.exprs[s.a];
  if (!target.reference) {
    const bool named = target_expr.kind == ExprKind::Ident;
    return std::unexpected(fail(target_expr.offset, WgslError::Kind::Invalid,
                                named ? fmt::format("{} is not a variable and cannot be "
                                                    "assigned to",
                                                    target_expr.text)
                                      : std::string("this is not a variable's place and cannot "
                                                    "be assigned to")));
  }
  if (target.access == Access::Read) {
    return std::unexpected(
        fail(target_expr.offset, WgslError::Kind::Invalid,
             fmt::format("this {} memory is read-only", space_name(target.space))));
  }
  const TypeId type = target.type;
  if (!types_.is_constructible(type, program_.structs)) {
    return std::unexpected(fail(target_expr.offset, WgslError::Kind::TypeMismatch,
                                fmt::format("a value of {} cannot be assigned; use the atomic "
                                            "functions for atomics",
                                            type_name(type))));
  }
  if (s.kind == StmtKind::Assign) {
    OSTREL_TRY_VOID(expr(s.b));
    return expect_type(s.b, type, "the assigned value");
  }
  if (s.kind == StmtKind::Increment || s.kind == StmtKind::Decrement) {
    if (type != types_.i32() && type != types_.u32()) {
      return std::unexpected(
          fail(s.offset, WgslError::Kind::TypeMismatch,
               fmt::format("{} takes an i32 or u32, not {}",
                           s.kind == StmtKind::Increment ? "++" : "--", type_name(type))));
    }
    return {};
  }
  OSTREL_TRY_VOID(expr(s.b));
  const TypeId result = OSTREL_TRY(binary_result(s.op, s.a, s.b, s.offset));
  if (result != type) {
    return std::unexpected(fail(s.offset, WgslError::Kind::TypeMismatch,
                                fmt::format("'{}=' gives {} for a place of {}", op_text(s.op),
                                            type_name(result), type_name(type))));
  }
  // These are written as `place = f(place, value)`, which reads the place twice.
  const bool helper = s.op == Op::Div || s.op == Op::Rem || s.op == Op::ShiftLeft ||
                      s.op == Op::ShiftRight || types_.scalar_of(type) == types_.bool_type();
  if (helper && has_call(program_, s.a)) {
    return std::unexpected(fail(target_expr.offset, WgslError::Kind::Unsupported,
                                fmt::format("this front end takes '{}=' only on a place "
                                            "without calls in it",
                                            op_text(s.op))));
  }
  return {};
}

Result<void> Checker::switch_stmt(StmtId id) {
  const Stmt& s = program_.tree.stmts[id];
  OSTREL_TRY_VOID(expr(s.a));
  OSTREL_TRY_VOID(require_value(s.a));
  OSTREL_TRY_VOID(concretize_default(s.a));
  const TypeId selector = program_.exprs[s.a].type;
  if (selector != types_.i32() && selector != types_.u32()) {
    return std::unexpected(
        fail(program_.tree.exprs[s.a].offset, WgslError::Kind::TypeMismatch,
             fmt::format("a switch selects on an i32 or u32, not {}", type_name(selector))));
  }
  std::vector<std::int64_t> seen;
  std::uint32_t defaults = 0;
  for (std::uint32_t c = 0; c < s.list_count; ++c) {
    const SwitchClause& clause = program_.tree.clauses[s.list_begin + c];
    for (std::uint32_t k = 0; k < clause.selectors_count; ++k) {
      const ExprId selector_expr = program_.tree.lists[clause.selectors_begin + k];
      if (selector_expr == kNone) {
        ++defaults;
        continue;
      }
      OSTREL_TRY_VOID(expr(selector_expr));
      OSTREL_TRY_VOID(expect_type(selector_expr, selector, "a case value"));
      const ExprInfo& info = program_.exprs[selector_expr];
      if (!info.value) {
        return std::unexpected(fail(program_.tree.exprs[selector_expr].offset,
                                    WgslError::Kind::Invalid,
                                    "a case value must be a constant expression"));
      }
      const std::int64_t value = info.value->parts.front().i;
      if (std::find(seen.begin(), seen.end(), value) != seen.end()) {
        return std::unexpected(fail(program_.tree.exprs[selector_expr].offset,
                                    WgslError::Kind::Redeclared,
                                    fmt::format("the case {} is given twice", value)));
      }
      seen.push_back(value);
    }
    ++fn_.switch_depth;
    OSTREL_TRY_VOID(block(clause.body, true));
    --fn_.switch_depth;
  }
  if (defaults != 1) {
    return std::unexpected(fail(s.offset, WgslError::Kind::Invalid,
                                defaults == 0 ? "a switch needs a default clause"
                                              : "a switch has one default clause, not several"));
  }
  return {};
}

}  // namespace ostrel::wgsl::detail
