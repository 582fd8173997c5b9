// Function signatures, the call graph (WGSL has no recursion), overrides and their ids, and
// the checker's entry.

#include "check_context.hpp"
#include "checker.hpp"
#include "lexer.hpp"
#include "parser.hpp"

#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace ostrel::wgsl::detail {

Result<void> Checker::check_signature(std::uint32_t index) {
  const FnDecl& decl = program_.tree.fns[index];
  FnInfo& info = program_.fns[index];
  static constexpr std::array<std::string_view, 5> kFnAttributes{"vertex", "fragment", "compute",
                                                                 "workgroup_size", "must_use"};
  OSTREL_TRY_VOID(check_attribute_names(decl.attributes, kFnAttributes, "a function"));
  const bool vertex = find_attribute(decl.attributes, "vertex") != nullptr;
  const bool fragment = find_attribute(decl.attributes, "fragment") != nullptr;
  const bool compute = find_attribute(decl.attributes, "compute") != nullptr;
  if (int{vertex} + int{fragment} + int{compute} > 1) {
    return std::unexpected(fail(decl.offset, WgslError::Kind::Invalid,
                                fmt::format("{} is marked for more than one stage", decl.name)));
  }
  info.is_entry = vertex || fragment || compute;
  info.stage = vertex ? Stage::Vertex : fragment ? Stage::Fragment : Stage::Compute;
  for (std::size_t p = 0; p < decl.params.size(); ++p) {
    const Param& param = decl.params[p];
    for (std::size_t k = 0; k < p; ++k) {
      if (decl.params[k].name == param.name) {
        return std::unexpected(
            fail(param.offset, WgslError::Kind::Redeclared,
                 fmt::format("{} has two parameters named {}", decl.name, param.name)));
      }
    }
    const TypeId type = OSTREL_TRY(resolve_type(param.type));
    const Type& t = types_[type];
    bool allowed = types_.is_constructible(type, program_.structs) || t.kind == TypeKind::Sampled ||
                   t.kind == TypeKind::Depth || t.kind == TypeKind::Storage ||
                   t.kind == TypeKind::Sampler || t.kind == TypeKind::SamplerComparison;
    if (t.kind == TypeKind::Pointer) {
      allowed = t.space == AddressSpace::Function || t.space == AddressSpace::Private;
      if (!allowed) {
        return std::unexpected(fail(param.offset, WgslError::Kind::Invalid,
                                    fmt::format("a parameter cannot point into the {} address "
                                                "space; only function and private pointers pass "
                                                "to functions",
                                                space_name(t.space))));
      }
    }
    if (!allowed) {
      return std::unexpected(
          fail(param.offset, WgslError::Kind::TypeMismatch,
               fmt::format("a parameter cannot be of type {}", type_name(type))));
    }
    const IoAttributes io = OSTREL_TRY(io_attributes(param.attributes, type, param.offset));
    if (!info.is_entry && (io.has_location || io.has_builtin)) {
      return std::unexpected(fail(param.offset, WgslError::Kind::Invalid,
                                  "only an entry point's parameters take @location or "
                                  "@builtin"));
    }
    info.params.push_back(type);
    info.param_io.push_back(io);
  }
  info.result = types_.void_type();
  if (decl.return_type != kNone) {
    const TypeId type = OSTREL_TRY(resolve_type(decl.return_type));
    if (!types_.is_constructible(type, program_.structs)) {
      return std::unexpected(fail(program_.tree.exprs[decl.return_type].offset,
                                  WgslError::Kind::TypeMismatch,
                                  fmt::format("a function cannot return {}", type_name(type))));
    }
    info.result = type;
    info.result_io = OSTREL_TRY(
        io_attributes(decl.return_attributes, type, program_.tree.exprs[decl.return_type].offset));
    if (!info.is_entry && (info.result_io.has_location || info.result_io.has_builtin)) {
      return std::unexpected(fail(program_.tree.exprs[decl.return_type].offset,
                                  WgslError::Kind::Invalid,
                                  "only an entry point's result takes @location or @builtin"));
    }
  }
  return {};
}

Result<void> Checker::check_no_recursion() {
  // 0 unvisited, 1 on the path, 2 done.
  std::vector<std::uint8_t> state(program_.fns.size(), 0);
  std::vector<std::uint32_t> path;
  auto visit = [&](auto& self, std::uint32_t fn) -> Result<void> {
    if (state[fn] == 2) {
      return {};
    }
    if (state[fn] == 1) {
      const auto start = std::find(path.begin(), path.end(), fn);
      std::string chain;
      for (auto it = start; it != path.end(); ++it) {
        chain += fmt::format("{} calls ", program_.tree.fns[*it].name);
      }
      chain += program_.tree.fns[fn].name;
      return std::unexpected(fail(program_.tree.fns[fn].offset, WgslError::Kind::Invalid,
                                  fmt::format("WGSL has no recursion, and {}", chain)));
    }
    state[fn] = 1;
    path.push_back(fn);
    for (const std::uint32_t callee : program_.fns[fn].calls) {
      OSTREL_TRY_VOID(self(self, callee));
    }
    path.pop_back();
    state[fn] = 2;
    return {};
  };
  for (std::uint32_t fn = 0; fn < program_.fns.size(); ++fn) {
    OSTREL_TRY_VOID(visit(visit, fn));
  }
  return {};
}

