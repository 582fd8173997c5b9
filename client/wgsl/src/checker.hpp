#pragma once

// Reading a WGSL text into a checked Program: tokens, the tree, then every declaration
// resolved and type-checked, its constant expressions worked out, its entry points and
// overrides listed.

#include "program.hpp"

#include <ostrel/wgsl/error.hpp>

#include <expected>
#include <memory>
#include <string_view>

namespace ostrel::wgsl::detail {

std::expected<std::shared_ptr<Program>, WgslError> check(std::string_view label,
                                                         std::string_view source);

}  // namespace ostrel::wgsl::detail
