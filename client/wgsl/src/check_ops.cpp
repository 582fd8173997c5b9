// Operators, members, swizzles and indexing.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

namespace ostrel::wgsl::detail {

namespace {

bool is_comparison(Op op) {
  return op == Op::Equal || op == Op::NotEqual || op == Op::Less || op == Op::LessEqual ||
         op == Op::Greater || op == Op::GreaterEqual;
}

// The component a swizzle letter names, or -1.
int swizzle_component(char c, bool& colour) {
  switch (c) {
    case 'x':
      return 0;
    case 'y':
      return 1;
    case 'z':
      return 2;
    case 'w':
      return 3;
    case 'r':
      colour = true;
      return 0;
    case 'g':
      colour = true;
      return 1;
    case 'b':
      colour = true;
      return 2;
    case 'a':
      colour = true;
      return 3;
    default:
      return -1;
  }
}

}  // namespace

Result<void> Checker::unary(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  OSTREL_TRY_VOID(expr(e.a));
  ExprInfo& info = program_.exprs[id];
  const ExprInfo& operand = program_.exprs[e.a];
  if (e.op == Op::Deref) {
    const Type& t = types_[operand.type];
    if (t.kind != TypeKind::Pointer) {
      return std::unexpected(
          fail(e.offset, WgslError::Kind::TypeMismatch,
               fmt::format("only a pointer can be dereferenced, not {}", type_name(operand.type))));
    }
    info.type = t.elem;
    info.reference = true;
    info.space = t.space;
    info.access = t.access;
    return {};
  }
  if (e.op == Op::AddressOf) {
    const Expr& target = program_.tree.exprs[e.a];
    const bool vector_part = (target.kind == ExprKind::Member || target.kind == ExprKind::Index) &&
                             types_[program_.exprs[target.a].type].kind == TypeKind::Vector;
    if (!operand.reference || vector_part) {
      return std::unexpected(fail(e.offset, WgslError::Kind::Invalid,
                                  vector_part ? "WGSL takes no pointer to a vector's component"
                                              : "only a variable or a part of one has an "
                                                "address"));
    }
    info.type = types_.pointer(operand.type, operand.space, operand.access);
    return {};
  }
  OSTREL_TRY_VOID(require_value(e.a));
  const TypeId type = operand.type;
  const TypeId scalar = types_.scalar_of(type);
  const bool shaped = types_.width_of(type) > 0;
  bool ok = false;
  switch (e.op) {
    case Op::Negate:
      ok = shaped && types_.is_numeric_scalar(scalar) && scalar != types_.u32();
      break;
    case Op::Not:
      ok = shaped && scalar == types_.bool_type();
      break;
    case Op::Complement:
      ok = shaped && types_.is_integer_scalar(scalar);
      break;
    default:
      break;
  }
  if (!ok) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::TypeMismatch,
             fmt::format("'{}' does not take {}", op_text(e.op), type_name(type))));
  }
  info.type = type;
  info.constant = operand.constant;
  if (operand.value) {
    auto value = eval_unary(types_, e.op, *operand.value);
    if (!value) {
      return std::unexpected(fail(e.offset, WgslError::Kind::ConstantValue, value.error()));
    }
    info.value = std::move(*value);
    info.literal = true;
  }
  return {};
}

Result<void> Checker::binary(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  OSTREL_TRY_VOID(expr(e.a));
  OSTREL_TRY_VOID(expr(e.b));
  const TypeId result = OSTREL_TRY(binary_result(e.op, e.a, e.b, e.offset));
  ExprInfo& info = program_.exprs[id];
  const ExprInfo& a = program_.exprs[e.a];
  const ExprInfo& b = program_.exprs[e.b];
  info.type = result;
  info.constant = a.constant && b.constant;
  if (a.value && b.value && types_.width_of(result) > 0) {
    auto value = eval_binary(types_, e.op, *a.value, *b.value, result);
    if (!value) {
      return std::unexpected(fail(e.offset, WgslError::Kind::ConstantValue, value.error()));
    }
    info.value = std::move(*value);
    info.literal = true;
  }
  return {};
}

