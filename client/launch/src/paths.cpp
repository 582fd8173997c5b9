#include <ostrel/launch/paths.hpp>

#include <vector>

namespace ostrel::launch {
namespace {

std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  for (const std::filesystem::path& step : path) {
    // A trailing separator shows as an empty last step.
    if (step.empty()) {
      continue;
    }
    // "./a" keeps its leading "."; "a/./b" is "a/b".
    if (step == "." && !out.empty()) {
      continue;
    }
    out.push_back(step);
  }
  return out;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

}  // namespace ostrel::launch
