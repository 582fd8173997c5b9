// The writer's driver: what an entry point reaches, the layout check of its records, and the
// declarations around its functions.

#include "writer.hpp"

#include "lexer.hpp"
#include "writer_context.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace ostrel::wgsl::detail {

Writer::Writer(const Program& program, std::uint32_t entry, const TranslateOptions& options)
    : program_(program),
      types_(program.types),
      entry_(entry),
      entry_fn_(program.entry_fns[entry]),
      options_(options) {
  struct_used_.assign(program.structs.size(), 0);
}

const BufferByAddress* Writer::by_address(std::uint32_t global) const {
  const GlobalInfo& info = program_.globals[global];
  if (info.space != AddressSpace::Storage) {
    return nullptr;
  }
  for (const BufferByAddress& entry : options_.by_address) {
    if (entry.group == info.group && entry.binding == info.binding) {
      return &entry;
    }
  }
  return nullptr;
}

void Writer::reach() {
  fn_reached_.assign(program_.fns.size(), 0);
  global_reached_.assign(program_.globals.size(), 0);
  auto visit_fn = [&](auto& self, std::uint32_t fn) -> void {
    if (fn_reached_[fn] != 0) {
      return;
    }
    fn_reached_[fn] = 1;
    for (const std::uint32_t callee : program_.fns[fn].calls) {
      self(self, callee);
    }
    fns_.push_back(fn);
  };
  visit_fn(visit_fn, entry_fn_);
  auto visit_global = [&](auto& self, std::uint32_t global) -> void {
    if (global_reached_[global] != 0) {
      return;
    }
    global_reached_[global] = 1;
    for (const std::uint32_t dep : program_.globals[global].deps) {
      self(self, dep);
    }
    globals_.push_back(global);
  };
  for (const std::uint32_t fn : fns_) {
    for (const std::uint32_t global : program_.fns[fn].globals) {
      visit_global(visit_global, global);
    }
  }
  for (const std::string& name : {std::string("main")}) {
    module_names_.insert(name);
  }
  for (const StructInfo& s : program_.structs) {
    module_names_.insert(name_of(s.name));
  }
  for (const GlobalDecl& g : program_.tree.globals) {
    module_names_.insert(name_of(g.name));
  }
  for (const FnDecl& f : program_.tree.fns) {
    module_names_.insert(name_of(f.name));
  }
}

std::expected<void, WgslError> Writer::check_layout(TypeId id, BlockLayout layout,
                                                    std::string_view var) {
  const Type& t = types_[id];
  const char* layout_name = layout == BlockLayout::Std140 ? "std140" : "std430";
  switch (t.kind) {
    case TypeKind::Struct: {
      const StructInfo& s = program_.structs[t.index];
      const std::vector<std::uint32_t> offsets =
          glsl_offsets(types_, program_.structs, t.index, layout);
      for (std::size_t m = 0; m < s.members.size(); ++m) {
        if (offsets[m] != s.members[m].offset) {
          return std::unexpected(error_at(
              program_.label, program_.source, s.members[m].offset_in_text, WgslError::Kind::Layout,
              fmt::format("the member {} of {} lies at byte {} in WGSL but at byte {} in the {} "
                          "block of {}",
                          s.members[m].name, s.name, s.members[m].offset, offsets[m], layout_name,
                          var)));
        }
        auto checked = check_layout(s.members[m].type, layout, var);
        if (!checked) {
          return checked;
        }
      }
      return {};
    }
    case TypeKind::Array:
    case TypeKind::RuntimeArray: {
      const std::uint32_t wgsl = wgsl_stride(types_, program_.structs, t.elem);
      const std::uint32_t glsl = glsl_stride(types_, program_.structs, t.elem, layout);
      if (wgsl != glsl) {
        std::uint32_t offset = 0;
        for (std::uint32_t g = 0; g < program_.tree.globals.size(); ++g) {
          if (program_.tree.globals[g].name == var) {
            offset = program_.tree.globals[g].offset;
          }
        }
        return std::unexpected(error_at(
            program_.label, program_.source, offset, WgslError::Kind::Layout,
            fmt::format("an array of {} steps {} bytes in WGSL but {} in the {} block of {}",
                        types_.name(t.elem, program_.structs), wgsl, glsl, layout_name, var)));
      }
      return check_layout(t.elem, layout, var);
    }
    default:
      return {};
  }
}

std::expected<void, WgslError> Writer::check_layouts() {
  for (const std::uint32_t global : globals_) {
    const GlobalInfo& info = program_.globals[global];
    if (program_.tree.globals[global].kind != GlobalKind::Var ||
        (info.space != AddressSpace::Uniform && info.space != AddressSpace::Storage)) {
      continue;
    }
    auto checked = check_layout(
        info.type, info.space == AddressSpace::Uniform ? BlockLayout::Std140 : BlockLayout::Std430,
        program_.tree.globals[global].name);
    if (!checked) {
      return checked;
    }
  }
  return {};
}

void Writer::write_structs(std::string& out) {
  // Each structure after the ones its members hold; the ray-query records only when used.
  std::vector<std::uint8_t> written(program_.structs.size(), 0);
  auto visit = [&](auto& self, std::uint32_t index) -> void {
    if (written[index] != 0) {
      return;
    }
    written[index] = 1;
    const StructInfo& s = program_.structs[index];
    for (const StructMemberInfo& member : s.members) {
      TypeId inner = member.type;
      while (types_[inner].kind == TypeKind::Array ||
             types_[inner].kind == TypeKind::RuntimeArray ||
             types_[inner].kind == TypeKind::Atomic) {
        inner = types_[inner].elem;
      }
      if (types_[inner].kind == TypeKind::Struct) {
        self(self, types_[inner].index);
      }
    }
    fmt::format_to(std::back_inserter(out), "struct {} {{\n", name_of(s.name));
    for (const StructMemberInfo& member : s.members) {
      fmt::format_to(std::back_inserter(out), "  {};\n",
                     declare(member.type, name_of(member.name)));
    }
    out += "};\n";
  };
  // Writing a structure can mark those its members hold, so go round until none is new.
  for (std::uint32_t index = 0; index < program_.structs.size(); ++index) {
    if (struct_used_[index] != 0) {
      visit(visit, index);
    }
  }
}

}  // namespace ostrel::wgsl::detail
