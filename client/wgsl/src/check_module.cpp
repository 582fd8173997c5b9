// The checker's driver and its module-scope declarations: enables, names, structs, globals,
// function signatures and overrides.

#include "check_context.hpp"
#include "checker.hpp"
#include "lexer.hpp"
#include "parser.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace ostrel::wgsl::detail {

Checker::Checker(std::string_view label, Program& program)
    : label_(label), program_(program), types_(program.types) {}

WgslError Checker::fail(std::uint32_t offset, WgslError::Kind kind, std::string detail) const {
  return error_at(label_, program_.source, offset, kind, std::move(detail));
}

std::string Checker::type_name(TypeId type) const {
  return types_.name(type, program_.structs);
}

Result<void> Checker::run() {
  const Tree& tree = program_.tree;
  program_.exprs.assign(tree.exprs.size(), ExprInfo{});
  program_.stmt_types.assign(tree.stmts.size(), 0);
  program_.stmt_values.assign(tree.stmts.size(), std::nullopt);
  program_.globals.assign(tree.globals.size(), GlobalInfo{});
  program_.fns.assign(tree.fns.size(), FnInfo{});
  for (const StructDecl& decl : tree.structs) {
    StructInfo info;
    info.name = decl.name;
    info.offset_in_text = decl.offset;
    program_.structs.push_back(std::move(info));
  }
  struct_state_.assign(program_.structs.size(), 0);
  OSTREL_TRY_VOID(apply_enables());
  if (program_.ray_query_enabled) {
    add_ray_query_structs();
  }
  OSTREL_TRY_VOID(collect_names());
  for (std::uint32_t i = 0; i < tree.structs.size(); ++i) {
    OSTREL_TRY_VOID(resolve_struct(i));
  }
  for (std::uint32_t i = 0; i < tree.globals.size(); ++i) {
    OSTREL_TRY_VOID(check_global(i));
  }
  for (std::uint32_t i = 0; i < tree.fns.size(); ++i) {
    OSTREL_TRY_VOID(check_signature(i));
  }
  for (std::uint32_t i = 0; i < tree.fns.size(); ++i) {
    OSTREL_TRY_VOID(check_body(i));
  }
  OSTREL_TRY_VOID(check_no_recursion());
  OSTREL_TRY_VOID(check_overrides());
  OSTREL_TRY_VOID(check_entry_points());
  return {};
}

Result<void> Checker::apply_enables() {
  for (const Enable& enable : program_.tree.enables) {
    if (enable.name == kBindingArrayExtension) {
      program_.binding_array_enabled = true;
    } else if (enable.name == kRayQueryExtension) {
      program_.ray_query_enabled = true;
    } else if (enable.name == "f16") {
      return std::unexpected(fail(enable.offset, WgslError::Kind::Unsupported,
                                  "f16 is outside the WGSL this front end takes (house rule: "
                                  "no f16)"));
    } else {
      return std::unexpected(
          fail(enable.offset, WgslError::Kind::Unsupported,
               fmt::format("the extension {} is not one this front end knows; it takes {} and {}",
                           enable.name, kBindingArrayExtension, kRayQueryExtension)));
    }
  }
  return {};
}

void Checker::add_ray_query_structs() {
  const TypeId u32 = types_.u32();
  const TypeId f32 = types_.f32();
  const TypeId vec3 = types_.vector(f32, 3);
  auto add = [&](std::string_view name,
                 std::initializer_list<std::pair<std::string_view, TypeId>> members) {
    StructInfo info;
    info.name = name;
    info.predeclared = true;
    info.host_shareable = false;
    std::uint32_t end = 0;
    for (const auto& [member_name, type] : members) {
      StructMemberInfo member;
      member.name = member_name;
      member.type = type;
      const Layout layout = wgsl_layout(types_, program_.structs, type);
      member.offset = round_up(layout.align, end);
      end = member.offset + layout.size;
      info.align = std::max(info.align, layout.align);
      info.members.push_back(member);
    }
    info.size = round_up(info.align, end);
    program_.structs.push_back(std::move(info));
    struct_state_.push_back(2);
    return static_cast<std::uint32_t>(program_.structs.size() - 1);
  };
  program_.ray_desc = add("RayDesc", {{"flags", u32},
                                      {"cull_mask", u32},
                                      {"t_min", f32},
                                      {"t_max", f32},
                                      {"origin", vec3},
                                      {"dir", vec3}});
  const TypeId mat4x3 = types_.matrix(4, 3);
  program_.ray_intersection = add("RayIntersection", {{"kind", u32},
                                                      {"t", f32},
                                                      {"instance_custom_data", u32},
                                                      {"instance_index", u32},
                                                      {"sbt_record_offset", u32},
                                                      {"geometry_index", u32},
                                                      {"primitive_index", u32},
                                                      {"barycentrics", types_.vector(f32, 2)},
                                                      {"front_face", types_.bool_type()},
                                                      {"object_to_world", mat4x3},
                                                      {"world_to_object", mat4x3}});
}

