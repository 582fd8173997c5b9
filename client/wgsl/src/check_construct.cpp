// Value constructors (`vec3<f32>(1.0)`, `array(a, b)`, `S(...)`), conversions (`f32(i)`) and
// bitcast.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace ostrel::wgsl::detail {

namespace {

// Whether a constructor name gives its whole type without a template list.
bool names_whole_type(std::string_view name) {
  if (name == "bool" || name == "i32" || name == "u32" || name == "f32") {
    return true;
  }
  if (name.starts_with("vec")) {
    return name.size() == 5;
  }
  if (name.starts_with("mat")) {
    return name.size() == 7;
  }
  return name != "array";
}

}  // namespace

Result<void> Checker::construct(ExprId id, const Expr& callee) {
  const Expr& e = program_.tree.exprs[id];
  const std::span<const ExprId> list = args(id);
  const std::string_view name = callee.text;
  TypeId target = kNone;
  if (callee.list_count > 0 || names_whole_type(name)) {
    target = OSTREL_TRY(resolve_type(e.a));
  }
  auto fail_here = [&](std::string detail) {
    return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch, std::move(detail)));
  };
  auto arg_type = [&](std::size_t i) { return program_.exprs[list[i]].type; };
  ExprInfo& info = program_.exprs[id];
  info.call = CallKind::Construct;
  info.constant = std::all_of(list.begin(), list.end(),
                              [&](ExprId arg) { return program_.exprs[arg].constant; });
  if (target == kNone) {
    // The element type is inferred from the arguments.
    if (list.empty()) {
      return fail_here(
          fmt::format("{}() needs its element type: write {}<f32>() or the like", name, name));
    }
    if (name == "array") {
      OSTREL_TRY_VOID(concretize_default(list[0]));
      const TypeId elem = arg_type(0);
      for (std::size_t i = 1; i < list.size(); ++i) {
        OSTREL_TRY_VOID(expect_type(list[i], elem, fmt::format("element {}", i + 1)));
      }
      if (!types_.is_constructible(elem, program_.structs)) {
        return fail_here(fmt::format("an array of {} cannot be built", type_name(elem)));
      }
      target = types_.array(elem, static_cast<std::uint32_t>(list.size()));
    } else if (name.starts_with("mat")) {
      target = types_.matrix(static_cast<std::uint32_t>(name[3] - '0'),
                             static_cast<std::uint32_t>(name[5] - '0'));
    } else {
      const auto count = static_cast<std::uint32_t>(name[3] - '0');
      if (list.size() == 1 && types_[arg_type(0)].kind == TypeKind::Vector &&
          types_[arg_type(0)].count == count) {
        target = arg_type(0);
      } else {
        const TypeId scalar = OSTREL_TRY(unify(list, e.offset, name));
        target = types_.vector(scalar, count);
      }
    }
    program_.exprs[e.a].type = target;
    program_.exprs[e.a].ref = RefKind::Type;
  }
  info.type = target;
  const Type& t = types_[target];
  if (list.empty()) {
    if (!types_.is_constructible(target, program_.structs)) {
      return fail_here(fmt::format("{} has no zero value", type_name(target)));
    }
    if (types_.width_of(target) > 0) {
      info.value = ConstValue{target, std::vector<ConstScalar>(types_.width_of(target))};
      info.literal = true;
    }
    return {};
  }
  std::vector<ConstValue> values;
  auto collect_values = [&]() {
    for (const ExprId arg : list) {
      if (!program_.exprs[arg].value) {
        return false;
      }
      values.push_back(*program_.exprs[arg].value);
    }
    return true;
  };
  // T(e) of one argument of T's shape: its value converted when it has one.
  auto convert_whole = [&]() -> Result<void> {
    if (collect_values()) {
      auto value = convert_value(types_, values[0], target);
      if (!value) {
        return std::unexpected(fail(e.offset, WgslError::Kind::ConstantValue, value.error()));
      }
      info.value = std::move(*value);
      info.literal = true;
    } else if (types_.is_abstract(arg_type(0))) {
      OSTREL_TRY_VOID(concretize_default(list[0]));
    }
    return {};
  };
  if (types_.is_scalar(target)) {
    if (list.size() != 1 || !types_.is_scalar(arg_type(0))) {
      return fail_here(fmt::format("{} takes one scalar", type_name(target)));
    }
    return convert_whole();
  }
  if (t.kind == TypeKind::Vector) {
    const TypeId scalar = t.elem;
    if (list.size() == 1 && types_[arg_type(0)].kind == TypeKind::Vector) {
      if (types_[arg_type(0)].count != t.count) {
        return fail_here(
            fmt::format("{} cannot be made from {}", type_name(target), type_name(arg_type(0))));
      }
      // A conversion of every component.
      return convert_whole();
    }
    std::uint32_t components = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      OSTREL_TRY_VOID(concretize(list[i], scalar));
      const TypeId type = arg_type(i);
      if (types_.scalar_of(type) != scalar || types_.width_of(type) == 0) {
        return fail_here(
            fmt::format("{} cannot be made from {}", type_name(target), type_name(type)));
      }
      components += types_.width_of(type);
    }
    if (components != t.count && !(list.size() == 1 && components == 1)) {
      return fail_here(fmt::format("{} has {} components, and the arguments give {}",
                                   type_name(target), t.count, components));
    }
    if (collect_values()) {
      auto value = construct_value(types_, target, values);
      if (!value) {
        return std::unexpected(fail(e.offset, WgslError::Kind::ConstantValue, value.error()));
      }
      info.value = std::move(*value);
      info.literal = true;
    }
    return {};
  }
  if (t.kind == TypeKind::Matrix) {
    const TypeId column = types_.vector(types_.f32(), t.rows);
    if (list.size() == 1 && arg_type(0) == target) {
      return {};
    }
    const TypeId part = list.size() == t.count ? column : types_.f32();
    if (list.size() != t.count && list.size() != t.count * t.rows) {
      return fail_here(fmt::format("{} is made of {} columns or {} numbers", type_name(target),
                                   t.count, t.count * t.rows));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      OSTREL_TRY_VOID(expect_type(list[i], part, fmt::format("argument {}", i + 1)));
    }
    return {};
  }
  if (t.kind == TypeKind::Array) {
    if (list.size() != t.count) {
      return fail_here(
          fmt::format("{} needs {} elements, not {}", type_name(target), t.count, list.size()));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      OSTREL_TRY_VOID(expect_type(list[i], t.elem, fmt::format("element {}", i + 1)));
    }
    return {};
  }
  if (t.kind == TypeKind::Struct) {
    const StructInfo& s = program_.structs[t.index];
    if (!types_.is_constructible(target, program_.structs)) {
      return fail_here(fmt::format("{} cannot be built as a value", s.name));
    }
    if (list.size() != s.members.size()) {
      return fail_here(fmt::format("{} has {} members, and the call gives {}", s.name,
                                   s.members.size(), list.size()));
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      OSTREL_TRY_VOID(expect_type(list[i], s.members[i].type,
                                  fmt::format("the member {} of {}", s.members[i].name, s.name)));
    }
    return {};
  }
  return fail_here(fmt::format("{} cannot be built as a value", type_name(target)));
}

