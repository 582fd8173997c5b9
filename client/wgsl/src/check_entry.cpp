// Entry points: their stage, workgroup size, inputs and outputs, and what the functions they
// reach may do in their stage; and whether a statement always returns.

#include "check_context.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::wgsl::detail {

namespace {

// Whether a break inside `id` (not inside a nested loop or switch) leaves the statement.
bool breaks_out(const Tree& tree, StmtId id) {
  if (id == kNone) {
    return false;
  }
  const Stmt& s = tree.stmts[id];
  switch (s.kind) {
    case StmtKind::Break:
      return true;
    case StmtKind::Block:
      for (std::uint32_t i = 0; i < s.list_count; ++i) {
        if (breaks_out(tree, tree.stmt_lists[s.list_begin + i])) {
          return true;
        }
      }
      return false;
    case StmtKind::If:
      return breaks_out(tree, s.body) || breaks_out(tree, s.other);
    default:
      return false;
  }
}

}  // namespace

bool Checker::always_returns(StmtId id) const {
  const Tree& tree = program_.tree;
  const Stmt& s = tree.stmts[id];
  switch (s.kind) {
    case StmtKind::Return:
    case StmtKind::Discard:
      return true;
    case StmtKind::Block:
      for (std::uint32_t i = 0; i < s.list_count; ++i) {
        if (always_returns(tree.stmt_lists[s.list_begin + i])) {
          return true;
        }
      }
      return false;
    case StmtKind::If:
      return s.other != kNone && always_returns(s.body) && always_returns(s.other);
    case StmtKind::Switch:
      for (std::uint32_t c = 0; c < s.list_count; ++c) {
        if (!always_returns(tree.clauses[s.list_begin + c].body)) {
          return false;
        }
      }
      return true;
    case StmtKind::Loop:
      return !breaks_out(tree, s.body);
    case StmtKind::For:
      return s.a == kNone && !breaks_out(tree, s.body);
    default:
      return false;
  }
}

Result<void> Checker::check_entry_points() {
  for (std::uint32_t fn = 0; fn < program_.fns.size(); ++fn) {
    if (!program_.fns[fn].is_entry) {
      if (const Attribute* size =
              find_attribute(program_.tree.fns[fn].attributes, "workgroup_size")) {
        return std::unexpected(fail(size->offset, WgslError::Kind::Invalid,
                                    "@workgroup_size belongs on a @compute entry point"));
      }
      continue;
    }
    OSTREL_TRY_VOID(check_entry(fn));
  }
  return {};
}