Result<void> Checker::collect_names() {
  const Tree& tree = program_.tree;
  for (const DeclRef& decl : tree.decls) {
    std::string_view name;
    std::uint32_t offset = 0;
    switch (decl.kind) {
      case DeclKind::Struct:
        name = tree.structs[decl.index].name;
        offset = tree.structs[decl.index].offset;
        break;
      case DeclKind::Global:
        name = tree.globals[decl.index].name;
        offset = tree.globals[decl.index].offset;
        break;
      case DeclKind::Fn:
        name = tree.fns[decl.index].name;
        offset = tree.fns[decl.index].offset;
        break;
    }
    const auto [it, inserted] = module_names_.emplace(name, decl);
    if (!inserted) {
      std::uint32_t first = 0;
      switch (it->second.kind) {
        case DeclKind::Struct:
          first = tree.structs[it->second.index].offset;
          break;
        case DeclKind::Global:
          first = tree.globals[it->second.index].offset;
          break;
        case DeclKind::Fn:
          first = tree.fns[it->second.index].offset;
          break;
      }
      return std::unexpected(
          fail(offset, WgslError::Kind::Redeclared,
               fmt::format("{} is declared twice at module scope (first at line {})", name,
                           place_of(program_.source, first).line)));
    }
    if (program_.ray_query_enabled && (name == "RayDesc" || name == "RayIntersection")) {
      return std::unexpected(fail(offset, WgslError::Kind::Redeclared,
                                  fmt::format("{} is a structure the ray-query extension "
                                              "declares",
                                              name)));
    }
  }
  return {};
}

Result<void> Checker::resolve_struct(std::uint32_t index) {
  if (struct_state_[index] == 2) {
    return {};
  }
  const StructDecl& decl = program_.tree.structs[index];
  if (struct_state_[index] == 1) {
    return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                fmt::format("the structure {} contains itself", decl.name)));
  }
  struct_state_[index] = 1;
  if (decl.members.empty()) {
    return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                fmt::format("the structure {} has no members", decl.name)));
  }
  std::vector<StructMemberInfo> members;
  for (std::size_t m = 0; m < decl.members.size(); ++m) {
    const StructMember& member = decl.members[m];
    for (std::size_t k = 0; k < m; ++k) {
      if (decl.members[k].name == member.name) {
        return std::unexpected(
            fail(member.offset, WgslError::Kind::Redeclared,
                 fmt::format("the structure {} has two members named {}", decl.name, member.name)));
      }
    }
    const TypeId type = OSTREL_TRY(resolve_type(member.type));
    const Type& t = types_[type];
    const bool last = m + 1 == decl.members.size();
    if (t.kind == TypeKind::RuntimeArray && !last) {
      return std::unexpected(fail(member.offset, WgslError::Kind::Invalid,
                                  "a runtime-sized array may only be a structure's last member"));
    }
    if (types_.is_handle(type) || t.kind == TypeKind::Pointer || t.kind == TypeKind::RayQuery ||
        t.kind == TypeKind::Void) {
      return std::unexpected(
          fail(member.offset, WgslError::Kind::TypeMismatch,
               fmt::format("a structure member cannot be of type {}", type_name(type))));
    }
    if (t.kind == TypeKind::Struct && contains_runtime_array(type)) {
      return std::unexpected(fail(member.offset, WgslError::Kind::Invalid,
                                  "a structure that ends in a runtime-sized array cannot be a "
                                  "member of another"));
    }
    const IoAttributes io = OSTREL_TRY(io_attributes(member.attributes, type, member.offset));
    StructMemberInfo info;
    info.name = member.name;
    info.offset_in_text = member.offset;
    info.type = type;
    info.has_location = io.has_location;
    info.location = io.location;
    info.has_builtin = io.has_builtin;
    info.builtin = static_cast<std::uint8_t>(io.builtin);
    info.flat = io.flat;
    info.linear = io.linear;
    info.invariant = io.invariant;
    members.push_back(info);
  }
  StructInfo& info = program_.structs[index];
  info.members = std::move(members);
  std::uint32_t end = 0;
  info.align = 1;
  info.host_shareable = true;
  for (StructMemberInfo& member : info.members) {
    const Layout layout = wgsl_layout(types_, program_.structs, member.type);
    member.offset = round_up(layout.align, end);
    end = member.offset + layout.size;
    info.align = std::max(info.align, layout.align);
    info.host_shareable = info.host_shareable && is_host_shareable(member.type);
  }
  info.size = round_up(info.align, end);
  struct_state_[index] = 2;
  return {};
}

