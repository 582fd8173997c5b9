// Expressions as GLSL: parentheses only where GLSL's precedence would read another tree (the
// compiler's time grows with every token it reads), WGSL's integer division, remainders and
// shifts through helpers, and every dynamic index kept inside its array.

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

// GLSL's precedence levels of the operators written between their operands, tighter first.
int infix_level(Op op) {
  switch (op) {
    case Op::Mul:
    case Op::Div:
    case Op::Rem:
      return 4;
    case Op::Add:
    case Op::Sub:
      return 5;
    case Op::ShiftLeft:
    case Op::ShiftRight:
      return 6;
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual:
      return 7;
    case Op::Equal:
    case Op::NotEqual:
      return 8;
    case Op::And:
      return 9;
    case Op::Xor:
      return 10;
    case Op::Or:
      return 11;
    case Op::LogicalAnd:
      return 12;
    default:  // ||
      return 14;
  }
}

void parenthesize(std::string& out, std::size_t start) {
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '(');
  out += ')';
}

}  // namespace

void Writer::expr(ExprId id, std::string& out) {
  const std::size_t start = out.size();
  if (open_expr(id, out) != kPrimary) {
    parenthesize(out, start);
  }
}

void Writer::operand(ExprId id, int level, bool right, std::string& out) {
  const std::size_t start = out.size();
  const int own = open_expr(id, out);
  // Operators of one level group from the left, so a right operand of the same level keeps
  // its parentheses.
  if (own > level || (right && own == level)) {
    parenthesize(out, start);
  }
}

int Writer::open_expr(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  if (info.value && types_.width_of(info.type) > 0) {
    ConstValue value = *info.value;
    value.type = info.type;
    out += literal(value);
    return kPrimary;
  }
  switch (e.kind) {
    case ExprKind::IntLit:
    case ExprKind::FloatLit:
    case ExprKind::BoolLit:
      out += literal(*info.value);
      return kPrimary;
    case ExprKind::Ident:
      ident(id, out);
      return kPrimary;
    case ExprKind::Unary: {
      switch (e.op) {
        case Op::Deref:
        case Op::AddressOf:
          place(e.a, out);
          return kPrimary;
        case Op::Not:
          if (types_[info.type].kind == TypeKind::Vector) {
            out += "not(";
            value(e.a, out);
            out += ')';
            return kPrimary;
          }
          out += '!';
          break;
        case Op::Negate:
          out += '-';
          break;
        default:
          out += '~';
          break;
      }
      // The operand in parentheses unless it is a primary one; a negative literal too, so
      // that no two signs meet as a decrement.
      const std::size_t start = out.size();
      if (open_expr(e.a, out) != kPrimary || out[start] == '-') {
        parenthesize(out, start);
      }
      return kUnary;
    }
    case ExprKind::Binary:
      return binary_text(e.op, e.a, e.b, info.type, out);
    case ExprKind::Call:
      switch (info.call) {
        case CallKind::Fn: {
          out += name_of(program_.tree.fns[info.ref_index].name);
          out += '(';
          const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin,
                                             e.list_count);
          for (std::size_t i = 0; i < list.size(); ++i) {
            out += i == 0 ? "" : ", ";
            value(list[i], out);
          }
          out += ')';
          return kPrimary;
        }
        case CallKind::Construct:
          construct(id, out);
          return kPrimary;
        case CallKind::Bitcast: {
          const ExprId arg = program_.tree.lists[e.list_begin];
          const TypeId from = types_.scalar_of(program_.exprs[arg].type);
          const TypeId to = types_.scalar_of(info.type);
          if (from == to) {
            return open_expr(arg, out);
          }
          const char* function =
              to == types_.f32()     ? (from == types_.i32() ? "intBitsToFloat" : "uintBitsToFloat")
              : from == types_.f32() ? (to == types_.i32() ? "floatBitsToInt" : "floatBitsToUint")
                                     : nullptr;
          out += function != nullptr ? std::string(function) : type(info.type);
          out += '(';
          value(arg, out);
          out += ')';
          return kPrimary;
        }
        case CallKind::Builtin:
          builtin(id, out);
          return kPrimary;
        case CallKind::None:
          return kPrimary;
      }
      return kPrimary;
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
      return kPrimary;
    case ExprKind::Index:
      index(id, out);
      return kPrimary;
  }
  return kPrimary;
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
    return fmt::format("{}({})", Writer::type(type), value(id));
  }
  return value(id);
}