Result<void> Checker::check_entry(std::uint32_t fn) {
  const FnDecl& decl = program_.tree.fns[fn];
  FnInfo& info = program_.fns[fn];
  EntryPoint entry;
  entry.name = std::string(decl.name);
  entry.stage = info.stage;
  const Attribute* size = find_attribute(decl.attributes, "workgroup_size");
  if (info.stage == Stage::Compute) {
    if (size == nullptr || size->args_count == 0 || size->args_count > 3) {
      return std::unexpected(fail(decl.offset, WgslError::Kind::MissingAttribute,
                                  fmt::format("the compute entry point {} needs "
                                              "@workgroup_size with one to three sizes",
                                              decl.name)));
    }
    for (std::uint32_t d = 0; d < size->args_count; ++d) {
      const ExprId arg = program_.tree.lists[size->args_begin + d];
      const Expr& e = program_.tree.exprs[arg];
      if (e.kind == ExprKind::Ident) {
        if (auto found = module_names_.find(e.text);
            found != module_names_.end() && found->second.kind == DeclKind::Global &&
            program_.tree.globals[found->second.index].kind == GlobalKind::Override) {
          const GlobalInfo& g = program_.globals[found->second.index];
          if (g.type != types_.i32() && g.type != types_.u32()) {
            return std::unexpected(
                fail(e.offset, WgslError::Kind::TypeMismatch, "a workgroup size is an i32 or u32"));
          }
          entry.workgroup_size_override[d] = program_.overrides[g.override_index].id;
          const auto& default_bits = program_.overrides[g.override_index].default_bits;
          entry.workgroup_size[d] = default_bits ? *default_bits : 1;
          program_.exprs[arg].type = g.type;
          program_.exprs[arg].ref = RefKind::Global;
          program_.exprs[arg].ref_index = found->second.index;
          continue;
        }
      }
      entry.workgroup_size[d] = OSTREL_TRY(const_u32(arg, "a workgroup size", false));
    }
  } else if (size != nullptr) {
    return std::unexpected(fail(size->offset, WgslError::Kind::Invalid,
                                "@workgroup_size belongs on a @compute entry point"));
  }
  if (find_attribute(decl.attributes, "must_use") != nullptr) {
    return std::unexpected(
        fail(decl.offset, WgslError::Kind::Invalid, "an entry point cannot be @must_use"));
  }
  std::vector<std::uint32_t> in_locations;
  std::vector<BuiltinValue> in_builtins;
  for (std::size_t p = 0; p < decl.params.size(); ++p) {
    OSTREL_TRY_VOID(check_entry_io(fn, info.params[p], info.param_io[p], decl.params[p].offset,
                                   false, in_locations, in_builtins));
  }
  std::vector<std::uint32_t> out_locations;
  std::vector<BuiltinValue> out_builtins;
  const std::uint32_t result_offset =
      decl.return_type != kNone ? program_.tree.exprs[decl.return_type].offset : decl.offset;
  if (info.result != types_.void_type()) {
    if (info.stage == Stage::Compute) {
      return std::unexpected(
          fail(result_offset, WgslError::Kind::Invalid, "a compute entry point returns nothing"));
    }
    OSTREL_TRY_VOID(check_entry_io(fn, info.result, info.result_io, result_offset, true,
                                   out_locations, out_builtins));
  }
  if (info.stage == Stage::Vertex && std::find(out_builtins.begin(), out_builtins.end(),
                                               BuiltinValue::Position) == out_builtins.end()) {
    return std::unexpected(fail(decl.offset, WgslError::Kind::MissingAttribute,
                                fmt::format("the vertex entry point {} must return "
                                            "@builtin(position)",
                                            decl.name)));
  }
  // What the functions it reaches do.
  std::vector<std::uint32_t> reached{fn};
  for (std::size_t i = 0; i < reached.size(); ++i) {
    for (const std::uint32_t callee : program_.fns[reached[i]].calls) {
      if (std::find(reached.begin(), reached.end(), callee) == reached.end()) {
        reached.push_back(callee);
      }
    }
  }
  const std::string_view stage = stage_name(info.stage);
  struct Bound {
    std::uint32_t group;
    std::uint32_t binding;
    std::uint32_t global;
  };
  std::vector<Bound> bound;
  for (const std::uint32_t r : reached) {
    const FnInfo& used = program_.fns[r];
    if (used.uses_discard && info.stage != Stage::Fragment) {
      return std::unexpected(fail(used.discard_offset, WgslError::Kind::Invalid,
                                  fmt::format("discard belongs to fragment shaders, and the {} "
                                              "entry point {} reaches it",
                                              stage, decl.name)));
    }
    if (used.uses_fragment_builtins && info.stage != Stage::Fragment) {
      return std::unexpected(fail(used.fragment_builtin_offset, WgslError::Kind::Invalid,
                                  fmt::format("derivatives and implicit-level sampling belong "
                                              "to fragment shaders, and the {} entry point {} "
                                              "reaches them",
                                              stage, decl.name)));
    }
    if (used.uses_barrier && info.stage != Stage::Compute) {
      return std::unexpected(fail(used.barrier_offset, WgslError::Kind::Invalid,
                                  fmt::format("barriers belong to compute shaders, and the {} "
                                              "entry point {} reaches one",
                                              stage, decl.name)));
    }
    for (const std::uint32_t g : used.globals) {
      const GlobalInfo& global = program_.globals[g];
      const GlobalDecl& global_decl = program_.tree.globals[g];
      if (global_decl.kind != GlobalKind::Var) {
        continue;
      }
      if (global.space == AddressSpace::Workgroup && info.stage != Stage::Compute) {
        return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                    fmt::format("the {} entry point {} reaches the workgroup "
                                                "variable {}, which only compute shaders have",
                                                stage, decl.name, global_decl.name)));
      }
      const bool writes =
          (global.space == AddressSpace::Storage && global.access == Access::ReadWrite) ||
          types_[global.type].kind == TypeKind::Storage;
      if (writes && info.stage == Stage::Vertex) {
        return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                    fmt::format("the vertex entry point {} reaches {}, which it "
                                                "may not write",
                                                decl.name, global_decl.name)));
      }
      if (!global.has_binding) {
        continue;
      }
      for (const Bound& other : bound) {
        if (other.group == global.group && other.binding == global.binding && other.global != g) {
          return std::unexpected(
              fail(global_decl.offset, WgslError::Kind::Redeclared,
                   fmt::format("{} and {} both take group {} binding {}, and the entry point {} "
                               "reaches both",
                               program_.tree.globals[other.global].name, global_decl.name,
                               global.group, global.binding, decl.name)));
        }
      }
      bound.push_back(Bound{global.group, global.binding, g});
    }
  }
  info.entry_index = static_cast<std::uint32_t>(program_.entry_points.size());
  program_.entry_points.push_back(std::move(entry));
  program_.entry_fns.push_back(fn);
  return {};
}

