// Calls: user functions, value constructors and conversions, bitcast, and the table of the
// built-in functions this front end takes.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::wgsl::detail {

namespace {

struct BuiltinName {
  std::string_view name;
  Builtin builtin;
};

constexpr BuiltinName kBuiltins[] = {
    {"abs", Builtin::Abs},
    {"acos", Builtin::Acos},
    {"acosh", Builtin::Acosh},
    {"asin", Builtin::Asin},
    {"asinh", Builtin::Asinh},
    {"atan", Builtin::Atan},
    {"atanh", Builtin::Atanh},
    {"atan2", Builtin::Atan2},
    {"ceil", Builtin::Ceil},
    {"clamp", Builtin::Clamp},
    {"cos", Builtin::Cos},
    {"cosh", Builtin::Cosh},
    {"degrees", Builtin::Degrees},
    {"exp", Builtin::Exp},
    {"exp2", Builtin::Exp2},
    {"floor", Builtin::Floor},
    {"fma", Builtin::Fma},
    {"fract", Builtin::Fract},
    {"inverseSqrt", Builtin::InverseSqrt},
    {"ldexp", Builtin::Ldexp},
    {"log", Builtin::Log},
    {"log2", Builtin::Log2},
    {"max", Builtin::Max},
    {"min", Builtin::Min},
    {"mix", Builtin::Mix},
    {"pow", Builtin::Pow},
    {"radians", Builtin::Radians},
    {"round", Builtin::Round},
    {"saturate", Builtin::Saturate},
    {"sign", Builtin::Sign},
    {"sin", Builtin::Sin},
    {"sinh", Builtin::Sinh},
    {"smoothstep", Builtin::Smoothstep},
    {"sqrt", Builtin::Sqrt},
    {"step", Builtin::Step},
    {"tan", Builtin::Tan},
    {"tanh", Builtin::Tanh},
    {"trunc", Builtin::Trunc},
    {"cross", Builtin::Cross},
    {"determinant", Builtin::Determinant},
    {"distance", Builtin::Distance},
    {"dot", Builtin::Dot},
    {"faceForward", Builtin::FaceForward},
    {"length", Builtin::Length},
    {"normalize", Builtin::Normalize},
    {"reflect", Builtin::Reflect},
    {"refract", Builtin::Refract},
    {"transpose", Builtin::Transpose},
    {"all", Builtin::All},
    {"any", Builtin::Any},
    {"select", Builtin::Select},
    {"countLeadingZeros", Builtin::CountLeadingZeros},
    {"countOneBits", Builtin::CountOneBits},
    {"countTrailingZeros", Builtin::CountTrailingZeros},
    {"extractBits", Builtin::ExtractBits},
    {"firstLeadingBit", Builtin::FirstLeadingBit},
    {"firstTrailingBit", Builtin::FirstTrailingBit},
    {"insertBits", Builtin::InsertBits},
    {"reverseBits", Builtin::ReverseBits},
    {"pack4x8snorm", Builtin::Pack4x8Snorm},
    {"pack4x8unorm", Builtin::Pack4x8Unorm},
    {"pack2x16snorm", Builtin::Pack2x16Snorm},
    {"pack2x16unorm", Builtin::Pack2x16Unorm},
    {"pack2x16float", Builtin::Pack2x16Float},
    {"unpack4x8snorm", Builtin::Unpack4x8Snorm},
    {"unpack4x8unorm", Builtin::Unpack4x8Unorm},
    {"unpack2x16snorm", Builtin::Unpack2x16Snorm},
    {"unpack2x16unorm", Builtin::Unpack2x16Unorm},
    {"unpack2x16float", Builtin::Unpack2x16Float},
    {"dpdx", Builtin::Dpdx},
    {"dpdxCoarse", Builtin::DpdxCoarse},
    {"dpdxFine", Builtin::DpdxFine},
    {"dpdy", Builtin::Dpdy},
    {"dpdyCoarse", Builtin::DpdyCoarse},
    {"dpdyFine", Builtin::DpdyFine},
    {"fwidth", Builtin::Fwidth},
    {"fwidthCoarse", Builtin::FwidthCoarse},
    {"fwidthFine", Builtin::FwidthFine},
    {"arrayLength", Builtin::ArrayLength},
    {"textureSample", Builtin::TextureSample},
    {"textureSampleLevel", Builtin::TextureSampleLevel},
    {"textureSampleGrad", Builtin::TextureSampleGrad},
    {"textureSampleCompare", Builtin::TextureSampleCompare},
    {"textureSampleCompareLevel", Builtin::TextureSampleCompareLevel},
    {"textureLoad", Builtin::TextureLoad},
    {"textureStore", Builtin::TextureStore},
    {"textureDimensions", Builtin::TextureDimensions},
    {"textureNumLevels", Builtin::TextureNumLevels},
    {"textureNumLayers", Builtin::TextureNumLayers},
    {"atomicLoad", Builtin::AtomicLoad},
    {"atomicStore", Builtin::AtomicStore},
    {"atomicAdd", Builtin::AtomicAdd},
    {"atomicSub", Builtin::AtomicSub},
    {"atomicMax", Builtin::AtomicMax},
    {"atomicMin", Builtin::AtomicMin},
    {"atomicAnd", Builtin::AtomicAnd},
    {"atomicOr", Builtin::AtomicOr},
    {"atomicXor", Builtin::AtomicXor},
    {"atomicExchange", Builtin::AtomicExchange},
    {"workgroupBarrier", Builtin::WorkgroupBarrier},
    {"storageBarrier", Builtin::StorageBarrier},
    {"rayQueryInitialize", Builtin::RayQueryInitialize},
    {"rayQueryProceed", Builtin::RayQueryProceed},
    {"rayQueryGetCandidateIntersection", Builtin::RayQueryGetCandidateIntersection},
    {"rayQueryConfirmIntersection", Builtin::RayQueryConfirmIntersection},
    {"rayQueryGetCommittedIntersection", Builtin::RayQueryGetCommittedIntersection},
    {"rayQueryTerminate", Builtin::RayQueryTerminate},
};

// Built-in functions of WGSL that this front end leaves out, so that a text calling one
// hears so rather than that the name is unknown.
constexpr std::string_view kOutsideBuiltins[] = {
    "modf",
    "frexp",
    "quantizeToF16",
    "atomicCompareExchangeWeak",
    "textureGather",
    "textureGatherCompare",
    "textureSampleBias",
    "textureSampleBaseClampToEdge",
    "textureNumSamples",
    "workgroupUniformLoad",
    "textureBarrier",
    "dot4U8Packed",
    "dot4I8Packed",
    "pack4xI8",
    "pack4xU8",
    "unpack4xI8",
    "unpack4xU8",
};

bool is_type_constructor_name(std::string_view name) {
  if (name == "bool" || name == "i32" || name == "u32" || name == "f32" || name == "array") {
    return true;
  }
  if (name.starts_with("vec") && name.size() >= 4 && name[3] >= '2' && name[3] <= '4') {
    return name.size() == 4 || name.size() == 5;
  }
  return name.starts_with("mat") && name.size() >= 6 && name[4] == 'x';
}

}  // namespace

