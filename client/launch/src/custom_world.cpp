#include <ostrel/launch/custom_world.hpp>

#include <ostrel/client-contract/ascii.hpp>

#include "white.hpp"

namespace ostrel::launch {

std::string_view message(CustomWorldError error) {
  switch (error) {
    case CustomWorldError::NoHost:
      return "Enter the world's host name or address.";
    case CustomWorldError::BadHost:
      return "The host cannot contain spaces, a colon or a slash.";
    case CustomWorldError::BadPort:
      return "The port must be a number from 1 to 65535.";
  }
  return "The port must be a number from 1 to 65535.";
}

void write_form(std::string& out, CustomWorldError error) {
  switch (error) {
    case CustomWorldError::NoHost:
      out += "NoHost";
      return;
    case CustomWorldError::BadHost:
      out += "BadHost";
      return;
    case CustomWorldError::BadPort:
      out += "BadPort";
      return;
  }
}

std::expected<std::string_view, CustomWorldError> custom_host(std::string_view text) {
  const std::string_view host = client_contract::trim_white(text);
  if (host.empty()) {
    return std::unexpected(CustomWorldError::NoHost);
  }
  if (host.find_first_of(":/") != std::string_view::npos || detail::holds_white(host)) {
    return std::unexpected(CustomWorldError::BadHost);
  }
  return host;
}

std::expected<std::uint16_t, CustomWorldError> custom_port(std::string_view text) {
  const std::optional<std::uint32_t> value =
      client_contract::parse_unsigned_decimal(client_contract::trim_white(text));
  if (!value || *value == 0 || *value > 65535) {
    return std::unexpected(CustomWorldError::BadPort);
  }
  return static_cast<std::uint16_t>(*value);
}

}  // namespace ostrel::launch