void Checker::use_global(std::uint32_t global) {
  std::vector<std::uint32_t>* list = nullptr;
  if (fn_.fn != kNone) {
    list = &program_.fns[fn_.fn].globals;
  } else if (global_ != kNone) {
    list = &program_.globals[global_].deps;
  }
  if (list != nullptr && std::find(list->begin(), list->end(), global) == list->end()) {
    list->push_back(global);
  }
}

namespace {

struct SpaceWord {
  std::string_view word;
  AddressSpace space;
};

constexpr SpaceWord kSpaces[] = {
    {"function", AddressSpace::Function},   {"private", AddressSpace::Private},
    {"workgroup", AddressSpace::Workgroup}, {"uniform", AddressSpace::Uniform},
    {"storage", AddressSpace::Storage},
};

struct AccessWord {
  std::string_view word;
  Access access;
};

constexpr AccessWord kAccesses[] = {
    {"read", Access::Read}, {"write", Access::Write}, {"read_write", Access::ReadWrite}};

}  // namespace

Result<void> Checker::check_global(std::uint32_t index) {
  GlobalInfo& info = program_.globals[index];
  if (info.checked) {
    return {};
  }
  const GlobalDecl& decl = program_.tree.globals[index];
  if (info.checking) {
    return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                fmt::format("the declaration of {} refers to itself", decl.name)));
  }
  info.checking = true;
  const std::uint32_t saved_global = global_;
  const FnContext saved_fn = fn_;
  global_ = index;
  fn_ = FnContext{};
  auto restore = [&] {
    global_ = saved_global;
    fn_ = saved_fn;
  };
  auto body = [&]() -> Result<void> {
    switch (decl.kind) {
      case GlobalKind::Var: {
        static constexpr std::array<std::string_view, 2> kVarAttributes{"group", "binding"};
        OSTREL_TRY_VOID(check_attribute_names(decl.attributes, kVarAttributes, "a var"));
        if (decl.type == kNone) {
          return std::unexpected(fail(decl.offset, WgslError::Kind::Unsupported,
                                      fmt::format("{} needs an explicit type (house rule: "
                                                  "module-scope vars carry their types)",
                                                  decl.name)));
        }
        const TypeId type = OSTREL_TRY(resolve_type(decl.type));
        info.type = type;
        info.space = AddressSpace::Handle;
        info.access = Access::Read;
        const std::span<const ExprId> words(program_.tree.lists.data() + decl.template_begin,
                                            decl.template_count);
        if (!words.empty()) {
          const Expr& space_word = program_.tree.exprs[words[0]];
          const auto* space =
              std::find_if(std::begin(kSpaces), std::end(kSpaces), [&](const SpaceWord& w) {
                return space_word.kind == ExprKind::Ident && w.word == space_word.text;
              });
          if (space == std::end(kSpaces)) {
            return std::unexpected(fail(space_word.offset, WgslError::Kind::Invalid,
                                        "expected an address space (private, workgroup, "
                                        "uniform or storage)"));
          }
          info.space = space->space;
          info.access = info.space == AddressSpace::Uniform ? Access::Read : Access::ReadWrite;
          if (info.space == AddressSpace::Storage) {
            info.access = Access::Read;
          }
          if (words.size() > 2) {
            return std::unexpected(fail(decl.template_offset, WgslError::Kind::Invalid,
                                        "a var takes an address space and an access mode, no "
                                        "more"));
          }
          if (words.size() == 2) {
            const Expr& access_word = program_.tree.exprs[words[1]];
            const auto* access =
                std::find_if(std::begin(kAccesses), std::end(kAccesses), [&](const AccessWord& w) {
                  return access_word.kind == ExprKind::Ident && w.word == access_word.text;
                });
            if (access == std::end(kAccesses)) {
              return std::unexpected(fail(access_word.offset, WgslError::Kind::Invalid,
                                          "expected an access mode (read or read_write)"));
            }
            if (info.space != AddressSpace::Storage) {
              return std::unexpected(fail(access_word.offset, WgslError::Kind::Invalid,
                                          "only a storage var takes an access mode"));
            }
            if (access->access == Access::Write) {
              return std::unexpected(fail(access_word.offset, WgslError::Kind::Invalid,
                                          "a storage var is read or read_write, not write"));
            }
            info.access = access->access;
          }
        }
        const Type& t = types_[type];
        const bool handle = types_.is_handle(type);
        switch (info.space) {
          case AddressSpace::Function:
            return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                        "a var in the function address space belongs inside a "
                                        "function"));
          case AddressSpace::Handle:
            if (!handle) {
              return std::unexpected(fail(
                  decl.offset, WgslError::Kind::Invalid,
                  fmt::format("{} of type {} needs an address space", decl.name, type_name(type))));
            }
            break;
          case AddressSpace::Uniform:
          case AddressSpace::Storage: {
            const bool uniform = info.space == AddressSpace::Uniform;
            if (handle || t.kind == TypeKind::RayQuery || !is_host_shareable(type) ||
                (uniform && (contains_runtime_array(type) || contains_atomic(type)))) {
              return std::unexpected(fail(
                  decl.offset, WgslError::Kind::TypeMismatch,
                  fmt::format("a {} var cannot hold {}", space_name(info.space), type_name(type))));
            }
            if (!uniform && info.access == Access::Read && contains_atomic(type)) {
              return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                          "atomics in storage need read_write access"));
            }
            break;
          }
          case AddressSpace::Workgroup:
          case AddressSpace::Private:
            if (handle || t.kind == TypeKind::RayQuery || contains_runtime_array(type) ||
                (info.space == AddressSpace::Private &&
                 !types_.is_constructible(type, program_.structs))) {
              return std::unexpected(fail(
                  decl.offset, WgslError::Kind::TypeMismatch,
                  fmt::format("a {} var cannot hold {}", space_name(info.space), type_name(type))));
            }
            break;
        }
        if (handle && !words.empty()) {
          return std::unexpected(fail(
              decl.template_offset, WgslError::Kind::Invalid,
              fmt::format("{} of type {} takes no address space", decl.name, type_name(type))));
        }
        const Attribute* group = find_attribute(decl.attributes, "group");
        const Attribute* binding = find_attribute(decl.attributes, "binding");
        const bool resource = info.space == AddressSpace::Handle ||
                              info.space == AddressSpace::Uniform ||
                              info.space == AddressSpace::Storage;
        if (resource) {
          if (group == nullptr || binding == nullptr) {
            return std::unexpected(fail(
                decl.offset, WgslError::Kind::MissingAttribute,
                fmt::format("the resource {} needs both @group and @binding; it has {}", decl.name,
                            group != nullptr     ? "no @binding"
                            : binding != nullptr ? "no @group"
                                                 : "neither")));
          }
          if (group->args_count != 1 || binding->args_count != 1) {
            return std::unexpected(fail(group->args_count != 1 ? group->offset : binding->offset,
                                        WgslError::Kind::Invalid,
                                        "@group and @binding each take one number"));
          }
          info.group =
              OSTREL_TRY(const_u32(program_.tree.lists[group->args_begin], "@group", true));
          info.binding =
              OSTREL_TRY(const_u32(program_.tree.lists[binding->args_begin], "@binding", true));
          info.has_binding = true;
        } else if (group != nullptr || binding != nullptr) {
          return std::unexpected(
              fail(group != nullptr ? group->offset : binding->offset, WgslError::Kind::Invalid,
                   fmt::format("a {} var takes no @group or @binding", space_name(info.space))));
        }
        if (decl.init != kNone) {
          if (info.space != AddressSpace::Private) {
            return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                        "only a private var may have an initializer at module "
                                        "scope"));
          }
          OSTREL_TRY_VOID(expr(decl.init));
          OSTREL_TRY_VOID(expect_type(decl.init, type, "the initializer"));
          if (!program_.exprs[decl.init].constant) {
            return std::unexpected(fail(program_.tree.exprs[decl.init].offset,
                                        WgslError::Kind::Invalid,
                                        "a private var's initializer must be a constant "
                                        "expression"));
          }
        }
        return {};
      }
      case GlobalKind::Const: {
        OSTREL_TRY_VOID(expr(decl.init));
        if (decl.type != kNone) {
          const TypeId type = OSTREL_TRY(resolve_type(decl.type));
          OSTREL_TRY_VOID(expect_type(decl.init, type, "the initializer"));
        }
        const ExprInfo& init = program_.exprs[decl.init];
        if (!init.constant) {
          return std::unexpected(fail(program_.tree.exprs[decl.init].offset,
                                      WgslError::Kind::Invalid,
                                      fmt::format("the value of the const {} must be a "
                                                  "constant expression",
                                                  decl.name)));
        }
        info.type = init.type;
        info.value = init.value;
        return {};
      }
      case GlobalKind::Override: {
        static constexpr std::array<std::string_view, 1> kOverrideAttributes{"id"};
        OSTREL_TRY_VOID(check_attribute_names(decl.attributes, kOverrideAttributes, "an override"));
        TypeId type = kNone;
        if (decl.type != kNone) {
          type = OSTREL_TRY(resolve_type(decl.type));
        }
        if (decl.init != kNone) {
          OSTREL_TRY_VOID(expr(decl.init));
          // The default goes into the module as the specialisation constant's own value, so
          // it must be one this front end works out: scalars and vectors of literals,
          // constants, operators, conversions and most numeric built-ins.
          if (!program_.exprs[decl.init].constant || !program_.exprs[decl.init].value) {
            return std::unexpected(fail(program_.tree.exprs[decl.init].offset,
                                        WgslError::Kind::Unsupported,
                                        "this front end takes an override's default only as a "
                                        "constant expression it can work out"));
          }
          if (type == kNone) {
            OSTREL_TRY_VOID(concretize_default(decl.init));
            type = program_.exprs[decl.init].type;
          } else {
            OSTREL_TRY_VOID(expect_type(decl.init, type, "the default"));
          }
          info.value = program_.exprs[decl.init].value;
        }
        if (type == kNone) {
          return std::unexpected(
              fail(decl.offset, WgslError::Kind::Invalid,
                   fmt::format("the override {} needs a type or a default", decl.name)));
        }
        const TypeKind kind = types_[type].kind;
        if (kind != TypeKind::Bool && kind != TypeKind::I32 && kind != TypeKind::U32 &&
            kind != TypeKind::F32) {
          return std::unexpected(fail(decl.offset, WgslError::Kind::TypeMismatch,
                                      fmt::format("an override is a bool, i32, u32 or f32 "
                                                  "scalar, not {}",
                                                  type_name(type))));
        }
        info.type = type;
        return {};
      }
    }
    return {};
  };
  auto result = body();
  restore();
  if (!result) {
    return result;
  }
  info.checking = false;
  info.checked = true;
  return {};
}

}  // namespace ostrel::wgsl::detail
