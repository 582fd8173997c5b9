// The texture, atomic and ray-query built-in functions.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

namespace ostrel::wgsl::detail {

Result<void> Checker::texture_call(ExprId id, Builtin builtin) {
  const Expr& e = program_.tree.exprs[id];
  const std::span<const ExprId> list = args(id);
  const std::string_view name = builtin_name(builtin);
  auto type_of = [&](std::size_t i) { return program_.exprs[list[i]].type; };
  auto refuse = [&](std::string detail) {
    return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch, std::move(detail)));
  };
  if (list.empty()) {
    return refuse(fmt::format("{} takes a texture first", name));
  }
  const TypeId texture_type = type_of(0);
  const Type& texture = types_[texture_type];
  const bool sampled = texture.kind == TypeKind::Sampled;
  const bool depth = texture.kind == TypeKind::Depth;
  const bool storage = texture.kind == TypeKind::Storage;
  if (!sampled && !depth && !storage) {
    return refuse(fmt::format("{} takes a texture first, not {}", name, type_name(texture_type)));
  }
  const bool arrayed = sampled && texture.dim == TexDim::D2Array;
  const std::uint32_t dims = (sampled || storage) && texture.dim == TexDim::D3 ? 3 : 2;
  const TypeId f32 = types_.f32();
  const TypeId coords_f = types_.vector(f32, dims);
  // The arguments after the texture, in order; `more` counts any left over.
  std::size_t at = 1;
  auto next = [&](TypeId type, std::string_view what) -> Result<void> {
    if (at >= list.size()) {
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} is missing its {}", name, what)));
    }
    return expect_type(list[at++], type, fmt::format("the {} of {}", what, name));
  };
  // An i32 or u32 scalar or vector of `width`.
  auto next_integer = [&](std::uint32_t width, std::string_view what) -> Result<void> {
    if (at >= list.size()) {
      return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                  fmt::format("{} is missing its {}", name, what)));
    }
    const ExprId arg = list[at++];
    OSTREL_TRY_VOID(concretize_default(arg));
    const TypeId type = program_.exprs[arg].type;
    const TypeId scalar = types_.scalar_of(type);
    if ((scalar != types_.i32() && scalar != types_.u32()) || types_.width_of(type) != width) {
      return std::unexpected(
          fail(program_.tree.exprs[arg].offset, WgslError::Kind::TypeMismatch,
               fmt::format("the {} of {} is an i32 or u32 {}, not {}", what, name,
                           width == 1 ? "scalar" : "vector", type_name(type))));
    }
    return {};
  };
  auto sampler = [&](TypeKind kind) -> Result<void> {
    if (at >= list.size() || types_[type_of(at)].kind != kind) {
      return refuse(fmt::format("{} takes a {} after the texture", name,
                                kind == TypeKind::Sampler ? "sampler" : "sampler_comparison"));
    }
    ++at;
    return {};
  };
  auto done = [&]() -> Result<void> {
    if (at < list.size()) {
      return std::unexpected(fail(program_.tree.exprs[list[at]].offset,
                                  WgslError::Kind::Unsupported,
                                  fmt::format("{} with this many arguments (an offset, say) is "
                                              "outside the WGSL this front end takes",
                                              name)));
    }
    return {};
  };
  auto fragment_only = [&]() {
    if (fn_.fn != kNone && !program_.fns[fn_.fn].uses_fragment_builtins) {
      program_.fns[fn_.fn].uses_fragment_builtins = true;
      program_.fns[fn_.fn].fragment_builtin_offset = e.offset;
    }
  };
  const TypeId vec4f = types_.vector(f32, 4);
  TypeId result = types_.void_type();
  switch (builtin) {
    case Builtin::TextureSample:
    case Builtin::TextureSampleLevel:
    case Builtin::TextureSampleGrad:
      if (storage || (sampled && texture.elem != f32) ||
          (depth && builtin == Builtin::TextureSampleGrad)) {
        return refuse(fmt::format("{} cannot sample {}", name, type_name(texture_type)));
      }
      OSTREL_TRY_VOID(sampler(TypeKind::Sampler));
      OSTREL_TRY_VOID(next(coords_f, "coordinates"));
      if (arrayed) {
        OSTREL_TRY_VOID(next_integer(1, "array index"));
      }
      if (builtin == Builtin::TextureSampleLevel) {
        if (depth) {
          OSTREL_TRY_VOID(next_integer(1, "level"));
        } else {
          OSTREL_TRY_VOID(next(f32, "level"));
        }
      } else if (builtin == Builtin::TextureSampleGrad) {
        OSTREL_TRY_VOID(next(coords_f, "x derivative"));
        OSTREL_TRY_VOID(next(coords_f, "y derivative"));
      } else {
        fragment_only();
      }
      OSTREL_TRY_VOID(done());
      result = depth ? f32 : vec4f;
      break;
    case Builtin::TextureSampleCompare:
    case Builtin::TextureSampleCompareLevel:
      if (!depth) {
        return refuse(fmt::format("{} takes a depth texture", name));
      }
      OSTREL_TRY_VOID(sampler(TypeKind::SamplerComparison));
      OSTREL_TRY_VOID(next(coords_f, "coordinates"));
      OSTREL_TRY_VOID(next(f32, "depth reference"));
      OSTREL_TRY_VOID(done());
      if (builtin == Builtin::TextureSampleCompare) {
        fragment_only();
      }
      result = f32;
      break;
    case Builtin::TextureLoad:
      if (storage) {
        return refuse("textureLoad cannot read a write-only storage texture");
      }
      OSTREL_TRY_VOID(next_integer(dims, "coordinates"));
      if (arrayed) {
        OSTREL_TRY_VOID(next_integer(1, "array index"));
      }
      OSTREL_TRY_VOID(next_integer(1, "level"));
      OSTREL_TRY_VOID(done());
      result = depth ? f32 : types_.vector(texture.elem, 4);
      break;
    case Builtin::TextureStore:
      if (!storage) {
        return refuse("textureStore writes a storage texture");
      }
      OSTREL_TRY_VOID(next_integer(dims, "coordinates"));
      OSTREL_TRY_VOID(next(vec4f, "value"));
      OSTREL_TRY_VOID(done());
      break;
    case Builtin::TextureDimensions:
      if (list.size() == 2) {
        if (storage) {
          return refuse("a storage texture has one level, so textureDimensions takes no level");
        }
        OSTREL_TRY_VOID(next_integer(1, "level"));
      } else {
        at = list.size();
      }
      OSTREL_TRY_VOID(done());
      result = types_.vector(types_.u32(), dims);
      break;
    case Builtin::TextureNumLevels:
    case Builtin::TextureNumLayers:
      if (storage || (builtin == Builtin::TextureNumLayers && !arrayed)) {
        return refuse(fmt::format("{} does not take {}", name, type_name(texture_type)));
      }
      at = 1;
      OSTREL_TRY_VOID(done());
      result = types_.u32();
      break;
    default:
      return refuse(fmt::format("{} is outside the WGSL this front end takes", name));
  }
  program_.exprs[id].type = result;
  return {};
}

