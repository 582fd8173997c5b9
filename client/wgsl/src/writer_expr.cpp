// Expressions as GLSL: every compound expression in parentheses, WGSL's integer division,
// remainders and shifts through helpers, and every dynamic index kept inside its array.

#include "lexer.hpp"
#include "writer_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace ostrel::wgsl::detail {

namespace {

const char* comparison_function(Op op) {
  switch (op) {
    case Op::Equal:
      return "equal";
    case Op::NotEqual:
      return "notEqual";
    case Op::Less:
      return "lessThan";
    case Op::LessEqual:
      return "lessThanEqual";
    case Op::Greater:
      return "greaterThan";
    default:
      return "greaterThanEqual";
  }
}

}  // namespace

void Writer::expr(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  if (info.value && types_.width_of(info.type) > 0) {
    ConstValue value = *info.value;
    value.type = info.type;
    out += literal(value);
    return;
  }
  switch (e.kind) {
    case ExprKind::IntLit:
    case ExprKind::FloatLit:
    case ExprKind::BoolLit:
      out += literal(*info.value);
      return;
    case ExprKind::Ident:
      ident(id, out);
      return;
    case ExprKind::Unary:
      switch (e.op) {
        case Op::Deref:
        case Op::AddressOf:
          place(e.a, out);
          return;
        case Op::Negate:
          out += "(-";
          expr(e.a, out);
          out += ')';
          return;
        case Op::Not:
          out += types_[info.type].kind == TypeKind::Vector ? "not(" : "(!";
          expr(e.a, out);
          out += ')';
          return;
        default:
          out += "(~";
          expr(e.a, out);
          out += ')';
          return;
      }
    case ExprKind::Binary:
      binary_text(e.op, e.a, e.b, info.type, out);
      return;
    case ExprKind::Call:
      switch (info.call) {
        case CallKind::Fn: {
          out += name_of(program_.tree.fns[info.ref_index].name);
          out += '(';
          const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin,
                                             e.list_count);
          for (std::size_t i = 0; i < list.size(); ++i) {
            out += i == 0 ? "" : ", ";
            expr(list[i], out);
          }
          out += ')';
          return;
        }
        case CallKind::Construct:
          construct(id, out);
          return;
        case CallKind::Bitcast: {
          const ExprId arg = program_.tree.lists[e.list_begin];
          const TypeId from = types_.scalar_of(program_.exprs[arg].type);
          const TypeId to = types_.scalar_of(info.type);
          if (from == to) {
            expr(arg, out);
            return;
          }
          const char* function =
              to == types_.f32()     ? (from == types_.i32() ? "intBitsToFloat" : "uintBitsToFloat")
              : from == types_.f32() ? (to == types_.i32() ? "floatBitsToInt" : "floatBitsToUint")
                                     : nullptr;
          out += function != nullptr ? std::string(function) : type(info.type);
          out += '(';
          expr(arg, out);
          out += ')';
          return;
        }
        case CallKind::Builtin:
          builtin(id, out);
          return;
        case CallKind::None:
          return;
      }
      return;
    case ExprKind::Member:
      place(e.a, out);
      out += '.';
      if (info.swizzle_count > 0) {
        for (std::uint8_t i = 0; i < info.swizzle_count; ++i) {
          out += "xyzw"[info.swizzle[i]];
        }
      } else {
        out += name_of(e.text);
      }
      return;
    case ExprKind::Index:
      index(id, out);
      return;
  }
}

void Writer::place(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  if (e.kind == ExprKind::Unary && (e.op == Op::Deref || e.op == Op::AddressOf)) {
    place(e.a, out);
    return;
  }
  if (e.kind == ExprKind::Ident) {
    if (info.ref == RefKind::Global &&
        program_.tree.globals[info.ref_index].kind == GlobalKind::Var) {
      out += global_text(info.ref_index);
      return;
    }
    if (info.ref == RefKind::Local && program_.tree.stmts[info.ref_index].kind == StmtKind::Let &&
        types_[program_.stmt_types[info.ref_index]].kind == TypeKind::Pointer) {
      place(program_.tree.stmts[info.ref_index].a, out);
      return;
    }
  }
  expr(id, out);
}

