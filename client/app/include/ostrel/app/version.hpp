#pragma once

#include <string>
#include <string_view>

namespace ostrel::app {

// Three lines, each ending in a line feed: "ostrel <version>", "commit: <40 hex digits>",
// "target: <target name>".
std::string version_text();

// The build's source commit as 40 lower-case hexadecimal digits.
std::string_view build_commit();

}  // namespace ostrel::app
