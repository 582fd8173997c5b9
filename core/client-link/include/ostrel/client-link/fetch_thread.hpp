#pragma once

// How the background fetches start their threads: through the program's thread helper, each
// named, detached (a fetch is never waited for or cancelled; what it finds lands in a slot
// that nobody reads once it has been replaced). Tests hand in a starter that waits for the
// thread, so that they see its result without sleeping.

#include <expected>
#include <functional>
#include <string>

namespace ostrel::client_link {

// Starts `body` on a thread named `name`; the system's reason when no thread can be had.
using StartThread =
    std::function<std::expected<void, std::string>(std::string name, std::function<void()> body)>;

// Starts detached threads through the thread helper.
StartThread detached_threads();

}  // namespace ostrel::client_link