Result<void> Checker::check_entry_io(std::uint32_t fn, TypeId type, const IoAttributes& io,
                                     std::uint32_t offset, bool output,
                                     std::vector<std::uint32_t>& locations,
                                     std::vector<BuiltinValue>& builtins) {
  const FnDecl& decl = program_.tree.fns[fn];
  const Stage stage = program_.fns[fn].stage;
  const Type& t = types_[type];
  const std::string_view direction = output ? "output" : "input";
  if (!io.has_location && !io.has_builtin) {
    if (t.kind == TypeKind::Struct) {
      for (const StructMemberInfo& member : program_.structs[t.index].members) {
        if (types_[member.type].kind == TypeKind::Struct) {
          return std::unexpected(fail(member.offset_in_text, WgslError::Kind::Invalid,
                                      "an entry point's structure cannot nest another"));
        }
        IoAttributes member_io;
        member_io.has_location = member.has_location;
        member_io.location = member.location;
        member_io.has_builtin = member.has_builtin;
        member_io.builtin = static_cast<BuiltinValue>(member.builtin);
        member_io.flat = member.flat;
        member_io.linear = member.linear;
        member_io.invariant = member.invariant;
        OSTREL_TRY_VOID(check_entry_io(fn, member.type, member_io, member.offset_in_text, output,
                                       locations, builtins));
      }
      return {};
    }
    return std::unexpected(fail(offset, WgslError::Kind::MissingAttribute,
                                fmt::format("every {} of the entry point {} needs @location or "
                                            "@builtin",
                                            direction, decl.name)));
  }
  if (io.has_builtin) {
    const TypeId u32 = types_.u32();
    const TypeId vec3u = types_.vector(u32, 3);
    const TypeId vec4f = types_.vector(types_.f32(), 4);
    TypeId want = kNone;
    bool fits = false;
    switch (io.builtin) {
      case BuiltinValue::Position:
        want = vec4f;
        fits = (stage == Stage::Vertex && output) || (stage == Stage::Fragment && !output);
        break;
      case BuiltinValue::VertexIndex:
      case BuiltinValue::InstanceIndex:
        want = u32;
        fits = stage == Stage::Vertex && !output;
        break;
      case BuiltinValue::FrontFacing:
        want = types_.bool_type();
        fits = stage == Stage::Fragment && !output;
        break;
      case BuiltinValue::FragDepth:
        want = types_.f32();
        fits = stage == Stage::Fragment && output;
        break;
      case BuiltinValue::GlobalInvocationId:
      case BuiltinValue::LocalInvocationId:
      case BuiltinValue::WorkgroupId:
      case BuiltinValue::NumWorkgroups:
        want = vec3u;
        fits = stage == Stage::Compute && !output;
        break;
      case BuiltinValue::LocalInvocationIndex:
        want = u32;
        fits = stage == Stage::Compute && !output;
        break;
    }
    const std::string_view name = builtin_value_name(io.builtin);
    if (!fits) {
      return std::unexpected(
          fail(offset, WgslError::Kind::Invalid,
               fmt::format("@builtin({}) is not a {} {}", name, stage_name(stage), direction)));
    }
    if (type != want) {
      return std::unexpected(
          fail(offset, WgslError::Kind::TypeMismatch,
               fmt::format("@builtin({}) is {}, not {}", name, type_name(want), type_name(type))));
    }
    if (std::find(builtins.begin(), builtins.end(), io.builtin) != builtins.end()) {
      return std::unexpected(fail(offset, WgslError::Kind::Redeclared,
                                  fmt::format("@builtin({}) is given twice", name)));
    }
    builtins.push_back(io.builtin);
    return {};
  }
  if (stage == Stage::Compute) {
    return std::unexpected(
        fail(offset, WgslError::Kind::Invalid, "a compute entry point takes no @location values"));
  }
  const bool between_stages =
      (stage == Stage::Vertex && output) || (stage == Stage::Fragment && !output);
  if (!between_stages && (io.flat || io.linear)) {
    return std::unexpected(fail(offset, WgslError::Kind::Invalid,
                                "@interpolate belongs on values passed from vertex to fragment"));
  }
  if (between_stages && !io.flat && types_.is_integer_scalar(types_.scalar_of(type))) {
    return std::unexpected(fail(offset, WgslError::Kind::MissingAttribute,
                                "an integer value passed between stages needs "
                                "@interpolate(flat)"));
  }
  if (std::find(locations.begin(), locations.end(), io.location) != locations.end()) {
    return std::unexpected(fail(offset, WgslError::Kind::Redeclared,
                                fmt::format("@location({}) is given twice in the {}s of {}",
                                            io.location, direction, decl.name)));
  }
  locations.push_back(io.location);
  return {};
}

}  // namespace ostrel::wgsl::detail
