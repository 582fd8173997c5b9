#pragma once

// The debug trace targets, and the checks code makes before it builds a trace line at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::client_config::trace {

inline constexpr std::string_view kNetTarget = "ostrel::trace::net";
inline constexpr std::string_view kRaiseTarget = "ostrel::trace::raise";
inline constexpr std::string_view kNoticeTarget = "ostrel::trace::notice";
inline constexpr std::string_view kCameraTarget = "ostrel::trace::camera";

// The first min(limit, size) bytes as lower-case hexadecimal pairs, then ".." when the limit
// cut the bytes short.
std::string hex(std::span<const std::uint8_t> bytes, std::size_t limit);

// Whether a debug line on that target would be recorded.
bool net();
bool raise();
bool notice();
bool camera();

}  // namespace ostrel::client_config::trace
