#pragma once

// The GLSL writer's working state, shared by the files that write declarations, types,
// expressions, built-in calls and statements. One Writer writes one entry point.

#include "program.hpp"

#include <ostrel/wgsl/wgsl.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrel::wgsl::detail {

class Writer {
 public:
  Writer(const Program& program, std::uint32_t entry, const TranslateOptions& options);

  std::expected<Translation, WgslError> run();

  // --- reach and declarations (writer.cpp) ---------------------------------------------------
  void reach();
  std::expected<void, WgslError> check_layouts();
  std::expected<void, WgslError> check_layout(TypeId type, BlockLayout layout,
                                              std::string_view var);
  void write_structs(std::string& out);
  void write_resources(std::string& out);
  void write_io(std::string& out);
  void write_main(std::string& out);
  const BufferByAddress* by_address(std::uint32_t global) const;

  // --- names and types (writer_types.cpp) ---------------------------------------------------
  static std::string name_of(std::string_view wgsl) {
    std::string name;
    name.reserve(wgsl.size() + 1);
    name += '_';
    name += wgsl;
    return name;
  }
  std::string global_name(std::uint32_t global) const;
  // The text that reaches a global: its name, or the member of its block.
  std::string global_text(std::uint32_t global) const;
  std::string struct_name(std::uint32_t index);
  std::string type(TypeId type);
  // "T name", with runtime-sized arrays as "T name[]".
  std::string declare(TypeId type, std::string_view name);
  std::string scalar_literal(TypeId scalar, const ConstScalar& value) const;
  std::string literal(const ConstValue& value);
  std::string zero(TypeId type);
  std::string vector_of(TypeId scalar, std::uint32_t count);
  bool is_flattened(std::uint32_t global) const;

  // --- expressions (writer_expr.cpp) --------------------------------------------------------
  // The GLSL precedence level of an expression's text: a primary one (a name, a literal, a
  // call, a member or element, or a text in parentheses) reads as one operand anywhere; a
  // unary operator's is 3; an infix operator's is its level, from 4 (`*`) to 14 (`||`).
  static constexpr int kPrimary = 0;
  static constexpr int kUnary = 3;
  // The expression as an operand of any operator: in parentheses unless it is primary.
  void expr(ExprId id, std::string& out);
  std::string expr(ExprId id) {
    std::string out;
    expr(id, out);
    return out;
  }
  // The expression where nothing binds to it (an argument, an initialiser, a condition, an
  // index): without outer parentheses.
  void value(ExprId id, std::string& out) { open_expr(id, out); }
  std::string value(ExprId id) {
    std::string out;
    open_expr(id, out);
    return out;
  }
  // Writes the expression without outer parentheses and gives its level.
  int open_expr(ExprId id, std::string& out);
  // The expression as an operand of an infix operator of `level`, on its right or left.
  void operand(ExprId id, int level, bool right, std::string& out);
  // The expression as a value of `type`, a scalar splatted where `type` is a vector.
  std::string expr_as(ExprId id, TypeId type);
  void ident(ExprId id, std::string& out);
  // The expression as the place it names (a variable, a member or element of one, what a
  // pointer points at); values as themselves.
  void place(ExprId id, std::string& out);
  // Gives the level of what it wrote.
  int binary_text(Op op, ExprId a, ExprId b, TypeId result, std::string& out);
  void index(ExprId id, std::string& out);
  // The u32 index is known to lie below `count`.
  bool below(ExprId index, std::uint32_t count) const;
  void construct(ExprId id, std::string& out);
  void whole_block_value(std::uint32_t global, std::string& out);

  // --- built-in calls and helpers (writer_builtin.cpp, writer_texture.cpp) -----------------
  void builtin(ExprId id, std::string& out);
  // Both smoothstep edges the constants +0 and 1 in every component.
  bool unit_edges(ExprId low, ExprId high) const;
  void texture(ExprId id, std::string& out);
  void ray_query(ExprId id, std::string& out);
  // Adds a helper function once, by its name.
  bool needs_helper(const std::string& name);
  void add_helper(std::string text) { helpers_ += text; }
  std::string division_helper(Op op, TypeId type);
  bool safe_divisor(ExprId b) const;
  // The expression is a name whose every reading gives one value: a `let` or a parameter.
  bool names_a_value(ExprId id) const;
  std::string conversion_helper(TypeId from, TypeId to);
  std::string zero_helper(TypeId type);

  // --- statements and functions (writer_stmt.cpp) -------------------------------------------
  void function(std::uint32_t fn, std::string& out);
  void block(StmtId id, int depth, std::string& out);
  void stmt(StmtId id, int depth, std::string& out);
  // A statement without its ';' and line: the parts of a for.
  void simple(StmtId id, std::string& out);
  const std::string& local_name(StmtId id);
  std::string unique(std::string name);
  void texture_store(ExprId call, int depth, std::string& out);

  const Program& program_;
  const TypeTable& types_;
  std::uint32_t entry_;
  std::uint32_t entry_fn_;
  const TranslateOptions& options_;
  std::vector<std::uint32_t> fns_;  // reached, each after the functions it calls
  std::vector<std::uint8_t> fn_reached_;
  std::vector<std::uint8_t> global_reached_;
  std::vector<std::uint32_t> globals_;  // reached, in dependency order
  std::vector<std::uint8_t> struct_used_;
  std::unordered_map<StmtId, std::string> local_names_;
  std::unordered_set<std::string> module_names_;
  std::unordered_set<std::string> fn_names_;  // the names taken in the current function
  std::vector<std::string> param_names_;      // of the current function
  std::uint32_t fn_ = kNone;
  std::unordered_set<std::string> helper_names_;
  std::string helpers_;
  std::vector<TypeId> zero_types_;
  bool samplerless_ = false;
  bool nonuniform_ = false;
  bool ray_query_ = false;
  bool buffer_reference_ = false;
  std::uint32_t temp_ = 0;
};

}  // namespace ostrel::wgsl::detail
