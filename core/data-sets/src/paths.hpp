#pragma once

// Paths compared as the folders they name are written: component by component, where a
// trailing separator and a "." step name nothing.

#include <algorithm>
#include <filesystem>
#include <vector>

namespace ostrel::data_sets::paths {

inline std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  for (const std::filesystem::path& part : path) {
    if (!part.empty() && part != ".") {
      out.push_back(part);
    }
  }
  return out;
}

inline bool same(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

}  // namespace ostrel::data_sets::paths