Result<TypeId> Checker::binary_result(Op op, ExprId lhs_id, ExprId rhs_id, std::uint32_t offset) {
  OSTREL_TRY_VOID(require_value(lhs_id));
  OSTREL_TRY_VOID(require_value(rhs_id));
  const std::string what = fmt::format("'{}'", op_text(op));
  auto mismatch = [&]() {
    return std::unexpected(fail(offset, WgslError::Kind::TypeMismatch,
                                fmt::format("the operands of {} are {} and {}", what,
                                            type_name(program_.exprs[lhs_id].type),
                                            type_name(program_.exprs[rhs_id].type))));
  };
  TypeId result = kNone;
  if (op == Op::LogicalAnd || op == Op::LogicalOr) {
    if (program_.exprs[lhs_id].type != types_.bool_type() ||
        program_.exprs[rhs_id].type != types_.bool_type()) {
      return mismatch();
    }
    result = types_.bool_type();
  } else if (op == Op::ShiftLeft || op == Op::ShiftRight) {
    const TypeId lhs = program_.exprs[lhs_id].type;
    const std::uint32_t width = types_.width_of(lhs);
    if (width == 0 || !types_.is_integer_scalar(types_.scalar_of(lhs))) {
      return mismatch();
    }
    OSTREL_TRY_VOID(concretize(rhs_id, types_.u32()));
    const TypeId rhs = program_.exprs[rhs_id].type;
    if (types_.scalar_of(rhs) != types_.u32() || types_.width_of(rhs) != width) {
      return std::unexpected(
          fail(program_.tree.exprs[rhs_id].offset, WgslError::Kind::TypeMismatch,
               fmt::format("a shift's amount is {}, not {}",
                           type_name(types_.with_scalar(lhs, types_.u32())), type_name(rhs))));
    }
    if (types_.is_abstract(lhs) && !program_.exprs[rhs_id].value) {
      OSTREL_TRY_VOID(concretize_default(lhs_id));
    }
    result = program_.exprs[lhs_id].type;
  } else {
    const ExprId both[] = {lhs_id, rhs_id};
    OSTREL_TRY_VOID(unify(both, offset, what));
    const TypeId a = program_.exprs[lhs_id].type;
    const TypeId b = program_.exprs[rhs_id].type;
    const Type& ta = types_[a];
    const Type& tb = types_[b];
    const TypeId scalar = types_.scalar_of(a);
    const bool is_bool = scalar == types_.bool_type();
    switch (op) {
      case Op::Add:
      case Op::Sub:
      case Op::Mul:
      case Op::Div:
      case Op::Rem:
        if (is_bool) {
          return mismatch();
        }
        if (ta.kind == TypeKind::Matrix || tb.kind == TypeKind::Matrix) {
          if (op == Op::Add || op == Op::Sub) {
            result = a == b ? a : kNone;
          } else if (op == Op::Mul) {
            if (ta.kind == TypeKind::Matrix && types_.is_scalar(b)) {
              result = a;
            } else if (types_.is_scalar(a) && tb.kind == TypeKind::Matrix) {
              result = b;
            } else if (ta.kind == TypeKind::Matrix && tb.kind == TypeKind::Vector &&
                       tb.count == ta.count) {
              result = types_.vector(types_.f32(), ta.rows);
            } else if (ta.kind == TypeKind::Vector && tb.kind == TypeKind::Matrix &&
                       ta.count == tb.rows) {
              result = types_.vector(types_.f32(), tb.count);
            } else if (ta.kind == TypeKind::Matrix && tb.kind == TypeKind::Matrix &&
                       ta.count == tb.rows) {
              result = types_.matrix(tb.count, ta.rows);
            }
          }
        } else if (a == b) {
          result = a;
        } else if (types_.is_scalar(a) && tb.kind == TypeKind::Vector) {
          result = b;
        } else if (ta.kind == TypeKind::Vector && types_.is_scalar(b)) {
          result = a;
        }
        break;
      case Op::And:
      case Op::Or:
      case Op::Xor:
        if (a == b && types_.width_of(a) > 0 && (is_bool || types_.is_integer_scalar(scalar))) {
          result = a;
        }
        break;
      default:
        if (is_comparison(op) && a == b && types_.width_of(a) > 0 &&
            (!is_bool || op == Op::Equal || op == Op::NotEqual)) {
          result = ta.kind == TypeKind::Vector ? types_.vector(types_.bool_type(), ta.count)
                                               : types_.bool_type();
        }
        break;
    }
    if (result == kNone) {
      return mismatch();
    }
  }
  return result;
}

TypeId Checker::inherit_place(const ExprInfo& base, ExprInfo& info, bool constant) {
  // A member or element stands where its base stands; through a pointer, in what it points
  // at.
  info.reference = base.reference;
  info.space = base.space;
  info.access = base.access;
  info.constant = constant;
  if (types_[base.type].kind != TypeKind::Pointer) {
    return base.type;
  }
  const Type& pointer = types_[base.type];
  info.through_pointer = true;
  info.reference = true;
  info.space = pointer.space;
  info.access = pointer.access;
  info.constant = false;
  return pointer.elem;
}

