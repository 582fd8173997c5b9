// Expressions: names, literals, operators, members, swizzles and indexing, with WGSL's
// abstract numbers made concrete where a concrete type meets them.

#include "check_context.hpp"

#include <ostrel/primitives/float_text.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ostrel::wgsl::detail {

namespace {

struct PredeclaredConstant {
  std::string_view name;
  std::uint32_t value;
};

// The ray-query extension's constants.
constexpr PredeclaredConstant kRayConstants[] = {
    {"RAY_FLAG_NONE", 0x00},
    {"RAY_FLAG_FORCE_OPAQUE", 0x01},
    {"RAY_FLAG_FORCE_NO_OPAQUE", 0x02},
    {"RAY_FLAG_TERMINATE_ON_FIRST_HIT", 0x04},
    {"RAY_FLAG_SKIP_CLOSEST_HIT_SHADER", 0x08},
    {"RAY_FLAG_CULL_BACK_FACING", 0x10},
    {"RAY_FLAG_CULL_FRONT_FACING", 0x20},
    {"RAY_FLAG_CULL_OPAQUE", 0x40},
    {"RAY_FLAG_CULL_NO_OPAQUE", 0x80},
    {"RAY_FLAG_SKIP_TRIANGLES", 0x100},
    {"RAY_FLAG_SKIP_AABBS", 0x200},
    {"RAY_QUERY_INTERSECTION_NONE", 0},
    {"RAY_QUERY_INTERSECTION_TRIANGLE", 1},
    {"RAY_QUERY_INTERSECTION_GENERATED", 2},
    {"RAY_QUERY_INTERSECTION_AABB", 3},
};

}  // namespace

std::string_view op_text(Op op) {
  switch (op) {
    case Op::Add:
      return "+";
    case Op::Sub:
      return "-";
    case Op::Mul:
      return "*";
    case Op::Div:
      return "/";
    case Op::Rem:
      return "%";
    case Op::And:
      return "&";
    case Op::Or:
      return "|";
    case Op::Xor:
      return "^";
    case Op::ShiftLeft:
      return "<<";
    case Op::ShiftRight:
      return ">>";
    case Op::LogicalAnd:
      return "&&";
    case Op::LogicalOr:
      return "||";
    case Op::Equal:
      return "==";
    case Op::NotEqual:
      return "!=";
    case Op::Less:
      return "<";
    case Op::LessEqual:
      return "<=";
    case Op::Greater:
      return ">";
    case Op::GreaterEqual:
      return ">=";
    case Op::Negate:
      return "-";
    case Op::Not:
      return "!";
    case Op::Complement:
      return "~";
    case Op::Deref:
      return "*";
    case Op::AddressOf:
      return "&";
    case Op::None:
      break;
  }
  return "?";
}

Result<void> Checker::declare_local(std::string_view name, RefKind kind, std::uint32_t index,
                                    std::uint32_t offset) {
  const std::size_t begin = scope_marks_.empty() ? 0 : scope_marks_.back();
  for (std::size_t i = begin; i < scope_.size(); ++i) {
    if (scope_[i].name == name) {
      return std::unexpected(fail(offset, WgslError::Kind::Redeclared,
                                  fmt::format("{} is declared twice in one scope", name)));
    }
  }
  scope_.push_back(ScopeEntry{name, kind, index});
  return {};
}

const ScopeEntry* Checker::find_local(std::string_view name) const {
  for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
    if (it->name == name) {
      return &*it;
    }
  }
  return nullptr;
}

Result<void> Checker::expr(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  switch (e.kind) {
    case ExprKind::IntLit:
    case ExprKind::FloatLit:
    case ExprKind::BoolLit:
      return literal(id);
    case ExprKind::Ident:
      return ident(id);
    case ExprKind::Unary:
      return unary(id);
    case ExprKind::Binary:
      return binary(id);
    case ExprKind::Call:
      return call(id);
    case ExprKind::Member:
      return member(id);
    case ExprKind::Index:
      return index(id);
  }
  return {};
}