void Writer::ident(ExprId id, std::string& out) {
  const ExprInfo& info = program_.exprs[id];
  switch (info.ref) {
    case RefKind::Local: {
      const Stmt& decl = program_.tree.stmts[info.ref_index];
      if (decl.kind == StmtKind::Let &&
          types_[program_.stmt_types[info.ref_index]].kind == TypeKind::Pointer) {
        place(decl.a, out);
        return;
      }
      out += local_name(info.ref_index);
      return;
    }
    case RefKind::Param:
      out += param_names_[info.ref_index];
      return;
    case RefKind::Global:
      if (is_flattened(info.ref_index)) {
        whole_block_value(info.ref_index, out);
        return;
      }
      out += global_text(info.ref_index);
      return;
    default:
      if (info.value) {
        out += literal(*info.value);
      }
      return;
  }
}

void Writer::whole_block_value(std::uint32_t global, std::string& out) {
  const TypeId type = program_.globals[global].type;
  const StructInfo& s = program_.structs[types_[type].index];
  out += struct_name(types_[type].index);
  out += '(';
  for (std::size_t m = 0; m < s.members.size(); ++m) {
    out += m == 0 ? "" : ", ";
    out += global_text(global) + "." + name_of(s.members[m].name);
  }
  out += ')';
}

std::string Writer::expr_as(ExprId id, TypeId type) {
  const TypeId own = program_.exprs[id].type;
  if (types_[type].kind == TypeKind::Vector && types_.is_scalar(own)) {
    return fmt::format("{}({})", Writer::type(type), expr(id));
  }
  return expr(id);
}

bool Writer::safe_divisor(ExprId b) const {
  // A divisor known to hold neither 0 nor -1 in any component gives GLSL's answers.
  const auto& value = program_.exprs[b].value;
  if (!value) {
    return false;
  }
  return std::ranges::all_of(value->parts,
                             [](const ConstScalar& part) { return part.i != 0 && part.i != -1; });
}

void Writer::binary_text(Op op, ExprId a, ExprId b, TypeId result, std::string& out) {
  const TypeId ta = program_.exprs[a].type;
  const TypeId scalar = types_.scalar_of(ta);
  const bool is_float = scalar == types_.f32();
  const bool is_bool = scalar == types_.bool_type();
  const bool vector_operands = types_[ta].kind == TypeKind::Vector;
  auto infix = [&](std::string_view symbol) {
    out += '(';
    expr(a, out);
    out += ' ';
    out += symbol;
    out += ' ';
    expr(b, out);
    out += ')';
  };
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      infix(op == Op::Add ? "+" : op == Op::Sub ? "-" : "*");
      return;
    case Op::Div:
    case Op::Rem:
      if (is_float && op == Op::Div) {
        infix("/");
        return;
      }
      if (!is_float && safe_divisor(b)) {
        infix(op == Op::Div ? "/" : "%");
        return;
      }
      out += division_helper(op, result);
      out += '(';
      out += expr_as(a, result);
      out += ", ";
      out += expr_as(b, result);
      out += ')';
      return;
    case Op::And:
    case Op::Or:
    case Op::Xor: {
      const char* symbol = op == Op::And ? "&" : op == Op::Or ? "|" : "^";
      if (!is_bool) {
        infix(symbol);
        return;
      }
      // Both sides are evaluated, as WGSL's & and | on bool do.
      const std::uint32_t width = types_.width_of(ta);
      const std::string bits = width == 1 ? "uint" : fmt::format("uvec{}", width);
      fmt::format_to(std::back_inserter(out), "{}({}({}) {} {}({}))", type(ta), bits, expr(a),
                     symbol, bits, expr(b));
      return;
    }
    case Op::ShiftLeft:
    case Op::ShiftRight: {
      const char* symbol = op == Op::ShiftLeft ? "<<" : ">>";
      if (program_.exprs[b].value) {
        infix(symbol);
        return;
      }
      // WGSL shifts by the amount modulo the width.
      const std::uint32_t width = types_.width_of(ta);
      const std::string mask = width == 1 ? "31u" : fmt::format("uvec{}(31u)", width);
      fmt::format_to(std::back_inserter(out), "({} {} ({} & {}))", expr(a), symbol, expr(b), mask);
      return;
    }
    case Op::LogicalAnd:
      infix("&&");
      return;
    case Op::LogicalOr:
      infix("||");
      return;
    default:
      if (vector_operands) {
        fmt::format_to(std::back_inserter(out), "{}({}, {})", comparison_function(op), expr(a),
                       expr(b));
        return;
      }
      infix(op == Op::Equal       ? "=="
            : op == Op::NotEqual  ? "!="
            : op == Op::Less      ? "<"
            : op == Op::LessEqual ? "<="
            : op == Op::Greater   ? ">"
                                  : ">=");
      return;
  }
}

}  // namespace ostrel::wgsl::detail
