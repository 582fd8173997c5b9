#pragma once

#include <string_view>

namespace ostrel::desktop::detail {

// Writes all of `bytes` to `fd`, again after an interruption; an error leaves the rest
// unwritten. Async-signal-safe.
void write_all(int fd, std::string_view bytes);

}  // namespace ostrel::desktop::detail
