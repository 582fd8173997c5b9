#include "const_eval.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace ostrel::wgsl::detail {

namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

std::unexpected<std::string> refuse(std::string text) {
  return std::unexpected(std::move(text));
}

// Whether an integer fits the integer kind.
bool fits(TypeKind kind, std::int64_t value) {
  switch (kind) {
    case TypeKind::I32:
      return value >= kI32Min && value <= kI32Max;
    case TypeKind::U32:
      return value >= 0 && value <= kU32Max;
    default:
      return true;
  }
}

// A float result of the kind: rounded to f32 for f32; refused when not finite.
std::expected<double, std::string> float_result(TypeKind kind, double value) {
  if (kind == TypeKind::F32) {
    value = static_cast<double>(static_cast<float>(value));
  }
  if (!std::isfinite(value)) {
    return refuse(fmt::format("this constant expression overflows {}", scalar_kind_name(kind)));
  }
  return value;
}

std::expected<std::int64_t, std::string> int_result(TypeKind kind, std::int64_t value,
                                                    bool overflowed) {
  if (overflowed || !fits(kind, value)) {
    return refuse(fmt::format("this constant expression overflows {}", scalar_kind_name(kind)));
  }
  return value;
}

bool is_float_kind(TypeKind kind) {
  return kind == TypeKind::F32 || kind == TypeKind::AbstractFloat;
}

// A scalar operand of b for component i: b itself when it is a scalar (splat).
const ConstScalar& part(const ConstValue& value, std::size_t i) {
  return value.parts.size() == 1 ? value.parts[0] : value.parts[i];
}

std::expected<ConstScalar, std::string> binary_scalar(Op op, TypeKind kind, const ConstScalar& a,
                                                      const ConstScalar& b) {
  ConstScalar out;
  if (kind == TypeKind::Bool) {
    switch (op) {
      case Op::And:
      case Op::LogicalAnd:
        out.b = a.b && b.b;
        return out;
      case Op::Or:
      case Op::LogicalOr:
        out.b = a.b || b.b;
        return out;
      case Op::Equal:
        out.b = a.b == b.b;
        return out;
      case Op::NotEqual:
        out.b = a.b != b.b;
        return out;
      default:
        return refuse("this operator does not take bool operands");
    }
  }
  if (is_float_kind(kind)) {
    switch (op) {
      case Op::Add:
        out.f = a.f + b.f;
        break;
      case Op::Sub:
        out.f = a.f - b.f;
        break;
      case Op::Mul:
        out.f = a.f * b.f;
        break;
      case Op::Div:
        out.f = a.f / b.f;
        break;
      case Op::Rem: {
        if (kind == TypeKind::F32) {
          const auto x = static_cast<float>(a.f);
          const auto y = static_cast<float>(b.f);
          const float q = std::trunc(x / y);
          const float prod = y * q;
          out.f = static_cast<double>(x - prod);
        } else {
          out.f = a.f - b.f * std::trunc(a.f / b.f);
        }
        break;
      }
      case Op::Equal:
        out.b = a.f == b.f;
        return out;
      case Op::NotEqual:
        out.b = a.f != b.f;
        return out;
      case Op::Less:
        out.b = a.f < b.f;
        return out;
      case Op::LessEqual:
        out.b = a.f <= b.f;
        return out;
      case Op::Greater:
        out.b = a.f > b.f;
        return out;
      case Op::GreaterEqual:
        out.b = a.f >= b.f;
        return out;
      default:
        return refuse("this operator does not take floating-point operands");
    }
    // For an f32 the double result rounded to float is the f32 operation's own result:
    // a double holds more than twice a float's bits, so the two roundings agree.
    auto value = float_result(kind, out.f);
    if (!value) {
      return std::unexpected(value.error());
    }
    out.f = *value;
    return out;
  }
  // Integers.
  const std::int64_t x = a.i;
  const std::int64_t y = b.i;
  std::int64_t r = 0;
  bool overflowed = false;
  switch (op) {
    case Op::Add:
      overflowed = __builtin_add_overflow(x, y, &r);
      break;
    case Op::Sub:
      overflowed = __builtin_sub_overflow(x, y, &r);
      break;
    case Op::Mul:
      overflowed = __builtin_mul_overflow(x, y, &r);
      break;
    case Op::Div:
    case Op::Rem:
      if (y == 0) {
        return refuse("this constant expression divides by zero");
      }
      if ((kind == TypeKind::I32 && x == kI32Min && y == -1) ||
          (x == std::numeric_limits<std::int64_t>::min() && y == -1)) {
        return refuse(fmt::format("this constant expression overflows {}", scalar_kind_name(kind)));
      }
      r = op == Op::Div ? x / y : x % y;
      break;
    case Op::And:
      r = x & y;
      break;
    case Op::Or:
      r = x | y;
      break;
    case Op::Xor:
      r = x ^ y;
      break;
    case Op::ShiftLeft:
    case Op::ShiftRight: {
      const int width = kind == TypeKind::AbstractInt ? 64 : 32;
      if (y < 0 || y >= width) {
        return refuse(fmt::format("a constant shift of {} by {} reaches past its {} bits",
                                  scalar_kind_name(kind), y, width));
      }
      if (op == Op::ShiftRight) {
        r = kind == TypeKind::U32 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(x) >> y)
                                  : x >> y;
        break;
      }
      if (kind == TypeKind::U32) {
        const std::uint64_t shifted = static_cast<std::uint64_t>(x) << y;
        if ((shifted >> 32) != 0) {
          return refuse("this constant shift moves set bits out of the u32");
        }
        r = static_cast<std::int64_t>(shifted);
      } else if (kind == TypeKind::I32) {
        const std::int64_t shifted = static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << y);
        // The bits shifted out and the new sign bit must all equal the old sign bit.
        if (shifted < kI32Min || shifted > kI32Max) {
          return refuse("this constant shift moves bits out of the i32");
        }
        r = shifted;
      } else {
        if (y > 0 && (x >= (std::int64_t{1} << (63 - y)) || x < -(std::int64_t{1} << (63 - y)))) {
          return refuse("this constant shift overflows abstract-int");
        }
        r = static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << y);
      }
      break;
    }
    case Op::Equal:
      out.b = x == y;
      return out;
    case Op::NotEqual:
      out.b = x != y;
      return out;
    case Op::Less:
      out.b = x < y;
      return out;
    case Op::LessEqual:
      out.b = x <= y;
      return out;
    case Op::Greater:
      out.b = x > y;
      return out;
    case Op::GreaterEqual:
      out.b = x >= y;
      return out;
    default:
      return refuse("this operator does not take integer operands");
  }
  if (kind == TypeKind::U32 && (op == Op::And || op == Op::Or || op == Op::Xor)) {
    r &= kU32Max;
  }
  auto value = int_result(kind, r, overflowed);
  if (!value) {
    return std::unexpected(value.error());
  }
  out.i = *value;
  return out;
}

