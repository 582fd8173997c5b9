// The numeric, vector, logical, bit, packing and derivative built-in functions as GLSL, with
// helpers where WGSL fixes a result that GLSL leaves to the device.

#include "check_context.hpp"
#include "writer_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ostrel::wgsl::detail {

namespace {

// The GLSL function of the same meaning, where one exists.
const char* direct_name(Builtin builtin) {
  switch (builtin) {
    case Builtin::Abs:
      return "abs";
    case Builtin::Acos:
      return "acos";
    case Builtin::Acosh:
      return "acosh";
    case Builtin::Asin:
      return "asin";
    case Builtin::Asinh:
      return "asinh";
    case Builtin::Atan:
    case Builtin::Atan2:
      return "atan";
    case Builtin::Atanh:
      return "atanh";
    case Builtin::Ceil:
      return "ceil";
    case Builtin::Cos:
      return "cos";
    case Builtin::Cosh:
      return "cosh";
    case Builtin::Degrees:
      return "degrees";
    case Builtin::Exp:
      return "exp";
    case Builtin::Exp2:
      return "exp2";
    case Builtin::Floor:
      return "floor";
    case Builtin::Fma:
      return "fma";
    case Builtin::Fract:
      return "fract";
    case Builtin::InverseSqrt:
      return "inversesqrt";
    case Builtin::Ldexp:
      return "ldexp";
    case Builtin::Log:
      return "log";
    case Builtin::Log2:
      return "log2";
    case Builtin::Max:
      return "max";
    case Builtin::Min:
      return "min";
    case Builtin::Pow:
      return "pow";
    case Builtin::Radians:
      return "radians";
    case Builtin::Round:
      // WGSL rounds halves to even.
      return "roundEven";
    case Builtin::Sign:
      return "sign";
    case Builtin::Sin:
      return "sin";
    case Builtin::Sinh:
      return "sinh";
    case Builtin::Sqrt:
      return "sqrt";
    case Builtin::Step:
      return "step";
    case Builtin::Tan:
      return "tan";
    case Builtin::Tanh:
      return "tanh";
    case Builtin::Trunc:
      return "trunc";
    case Builtin::Cross:
      return "cross";
    case Builtin::Determinant:
      return "determinant";
    case Builtin::Distance:
      return "distance";
    case Builtin::FaceForward:
      return "faceforward";
    case Builtin::Length:
      return "length";
    case Builtin::Normalize:
      return "normalize";
    case Builtin::Reflect:
      return "reflect";
    case Builtin::Refract:
      return "refract";
    case Builtin::Transpose:
      return "transpose";
    case Builtin::ReverseBits:
      return "bitfieldReverse";
    case Builtin::Unpack4x8Snorm:
      return "unpackSnorm4x8";
    case Builtin::Unpack4x8Unorm:
      return "unpackUnorm4x8";
    case Builtin::Unpack2x16Snorm:
      return "unpackSnorm2x16";
    case Builtin::Unpack2x16Unorm:
      return "unpackUnorm2x16";
    case Builtin::Unpack2x16Float:
      return "unpackHalf2x16";
    case Builtin::Pack2x16Float:
      return "packHalf2x16";
    case Builtin::Dpdx:
      return "dFdx";
    case Builtin::DpdxCoarse:
      return "dFdxCoarse";
    case Builtin::DpdxFine:
      return "dFdxFine";
    case Builtin::Dpdy:
      return "dFdy";
    case Builtin::DpdyCoarse:
      return "dFdyCoarse";
    case Builtin::DpdyFine:
      return "dFdyFine";
    case Builtin::Fwidth:
      return "fwidth";
    case Builtin::FwidthCoarse:
      return "fwidthCoarse";
    case Builtin::FwidthFine:
      return "fwidthFine";
    default:
      return nullptr;
  }
}

}  // namespace

bool Writer::unit_edges(ExprId low, ExprId high) const {
  const auto& low_value = program_.exprs[low].value;
  const auto& high_value = program_.exprs[high].value;
  if (!low_value || !high_value) {
    return false;
  }
  // +0 only: x - (-0) turns a -0 into +0.
  const auto all = [](const ConstValue& value, double want) {
    return std::ranges::all_of(value.parts, [&](const ConstScalar& part) {
      return part.f == want && !std::signbit(part.f);
    });
  };
  return all(*low_value, 0.0) && all(*high_value, 1.0);
}

