#include <ostrel/launch/custom_world.hpp>

#include <ostrel/client-contract/ascii.hpp>

#include "white.hpp"

namespace ostrel::launch {

std::expected<std::string_view, LaunchError> custom_host(std::string_view text) {
  const std::string_view host = client_contract::trim_white(text);
  if (host.empty()) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::NoHost));
  }
  if (host.find_first_of(":/") != std::string_view::npos || detail::holds_white(host)) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::BadHost));
  }
  return host;
}

std::expected<std::uint16_t, LaunchError> custom_port(std::string_view text) {
  const std::optional<std::uint32_t> value =
      client_contract::parse_unsigned_decimal(client_contract::trim_white(text));
  if (!value || *value == 0 || *value > 65535) {
    return std::unexpected(LaunchError::of(LaunchError::Kind::BadPort));
  }
  return static_cast<std::uint16_t>(*value);
}

}  // namespace ostrel::launch