double to_double(TypeKind kind, const ConstScalar& s) {
  if (is_float_kind(kind)) {
    return s.f;
  }
  if (kind == TypeKind::Bool) {
    return s.b ? 1.0 : 0.0;
  }
  return static_cast<double>(s.i);
}

// A float function of one argument, component by component.
template <class F>
EvalResult map_float(TypeTable& types, const ConstValue& x, TypeId result, F f) {
  const TypeKind kind = types[types.scalar_of(result)].kind;
  ConstValue out{result, {}};
  for (const ConstScalar& s : x.parts) {
    auto value = float_result(kind, f(s.f));
    if (!value) {
      return std::unexpected(value.error());
    }
    ConstScalar r;
    r.f = *value;
    out.parts.push_back(r);
  }
  return out;
}

}  // namespace

ConstValue scalar_value(TypeId type, ConstScalar scalar) {
  return ConstValue{type, {scalar}};
}

EvalResult materialize_value(TypeTable& types, const std::vector<StructInfo>& structs,
                             const ConstValue& value, TypeId target) {
  const TypeKind from = types[types.scalar_of(value.type)].kind;
  const TypeKind to = types[types.scalar_of(target)].kind;
  ConstValue out{target, {}};
  for (const ConstScalar& s : value.parts) {
    ConstScalar r;
    if (from == TypeKind::AbstractInt &&
        (to == TypeKind::I32 || to == TypeKind::U32 || to == TypeKind::AbstractInt)) {
      if (!fits(to, s.i)) {
        return refuse(fmt::format("{} does not fit in {}", s.i, types.name(target, structs)));
      }
      r.i = s.i;
    } else if (from == TypeKind::AbstractInt || from == TypeKind::AbstractFloat) {
      auto f = float_result(to, to_double(from, s));
      if (!f) {
        return refuse(
            fmt::format("{} does not fit in {}", to_double(from, s), types.name(target, structs)));
      }
      r.f = *f;
    } else {
      r = s;
    }
    out.parts.push_back(r);
  }
  return out;
}

