#pragma once

// The checker's working state, shared by the files that check declarations, types,
// expressions, built-in calls and statements. One Checker reads one text.

#include "const_eval.hpp"
#include "program.hpp"

#include <ostrel/wgsl/error.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel::wgsl::detail {

template <class T>
using Result = std::expected<T, WgslError>;

// What a name in scope stands for.
struct ScopeEntry {
  std::string_view name;
  RefKind kind = RefKind::None;
  std::uint32_t index = 0;  // statement (locals) or parameter index
};

// The function being checked.
struct FnContext {
  std::uint32_t fn = kNone;
  std::uint32_t loop_depth = 0;
  std::uint32_t switch_depth = 0;
};

class Checker {
 public:
  Checker(std::string_view label, Program& program);

  Result<void> run();

  // --- places and errors (check_module.cpp) -----------------------------------------------
  WgslError fail(std::uint32_t offset, WgslError::Kind kind, std::string detail) const;
  std::string type_name(TypeId type) const;

  // --- declarations (check_module.cpp) ------------------------------------------------------
  Result<void> collect_names();
  Result<void> apply_enables();
  void add_ray_query_structs();
  Result<void> resolve_struct(std::uint32_t index);
  Result<void> check_global(std::uint32_t index);
  Result<void> check_signature(std::uint32_t index);
  Result<void> check_overrides();
  Result<void> check_no_recursion();

  // --- types and attributes (check_types.cpp) ----------------------------------------------
  Result<TypeId> resolve_type(ExprId id);
  // A constant expression giving a positive integer: array counts, @group, @location ...
  Result<std::uint32_t> const_u32(ExprId id, std::string_view what, bool allow_zero);
  const Attribute* find_attribute(AttributeList list, std::string_view name) const;
  Result<void> check_attribute_names(AttributeList list, std::span<const std::string_view> allowed,
                                     std::string_view where) const;
  Result<IoAttributes> io_attributes(AttributeList list, TypeId type, std::uint32_t offset);
  bool is_host_shareable(TypeId type) const;
  bool contains_atomic(TypeId type) const;
  bool contains_runtime_array(TypeId type) const;

  // --- expressions (check_expr.cpp) ---------------------------------------------------------
  Result<void> expr(ExprId id);
  // The expression as a value of `target`'s scalar kind when it is abstract; its type is then
  // `target` (or the same shape with that scalar).
  Result<void> concretize(ExprId id, TypeId target);
  // Abstract int to i32, abstract float to f32.
  Result<void> concretize_default(ExprId id);
  // Concretized to `target` and then of exactly that type, or a mismatch naming `what`.
  Result<void> expect_type(ExprId id, TypeId target, std::string_view what);
  TypeId default_concrete(TypeId type);
  // The loaded type of an expression used as a value (references load; the rest stand).
  TypeId value_type(ExprId id) const { return program_.exprs[id].type; }
  Result<void> require_value(ExprId id);
  Result<void> ident(ExprId id);
  Result<void> unary(ExprId id);
  Result<void> binary(ExprId id);
  // The type of `lhs op rhs` (the operands already checked), concretizing abstract operands.
  Result<TypeId> binary_result(Op op, ExprId lhs, ExprId rhs, std::uint32_t offset);
  // Copies the base's place into a member or element's info and gives the type indexed into.
  TypeId inherit_place(const ExprInfo& base, ExprInfo& info, bool constant);
  Result<void> member(ExprId id);
  Result<void> index(ExprId id);
  Result<void> literal(ExprId id);
  // Brings the scalars of several operands to one kind (concretizing abstract ones toward a
  // concrete peer, or abstract ints toward abstract floats); the common scalar, or an error.
  Result<TypeId> unify(std::span<const ExprId> ids, std::uint32_t offset, std::string_view what);
  void use_global(std::uint32_t global);

  // --- calls (check_call.cpp) ----------------------------------------------------------------
  Result<void> call(ExprId id);
  Result<void> user_call(ExprId id, std::uint32_t fn);
  Result<void> construct(ExprId id, const Expr& callee);
  Result<void> bitcast(ExprId id, const Expr& callee);
  Result<void> builtin_call(ExprId id, Builtin builtin);
  Result<void> texture_call(ExprId id, Builtin builtin);
  Result<void> atomic_call(ExprId id, Builtin builtin);
  Result<void> ray_query_call(ExprId id, Builtin builtin);
  std::span<const ExprId> args(ExprId id) const;

  // --- statements and entry points (check_stmt.cpp) ------------------------------------------
  Result<void> check_body(std::uint32_t fn);
  Result<void> stmt(StmtId id);
  Result<void> block(StmtId id, bool new_scope);
  Result<void> value_decl(StmtId id);
  Result<void> assignment(StmtId id);
  Result<void> switch_stmt(StmtId id);
  bool always_returns(StmtId id) const;
  Result<void> check_entry_points();
  Result<void> check_entry(std::uint32_t fn);
  Result<void> check_entry_io(std::uint32_t fn, TypeId type, const IoAttributes& io,
                              std::uint32_t offset, bool output,
                              std::vector<std::uint32_t>& locations,
                              std::vector<BuiltinValue>& builtins);

  // --- scopes -------------------------------------------------------------------------------
  void push_scope() { scope_marks_.push_back(scope_.size()); }
  void pop_scope() {
    scope_.resize(scope_marks_.back());
    scope_marks_.pop_back();
  }
  Result<void> declare_local(std::string_view name, RefKind kind, std::uint32_t index,
                             std::uint32_t offset);
  const ScopeEntry* find_local(std::string_view name) const;

  std::string_view label_;
  Program& program_;
  TypeTable& types_;
  std::unordered_map<std::string_view, DeclRef> module_names_;
  std::vector<ScopeEntry> scope_;
  std::vector<std::size_t> scope_marks_;
  FnContext fn_;
  // Per struct: 0 not yet resolved, 1 being resolved, 2 resolved.
  std::vector<std::uint8_t> struct_state_;
  // The global whose initializer is being checked, or kNone.
  std::uint32_t global_ = kNone;
};

// The built-in function a name calls, or Builtin::None.
Builtin builtin_named(std::string_view name);
std::string_view builtin_name(Builtin builtin);
bool is_texture_builtin(Builtin builtin);
bool is_atomic_builtin(Builtin builtin);
bool is_ray_query_builtin(Builtin builtin);
bool is_derivative_builtin(Builtin builtin);

std::string_view builtin_value_name(BuiltinValue value);

// An operator as the text writes it: "+", "<<", "&&".
std::string_view op_text(Op op);

}  // namespace ostrel::wgsl::detail