Builtin builtin_named(std::string_view name) {
  for (const BuiltinName& entry : kBuiltins) {
    if (entry.name == name) {
      return entry.builtin;
    }
  }
  return Builtin::None;
}

std::string_view builtin_name(Builtin builtin) {
  for (const BuiltinName& entry : kBuiltins) {
    if (entry.builtin == builtin) {
      return entry.name;
    }
  }
  return "?";
}

bool is_texture_builtin(Builtin builtin) {
  return builtin >= Builtin::TextureSample && builtin <= Builtin::TextureNumLayers;
}

bool is_atomic_builtin(Builtin builtin) {
  return builtin >= Builtin::AtomicLoad && builtin <= Builtin::AtomicExchange;
}

bool is_ray_query_builtin(Builtin builtin) {
  return builtin >= Builtin::RayQueryInitialize && builtin <= Builtin::RayQueryTerminate;
}

bool is_derivative_builtin(Builtin builtin) {
  return builtin >= Builtin::Dpdx && builtin <= Builtin::FwidthFine;
}

std::span<const ExprId> Checker::args(ExprId id) const {
  const Expr& e = program_.tree.exprs[id];
  return {program_.tree.lists.data() + e.list_begin, e.list_count};
}

Result<void> Checker::call(ExprId id) {
  const Expr& e = program_.tree.exprs[id];
  const Expr& callee = program_.tree.exprs[e.a];
  const std::string_view name = callee.text;
  if (find_local(name) != nullptr) {
    return std::unexpected(fail(callee.offset, WgslError::Kind::TypeMismatch,
                                fmt::format("{} is not a function", name)));
  }
  for (const ExprId arg : args(id)) {
    OSTREL_TRY_VOID(expr(arg));
    OSTREL_TRY_VOID(require_value(arg));
  }
  if (auto found = module_names_.find(name); found != module_names_.end()) {
    switch (found->second.kind) {
      case DeclKind::Fn:
        if (callee.list_count > 0) {
          return std::unexpected(fail(callee.offset, WgslError::Kind::Invalid,
                                      fmt::format("{} takes no template list", name)));
        }
        return user_call(id, found->second.index);
      case DeclKind::Struct:
        return construct(id, callee);
      case DeclKind::Global:
        return std::unexpected(fail(callee.offset, WgslError::Kind::TypeMismatch,
                                    fmt::format("{} is not a function", name)));
    }
  }
  if (is_type_constructor_name(name) ||
      (program_.ray_query_enabled && (name == "RayDesc" || name == "RayIntersection"))) {
    return construct(id, callee);
  }
  if (name == "bitcast") {
    return bitcast(id, callee);
  }
  const Builtin builtin = builtin_named(name);
  if (builtin != Builtin::None) {
    if (callee.list_count > 0) {
      return std::unexpected(fail(callee.offset, WgslError::Kind::Invalid,
                                  fmt::format("{} takes no template list", name)));
    }
    program_.exprs[id].call = CallKind::Builtin;
    program_.exprs[id].builtin = builtin;
    if (is_texture_builtin(builtin)) {
      return texture_call(id, builtin);
    }
    if (is_atomic_builtin(builtin)) {
      return atomic_call(id, builtin);
    }
    if (is_ray_query_builtin(builtin)) {
      return ray_query_call(id, builtin);
    }
    return builtin_call(id, builtin);
  }
  if (std::find(std::begin(kOutsideBuiltins), std::end(kOutsideBuiltins), name) !=
          std::end(kOutsideBuiltins) ||
      name.starts_with("subgroup") || name.starts_with("quad")) {
    return std::unexpected(fail(callee.offset, WgslError::Kind::Unsupported,
                                fmt::format("{} is outside the WGSL this front end takes", name)));
  }
  if (name == "f16" || (name.size() == 5 && name.starts_with("vec") && name[4] == 'h')) {
    return std::unexpected(fail(callee.offset, WgslError::Kind::Unsupported,
                                "f16 is outside the WGSL this front end takes (house rule: no "
                                "f16)"));
  }
  return std::unexpected(
      fail(callee.offset, WgslError::Kind::NotDeclared, fmt::format("{} is not declared", name)));
}

