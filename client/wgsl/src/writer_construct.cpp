// Indexing kept inside its array, value constructors and conversions, and the helpers that
// give WGSL's integer division, remainders and float-to-integer conversions.

#include "writer_context.hpp"

#include <fmt/format.h>

#include <iterator>

namespace ostrel::wgsl::detail {

void Writer::index(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  TypeId base_type = program_.exprs[e.a].type;
  if (types_[base_type].kind == TypeKind::Pointer) {
    base_type = types_[base_type].elem;
  }
  const Type& t = types_[base_type];
  const ExprInfo& at = program_.exprs[e.b];
  std::string base;
  place(e.a, base);
  out += base;
  out += '[';
  if (at.value) {
    fmt::format_to(std::back_inserter(out), "{}", at.value->parts.front().i);
    out += ']';
    return;
  }
  // WGSL keeps every access inside the array: an index past the end reads or writes the
  // last element. A u32 remainder by a constant no larger than the array stays inside it.
  if (t.kind == TypeKind::Array && below(e.b, t.count)) {
    value(e.b, out);
    out += ']';
    return;
  }
  const std::string i = at.type == types_.u32() ? value(e.b) : fmt::format("uint({})", value(e.b));
  std::string last;
  if (t.kind == TypeKind::RuntimeArray) {
    // The array is a global's (or the last member of one): find which.
    ExprId root = e.a;
    while (program_.tree.exprs[root].kind != ExprKind::Ident) {
      root = program_.tree.exprs[root].a;
    }
    const ExprInfo& root_info = program_.exprs[root];
    std::uint32_t global = root_info.ref == RefKind::Global ? root_info.ref_index : kNone;
    if (global != kNone && by_address(global) != nullptr) {
      const GlobalInfo& g = program_.globals[global];
      const std::uint32_t offset =
          is_flattened(global) ? program_.structs[types_[g.type].index].members.back().offset : 0;
      last = fmt::format("(wgsl_range{} - {}u) / {}u - 1u", global_name(global), offset,
                         wgsl_stride(types_, program_.structs, t.elem));
    } else {
      last = fmt::format("uint({}.length()) - 1u", base);
    }
  } else {
    last = fmt::format("{}u", t.count - 1);
  }
  if (t.kind == TypeKind::BindingArray) {
    fmt::format_to(std::back_inserter(out), "nonuniformEXT(min({}, {}))]", i, last);
    return;
  }
  fmt::format_to(std::back_inserter(out), "min({}, {})]", i, last);
}

bool Writer::below(ExprId index, std::uint32_t count) const {
  const Expr& e = program_.tree.exprs[index];
  if (e.kind != ExprKind::Binary || e.op != Op::Rem || program_.exprs[index].type != types_.u32()) {
    return false;
  }
  const auto& divisor = program_.exprs[e.b].value;
  return divisor && divisor->parts.size() == 1 && divisor->parts[0].i > 0 &&
         divisor->parts[0].i <= static_cast<std::int64_t>(count);
}

void Writer::construct(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin, e.list_count);
  const TypeId target = info.type;
  if (list.empty()) {
    out += zero(target);
    return;
  }
  const Type& t = types_[target];
  const bool conversion =
      list.size() == 1 &&
      (types_.is_scalar(target) || (t.kind == TypeKind::Vector &&
                                    types_[program_.exprs[list[0]].type].kind == TypeKind::Vector));
  if (conversion || (list.size() == 1 && program_.exprs[list[0]].type == target)) {
    const TypeId from = program_.exprs[list[0]].type;
    if (from == target) {
      expr(list[0], out);
      return;
    }
    if (types_.scalar_of(from) == types_.f32() &&
        types_.is_integer_scalar(types_.scalar_of(target))) {
      out += conversion_helper(from, target);
      out += '(';
      value(list[0], out);
      out += ')';
      return;
    }
  }
  out += type(target);
  out += '(';
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += i == 0 ? "" : ", ";
    value(list[i], out);
  }
  out += ')';
}

std::string Writer::division_helper(Op op, TypeId type) {
  const TypeId scalar = types_.scalar_of(type);
  const std::string spelled = Writer::type(type);
  const bool is_float = scalar == types_.f32();
  const char* kind = op == Op::Div ? "div" : is_float ? "frem" : "rem";
  const std::string name = fmt::format("wgsl_{}_{}", kind, spelled);
  if (!needs_helper(name)) {
    return name;
  }
  const std::uint32_t width = types_.width_of(type);
  if (is_float) {
    // WGSL's remainder truncates the quotient, as C's fmod does, where GLSL's mod floors it;
    // precise keeps the device from fusing the product into the difference.
    add_helper(
        fmt::format("{0} {1}({0} a, {0} b) {{\n  precise {0} r = a - b * trunc(a / b);\n"
                    "  return r;\n}}\n",
                    spelled, name));
    return name;
  }
  const bool is_signed = scalar == types_.i32();
  const char* symbol = op == Op::Div ? "/" : "%";
  // By zero WGSL gives the dividend (division) or zero (remainder), and the most negative i32
  // by -1 gives itself or zero: dividing by one instead gives both.
  std::string safe;
  if (width == 1) {
    safe =
        is_signed ? "(b == 0 || (a == (-2147483647 - 1) && b == -1)) ? 1 : b" : "b == 0u ? 1u : b";
  } else {
    const std::string bits = fmt::format("uvec{}", width);
    const std::string zero_test = fmt::format("{}(equal(b, {}(0)))", bits, spelled);
    if (is_signed) {
      safe = fmt::format(
          "mix(b, {0}(1), bvec{1}({2} | ({3}(equal(a, {0}(-2147483647 - 1))) & "
          "{3}(equal(b, {0}(-1))))))",
          spelled, width, zero_test, bits);
    } else {
      safe = fmt::format("mix(b, {0}(1u), equal(b, {0}(0u)))", spelled);
    }
  }
  // GLSL's % on signed integers is SPIR-V's SMod, which takes the divisor's sign; WGSL's
  // remainder takes the dividend's, as a - d * (a / d) does with the quotient truncated.
  const std::string result =
      op == Op::Rem && is_signed ? "a - d * (a / d)" : fmt::format("a {} d", symbol);
  add_helper(fmt::format("{0} {1}({0} a, {0} b) {{\n  {0} d = {2};\n  return {3};\n}}\n", spelled,
                         name, safe, result));
  return name;
}

std::string Writer::conversion_helper(TypeId from, TypeId to) {
  const std::string target = type(to);
  const std::string source = type(from);
  const std::string name = fmt::format("wgsl_convert_{}", target);
  if (!needs_helper(name)) {
    return name;
  }
  // WGSL saturates a float turned into an integer (the largest floats below 2^31 and 2^32);
  // GLSL leaves the out-of-range cases undefined.
  const bool is_signed = types_.scalar_of(to) == types_.i32();
  const std::uint32_t width = types_.width_of(to);
  const std::string low = is_signed ? "-2147483648.0" : "0.0";
  const std::string high = is_signed ? "2147483520.0" : "4294967040.0";
  const std::string bounds = width == 1 ? fmt::format("{}, {}", low, high)
                                        : fmt::format("{0}({1}), {0}({2})", source, low, high);
  add_helper(fmt::format("{0} {1}({2} x) {{\n  return {0}(clamp(x, {3}));\n}}\n", target, name,
                         source, bounds));
  return name;
}

}  // namespace ostrel::wgsl::detail
