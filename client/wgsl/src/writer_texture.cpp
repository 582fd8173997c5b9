// Texture, atomic and ray-query built-in functions as GLSL.

#include "writer_context.hpp"

#include <fmt/format.h>

#include <iterator>

namespace ostrel::wgsl::detail {

void Writer::texture(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin, e.list_count);
  const TypeId texture_type = program_.exprs[list[0]].type;
  const Type& t = types_[texture_type];
  const bool depth = t.kind == TypeKind::Depth;
  const bool arrayed = t.kind == TypeKind::Sampled && t.dim == TexDim::D2Array;
  const bool three = t.dim == TexDim::D3 && t.kind != TypeKind::Depth;
  auto arg = [&](std::size_t i) { return expr(list[i]); };
  const std::string texture_text = arg(0);
  auto combined = [&](bool compare) {
    const char* kind = compare   ? "sampler2DShadow"
                       : arrayed ? "sampler2DArray"
                       : three   ? "sampler3D"
                                 : "sampler2D";
    return fmt::format("{}({}, {})", kind, texture_text, arg(1));
  };
  auto coords = [&]() {
    return arrayed ? fmt::format("vec3({}, float({}))", arg(2), arg(3)) : arg(2);
  };
  const std::size_t after = arrayed ? 4 : 3;  // the first argument after the coordinates
  const char* depth_part = depth ? ".x" : "";
  switch (info.builtin) {
    case Builtin::TextureSample:
      fmt::format_to(std::back_inserter(out), "texture({}, {}){}", combined(false), coords(),
                     depth_part);
      return;
    case Builtin::TextureSampleLevel: {
      const std::string level = depth ? fmt::format("float({})", arg(after)) : arg(after);
      fmt::format_to(std::back_inserter(out), "textureLod({}, {}, {}){}", combined(false), coords(),
                     level, depth_part);
      return;
    }
    case Builtin::TextureSampleGrad:
      fmt::format_to(std::back_inserter(out), "textureGrad({}, {}, {}, {})", combined(false),
                     coords(), arg(after), arg(after + 1));
      return;
    case Builtin::TextureSampleCompare:
      fmt::format_to(std::back_inserter(out), "texture({}, vec3({}, {}))", combined(true), arg(2),
                     arg(3));
      return;
    case Builtin::TextureSampleCompareLevel:
      fmt::format_to(std::back_inserter(out), "textureLod({}, vec3({}, {}), 0.0)", combined(true),
                     arg(2), arg(3));
      return;
    case Builtin::TextureLoad: {
      samplerless_ = true;
      // textureLoad keeps the level and the coordinates inside the texture, as WGSL asks.
      const std::string spelled = type(texture_type);
      const std::string name = fmt::format("wgsl_load_{}", spelled);
      const std::uint32_t dims = three ? 3 : 2;
      const std::string texel = fmt::format("{}vec4", types_[t.elem].kind == TypeKind::I32   ? "i"
                                                      : types_[t.elem].kind == TypeKind::U32 ? "u"
                                                                                             : "");
      const Expr& source = program_.tree.exprs[list[0]];
      if (!arrayed && !three && !depth && source.kind == ExprKind::Index &&
          types_[program_.exprs[source.a].type].kind == TypeKind::BindingArray &&
          !program_.exprs[source.b].value) {
        // An element of a binding array is read inside a helper that indexes the array
        // itself: an element handed to a function as an argument would lose its non-uniform
        // index.
        std::string array;
        place(source.a, array);
        const Type& array_type = types_[program_.exprs[source.a].type];
        const std::string load = fmt::format("wgsl_load{}", array);
        if (needs_helper(load)) {
          const std::string element =
              fmt::format("{}[nonuniformEXT(min(i, {}u))]", array, array_type.count - 1);
          add_helper(fmt::format(
              "{0} {1}(uint i, ivec2 c, int level) {{\n"
              "  int l = clamp(level, 0, textureQueryLevels({2}) - 1);\n"
              "  return texelFetch({2}, clamp(c, ivec2(0), textureSize({2}, l) - 1), l);\n"
              "}}\n",
              texel, load, element));
        }
        const ExprInfo& at = program_.exprs[source.b];
        const std::string i =
            at.type == types_.u32() ? expr(source.b) : fmt::format("uint({})", expr(source.b));
        fmt::format_to(std::back_inserter(out), "{}({}, ivec2({}), int({}))", load, i, arg(1),
                       arg(2));
        return;
      }
      if (needs_helper(name)) {
        const std::string size = "textureSize(t, l)";
        std::string body = fmt::format(
            "{0} {1}({2} t, ivec{3} c, {4}int level) {{\n"
            "  int l = clamp(level, 0, textureQueryLevels(t) - 1);\n",
            depth ? std::string("vec4") : texel, name, spelled, dims, arrayed ? "int layer, " : "");
        if (arrayed) {
          body += fmt::format(
              "  ivec3 s = {} - 1;\n  return texelFetch(t, ivec3(clamp(c, ivec2(0), s.xy), "
              "clamp(layer, 0, s.z)), l);\n}}\n",
              size);
        } else {
          body += fmt::format("  return texelFetch(t, clamp(c, ivec{0}(0), {1} - 1), l);\n}}\n",
                              dims, size);
        }
        add_helper(body);
      }
      fmt::format_to(std::back_inserter(out), "{}({}, ivec{}({}), ", name, texture_text, dims,
                     arg(1));
      if (arrayed) {
        fmt::format_to(std::back_inserter(out), "int({}), ", arg(2));
      }
      fmt::format_to(std::back_inserter(out), "int({})){}", arg(arrayed ? 3 : 2), depth_part);
      return;
    }
    case Builtin::TextureStore:
      fmt::format_to(std::back_inserter(out), "imageStore({}, ivec{}({}), {})", texture_text,
                     three ? 3 : 2, arg(1), arg(2));
      return;
    case Builtin::TextureDimensions: {
      if (t.kind == TypeKind::Storage) {
        fmt::format_to(std::back_inserter(out), "uvec{}(imageSize({}))", three ? 3 : 2,
                       texture_text);
        return;
      }
      samplerless_ = true;
      const std::string level = list.size() == 2 ? fmt::format("int({})", arg(1)) : "0";
      fmt::format_to(std::back_inserter(out), "uvec{}(textureSize({}, {}){})", three ? 3 : 2,
                     texture_text, level, arrayed ? ".xy" : "");
      return;
    }
    case Builtin::TextureNumLevels:
      samplerless_ = true;
      fmt::format_to(std::back_inserter(out), "uint(textureQueryLevels({}))", texture_text);
      return;
    case Builtin::TextureNumLayers:
      samplerless_ = true;
      fmt::format_to(std::back_inserter(out), "uint(textureSize({}, 0).z)", texture_text);
      return;
    default:
      return;
  }
}

