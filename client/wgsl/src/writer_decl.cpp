// The declarations around an entry point's functions: resources, specialisation constants,
// workgroup and private variables, the stage's inputs and outputs, and `main`, which calls the
// entry point's own function; and the whole text put together.

#include "writer.hpp"

#include "writer_context.hpp"

#include <fmt/format.h>

#include <iterator>

namespace ostrel::wgsl::detail {

namespace {

struct IoValue {
  TypeId type = 0;
  IoAttributes io;
};

// The values an entry point's parameter or result carries, a structure's members one by one.
std::vector<IoValue> io_values(const Program& p, TypeId type, const IoAttributes& io) {
  const Type& t = p.types[type];
  if (!io.has_location && !io.has_builtin && t.kind == TypeKind::Struct) {
    std::vector<IoValue> values;
    for (const StructMemberInfo& member : p.structs[t.index].members) {
      IoValue value;
      value.type = member.type;
      value.io.has_location = member.has_location;
      value.io.location = member.location;
      value.io.has_builtin = member.has_builtin;
      value.io.builtin = static_cast<BuiltinValue>(member.builtin);
      value.io.flat = member.flat;
      value.io.linear = member.linear;
      value.io.invariant = member.invariant;
      values.push_back(value);
    }
    return values;
  }
  return {IoValue{type, io}};
}

std::string builtin_input(BuiltinValue value) {
  switch (value) {
    case BuiltinValue::Position:
      return "gl_FragCoord";
    case BuiltinValue::VertexIndex:
      return "uint(gl_VertexIndex)";
    case BuiltinValue::InstanceIndex:
      return "uint(gl_InstanceIndex)";
    case BuiltinValue::FrontFacing:
      return "gl_FrontFacing";
    case BuiltinValue::GlobalInvocationId:
      return "gl_GlobalInvocationID";
    case BuiltinValue::LocalInvocationId:
      return "gl_LocalInvocationID";
    case BuiltinValue::WorkgroupId:
      return "gl_WorkGroupID";
    case BuiltinValue::LocalInvocationIndex:
      return "gl_LocalInvocationIndex";
    case BuiltinValue::NumWorkgroups:
      return "gl_NumWorkGroups";
    case BuiltinValue::FragDepth:
      break;
  }
  return "gl_FragDepth";
}

const char* storage_format(TexelFormat format) {
  switch (format) {
    case TexelFormat::R32Float:
      return "r32f";
    case TexelFormat::Rgba8Unorm:
      return "rgba8";
    case TexelFormat::Rgba16Float:
      return "rgba16f";
  }
  return "r32f";
}

}  // namespace

void Writer::write_resources(std::string& out) {
  for (const std::uint32_t g : globals_) {
    const GlobalDecl& decl = program_.tree.globals[g];
    const GlobalInfo& info = program_.globals[g];
    const std::string name = global_name(g);
    const Type& t = types_[info.type];
    if (decl.kind == GlobalKind::Override) {
      const Override& constant = program_.overrides[info.override_index];
      std::string value = zero(info.type);
      if (info.value) {
        value = literal(*info.value);
      }
      fmt::format_to(std::back_inserter(out), "layout(constant_id = {}) const {} = {};\n",
                     constant.id, declare(info.type, name), value);
      continue;
    }
    if (decl.kind == GlobalKind::Const) {
      if (!info.value) {
        fmt::format_to(std::back_inserter(out), "const {} = {};\n", declare(info.type, name),
                       value(decl.init));
      }
      continue;
    }
    const std::string place = fmt::format("set = {}, binding = {}", info.group, info.binding);
    auto members = [&]() {
      std::string text;
      if (is_flattened(g)) {
        for (const StructMemberInfo& member : program_.structs[t.index].members) {
          fmt::format_to(std::back_inserter(text), "  {};\n",
                         declare(member.type, name_of(member.name)));
        }
      } else {
        fmt::format_to(std::back_inserter(text), "  {};\n", declare(info.type, name));
      }
      return text;
    };
    switch (info.space) {
      case AddressSpace::Uniform:
        fmt::format_to(std::back_inserter(out),
                       "layout(std140, {}) uniform wgsl_block{} {{\n{}}}{};\n", place, name,
                       members(), is_flattened(g) ? " " + name : "");
        break;
      case AddressSpace::Storage: {
        const char* access = info.access == Access::Read ? "readonly " : "";
        if (by_address(g) != nullptr) {
          buffer_reference_ = true;
          const std::string reference = is_flattened(g) ? name : fmt::format("wgsl_ref{}", name);
          fmt::format_to(std::back_inserter(out),
                         "layout(buffer_reference, std430, buffer_reference_align = 16) {}buffer "
                         "wgsl_refblock{} {{\n{}}};\n",
                         access, name, members());
          fmt::format_to(std::back_inserter(out),
                         "layout(std140, {}) uniform wgsl_address{} {{\n  wgsl_refblock{} {};\n"
                         "  uint wgsl_range{};\n}};\n",
                         place, name, name, reference, name);
        } else {
          fmt::format_to(std::back_inserter(out),
                         "layout(std430, {}) {}buffer wgsl_block{} {{\n{}}}{};\n", place, access,
                         name, members(), is_flattened(g) ? " " + name : "");
        }
        break;
      }
      case AddressSpace::Handle:
        if (t.kind == TypeKind::Storage) {
          fmt::format_to(std::back_inserter(out), "layout({}, {}) uniform writeonly {} {};\n",
                         place, storage_format(t.format), type(info.type), name);
        } else if (t.kind == TypeKind::BindingArray) {
          nonuniform_ = true;
          out +=
              fmt::format("layout({}) uniform {} {}[{}];\n", place, type(info.type), name, t.count);
        } else {
          if (t.kind == TypeKind::AccelerationStructure) {
            ray_query_ = true;
          }
          fmt::format_to(std::back_inserter(out), "layout({}) uniform {} {};\n", place,
                         type(info.type), name);
        }
        break;
      case AddressSpace::Workgroup:
        fmt::format_to(std::back_inserter(out), "shared {};\n", declare(info.type, name));
        break;
      case AddressSpace::Private:
      case AddressSpace::Function:
        fmt::format_to(std::back_inserter(out), "{};\n", declare(info.type, name));
        break;
    }
  }
}

void Writer::write_io(std::string& out) {
  const FnInfo& fn = program_.fns[entry_fn_];
  const Stage stage = fn.stage;
  auto qualifier = [](const IoAttributes& io) {
    return io.flat ? "flat " : io.linear ? "noperspective " : "";
  };
  for (std::size_t p = 0; p < fn.params.size(); ++p) {
    for (const IoValue& value : io_values(program_, fn.params[p], fn.param_io[p])) {
      if (value.io.has_location) {
        fmt::format_to(std::back_inserter(out), "layout(location = {}) {}in {} wgsl_in{};\n",
                       value.io.location, stage == Stage::Fragment ? qualifier(value.io) : "",
                       type(value.type), value.io.location);
      }
    }
  }
  if (fn.result != types_.void_type()) {
    for (const IoValue& value : io_values(program_, fn.result, fn.result_io)) {
      if (value.io.has_location) {
        fmt::format_to(std::back_inserter(out), "layout(location = {}) {}out {} wgsl_out{};\n",
                       value.io.location, stage == Stage::Vertex ? qualifier(value.io) : "",
                       type(value.type), value.io.location);
      } else if (value.io.invariant) {
        out += "invariant gl_Position;\n";
      }
    }
  }
}

void Writer::write_main(std::string& out) {
  const FnInfo& fn = program_.fns[entry_fn_];
  out += "void main() {\n";
  bool shared_memory = false;
  for (const std::uint32_t g : globals_) {
    const GlobalInfo& info = program_.globals[g];
    if (program_.tree.globals[g].kind != GlobalKind::Var) {
      continue;
    }
    const std::string name = global_name(g);
    if (info.space == AddressSpace::Workgroup) {
      // WGSL's workgroup memory starts zeroed: the invocations share the clearing, and all
      // wait for it before the entry point runs.
      shared_memory = true;
      const Type& t = types_[info.type];
      if (t.kind == TypeKind::Array) {
        fmt::format_to(
            std::back_inserter(out),
            "  for (uint i = gl_LocalInvocationIndex; i < {}u; i += gl_WorkGroupSize.x * "
            "gl_WorkGroupSize.y * gl_WorkGroupSize.z) {{\n    {}[i] = {};\n  }}\n",
            t.count, name, zero(t.elem));
      } else {
        fmt::format_to(std::back_inserter(out),
                       "  if (gl_LocalInvocationIndex == 0u) {{\n    {} = {};\n  }}\n", name,
                       zero(info.type));
      }
    } else if (info.space == AddressSpace::Private) {
      const ExprId init = program_.tree.globals[g].init;
      fmt::format_to(std::back_inserter(out), "  {} = {};\n", name,
                     init != kNone ? value(init) : zero(info.type));
    }
  }
  if (shared_memory) {
    out += "  memoryBarrierShared();\n  barrier();\n";
  }
  std::string args;
  for (std::size_t p = 0; p < fn.params.size(); ++p) {
    args += p == 0 ? "" : ", ";
    const std::vector<IoValue> values = io_values(program_, fn.params[p], fn.param_io[p]);
    const bool whole = fn.param_io[p].has_location || fn.param_io[p].has_builtin;
    if (!whole) {
      args += type(fn.params[p]) + "(";
    }
    for (std::size_t v = 0; v < values.size(); ++v) {
      args += v == 0 ? "" : ", ";
      args += values[v].io.has_location ? fmt::format("wgsl_in{}", values[v].io.location)
                                        : builtin_input(values[v].io.builtin);
    }
    if (!whole) {
      args += ")";
    }
  }
  const std::string call = fmt::format("{}({})", name_of(program_.tree.fns[entry_fn_].name), args);
  if (fn.result == types_.void_type()) {
    fmt::format_to(std::back_inserter(out), "  {};\n", call);
  } else {
    fmt::format_to(std::back_inserter(out), "  {} wgsl_result = {};\n", type(fn.result), call);
    const bool whole = fn.result_io.has_location || fn.result_io.has_builtin;
    const std::vector<IoValue> values = io_values(program_, fn.result, fn.result_io);
    for (std::size_t v = 0; v < values.size(); ++v) {
      const IoValue& value = values[v];
      std::string source = "wgsl_result";
      if (!whole) {
        const Type& t = types_[fn.result];
        source += '.';
        source += name_of(program_.structs[t.index].members[v].name);
      }
      const std::string target =
          value.io.has_location ? fmt::format("wgsl_out{}", value.io.location)
          : value.io.builtin == BuiltinValue::Position ? std::string("gl_Position")
                                                       : std::string("gl_FragDepth");
      fmt::format_to(std::back_inserter(out), "  {} = {};\n", target, source);
    }
  }
  out += "}\n";
}

std::expected<Translation, WgslError> Writer::run() {
  reach();
  auto checked = check_layouts();
  if (!checked) {
    return std::unexpected(checked.error());
  }
  std::string functions;
  for (const std::uint32_t fn : fns_) {
    function(fn, functions);
  }
  std::string main;
  write_main(main);
  std::string resources;
  write_resources(resources);
  std::string io;
  write_io(io);
  std::string structs;
  write_structs(structs);

  const FnInfo& fn = program_.fns[entry_fn_];
  std::string text = "#version 460\n";
  if (samplerless_) {
    text += "#extension GL_EXT_samplerless_texture_functions : require\n";
  }
  if (nonuniform_) {
    text += "#extension GL_EXT_nonuniform_qualifier : require\n";
  }
  if (ray_query_) {
    text += "#extension GL_EXT_ray_query : require\n";
  }
  if (buffer_reference_) {
    text += "#extension GL_EXT_buffer_reference : require\n";
  }
  if (fn.stage == Stage::Compute) {
    const EntryPoint& entry = program_.entry_points[entry_];
    std::string sizes;
    static constexpr const char* kAxes[] = {"x", "y", "z"};
    for (int d = 0; d < 3; ++d) {
      fmt::format_to(std::back_inserter(sizes), "{}local_size_{} = {}", d == 0 ? "" : ", ",
                     kAxes[d], entry.workgroup_size[d]);
      if (entry.workgroup_size_override[d]) {
        sizes +=
            fmt::format(", local_size_{}_id = {}", kAxes[d], *entry.workgroup_size_override[d]);
      }
    }
    fmt::format_to(std::back_inserter(text), "layout({}) in;\n", sizes);
  }
  text += structs;
  text += resources;
  text += io;
  text += helpers_;
  text += functions;
  text += main;
  Translation translation;
  translation.entry_point = program_.entry_points[entry_].name;
  translation.stage = fn.stage;
  translation.glsl = std::move(text);
  return translation;
}

std::expected<Translation, WgslError> write_glsl(const Program& program, std::uint32_t entry,
                                                 const TranslateOptions& options) {
  return Writer(program, entry, options).run();
}

}  // namespace ostrel::wgsl::detail
