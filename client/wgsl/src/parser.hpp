#pragma once

// WGSL's grammar over the tokens: the module's directives and declarations, statements, and
// expressions with WGSL's own precedence (which refuses `a && b || c`, `a & b | c`,
// `a + b << c` and `a < b < c` without parentheses).

#include "ast.hpp"
#include "lexer.hpp"

#include <ostrel/wgsl/error.hpp>

#include <expected>
#include <span>
#include <string_view>

namespace ostrel::wgsl::detail {

// WGSL's keywords and reserved words, which no declaration may take as its name.
bool is_keyword(std::string_view name);

// The tree of the text, built in `storage` (whose lists must be empty; their storage is kept).
std::expected<Tree, WgslError> parse(std::string_view label, std::string_view source,
                                     std::span<const Token> tokens, Tree storage = {});

}  // namespace ostrel::wgsl::detail
