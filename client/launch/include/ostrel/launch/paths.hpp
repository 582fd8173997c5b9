#pragma once

// Telling whether two folder paths name the same folder by their text alone, the way the
// player's saved folders are compared: "a/b/", "a//b" and "a/./b" are all "a/b", while
// "a/../b" stays as it is written and nothing is looked up on the disk.

#include <filesystem>

namespace ostrel::launch {

// Equal when the two paths have the same components: repeated and trailing separators and
// "." steps other than a leading one do not count.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace ostrel::launch