Result<void> Checker::atomic_call(ExprId id, Builtin builtin) {
  const Expr& e = program_.tree.exprs[id];
  const std::span<const ExprId> list = args(id);
  const std::string_view name = builtin_name(builtin);
  const std::size_t count = builtin == Builtin::AtomicLoad ? 1 : 2;
  if (list.size() != count) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::TypeMismatch,
             fmt::format("{} takes {} argument{}", name, count, count == 1 ? "" : "s")));
  }
  const Type& pointer = types_[program_.exprs[list[0]].type];
  const bool ok = pointer.kind == TypeKind::Pointer &&
                  types_[pointer.elem].kind == TypeKind::Atomic &&
                  (pointer.space == AddressSpace::Workgroup ||
                   (pointer.space == AddressSpace::Storage && pointer.access == Access::ReadWrite));
  if (!ok) {
    return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                fmt::format("{} takes a pointer to an atomic in workgroup or "
                                            "read_write storage memory, not {}",
                                            name, type_name(program_.exprs[list[0]].type))));
  }
  const TypeId elem = types_[pointer.elem].elem;
  if (count == 2) {
    OSTREL_TRY_VOID(expect_type(list[1], elem, fmt::format("the value of {}", name)));
  }
  program_.exprs[id].type = builtin == Builtin::AtomicStore ? types_.void_type() : elem;
  return {};
}

Result<void> Checker::ray_query_call(ExprId id, Builtin builtin) {
  const Expr& e = program_.tree.exprs[id];
  const std::span<const ExprId> list = args(id);
  const std::string_view name = builtin_name(builtin);
  if (!program_.ray_query_enabled) {
    return std::unexpected(fail(e.offset, WgslError::Kind::NeedsEnable,
                                fmt::format("{} needs the line \"enable {};\" at the top of the "
                                            "text",
                                            name, kRayQueryExtension)));
  }
  const std::size_t count = builtin == Builtin::RayQueryInitialize ? 3 : 1;
  if (list.size() != count) {
    return std::unexpected(
        fail(e.offset, WgslError::Kind::TypeMismatch,
             fmt::format("{} takes {} argument{}", name, count, count == 1 ? "" : "s")));
  }
  const Type& pointer = types_[program_.exprs[list[0]].type];
  const Expr& first = program_.tree.exprs[list[0]];
  const bool whole_var = first.kind == ExprKind::Unary && first.op == Op::AddressOf &&
                         program_.tree.exprs[first.a].kind == ExprKind::Ident;
  if (pointer.kind != TypeKind::Pointer || types_[pointer.elem].kind != TypeKind::RayQuery ||
      !whole_var) {
    return std::unexpected(fail(e.offset, WgslError::Kind::TypeMismatch,
                                fmt::format("{} takes the address of a ray_query variable, "
                                            "&query",
                                            name)));
  }
  TypeId result = types_.void_type();
  switch (builtin) {
    case Builtin::RayQueryInitialize:
      if (types_[program_.exprs[list[1]].type].kind != TypeKind::AccelerationStructure) {
        return std::unexpected(fail(program_.tree.exprs[list[1]].offset,
                                    WgslError::Kind::TypeMismatch,
                                    "rayQueryInitialize takes an acceleration_structure second"));
      }
      OSTREL_TRY_VOID(expect_type(list[2], types_.struct_type(program_.ray_desc), "the ray"));
      break;
    case Builtin::RayQueryProceed:
      result = types_.bool_type();
      break;
    case Builtin::RayQueryGetCandidateIntersection:
    case Builtin::RayQueryGetCommittedIntersection:
      result = types_.struct_type(program_.ray_intersection);
      break;
    default:
      break;
  }
  program_.exprs[id].type = result;
  return {};
}

}  // namespace ostrel::wgsl::detail
