#include <ostrel/launch/direct.hpp>

#include <ostrel/client-contract/ascii.hpp>

#include <cstdint>

namespace ostrel::launch::direct {
namespace {

using client_contract::equals_ignoring_ascii_case;
using client_contract::parse_unsigned_decimal;
using client_contract::starts_with_ignoring_ascii_case;
using client_contract::trim_white;

// A dotted quad of four decimal numbers up to 255 whose first is 127.
bool is_loopback_quad(std::string_view host) {
  std::size_t parts = 0;
  std::uint32_t first = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3 || part.front() < '0' || part.front() > '9') {
      return false;
    }
    const std::optional<std::uint32_t> number = parse_unsigned_decimal(part);
    if (!number || *number > 255) {
      return false;
    }
    if (parts == 0) {
      first = *number;
    }
    ++parts;
    if (dot == std::string_view::npos) {
      break;
    }
    host.remove_prefix(dot + 1);
  }
  return parts == 4 && first == 127;
}

}  // namespace

bool is_status_url(std::string_view text) {
  const std::string_view url = trim_white(text);
  std::string_view rest;
  bool secure = false;
  if (starts_with_ignoring_ascii_case(url, "https://")) {
    rest = url.substr(8);
    secure = true;
  } else if (starts_with_ignoring_ascii_case(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) {
    return false;
  }
  if (secure) {
    return true;
  }
  std::string_view host;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    host = close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.rfind(':'));
  }
  return host == "[::1]" || equals_ignoring_ascii_case(host, "localhost") || is_loopback_quad(host);
}

}  // namespace ostrel::launch::direct