Result<void> Checker::literal(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  ExprInfo& info = program_.exprs[id];
  info.constant = true;
  info.literal = true;
  ConstScalar scalar;
  if (e.kind == ExprKind::BoolLit) {
    scalar.b = e.value;
    info.type = types_.bool_type();
    info.value = scalar_value(info.type, scalar);
    return {};
  }
  std::string_view text = e.text;
  if (e.kind == ExprKind::IntLit) {
    TypeId type = types_.abstract_int();
    if (text.ends_with('i') || text.ends_with('u')) {
      type = text.ends_with('i') ? types_.i32() : types_.u32();
      text.remove_suffix(1);
    }
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t value = 0;
    bool too_big = false;
    for (const char c : hex ? text.substr(2) : text) {
      const std::uint64_t digit = c >= '0' && c <= '9'   ? static_cast<std::uint64_t>(c - '0')
                                  : c >= 'a' && c <= 'f' ? static_cast<std::uint64_t>(c - 'a' + 10)
                                                         : static_cast<std::uint64_t>(c - 'A' + 10);
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
        too_big = true;
        break;
      }
      value = value * base + digit;
    }
    const std::uint64_t most = type == types_.i32()   ? 0x7FFFFFFFu
                               : type == types_.u32() ? 0xFFFFFFFFu
                                                      : 0x7FFFFFFFFFFFFFFFu;
    if (too_big || value > most) {
      return std::unexpected(
          fail(e.offset, WgslError::Kind::ConstantValue,
               fmt::format("the literal {} does not fit in {}", e.text, type_name(type))));
    }
    scalar.i = static_cast<std::int64_t>(value);
    info.type = type;
    info.value = scalar_value(type, scalar);
    return {};
  }
  TypeId type = types_.abstract_float();
  std::optional<double> value;
  if (text.ends_with('f')) {
    text.remove_suffix(1);
    type = types_.f32();
    if (const auto f = primitives::read_float(text)) {
      value = static_cast<double>(*f);
    }
  } else {
    value = primitives::read_double(text);
  }
  if (!value || !std::isfinite(*value)) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::ConstantValue,
             fmt::format("the literal {} does not fit in {}", e.text, type_name(type))));
  }
  scalar.f = *value;
  info.type = type;
  info.value = scalar_value(type, scalar);
  return {};
}

Result<void> Checker::ident(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  ExprInfo& info = program_.exprs[id];
  if (e.list_count > 0) {
    return std::unexpected(fail(e.offset, WgslError::Kind::Invalid,
                                fmt::format("{} with a template list is a type, not a value; "
                                            "call it to make a value",
                                            e.text)));
  }
  if (const ScopeEntry* local = find_local(e.text); local != nullptr) {
    info.ref = local->kind;
    info.ref_index = local->index;
    if (local->kind == RefKind::Param) {
      info.type = program_.fns[fn_.fn].params[local->index];
      return {};
    }
    const Stmt& decl = program_.tree.stmts[local->index];
    info.type = program_.stmt_types[local->index];
    if (decl.kind == StmtKind::Var) {
      info.reference = true;
      info.space = AddressSpace::Function;
      info.access = Access::ReadWrite;
    } else if (decl.kind == StmtKind::Const) {
      info.constant = true;
      info.value = program_.stmt_values[local->index];
      info.literal = info.value.has_value();
    }
    return {};
  }
  if (auto found = module_names_.find(e.text); found != module_names_.end()) {
    const DeclRef decl = found->second;
    if (decl.kind == DeclKind::Fn) {
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} is a function, not a value", e.text)));
    }
    if (decl.kind == DeclKind::Struct) {
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} is a type, not a value", e.text)));
    }
    OSTREL_TRY_VOID(check_global(decl.index));
    use_global(decl.index);
    const GlobalDecl& global = program_.tree.globals[decl.index];
    const GlobalInfo& g = program_.globals[decl.index];
    info.ref = RefKind::Global;
    info.ref_index = decl.index;
    info.type = g.type;
    switch (global.kind) {
      case GlobalKind::Var:
        if (g.space != AddressSpace::Handle) {
          info.reference = true;
          info.space = g.space;
          info.access = g.access;
        }
        break;
      case GlobalKind::Const:
        info.constant = true;
        info.value = g.value;
        info.literal = g.value.has_value();
        break;
      case GlobalKind::Override:
        break;
    }
    return {};
  }
  if (program_.ray_query_enabled) {
    for (const PredeclaredConstant& constant : kRayConstants) {
      if (constant.name == e.text) {
        ConstScalar scalar;
        scalar.i = constant.value;
        info.ref = RefKind::Constant;
        info.type = types_.u32();
        info.value = scalar_value(info.type, scalar);
        info.constant = true;
        info.literal = true;
        return {};
      }
    }
  }
  if (builtin_named(e.text) != Builtin::None) {
    return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                fmt::format("{} is a built-in function, not a value", e.text)));
  }
  return std::unexpected(
      fail(e.offset, WgslError::Kind::NotDeclared, fmt::format("{} is not declared", e.text)));
}

