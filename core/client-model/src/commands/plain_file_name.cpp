#include <ostrel/client-model/commands/plain_file_name.hpp>

namespace ostrel::client_model {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.starts_with('.') || name.find("..") != std::string_view::npos) {
    return false;
  }
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

}  // namespace ostrel::client_model