Result<void> Checker::bitcast(ExprId id, const Expr& callee) {
  const Expr& e = program_.tree.exprs[id];
  const std::span<const ExprId> list = args(id);
  if (callee.list_count != 1 || list.size() != 1) {
    return std::unexpected(fail(e.offset, WgslError::Kind::Invalid,
                                "bitcast takes one type, bitcast<T>, and one value"));
  }
  const TypeId target = OSTREL_TRY(resolve_type(program_.tree.lists[callee.list_begin]));
  const ExprId arg = list[0];
  ExprInfo& source = program_.exprs[arg];
  if (source.type == types_.abstract_int() && source.value &&
      source.value->parts[0].i > 0x7FFFFFFF) {
    OSTREL_TRY_VOID(concretize(arg, types_.u32()));
  } else {
    OSTREL_TRY_VOID(concretize_default(arg));
  }
  const TypeId from = program_.exprs[arg].type;
  auto word_type = [&](TypeId type) {
    const TypeId scalar = types_.scalar_of(type);
    return types_.width_of(type) > 0 &&
           (scalar == types_.i32() || scalar == types_.u32() || scalar == types_.f32());
  };
  if (!word_type(target) || !word_type(from) || types_.width_of(target) != types_.width_of(from)) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::TypeMismatch,
             fmt::format("bitcast cannot turn {} into {}", type_name(from), type_name(target))));
  }
  ExprInfo& info = program_.exprs[id];
  info.call = CallKind::Bitcast;
  info.type = target;
  info.constant = program_.exprs[arg].constant;
  if (const auto& value = program_.exprs[arg].value) {
    const TypeKind from_kind = types_[types_.scalar_of(from)].kind;
    const TypeKind to_kind = types_[types_.scalar_of(target)].kind;
    ConstValue out{target, {}};
    for (const ConstScalar& part : value->parts) {
      const std::uint32_t bits = from_kind == TypeKind::F32
                                     ? std::bit_cast<std::uint32_t>(static_cast<float>(part.f))
                                     : static_cast<std::uint32_t>(part.i);
      ConstScalar r;
      if (to_kind == TypeKind::F32) {
        const float f = std::bit_cast<float>(bits);
        if (!std::isfinite(f)) {
          return std::unexpected(fail(e.offset, WgslError::Kind::ConstantValue,
                                      "this constant bitcast gives an infinity or a NaN"));
        }
        r.f = static_cast<double>(f);
      } else if (to_kind == TypeKind::I32) {
        r.i = static_cast<std::int32_t>(bits);
      } else {
        r.i = bits;
      }
      out.parts.push_back(r);
    }
    info.value = std::move(out);
    info.literal = true;
  }
  return {};
}

}  // namespace ostrel::wgsl::detail