void Writer::builtin(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin, e.list_count);
  const Builtin builtin = info.builtin;
  if (is_texture_builtin(builtin)) {
    texture(id, out);
    return;
  }
  if (is_ray_query_builtin(builtin) || is_atomic_builtin(builtin)) {
    ray_query(id, out);
    return;
  }
  // Every argument stands inside a call's parentheses.
  auto arg = [&](std::size_t i) { return value(list[i]); };
  auto call = [&](std::string_view name) {
    out += name;
    out += '(';
    for (std::size_t i = 0; i < list.size(); ++i) {
      out += i == 0 ? "" : ", ";
      value(list[i], out);
    }
    out += ')';
  };
  const TypeId result = info.type;
  const TypeId arg_type = list.empty() ? result : program_.exprs[list[0]].type;
  const std::uint32_t width = types_.width_of(arg_type);
  const bool vector = types_[arg_type].kind == TypeKind::Vector;
  const TypeId scalar = types_.scalar_of(arg_type);
  const bool is_unsigned = scalar == types_.u32();
  const std::string uint_type = vector ? fmt::format("uvec{}", width) : "uint";
  const std::string int_type = vector ? fmt::format("ivec{}", width) : "int";
  switch (builtin) {
    case Builtin::Dot:
      if (scalar != types_.f32()) {
        const std::string spelled = type(arg_type);
        const std::string name = fmt::format("wgsl_dot_{}", spelled);
        if (needs_helper(name)) {
          std::string sum;
          for (std::uint32_t c = 0; c < width; ++c) {
            fmt::format_to(std::back_inserter(sum), "{}a.{} * b.{}", c == 0 ? "" : " + ", "xyzw"[c],
                           "xyzw"[c]);
          }
          add_helper(fmt::format("{} {}({} a, {} b) {{\n  return {};\n}}\n", type(scalar), name,
                                 spelled, spelled, sum));
        }
        call(name);
        return;
      }
      call("dot");
      return;
    case Builtin::Saturate:
      fmt::format_to(std::back_inserter(out), "clamp({}, 0.0, 1.0)", arg(0));
      return;
    case Builtin::Clamp:
      // WGSL's clamp is min(max(e, low), high), also when low is above high.
      fmt::format_to(std::back_inserter(out), "min(max({}, {}), {})", arg(0), arg(1), arg(2));
      return;
    case Builtin::Smoothstep:
      if (unit_edges(list[0], list[1])) {
        // With edges 0 and 1, (x - 0) / (1 - 0) is x itself for every x: one argument to
        // pass instead of three.
        const std::string spelled = type(arg_type);
        const std::string name = fmt::format("wgsl_smoothstep01_{}", spelled);
        if (needs_helper(name)) {
          add_helper(
              fmt::format("{0} {1}({0} x) {{\n  precise {0} t = clamp(x, 0.0, 1.0);\n  precise "
                          "{0} r = t * t * (3.0 - 2.0 * t);\n  return r;\n}}\n",
                          spelled, name));
        }
        out += name;
        out += '(';
        value(list[2], out);
        out += ')';
        return;
      }
      [[fallthrough]];
    case Builtin::Mix: {
      const std::string spelled = type(arg_type);
      const TypeId third = program_.exprs[list[2]].type;
      const std::string t_type = type(third);
      const bool is_mix = builtin == Builtin::Mix;
      const std::string name =
          fmt::format("wgsl_{}_{}_{}", is_mix ? "mix" : "smoothstep", spelled, t_type);
      if (needs_helper(name)) {
        // WGSL gives the formula; precise keeps the device to it, operation by operation.
        if (is_mix) {
          add_helper(
              fmt::format("{0} {1}({0} a, {0} b, {2} t) {{\n  precise {0} r = a * (1.0 - t) "
                          "+ b * t;\n  return r;\n}}\n",
                          spelled, name, t_type));
        } else {
          add_helper(
              fmt::format("{0} {1}({0} low, {0} high, {0} x) {{\n  precise {0} t = clamp((x - "
                          "low) / (high - low), 0.0, 1.0);\n  precise {0} r = t * t * (3.0 - "
                          "2.0 * t);\n  return r;\n}}\n",
                          spelled, name));
        }
      }
      call(name);
      return;
    }
    case Builtin::Select: {
      const TypeId cond = program_.exprs[list[2]].type;
      std::string condition = arg(2);
      if (vector && types_.is_scalar(cond)) {
        condition = fmt::format("bvec{}({})", width, condition);
      }
      fmt::format_to(std::back_inserter(out), "mix({}, {}, {})", arg(0), arg(1), condition);
      return;
    }
    case Builtin::All:
    case Builtin::Any:
      if (!vector) {
        fmt::format_to(std::back_inserter(out), "({})", arg(0));
        return;
      }
      call(builtin == Builtin::All ? "all" : "any");
      return;
    case Builtin::CountOneBits:
      out += is_unsigned ? fmt::format("{}(bitCount({}))", uint_type, arg(0))
                         : fmt::format("bitCount({})", arg(0));
      return;
    case Builtin::CountLeadingZeros: {
      // findMSB of zero is -1, which gives the 32 WGSL counts.
      const std::string bits =
          fmt::format("({}(31) - findMSB({}({})))", int_type, uint_type, arg(0));
      out += is_unsigned ? fmt::format("{}{}", uint_type, bits) : bits;
      return;
    }
    case Builtin::CountTrailingZeros: {
      const std::string bits =
          fmt::format("min({}(findLSB({})), {}(32u))", uint_type, arg(0), uint_type);
      out += is_unsigned ? bits : fmt::format("{}({})", int_type, bits);
      return;
    }
    case Builtin::FirstLeadingBit:
    case Builtin::FirstTrailingBit: {
      const char* name = builtin == Builtin::FirstLeadingBit ? "findMSB" : "findLSB";
      out += is_unsigned ? fmt::format("{}({}({}))", uint_type, name, arg(0))
                         : fmt::format("{}({})", name, arg(0));
      return;
    }
    case Builtin::ExtractBits:
    case Builtin::InsertBits: {
      const bool extract = builtin == Builtin::ExtractBits;
      const std::string spelled = type(arg_type);
      const std::string name =
          fmt::format("wgsl_{}_bits_{}", extract ? "extract" : "insert", spelled);
      if (needs_helper(name)) {
        // WGSL clamps the offset and count into the word, where GLSL leaves them undefined.
        add_helper(fmt::format(
            "{0} {1}({0} e, {2}uint offset, uint count) {{\n  uint o = min(offset, 32u);\n"
            "  uint c = min(count, 32u - o);\n  return {3}(e, {4}int(o), int(c));\n}}\n",
            spelled, name, extract ? "" : fmt::format("{} n, ", spelled),
            extract ? "bitfieldExtract" : "bitfieldInsert", extract ? "" : "n, "));
      }
      call(name);
      return;
    }
    case Builtin::Pack4x8Snorm:
    case Builtin::Pack4x8Unorm:
    case Builtin::Pack2x16Snorm:
    case Builtin::Pack2x16Unorm: {
      const bool four = builtin == Builtin::Pack4x8Snorm || builtin == Builtin::Pack4x8Unorm;
      const bool snorm = builtin == Builtin::Pack4x8Snorm || builtin == Builtin::Pack2x16Snorm;
      const std::string name = fmt::format("wgsl_{}", builtin_name(builtin));
      if (needs_helper(name)) {
        // WGSL rounds with floor(0.5 + scale * v), where GLSL's round may go either way at a
        // half.
        const std::uint32_t n = four ? 4 : 2;
        const std::uint32_t bits = four ? 8 : 16;
        const double scale = four ? (snorm ? 127.0 : 255.0) : (snorm ? 32767.0 : 65535.0);
        std::string joined;
        for (std::uint32_t c = 0; c < n; ++c) {
          joined += c == 0 ? fmt::format("u.{}", "xyzw"[c])
                           : fmt::format(" | (u.{} << {}u)", "xyzw"[c], c * bits);
        }
        add_helper(fmt::format(
            "uint {0}(vec{1} v) {{\n  precise vec{1} s = floor(0.5 + {2:.1f} * clamp(v, {3}, "
            "1.0));\n  uvec{1} u = uvec{1}({4}ivec{1}(s)) & uvec{1}({5}u);\n  return {6};\n}}\n",
            name, n, scale, snorm ? "-1.0" : "0.0", "", (1u << bits) - 1, joined));
      }
      call(name);
      return;
    }
    case Builtin::ArrayLength: {
      ExprId root = list[0];
      while (program_.tree.exprs[root].kind != ExprKind::Ident) {
        root = program_.tree.exprs[root].a;
      }
      const ExprInfo& root_info = program_.exprs[root];
      const TypeId array = types_[program_.exprs[list[0]].type].elem;
      if (root_info.ref == RefKind::Global && by_address(root_info.ref_index) != nullptr) {
        const std::uint32_t global = root_info.ref_index;
        const GlobalInfo& g = program_.globals[global];
        const std::uint32_t offset =
            is_flattened(global) ? program_.structs[types_[g.type].index].members.back().offset : 0;
        fmt::format_to(std::back_inserter(out), "((wgsl_range{} - {}u) / {}u)", global_name(global),
                       offset, wgsl_stride(types_, program_.structs, types_[array].elem));
        return;
      }
      std::string place_text;
      place(list[0], place_text);
      fmt::format_to(std::back_inserter(out), "uint({}.length())", place_text);
      return;
    }
    case Builtin::WorkgroupBarrier:
      out += "barrier()";
      return;
    case Builtin::StorageBarrier:
      out += "barrier()";
      return;
    default:
      break;
  }
  if (const char* name = direct_name(builtin)) {
    call(name);
    return;
  }
  call(builtin_name(builtin));
}

}  // namespace ostrel::wgsl::detail