bool Writer::names_a_value(ExprId id) const {
  // A local or parameter reads the same value each time it is named.
  const ExprInfo& info = program_.exprs[id];
  if (program_.tree.exprs[id].kind != ExprKind::Ident || info.reference) {
    return false;
  }
  return info.ref == RefKind::Param ||
         (info.ref == RefKind::Local &&
          types_[program_.stmt_types[info.ref_index]].kind != TypeKind::Pointer);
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

int Writer::binary_text(Op op, ExprId a, ExprId b, TypeId result, std::string& out) {
  const TypeId ta = program_.exprs[a].type;
  const TypeId scalar = types_.scalar_of(ta);
  const bool is_float = scalar == types_.f32();
  const bool is_bool = scalar == types_.bool_type();
  const bool vector_operands = types_[ta].kind == TypeKind::Vector;
  auto infix = [&](std::string_view symbol) {
    const int level = infix_level(op);
    operand(a, level, false, out);
    out += ' ';
    out += symbol;
    out += ' ';
    operand(b, level, true, out);
    return level;
  };
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
      return infix(op == Op::Add ? "+" : op == Op::Sub ? "-" : "*");
    case Op::Div:
    case Op::Rem:
      if (is_float && op == Op::Div) {
        return infix("/");
      }
      if (!is_float && safe_divisor(b)) {
        if (op == Op::Div || scalar == types_.u32()) {
          return infix(op == Op::Div ? "/" : "%");
        }
        if (names_a_value(a)) {
          // The dividend's sign, as a - a / d * d gives it with the quotient truncated.
          operand(a, 5, false, out);
          out += " - ";
          operand(a, 4, false, out);
          out += " / ";
          operand(b, 4, true, out);
          out += " * ";
          operand(b, 4, true, out);
          return 5;
        }
      }
      out += division_helper(op, result);
      out += '(';
      out += expr_as(a, result);
      out += ", ";
      out += expr_as(b, result);
      out += ')';
      return kPrimary;
    case Op::And:
    case Op::Or:
    case Op::Xor: {
      const char* symbol = op == Op::And ? "&" : op == Op::Or ? "|" : "^";
      if (!is_bool) {
        return infix(symbol);
      }
      // Both sides are evaluated, as WGSL's & and | on bool do.
      const std::uint32_t width = types_.width_of(ta);
      const std::string bits = width == 1 ? "uint" : fmt::format("uvec{}", width);
      fmt::format_to(std::back_inserter(out), "{}({}({}) {} {}({}))", type(ta), bits, value(a),
                     symbol, bits, value(b));
      return kPrimary;
    }
    case Op::ShiftLeft:
    case Op::ShiftRight: {
      const char* symbol = op == Op::ShiftLeft ? "<<" : ">>";
      if (program_.exprs[b].value) {
        return infix(symbol);
      }
      // WGSL shifts by the amount modulo the width.
      const std::uint32_t width = types_.width_of(ta);
      const std::string mask = width == 1 ? "31u" : fmt::format("uvec{}(31u)", width);
      fmt::format_to(std::back_inserter(out), "({} {} ({} & {}))", expr(a), symbol, expr(b), mask);
      return kPrimary;
    }
    case Op::LogicalAnd:
      return infix("&&");
    case Op::LogicalOr:
      return infix("||");
    default:
      if (vector_operands) {
        fmt::format_to(std::back_inserter(out), "{}({}, {})", comparison_function(op), value(a),
                       value(b));
        return kPrimary;
      }
      return infix(op == Op::Equal       ? "=="
                   : op == Op::NotEqual  ? "!="
                   : op == Op::Less      ? "<"
                   : op == Op::LessEqual ? "<="
                   : op == Op::Greater   ? ">"
                                         : ">=");
  }
}

}  // namespace ostrel::wgsl::detail