Result<void> Checker::check_overrides() {
  const Tree& tree = program_.tree;
  std::vector<std::uint32_t> taken;
  for (std::uint32_t g = 0; g < tree.globals.size(); ++g) {
    const GlobalDecl& decl = tree.globals[g];
    if (decl.kind != GlobalKind::Override) {
      continue;
    }
    if (const Attribute* id = find_attribute(decl.attributes, "id"); id != nullptr) {
      if (id->args_count != 1) {
        return std::unexpected(fail(id->offset, WgslError::Kind::Invalid, "@id takes one number"));
      }
      const std::uint32_t value = OSTREL_TRY(const_u32(tree.lists[id->args_begin], "@id", true));
      if (value > 65535) {
        return std::unexpected(
            fail(id->offset, WgslError::Kind::Invalid, "an override's @id is below 65536"));
      }
      if (std::find(taken.begin(), taken.end(), value) != taken.end()) {
        return std::unexpected(fail(id->offset, WgslError::Kind::Redeclared,
                                    fmt::format("two overrides take the @id {}", value)));
      }
      taken.push_back(value);
    }
  }
  std::uint32_t next = 0;
  for (std::uint32_t g = 0; g < tree.globals.size(); ++g) {
    const GlobalDecl& decl = tree.globals[g];
    if (decl.kind != GlobalKind::Override) {
      continue;
    }
    GlobalInfo& info = program_.globals[g];
    Override constant;
    constant.name = std::string(decl.name);
    if (const Attribute* id = find_attribute(decl.attributes, "id"); id != nullptr) {
      constant.id = OSTREL_TRY(const_u32(tree.lists[id->args_begin], "@id", true));
    } else {
      while (std::find(taken.begin(), taken.end(), next) != taken.end()) {
        ++next;
      }
      constant.id = next++;
    }
    switch (types_[info.type].kind) {
      case TypeKind::Bool:
        constant.type = ScalarType::Bool;
        break;
      case TypeKind::I32:
        constant.type = ScalarType::I32;
        break;
      case TypeKind::U32:
        constant.type = ScalarType::U32;
        break;
      default:
        constant.type = ScalarType::F32;
        break;
    }
    if (info.value) {
      constant.default_bits = bits_of(types_, *info.value);
    }
    info.override_index = static_cast<std::uint32_t>(program_.overrides.size());
    program_.overrides.push_back(std::move(constant));
    program_.override_globals.push_back(g);
  }
  return {};
}

namespace {

// The storage of the largest lists of a program, kept per thread from a program that ends for
// the next one read on that thread: a run of texts read on one thread (as the pipeline jobs
// read them) writes into pages already mapped instead of faulting in fresh ones for each
// text. Each thread keeps the largest it has seen. `store_alive` (trivially destroyed, so
// readable to the thread's very end) tells a program ending after the store whether it is
// there to take the storage.
thread_local bool store_alive = false;

struct ListStore {
  ListStore() { store_alive = true; }
  ~ListStore() { store_alive = false; }
  ListStore(const ListStore&) = delete;
  ListStore& operator=(const ListStore&) = delete;

  std::vector<Token> tokens;
  std::vector<Expr> exprs;
  std::vector<ExprId> lists;
  std::vector<Stmt> stmts;
  std::vector<ExprInfo> infos;
};

ListStore& list_store() {
  thread_local ListStore store;
  return store;
}

// Empties `list` and keeps its storage in `kept` when it is the larger.
template <typename T>
void keep_larger(std::vector<T>& kept, std::vector<T>& list) {
  list.clear();
  if (list.capacity() > kept.capacity()) {
    kept.swap(list);
  }
}

// The kept storage, empty, for a new program.
template <typename T>
std::vector<T> take(std::vector<T>& kept) {
  std::vector<T> list = std::exchange(kept, {});
  list.clear();
  return list;
}

}  // namespace

Program::~Program() {
  if (!store_alive) {
    return;
  }
  ListStore& store = list_store();
  keep_larger(store.exprs, tree.exprs);
  keep_larger(store.lists, tree.lists);
  keep_larger(store.stmts, tree.stmts);
  keep_larger(store.infos, exprs);
}

std::expected<std::shared_ptr<Program>, WgslError> check(std::string_view label,
                                                         std::string_view source) {
  auto program = std::make_shared<Program>();
  program->label = std::string(label);
  program->source = std::string(source);
  ListStore& store = list_store();
  // The tokens live only while the text is parsed and stay in the store.
  OSTREL_TRY_VOID(tokenize(label, program->source, store.tokens));
  Tree storage;
  storage.exprs = take(store.exprs);
  storage.lists = take(store.lists);
  storage.stmts = take(store.stmts);
  // The tree views the program's own copy of the text.
  program->tree = OSTREL_TRY(parse(label, program->source, store.tokens, std::move(storage)));
  program->exprs = take(store.infos);
  Checker checker(label, *program);
  OSTREL_TRY_VOID(checker.run());
  return program;
}

}  // namespace ostrel::wgsl::detail
