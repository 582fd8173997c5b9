#include <ostrel/engine/render/environment.hpp>

#include <cstdlib>

namespace ostrel::engine {

std::optional<std::string_view> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string_view(value);
}

bool switch_on(std::optional<std::string_view> value) {
  return value && !value->empty() && *value != "0";
}

}  // namespace ostrel::engine