EvalResult convert_value(TypeTable& types, const ConstValue& value, TypeId target) {
  const TypeKind from = types[types.scalar_of(value.type)].kind;
  const TypeKind to = types[types.scalar_of(target)].kind;
  ConstValue out{target, {}};
  for (const ConstScalar& s : value.parts) {
    ConstScalar r;
    switch (to) {
      case TypeKind::Bool:
        r.b = from == TypeKind::Bool ? s.b : is_float_kind(from) ? s.f != 0.0 : s.i != 0;
        break;
      case TypeKind::I32:
      case TypeKind::U32: {
        if (from == TypeKind::Bool) {
          r.i = s.b ? 1 : 0;
        } else if (is_float_kind(from)) {
          // Toward zero, saturated at the integer's range (NaN counts as 0).
          const double lo = to == TypeKind::I32 ? -2147483648.0 : 0.0;
          const double hi = to == TypeKind::I32 ? 2147483520.0 : 4294967040.0;
          const double t = std::isnan(s.f) ? 0.0 : std::trunc(std::clamp(s.f, lo, hi));
          r.i = static_cast<std::int64_t>(t);
        } else if (from == TypeKind::AbstractInt) {
          if (!fits(to, s.i)) {
            return refuse(fmt::format("{} does not fit in {}", s.i, scalar_kind_name(to)));
          }
          r.i = s.i;
        } else {
          // i32 and u32 reinterpret each other's bits.
          const auto bits = static_cast<std::uint32_t>(s.i);
          r.i = to == TypeKind::U32 ? static_cast<std::int64_t>(bits)
                                    : static_cast<std::int64_t>(static_cast<std::int32_t>(bits));
        }
        break;
      }
      case TypeKind::F32:
      case TypeKind::AbstractFloat: {
        auto f = float_result(to, to_double(from, s));
        if (!f) {
          return std::unexpected(f.error());
        }
        r.f = *f;
        break;
      }
      case TypeKind::AbstractInt:
        r = s;
        break;
      default:
        return refuse("this conversion is not a scalar one");
    }
    out.parts.push_back(r);
  }
  return out;
}

EvalResult eval_unary(TypeTable& types, Op op, const ConstValue& value) {
  const TypeKind kind = types[types.scalar_of(value.type)].kind;
  ConstValue out{value.type, {}};
  for (const ConstScalar& s : value.parts) {
    ConstScalar r;
    switch (op) {
      case Op::Negate:
        if (is_float_kind(kind)) {
          r.f = -s.f;
        } else {
          auto v = int_result(kind, -s.i, s.i == std::numeric_limits<std::int64_t>::min());
          if (!v) {
            return std::unexpected(v.error());
          }
          r.i = *v;
        }
        break;
      case Op::Not:
        r.b = !s.b;
        break;
      case Op::Complement:
        r.i = kind == TypeKind::U32 ? (~s.i & kU32Max) : ~s.i;
        break;
      default:
        return refuse("this operator has no constant value");
    }
    out.parts.push_back(r);
  }
  return out;
}

EvalResult eval_binary(TypeTable& types, Op op, const ConstValue& a, const ConstValue& b,
                       TypeId result) {
  const TypeKind kind = types[types.scalar_of(a.type)].kind;
  const std::size_t n = std::max(a.parts.size(), b.parts.size());
  ConstValue out{result, {}};
  for (std::size_t i = 0; i < n; ++i) {
    auto r = binary_scalar(op, kind, part(a, i), part(b, i));
    if (!r) {
      return std::unexpected(r.error());
    }
    out.parts.push_back(*r);
  }
  return out;
}

EvalResult construct_value(TypeTable& types, TypeId target, std::span<const ConstValue> args) {
  ConstValue out{target, {}};
  const std::uint32_t width = types.width_of(target);
  if (args.empty()) {
    out.parts.assign(width, ConstScalar{});
    return out;
  }
  for (const ConstValue& arg : args) {
    auto converted =
        convert_value(types, arg, types.with_scalar(arg.type, types.scalar_of(target)));
    if (!converted) {
      return std::unexpected(converted.error());
    }
    out.parts.insert(out.parts.end(), converted->parts.begin(), converted->parts.end());
  }
  if (out.parts.size() == 1 && width > 1) {
    out.parts.assign(width, out.parts[0]);
  }
  if (out.parts.size() != width) {
    return refuse("the constructor's components do not add up");
  }
  return out;
}

