// The numeric, vector, logical, bit, packing, derivative and barrier built-in functions.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::wgsl::detail {

Result<void> Checker::builtin_call(ExprId id, Builtin builtin) {
  const Expr& e = program_.tree.exprs[id];
  const std::span<const ExprId> list = args(id);
  const std::string_view name = builtin_name(builtin);
  auto type_of = [&](std::size_t i) { return program_.exprs[list[i]].type; };
  auto mismatch = [&](std::string detail) {
    return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch, std::move(detail)));
  };
  auto arity = [&](std::size_t count) -> Result<void> {
    if (list.size() != count) {
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} takes {} argument{}, not {}", name, count,
                                              count == 1 ? "" : "s", list.size())));
    }
    return {};
  };
  auto describe_args = [&]() {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
      text += i == 0 ? "" : ", ";
      text += type_name(type_of(i));
    }
    return fmt::format("{} does not take ({})", name, text);
  };
  // Every argument of one type, scalar or vector, its scalar floating-point; abstract ints
  // become abstract floats.
  auto floats = [&](std::span<const ExprId> ids) -> Result<void> {
    TypeId common = OSTREL_TRY(unify(ids, e.offset, name));
    if (common == types_.abstract_int()) {
      for (const ExprId arg : ids) {
        OSTREL_TRY_VOID(concretize(arg, types_.abstract_float()));
      }
      common = types_.abstract_float();
    }
    if (!types_.is_float_scalar(common)) {
      return mismatch(describe_args());
    }
    return {};
  };
  auto same_shape = [&](std::span<const ExprId> ids) {
    const TypeId first = program_.exprs[ids[0]].type;
    return types_.width_of(first) > 0 && std::all_of(ids.begin(), ids.end(), [&](ExprId arg) {
             return program_.exprs[arg].type == first;
           });
  };
  auto is_vector = [&](TypeId type) { return types_[type].kind == TypeKind::Vector; };
  TypeId result = kNone;
  bool evaluable = true;
  FnInfo* fn = fn_.fn != kNone ? &program_.fns[fn_.fn] : nullptr;
  switch (builtin) {
    case Builtin::Acos:
    case Builtin::Acosh:
    case Builtin::Asin:
    case Builtin::Asinh:
    case Builtin::Atan:
    case Builtin::Atanh:
    case Builtin::Ceil:
    case Builtin::Cos:
    case Builtin::Cosh:
    case Builtin::Degrees:
    case Builtin::Exp:
    case Builtin::Exp2:
    case Builtin::Floor:
    case Builtin::Fract:
    case Builtin::InverseSqrt:
    case Builtin::Log:
    case Builtin::Log2:
    case Builtin::Radians:
    case Builtin::Round:
    case Builtin::Saturate:
    case Builtin::Sin:
    case Builtin::Sinh:
    case Builtin::Sqrt:
    case Builtin::Tan:
    case Builtin::Tanh:
    case Builtin::Trunc:
      OSTREL_TRY_VOID(arity(1));
      OSTREL_TRY_VOID(floats(list));
      if (!same_shape(list)) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    case Builtin::Dpdx:
    case Builtin::DpdxCoarse:
    case Builtin::DpdxFine:
    case Builtin::Dpdy:
    case Builtin::DpdyCoarse:
    case Builtin::DpdyFine:
    case Builtin::Fwidth:
    case Builtin::FwidthCoarse:
    case Builtin::FwidthFine:
      OSTREL_TRY_VOID(arity(1));
      OSTREL_TRY_VOID(concretize(list[0], types_.f32()));
      if (types_.scalar_of(type_of(0)) != types_.f32() || !same_shape(list)) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      evaluable = false;
      if (fn != nullptr && !fn->uses_fragment_builtins) {
        fn->uses_fragment_builtins = true;
        fn->fragment_builtin_offset = e.offset;
      }
      break;
    case Builtin::Abs:
    case Builtin::Sign: {
      OSTREL_TRY_VOID(arity(1));
      const TypeId scalar = OSTREL_TRY(unify(list, e.offset, name));
      if (!types_.is_numeric_scalar(scalar) ||
          (builtin == Builtin::Sign && scalar == types_.u32()) || !same_shape(list)) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    }
    case Builtin::Atan2:
    case Builtin::Pow:
    case Builtin::Step:
      OSTREL_TRY_VOID(arity(2));
      OSTREL_TRY_VOID(floats(list));
      if (!same_shape(list)) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    case Builtin::Min:
    case Builtin::Max:
    case Builtin::Clamp: {
      OSTREL_TRY_VOID(arity(builtin == Builtin::Clamp ? 3 : 2));
      const TypeId scalar = OSTREL_TRY(unify(list, e.offset, name));
      if (!types_.is_numeric_scalar(scalar) || !same_shape(list)) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    }
    case Builtin::Fma:
    case Builtin::Smoothstep:
    case Builtin::FaceForward:
      OSTREL_TRY_VOID(arity(3));
      OSTREL_TRY_VOID(floats(list));
      if (!same_shape(list) || (builtin == Builtin::FaceForward && !is_vector(type_of(0)))) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    case Builtin::Mix:
      OSTREL_TRY_VOID(arity(3));
      OSTREL_TRY_VOID(floats(list));
      if (!(same_shape(list) || (same_shape(list.subspan(0, 2)) && is_vector(type_of(0)) &&
                                 types_.is_scalar(type_of(2))))) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    case Builtin::Ldexp: {
      OSTREL_TRY_VOID(arity(2));
      OSTREL_TRY_VOID(floats(list.subspan(0, 1)));
      OSTREL_TRY_VOID(concretize(list[1], types_.i32()));
      if (types_.is_abstract(type_of(1)) && !types_.is_abstract(type_of(0))) {
        OSTREL_TRY_VOID(concretize(list[1], types_.i32()));
      }
      const TypeId exponent = type_of(1);
      if (types_.width_of(exponent) != types_.width_of(type_of(0)) ||
          types_.scalar_of(exponent) != types_.i32()) {
        return mismatch(describe_args());
      }
      OSTREL_TRY_VOID(concretize_default(list[0]));
      result = type_of(0);
      evaluable = false;
      break;
    }
    case Builtin::Cross:
    case Builtin::Reflect:
    case Builtin::Distance:
      OSTREL_TRY_VOID(arity(2));
      OSTREL_TRY_VOID(floats(list));
      if (!same_shape(list) || (builtin != Builtin::Distance && !is_vector(type_of(0))) ||
          (builtin == Builtin::Cross && types_.width_of(type_of(0)) != 3)) {
        return mismatch(describe_args());
      }
      result = builtin == Builtin::Distance ? types_.scalar_of(type_of(0)) : type_of(0);
      break;
    case Builtin::Dot: {
      OSTREL_TRY_VOID(arity(2));
      const TypeId scalar = OSTREL_TRY(unify(list, e.offset, name));
      if (!types_.is_numeric_scalar(scalar) || !same_shape(list) || !is_vector(type_of(0))) {
        return mismatch(describe_args());
      }
      result = scalar;
      break;
    }
    case Builtin::Length:
    case Builtin::Normalize:
      OSTREL_TRY_VOID(arity(1));
      OSTREL_TRY_VOID(floats(list));
      if (builtin == Builtin::Normalize && !is_vector(type_of(0))) {
        return mismatch(describe_args());
      }
      result = builtin == Builtin::Length ? types_.scalar_of(type_of(0)) : type_of(0);
      break;
    case Builtin::Refract: {
      OSTREL_TRY_VOID(arity(3));
      OSTREL_TRY_VOID(floats(list));
      if (!same_shape(list.subspan(0, 2)) || !is_vector(type_of(0)) ||
          !types_.is_scalar(type_of(2))) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      break;
    }
    case Builtin::Determinant:
    case Builtin::Transpose: {
      OSTREL_TRY_VOID(arity(1));
      const Type& m = types_[type_of(0)];
      if (m.kind != TypeKind::Matrix || (builtin == Builtin::Determinant && m.count != m.rows)) {
        return mismatch(describe_args());
      }
      result = builtin == Builtin::Determinant ? types_.f32() : types_.matrix(m.rows, m.count);
      break;
    }
    case Builtin::All:
    case Builtin::Any:
      OSTREL_TRY_VOID(arity(1));
      if (types_.scalar_of(type_of(0)) != types_.bool_type() || types_.width_of(type_of(0)) == 0) {
        return mismatch(describe_args());
      }
      result = types_.bool_type();
      break;
    case Builtin::Select: {
      OSTREL_TRY_VOID(arity(3));
      const ExprId pair[] = {list[0], list[1]};
      OSTREL_TRY_VOID(unify(pair, e.offset, name));
      const TypeId cond = type_of(2);
      const bool cond_ok = cond == types_.bool_type() ||
                           (is_vector(type_of(0)) &&
                            cond == types_.vector(types_.bool_type(), types_.width_of(type_of(0))));
      if (!same_shape(pair) || !cond_ok) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      evaluable = false;
      if (program_.exprs[list[2]].value && program_.exprs[list[0]].value &&
          program_.exprs[list[1]].value && types_.is_scalar(cond)) {
        // A constant choice keeps WGSL's abstract precision: the chosen value stands.
        const bool pick = program_.exprs[list[2]].value->parts[0].b;
        ExprInfo& info = program_.exprs[id];
        info.type = result;
        info.constant = true;
        info.value = program_.exprs[list[pick ? 1 : 0]].value;
        info.literal = true;
        return {};
      }
      break;
    }
    case Builtin::CountLeadingZeros:
    case Builtin::CountOneBits:
    case Builtin::CountTrailingZeros:
    case Builtin::FirstLeadingBit:
    case Builtin::FirstTrailingBit:
    case Builtin::ReverseBits:
      OSTREL_TRY_VOID(arity(1));
      OSTREL_TRY_VOID(concretize_default(list[0]));
      if (!types_.is_integer_scalar(types_.scalar_of(type_of(0))) ||
          types_.width_of(type_of(0)) == 0) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      evaluable = false;
      break;
    case Builtin::ExtractBits:
    case Builtin::InsertBits: {
      const std::size_t values = builtin == Builtin::InsertBits ? 2 : 1;
      OSTREL_TRY_VOID(arity(values + 2));
      const std::span<const ExprId> operands = list.subspan(0, values);
      OSTREL_TRY_VOID(unify(operands, e.offset, name));
      for (const ExprId arg : operands) {
        OSTREL_TRY_VOID(concretize_default(arg));
      }
      for (std::size_t i = values; i < values + 2; ++i) {
        OSTREL_TRY_VOID(expect_type(list[i], types_.u32(), fmt::format("argument {}", i + 1)));
      }
      if (!same_shape(operands) || !types_.is_integer_scalar(types_.scalar_of(type_of(0)))) {
        return mismatch(describe_args());
      }
      result = type_of(0);
      evaluable = false;
      break;
    }
    case Builtin::Pack4x8Snorm:
    case Builtin::Pack4x8Unorm:
    case Builtin::Pack2x16Snorm:
    case Builtin::Pack2x16Unorm:
    case Builtin::Pack2x16Float: {
      OSTREL_TRY_VOID(arity(1));
      const std::uint32_t width = builtin <= Builtin::Pack4x8Unorm ? 4 : 2;
      OSTREL_TRY_VOID(expect_type(list[0], types_.vector(types_.f32(), width), "the argument"));
      result = types_.u32();
      evaluable = false;
      break;
    }
    case Builtin::Unpack4x8Snorm:
    case Builtin::Unpack4x8Unorm:
    case Builtin::Unpack2x16Snorm:
    case Builtin::Unpack2x16Unorm:
    case Builtin::Unpack2x16Float: {
      OSTREL_TRY_VOID(arity(1));
      OSTREL_TRY_VOID(expect_type(list[0], types_.u32(), "the argument"));
      const std::uint32_t width = builtin <= Builtin::Unpack4x8Unorm ? 4 : 2;
      result = types_.vector(types_.f32(), width);
      evaluable = false;
      break;
    }
    case Builtin::ArrayLength: {
      OSTREL_TRY_VOID(arity(1));
      const Type& p = types_[type_of(0)];
      if (p.kind != TypeKind::Pointer || p.space != AddressSpace::Storage ||
          types_[p.elem].kind != TypeKind::RuntimeArray) {
        return mismatch("arrayLength takes a pointer to a runtime-sized array in storage");
      }
      result = types_.u32();
      evaluable = false;
      break;
    }
    case Builtin::WorkgroupBarrier:
    case Builtin::StorageBarrier:
      OSTREL_TRY_VOID(arity(0));
      result = types_.void_type();
      evaluable = false;
      if (fn != nullptr && !fn->uses_barrier) {
        fn->uses_barrier = true;
        fn->barrier_offset = e.offset;
      }
      break;
    default:
      return std::unexpected(
          fail(e.offset, WgslError::Kind::Unsupported,
               fmt::format("{} is outside the WGSL this front end takes", name)));
  }
  ExprInfo& info = program_.exprs[id];
  info.type = result;
  info.constant = evaluable && std::all_of(list.begin(), list.end(), [&](ExprId arg) {
                    return program_.exprs[arg].constant;
                  });
  if (evaluable && std::all_of(list.begin(), list.end(),
                               [&](ExprId arg) { return program_.exprs[arg].value.has_value(); })) {
    std::vector<ConstValue> values;
    for (const ExprId arg : list) {
      values.push_back(*program_.exprs[arg].value);
    }
    if (auto value = eval_builtin(types_, builtin, values, result)) {
      if (!*value) {
        return std::unexpected(fail(e.offset, WgslError::Kind::ConstantValue, value->error()));
      }
      info.value = std::move(**value);
      info.literal = true;
      return {};
    }
  }
  if (types_.is_abstract(result)) {
    // Not worked out here: the call is made on concrete values on the device.
    for (const ExprId arg : list) {
      OSTREL_TRY_VOID(concretize_default(arg));
    }
    info.type = default_concrete(result);
  }
  return {};
}

}  // namespace ostrel::wgsl::detail