Result<void> Checker::member(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  OSTREL_TRY_VOID(expr(e.a));
  OSTREL_TRY_VOID(require_value(e.a));
  const ExprInfo base = program_.exprs[e.a];
  ExprInfo& info = program_.exprs[id];
  const TypeId type = inherit_place(base, info, base.constant);
  const Type& t = types_[type];
  if (t.kind == TypeKind::Struct) {
    const StructInfo& s = program_.structs[t.index];
    for (std::uint32_t m = 0; m < s.members.size(); ++m) {
      if (s.members[m].name == e.text) {
        info.member = m;
        info.type = s.members[m].type;
        return {};
      }
    }
    return std::unexpected(fail(e.offset, WgslError::Kind::NotDeclared,
                                fmt::format("the structure {} has no member {}", s.name, e.text)));
  }
  if (t.kind == TypeKind::Vector) {
    bool colour = false;
    bool position = false;
    if (e.text.size() > 4) {
      return std::unexpected(fail(e.offset, WgslError::Kind::Invalid,
                                  fmt::format("the swizzle {} is longer than four", e.text)));
    }
    for (std::size_t i = 0; i < e.text.size(); ++i) {
      bool is_colour = false;
      const int c = swizzle_component(e.text[i], is_colour);
      (is_colour ? colour : position) = true;
      if (c < 0 || static_cast<std::uint32_t>(c) >= t.count || (colour && position)) {
        return std::unexpected(
            fail(e.offset, WgslError::Kind::Invalid,
                 fmt::format("{} is not a swizzle of {}", e.text, type_name(type))));
      }
      info.swizzle[i] = static_cast<std::uint8_t>(c);
    }
    info.swizzle_count = static_cast<std::uint8_t>(e.text.size());
    info.type = info.swizzle_count == 1 ? t.elem : types_.vector(t.elem, info.swizzle_count);
    if (info.swizzle_count > 1) {
      // A swizzle of several components is a value, never something to assign to.
      info.reference = false;
    }
    if (base.value) {
      info.value =
          pick_components(types_, *base.value,
                          std::span<const std::uint8_t>(info.swizzle.data(), info.swizzle_count));
      info.literal = true;
    }
    return {};
  }
  return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                              fmt::format("{} has no member {}", type_name(type), e.text)));
}

Result<void> Checker::index(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  OSTREL_TRY_VOID(expr(e.a));
  OSTREL_TRY_VOID(require_value(e.a));
  OSTREL_TRY_VOID(expr(e.b));
  OSTREL_TRY_VOID(require_value(e.b));
  if (types_.is_abstract(program_.exprs[e.b].type)) {
    OSTREL_TRY_VOID(concretize(e.b, types_.i32()));
  }
  const ExprInfo& index_info = program_.exprs[e.b];
  if (index_info.type != types_.i32() && index_info.type != types_.u32()) {
    return std::unexpected(
        fail(program_.tree.exprs[e.b].offset, WgslError::Kind::TypeMismatch,
             fmt::format("an index is i32 or u32, not {}", type_name(index_info.type))));
  }
  const ExprInfo base = program_.exprs[e.a];
  ExprInfo& info = program_.exprs[id];
  const TypeId type = inherit_place(base, info, base.constant && index_info.constant);
  const Type& t = types_[type];
  std::uint32_t count = 0;
  switch (t.kind) {
    case TypeKind::Array:
    case TypeKind::Vector:
    case TypeKind::BindingArray:
      count = t.count;
      info.type = t.elem;
      break;
    case TypeKind::RuntimeArray:
      info.type = t.elem;
      break;
    case TypeKind::Matrix:
      count = t.count;
      info.type = types_.vector(types_.f32(), t.rows);
      break;
    default:
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} cannot be indexed", type_name(type))));
  }
  if (t.kind == TypeKind::BindingArray) {
    info.reference = false;
  }
  if (index_info.value) {
    const std::int64_t at = index_info.value->parts.front().i;
    if (at < 0 || (count > 0 && at >= count)) {
      return std::unexpected(
          fail(program_.tree.exprs[e.b].offset, WgslError::Kind::Invalid,
               fmt::format("the index {} lies outside {}", at, type_name(type))));
    }
    if (base.value && t.kind == TypeKind::Vector) {
      const std::uint8_t component = static_cast<std::uint8_t>(at);
      info.value =
          pick_components(types_, *base.value, std::span<const std::uint8_t>(&component, 1));
      info.literal = true;
    }
  }
  return {};
}

}  // namespace ostrel::wgsl::detail
