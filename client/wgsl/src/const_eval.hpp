#pragma once

// WGSL's constant expressions on scalars and vectors: abstract numbers at 64 bits (integers
// exact, floats as doubles), concrete ones at their own width, and every overflow, division
// by zero or out-of-range shift that WGSL refuses at shader creation refused here.

#include "ast.hpp"
#include "program.hpp"
#include "types.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace ostrel::wgsl::detail {

// A failure's sentence; the checker places it.
using EvalResult = std::expected<ConstValue, std::string>;

ConstValue scalar_value(TypeId type, ConstScalar scalar);

// The abstract value as the concrete type it becomes (the literal `1` as a u32): exact or
// refused when it does not fit.
EvalResult materialize_value(TypeTable& types, const std::vector<StructInfo>& structs,
                             const ConstValue& value, TypeId target);

// T(e): WGSL's value conversion (f32 to i32 truncates toward zero and saturates, u32 and i32
// reinterpret their bits, bool is e != 0).
EvalResult convert_value(TypeTable& types, const ConstValue& value, TypeId target);

EvalResult eval_unary(TypeTable& types, Op op, const ConstValue& value);

// Both operands already of the operation's operand types (a scalar beside a vector is
// splatted here); `result` is the operation's result type.
EvalResult eval_binary(TypeTable& types, Op op, const ConstValue& a, const ConstValue& b,
                       TypeId result);

// A vector or scalar built from scalars and vectors whose components add up.
EvalResult construct_value(TypeTable& types, TypeId target, std::span<const ConstValue> args);

// None when this front end does not work the function out at creation time; the expression
// is then written out and left to the compiler.
std::optional<EvalResult> eval_builtin(TypeTable& types, Builtin builtin,
                                       std::span<const ConstValue> args, TypeId result);

// Components of a vector by index.
ConstValue pick_components(TypeTable& types, const ConstValue& value,
                           std::span<const std::uint8_t> components);

// The value's 32-bit pattern (a bool as 0 or 1); for a scalar of a concrete type.
std::uint32_t bits_of(const TypeTable& types, const ConstValue& value);

// The value as an integer when it is an integer scalar.
std::optional<std::int64_t> integer_of(const TypeTable& types, const ConstValue& value);

}  // namespace ostrel::wgsl::detail
