#pragma once

// The GLSL writer: one checked entry point as a Vulkan GLSL 4.60 text with only the
// declarations it reaches, WGSL's arithmetic in small helper functions emitted where used,
// and its uniform and storage records checked against the GLSL block layouts.

#include "program.hpp"

#include <ostrel/wgsl/wgsl.hpp>

#include <expected>

namespace ostrel::wgsl::detail {

std::expected<Translation, WgslError> write_glsl(const Program& program, std::uint32_t entry,
                                                 const TranslateOptions& options);

}  // namespace ostrel::wgsl::detail