void Writer::ray_query(ExprId id, std::string& out) {
  const Expr& e = program_.tree.exprs[id];
  const ExprInfo& info = program_.exprs[id];
  const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin, e.list_count);
  std::string target;
  place(list[0], target);
  const TypeId value_type = info.type;
  switch (info.builtin) {
    case Builtin::AtomicLoad:
      fmt::format_to(std::back_inserter(out), "atomicAdd({}, {})", target, zero(value_type));
      return;
    case Builtin::AtomicStore:
      fmt::format_to(std::back_inserter(out), "atomicExchange({}, {})", target, expr(list[1]));
      return;
    case Builtin::AtomicSub:
      out += value_type == types_.u32()
                 ? fmt::format("atomicAdd({}, 0u - {})", target, expr(list[1]))
                 : fmt::format("atomicAdd({}, -{})", target, expr(list[1]));
      return;
    case Builtin::AtomicAdd:
    case Builtin::AtomicMax:
    case Builtin::AtomicMin:
    case Builtin::AtomicAnd:
    case Builtin::AtomicOr:
    case Builtin::AtomicXor:
    case Builtin::AtomicExchange: {
      const char* name = info.builtin == Builtin::AtomicAdd   ? "atomicAdd"
                         : info.builtin == Builtin::AtomicMax ? "atomicMax"
                         : info.builtin == Builtin::AtomicMin ? "atomicMin"
                         : info.builtin == Builtin::AtomicAnd ? "atomicAnd"
                         : info.builtin == Builtin::AtomicOr  ? "atomicOr"
                         : info.builtin == Builtin::AtomicXor ? "atomicXor"
                                                              : "atomicExchange";
      fmt::format_to(std::back_inserter(out), "{}({}, {})", name, target, expr(list[1]));
      return;
    }
    default:
      break;
  }
  ray_query_ = true;
  switch (info.builtin) {
    case Builtin::RayQueryInitialize: {
      const std::string ray = expr(list[2]);
      fmt::format_to(std::back_inserter(out),
                     "rayQueryInitializeEXT({0}, {1}, {2}._flags, {2}._cull_mask, {2}._origin, "
                     "{2}._t_min, {2}._dir, {2}._t_max)",
                     target, expr(list[1]), ray);
      return;
    }
    case Builtin::RayQueryProceed:
      fmt::format_to(std::back_inserter(out), "rayQueryProceedEXT({})", target);
      return;
    case Builtin::RayQueryConfirmIntersection:
      fmt::format_to(std::back_inserter(out), "rayQueryConfirmIntersectionEXT({})", target);
      return;
    case Builtin::RayQueryTerminate:
      fmt::format_to(std::back_inserter(out), "rayQueryTerminateEXT({})", target);
      return;
    case Builtin::RayQueryGetCandidateIntersection:
    case Builtin::RayQueryGetCommittedIntersection: {
      const bool committed = info.builtin == Builtin::RayQueryGetCommittedIntersection;
      const std::string record = struct_name(program_.ray_intersection);
      const std::string name = committed ? "wgsl_ray_committed" : "wgsl_ray_candidate";
      if (needs_helper(name)) {
        // The candidate's kind numbers triangles 0 and boxes 1 where WGSL's names them 1 and
        // 3; a box candidate has no distance, barycentrics or face of its own.
        const char* c = committed ? "true" : "false";
        std::string kind = committed ? "uint(rayQueryGetIntersectionTypeEXT(q, true))"
                                     : "rayQueryGetIntersectionTypeEXT(q, false) == 0 ? 1u : 3u";
        std::string body = fmt::format("{} {}(rayQueryEXT q) {{\n  {} r;\n  r._kind = {};\n",
                                       record, name, record, kind);
        if (!committed) {
          body += "  bool triangle = r._kind == 1u;\n";
        }
        const std::string when = committed ? "" : "triangle ? ";
        const std::string otherwise_f = committed ? "" : " : 0.0";
        body +=
            fmt::format("  r._t = {}rayQueryGetIntersectionTEXT(q, {}){};\n", when, c, otherwise_f);
        body += fmt::format(
            "  r._instance_custom_data = uint(rayQueryGetIntersectionInstanceCustomIndexEXT(q, "
            "{0}));\n"
            "  r._instance_index = uint(rayQueryGetIntersectionInstanceIdEXT(q, {0}));\n"
            "  r._sbt_record_offset = "
            "rayQueryGetIntersectionInstanceShaderBindingTableRecordOffsetEXT(q, {0});\n"
            "  r._geometry_index = uint(rayQueryGetIntersectionGeometryIndexEXT(q, {0}));\n"
            "  r._primitive_index = uint(rayQueryGetIntersectionPrimitiveIndexEXT(q, {0}));\n",
            c);
        body +=
            fmt::format("  r._barycentrics = {}rayQueryGetIntersectionBarycentricsEXT(q, {}){};\n",
                        when, c, committed ? "" : " : vec2(0.0)");
        body += fmt::format("  r._front_face = {}rayQueryGetIntersectionFrontFaceEXT(q, {}){};\n",
                            when, c, committed ? "" : " : false");
        body += fmt::format(
            "  r._object_to_world = rayQueryGetIntersectionObjectToWorldEXT(q, {0});\n"
            "  r._world_to_object = rayQueryGetIntersectionWorldToObjectEXT(q, {0});\n"
            "  return r;\n}}\n",
            c);
        add_helper(body);
      }
      fmt::format_to(std::back_inserter(out), "{}({})", name, target);
      return;
    }
    default:
      return;
  }
}

}  // namespace ostrel::wgsl::detail