std::optional<EvalResult> eval_builtin(TypeTable& types, Builtin builtin,
                                       std::span<const ConstValue> args, TypeId result) {
  if (args.empty()) {
    return std::nullopt;
  }
  const TypeKind kind = types[types.scalar_of(args[0].type)].kind;
  const bool is_float = is_float_kind(kind);
  auto each = [&](auto f) -> EvalResult {
    ConstValue out{result, {}};
    const std::size_t n = args[0].parts.size();
    for (std::size_t i = 0; i < n; ++i) {
      ConstScalar r;
      if (is_float) {
        std::array<double, 3> x{};
        for (std::size_t k = 0; k < args.size() && k < 3; ++k) {
          x[k] = part(args[k], i).f;
        }
        auto value = float_result(kind, f(x));
        if (!value) {
          return std::unexpected(value.error());
        }
        r.f = *value;
      } else {
        std::array<double, 3> x{};
        for (std::size_t k = 0; k < args.size() && k < 3; ++k) {
          x[k] = static_cast<double>(part(args[k], i).i);
        }
        r.i = static_cast<std::int64_t>(f(x));
      }
      out.parts.push_back(r);
    }
    return out;
  };
  using A = std::array<double, 3>;
  switch (builtin) {
    case Builtin::Abs:
      if (!is_float && kind == TypeKind::I32) {
        // abs of the most negative i32 is itself, as on the device.
        ConstValue out{result, {}};
        for (const ConstScalar& s : args[0].parts) {
          ConstScalar r;
          r.i = s.i == kI32Min ? kI32Min : std::abs(s.i);
          out.parts.push_back(r);
        }
        return out;
      }
      return each([](const A& x) { return std::abs(x[0]); });
    case Builtin::Min:
      return each([](const A& x) { return std::min(x[0], x[1]); });
    case Builtin::Max:
      return each([](const A& x) { return std::max(x[0], x[1]); });
    case Builtin::Clamp:
      return each([](const A& x) { return std::min(std::max(x[0], x[1]), x[2]); });
    default:
      break;
  }
  if (!is_float) {
    return std::nullopt;
  }
  switch (builtin) {
    case Builtin::Sqrt:
      return map_float(types, args[0], result, [](double x) { return std::sqrt(x); });
    case Builtin::Floor:
      return map_float(types, args[0], result, [](double x) { return std::floor(x); });
    case Builtin::Ceil:
      return map_float(types, args[0], result, [](double x) { return std::ceil(x); });
    case Builtin::Trunc:
      return map_float(types, args[0], result, [](double x) { return std::trunc(x); });
    case Builtin::Round:
      return map_float(types, args[0], result, [](double x) { return std::nearbyint(x); });
    case Builtin::Fract:
      return map_float(types, args[0], result, [](double x) { return x - std::floor(x); });
    case Builtin::Sin:
      return map_float(types, args[0], result, [](double x) { return std::sin(x); });
    case Builtin::Cos:
      return map_float(types, args[0], result, [](double x) { return std::cos(x); });
    case Builtin::Tan:
      return map_float(types, args[0], result, [](double x) { return std::tan(x); });
    case Builtin::Exp:
      return map_float(types, args[0], result, [](double x) { return std::exp(x); });
    case Builtin::Exp2:
      return map_float(types, args[0], result, [](double x) { return std::exp2(x); });
    case Builtin::Log:
      return map_float(types, args[0], result, [](double x) { return std::log(x); });
    case Builtin::Log2:
      return map_float(types, args[0], result, [](double x) { return std::log2(x); });
    case Builtin::Radians:
      return map_float(types, args[0], result,
                       [](double x) { return x * 0.017453292519943295769236907684886; });
    case Builtin::Degrees:
      return map_float(types, args[0], result,
                       [](double x) { return x * 57.295779513082320876798154814105; });
    case Builtin::Saturate:
      return map_float(types, args[0], result,
                       [](double x) { return std::min(std::max(x, 0.0), 1.0); });
    case Builtin::Sign:
      return map_float(types, args[0], result, [](double x) {
        return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
      });
    case Builtin::Pow:
      return each([](const A& x) { return std::pow(x[0], x[1]); });
    case Builtin::Step:
      return each([](const A& x) { return x[0] <= x[1] ? 1.0 : 0.0; });
    case Builtin::Mix:
      if (args.size() == 3) {
        return each([](const A& x) { return x[0] * (1.0 - x[2]) + x[1] * x[2]; });
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

ConstValue pick_components(TypeTable& types, const ConstValue& value,
                           std::span<const std::uint8_t> components) {
  const TypeId scalar = types.scalar_of(value.type);
  ConstValue out{components.size() == 1
                     ? scalar
                     : types.vector(scalar, static_cast<std::uint32_t>(components.size())),
                 {}};
  for (std::uint8_t c : components) {
    out.parts.push_back(value.parts[c]);
  }
  return out;
}

std::uint32_t bits_of(const TypeTable& types, const ConstValue& value) {
  const ConstScalar& s = value.parts.front();
  switch (types[types.scalar_of(value.type)].kind) {
    case TypeKind::Bool:
      return s.b ? 1 : 0;
    case TypeKind::F32:
    case TypeKind::AbstractFloat:
      return std::bit_cast<std::uint32_t>(static_cast<float>(s.f));
    default:
      return static_cast<std::uint32_t>(s.i);
  }
}

std::optional<std::int64_t> integer_of(const TypeTable& types, const ConstValue& value) {
  if (value.parts.size() != 1 || !types.is_integer_scalar(value.type)) {
    return std::nullopt;
  }
  return value.parts.front().i;
}

}  // namespace ostrel::wgsl::detail
