#pragma once

// The debug trace targets, and the checks code makes before it builds a trace line at all.

#include <ostrel/primitives/log.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_config::trace {

inline constexpr primitives::log::Target kNetTarget = primitives::log::trace_targets::kNet;
inline constexpr primitives::log::Target kRaiseTarget = primitives::log::trace_targets::kRaise;
inline constexpr primitives::log::Target kNoticeTarget = primitives::log::trace_targets::kNotice;
inline constexpr primitives::log::Target kCameraTarget = primitives::log::trace_targets::kCamera;

// The first min(limit, size) bytes as lower-case hexadecimal pairs, then ".." when the limit
// cut the bytes short.
std::string hex(std::span<const std::uint8_t> bytes, std::size_t limit);

// Whether a debug line on that target would be recorded.
bool net();
bool raise();
bool notice();
bool camera();

}  // namespace ostrel::client_config::trace