Result<void> Checker::user_call(ExprId id, std::uint32_t fn) {
  const Expr& e = program_.tree.exprs[id];
  const FnDecl& decl = program_.tree.fns[fn];
  const FnInfo& callee = program_.fns[fn];
  if (callee.is_entry) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::Invalid,
             fmt::format("{} is an entry point and cannot be called", decl.name)));
  }
  const std::span<const ExprId> list = args(id);
  if (list.size() != callee.params.size()) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::TypeMismatch,
             fmt::format("{} takes {} argument{}, not {}", decl.name, callee.params.size(),
                         callee.params.size() == 1 ? "" : "s", list.size())));
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    OSTREL_TRY_VOID(
        expect_type(list[i], callee.params[i], fmt::format("argument {} of {}", i + 1, decl.name)));
    // A texture handed to a function loses the non-uniform index it was picked with.
    const Expr& arg = program_.tree.exprs[list[i]];
    if (arg.kind == ExprKind::Index &&
        types_[program_.exprs[arg.a].type].kind == TypeKind::BindingArray) {
      return std::unexpected(fail(
          arg.offset, WgslError::Kind::Unsupported,
          fmt::format("an element of a binding array cannot be an argument of {}: read it where "
                      "it is indexed",
                      decl.name)));
    }
  }
  ExprInfo& info = program_.exprs[id];
  info.call = CallKind::Fn;
  info.ref = RefKind::Fn;
  info.ref_index = fn;
  info.type = callee.result;
  if (fn_.fn != kNone) {
    auto& calls = program_.fns[fn_.fn].calls;
    if (std::find(calls.begin(), calls.end(), fn) == calls.end()) {
      calls.push_back(fn);
    }
  } else {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::Invalid, "a function cannot be called outside a function"));
  }
  return {};
}

}  // namespace ostrel::wgsl::detail
