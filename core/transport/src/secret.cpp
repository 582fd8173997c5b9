#include <ostrel/transport/secret.hpp>

#include <string.h>

#include <fmt/format.h>

namespace ostrel::transport {

void wipe(std::span<std::uint8_t> bytes) {
  if (!bytes.empty()) {
    explicit_bzero(bytes.data(), bytes.size());
  }
}

bool SecretBytes::append(std::span<const std::uint8_t> more) {
  if (more.size() > bytes_.capacity() - bytes_.size()) {
    return false;
  }
  bytes_.insert(bytes_.end(), more.begin(), more.end());
  return true;
}

void SecretBytes::clear() {
  wipe(bytes_);
  bytes_.clear();
}

void write_form(std::string& out, const SecretBytes& secret) {
  out += fmt::format("<hidden {} bytes>", secret.size());
}

}  // namespace ostrel::transport
