// Functions and statements as GLSL. Every local takes a name of its own within its function,
// so WGSL's shadowing never meets GLSL's scoping rules.

#include "check_context.hpp"
#include "writer_context.hpp"

#include <fmt/format.h>

#include <iterator>

namespace ostrel::wgsl::detail {

namespace {

bool has_call(const Tree& tree, ExprId id) {
  if (id == kNone) {
    return false;
  }
  const Expr& e = tree.exprs[id];
  if (e.kind == ExprKind::Call) {
    return true;
  }
  return has_call(tree, e.a) || (e.kind != ExprKind::Member && has_call(tree, e.b));
}

}  // namespace

std::string Writer::unique(std::string name) {
  std::string candidate = name;
  for (std::uint32_t k = 1; module_names_.contains(candidate) || fn_names_.contains(candidate);
       ++k) {
    candidate = fmt::format("{}_{}", name, k);
  }
  fn_names_.insert(candidate);
  return candidate;
}

const std::string& Writer::local_name(StmtId id) {
  if (auto found = local_names_.find(id); found != local_names_.end()) {
    return found->second;
  }
  // The map's nodes stay put, so the name may be handed out by reference.
  return local_names_.emplace(id, unique(name_of(program_.tree.stmts[id].name))).first->second;
}

void Writer::function(std::uint32_t fn, std::string& out) {
  const FnDecl& decl = program_.tree.fns[fn];
  const FnInfo& info = program_.fns[fn];
  fn_ = fn;
  fn_names_.clear();
  param_names_.clear();
  std::string params;
  for (std::size_t p = 0; p < decl.params.size(); ++p) {
    param_names_.push_back(unique(name_of(decl.params[p].name)));
    const TypeId type = info.params[p];
    const Type& t = types_[type];
    params += p == 0 ? "" : ", ";
    if (t.kind == TypeKind::Pointer && types_[t.elem].kind != TypeKind::RayQuery) {
      params += "inout ";
    }
    params += declare(type, param_names_.back());
  }
  fmt::format_to(std::back_inserter(out), "{} {}({}) {{\n", type(info.result), name_of(decl.name),
                 params);
  block(decl.body, 1, out);
  out += "}\n";
  fn_ = kNone;
}

void Writer::block(StmtId id, int depth, std::string& out) {
  const Stmt& s = program_.tree.stmts[id];
  for (std::uint32_t i = 0; i < s.list_count; ++i) {
    stmt(program_.tree.stmt_lists[s.list_begin + i], depth, out);
  }
}

void Writer::simple(StmtId id, std::string& out) {
  const Stmt& s = program_.tree.stmts[id];
  switch (s.kind) {
    case StmtKind::Let:
    case StmtKind::Var:
    case StmtKind::Const: {
      const TypeId type = program_.stmt_types[id];
      const Type& t = types_[type];
      if ((s.kind == StmtKind::Let && t.kind == TypeKind::Pointer) ||
          (s.kind == StmtKind::Const && program_.stmt_values[id])) {
        return;
      }
      if (t.kind == TypeKind::RayQuery) {
        ray_query_ = true;
        fmt::format_to(std::back_inserter(out), "rayQueryEXT {}", local_name(id));
        return;
      }
      const std::string value = s.a != kNone ? Writer::value(s.a) : zero(type);
      fmt::format_to(std::back_inserter(out), "{}{} = {}",
                     s.kind == StmtKind::Const ? "const " : "", declare(type, local_name(id)),
                     value);
      return;
    }
    case StmtKind::Assign:
      place(s.a, out);
      out += " = ";
      value(s.b, out);
      return;
    case StmtKind::Compound: {
      const TypeId type = program_.exprs[s.a].type;
      const TypeId scalar = types_.scalar_of(type);
      const bool helper =
          ((s.op == Op::Div || s.op == Op::Rem) && !(scalar == types_.f32() && s.op == Op::Div)) ||
          ((s.op == Op::ShiftLeft || s.op == Op::ShiftRight) && !program_.exprs[s.b].value) ||
          (scalar == types_.bool_type());
      place(s.a, out);
      if (helper) {
        out += " = ";
        binary_text(s.op, s.a, s.b, type, out);
        return;
      }
      fmt::format_to(std::back_inserter(out), " {}= ", op_text(s.op));
      value(s.b, out);
      return;
    }
    case StmtKind::Increment:
    case StmtKind::Decrement:
      place(s.a, out);
      out += s.kind == StmtKind::Increment ? "++" : "--";
      return;
    case StmtKind::Phony:
      if (has_call(program_.tree, s.b)) {
        expr(s.b, out);
      }
      return;
    case StmtKind::Call:
      expr(s.a, out);
      return;
    default:
      return;
  }
}

void Writer::stmt(StmtId id, int depth, std::string& out) {
  const Stmt& s = program_.tree.stmts[id];
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  switch (s.kind) {
    case StmtKind::Block:
      out += indent + "{\n";
      block(id, depth + 1, out);
      out += indent + "}\n";
      return;
    case StmtKind::Call: {
      const ExprInfo& call = program_.exprs[s.a];
      if (call.call == CallKind::Builtin) {
        switch (call.builtin) {
          case Builtin::WorkgroupBarrier:
            out += indent + "memoryBarrierShared();\n" + indent + "barrier();\n";
            return;
          case Builtin::StorageBarrier:
            out += indent + "memoryBarrierBuffer();\n" + indent + "memoryBarrierImage();\n" +
                   indent + "barrier();\n";
            return;
          case Builtin::TextureStore:
            texture_store(s.a, depth, out);
            return;
          case Builtin::RayQueryInitialize: {
            // The ray is read six times: give it a name first.
            const Expr& e = program_.tree.exprs[s.a];
            const ExprId ray = program_.tree.lists[e.list_begin + 2];
            std::string query;
            place(program_.tree.lists[e.list_begin], query);
            const std::string record = struct_name(program_.ray_desc);
            ray_query_ = true;
            fmt::format_to(
                std::back_inserter(out),
                "{0}{{\n{0}  {1} wgsl_ray = {2};\n{0}  rayQueryInitializeEXT({3}, {4}, "
                "wgsl_ray._flags, wgsl_ray._cull_mask, wgsl_ray._origin, wgsl_ray._t_min, "
                "wgsl_ray._dir, wgsl_ray._t_max);\n{0}}}\n",
                indent, record, expr(ray), query, expr(program_.tree.lists[e.list_begin + 1]));
            return;
          }
          default:
            break;
        }
      }
      break;
    }
    case StmtKind::Assign: {
      const ExprInfo& target = program_.exprs[s.a];
      const Expr& target_expr = program_.tree.exprs[s.a];
      if (target_expr.kind == ExprKind::Ident && target.ref == RefKind::Global &&
          is_flattened(target.ref_index)) {
        // A whole record stored into its block, member by member.
        const std::uint32_t global = target.ref_index;
        const StructInfo& record = program_.structs[types_[target.type].index];
        fmt::format_to(std::back_inserter(out), "{}{{\n{}  {} wgsl_store = {};\n", indent, indent,
                       type(target.type), expr(s.b));
        for (const StructMemberInfo& member : record.members) {
          fmt::format_to(std::back_inserter(out), "{}  {}.{} = wgsl_store.{};\n", indent,
                         global_text(global), name_of(member.name), name_of(member.name));
        }
        out += indent + "}\n";
        return;
      }
      break;
    }
    case StmtKind::If: {
      out += indent + "if (" + value(s.a) + ") {\n";
      block(s.body, depth + 1, out);
      out += indent + "}";
      if (s.other != kNone) {
        out += " else {\n";
        const Stmt& other = program_.tree.stmts[s.other];
        if (other.kind == StmtKind::Block) {
          block(s.other, depth + 1, out);
        } else {
          stmt(s.other, depth + 1, out);
        }
        out += indent + "}";
      }
      out += "\n";
      return;
    }
    case StmtKind::Switch: {
      out += indent + "switch (" + value(s.a) + ") {\n";
      for (std::uint32_t c = 0; c < s.list_count; ++c) {
        const SwitchClause& clause = program_.tree.clauses[s.list_begin + c];
        for (std::uint32_t k = 0; k < clause.selectors_count; ++k) {
          const ExprId selector = program_.tree.lists[clause.selectors_begin + k];
          out += indent + "  " + (selector == kNone ? "default:" : "case " + expr(selector) + ":") +
                 "\n";
        }
        out += indent + "    {\n";
        block(clause.body, depth + 3, out);
        out += indent + "    }\n" + indent + "    break;\n";
      }
      out += indent + "}\n";
      return;
    }
    case StmtKind::For: {
      std::string init;
      if (s.init != kNone) {
        simple(s.init, init);
      }
      std::string update;
      if (s.update != kNone) {
        simple(s.update, update);
      }
      fmt::format_to(std::back_inserter(out), "{}for ({}; {}; {}) {{\n", indent, init,
                     s.a != kNone ? value(s.a) : "", update);
      block(s.body, depth + 1, out);
      out += indent + "}\n";
      return;
    }
    case StmtKind::While:
      out += indent + "while (" + value(s.a) + ") {\n";
      block(s.body, depth + 1, out);
      out += indent + "}\n";
      return;
    case StmtKind::Loop:
      out += indent + "while (true) {\n";
      block(s.body, depth + 1, out);
      out += indent + "}\n";
      return;
    case StmtKind::Break:
      out += indent + "break;\n";
      return;
    case StmtKind::Continue:
      out += indent + "continue;\n";
      return;
    case StmtKind::Return:
      out += indent + (s.a == kNone ? std::string("return;\n") : "return " + value(s.a) + ";\n");
      return;
    case StmtKind::Discard:
      out += indent + "discard;\n";
      return;
    case StmtKind::Empty:
      return;
    default:
      break;
  }
  std::string line;
  simple(id, line);
  if (!line.empty()) {
    out += indent + line + ";\n";
  }
}

void Writer::texture_store(ExprId call, int depth, std::string& out) {
  const Expr& e = program_.tree.exprs[call];
  const std::span<const ExprId> list(program_.tree.lists.data() + e.list_begin, e.list_count);
  const Type& t = types_[program_.exprs[list[0]].type];
  const std::uint32_t dims = t.dim == TexDim::D3 ? 3 : 2;
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  const std::string texture = expr(list[0]);
  // WGSL drops a store outside the texture, where Vulkan's would be undefined.
  fmt::format_to(std::back_inserter(out),
                 "{0}{{\n{0}  ivec{1} wgsl_at = ivec{1}({2});\n{0}  vec4 wgsl_texel = {3};\n"
                 "{0}  if (all(lessThan(uvec{1}(wgsl_at), uvec{1}(imageSize({4}))))) {{\n"
                 "{0}    imageStore({4}, wgsl_at, wgsl_texel);\n{0}  }}\n{0}}}\n",
                 indent, dims, expr(list[1]), expr(list[2]), texture);
}

}  // namespace ostrel::wgsl::detail