Result<void> Checker::require_value(ExprId id) {
  const ExprInfo& info = program_.exprs[id];
  const Type& t = types_[info.type];
  if (t.kind == TypeKind::Void) {
    return std::unexpected(fail(program_.tree.exprs[id].offset, WgslError::Kind::TypeMismatch,
                                "this call gives no value"));
  }
  if (info.ref == RefKind::Type) {
    return std::unexpected(fail(program_.tree.exprs[id].offset, WgslError::Kind::TypeMismatch,
                                "a type is not a value"));
  }
  return {};
}

TypeId Checker::default_concrete(TypeId type) {
  const TypeId scalar = types_.scalar_of(type);
  if (scalar == types_.abstract_int()) {
    return types_.with_scalar(type, types_.i32());
  }
  if (scalar == types_.abstract_float()) {
    return types_.with_scalar(type, types_.f32());
  }
  return type;
}

Result<void> Checker::concretize(ExprId id, TypeId target) {
  ExprInfo& info = program_.exprs[id];
  if (!types_.is_abstract(info.type)) {
    return {};
  }
  const TypeId from = types_.scalar_of(info.type);
  const TypeId to = types_.scalar_of(target);
  const std::uint32_t offset = program_.tree.exprs[id].offset;
  const TypeKind to_kind = types_[to].kind;
  const bool to_numeric = to_kind == TypeKind::I32 || to_kind == TypeKind::U32 ||
                          to_kind == TypeKind::F32 || to_kind == TypeKind::AbstractInt ||
                          to_kind == TypeKind::AbstractFloat;
  if (!to_numeric) {
    return {};
  }
  if (from == types_.abstract_float() && types_.is_integer_scalar(to)) {
    return std::unexpected(
        fail(offset, WgslError::Kind::TypeMismatch,
             fmt::format("a floating-point value cannot become {}", type_name(to))));
  }
  if (from == to) {
    return {};
  }
  if (!info.value) {
    return std::unexpected(fail(offset, WgslError::Kind::Unsupported,
                                "this abstract expression cannot be worked out by this front "
                                "end; give its operands concrete types"));
  }
  const TypeId type = types_.with_scalar(info.type, to);
  auto value = materialize_value(types_, program_.structs, *info.value, type);
  if (!value) {
    return std::unexpected(fail(offset, WgslError::Kind::ConstantValue, value.error()));
  }
  info.type = type;
  info.value = std::move(*value);
  info.literal = true;
  return {};
}

Result<void> Checker::concretize_default(ExprId id) {
  return concretize(id, default_concrete(program_.exprs[id].type));
}

Result<void> Checker::expect_type(ExprId id, TypeId target, std::string_view what) {
  OSTREL_TRY_VOID(require_value(id));
  if (types_.width_of(program_.exprs[id].type) == types_.width_of(target) &&
      types_.width_of(target) > 0) {
    OSTREL_TRY_VOID(concretize(id, target));
  }
  const TypeId actual = program_.exprs[id].type;
  if (actual != target) {
    return std::unexpected(fail(
        program_.tree.exprs[id].offset, WgslError::Kind::TypeMismatch,
        fmt::format("{} is {}, where {} is needed", what, type_name(actual), type_name(target))));
  }
  return {};
}

Result<TypeId> Checker::unify(std::span<const ExprId> ids, std::uint32_t offset,
                              std::string_view what) {
  TypeId concrete = kNone;
  bool any_float = false;
  for (const ExprId id : ids) {
    const TypeId type = program_.exprs[id].type;
    const TypeKind kind = types_[type].kind;
    if (kind != TypeKind::Vector && kind != TypeKind::Matrix && !types_.is_scalar(type)) {
      return std::unexpected(fail(program_.tree.exprs[id].offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} takes no {}", what, type_name(type))));
    }
    const TypeId scalar = types_.scalar_of(type);
    if (scalar == types_.abstract_float()) {
      any_float = true;
    } else if (scalar != types_.abstract_int()) {
      if (concrete != kNone && concrete != scalar) {
        std::string list;
        for (const ExprId other : ids) {
          list += list.empty() ? "" : " and ";
          list += type_name(program_.exprs[other].type);
        }
        return std::unexpected(fail(offset, WgslError::Kind::TypeMismatch,
                                    fmt::format("the operands of {} are {}", what, list)));
      }
      concrete = scalar;
    }
  }
  const TypeId common = concrete != kNone ? concrete
                        : any_float       ? types_.abstract_float()
                                          : types_.abstract_int();
  for (const ExprId id : ids) {
    OSTREL_TRY_VOID(concretize(id, common));
  }
  return common;
}

}  // namespace ostrel::wgsl::detail
