#include <ostrel/launch/join.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

#include <array>

namespace ostrel::launch::join {
namespace {

using client_contract::ascii_lower;
using client_contract::equals_ignoring_ascii_case;
using client_contract::trim_white;

constexpr std::array<std::string_view, 4> kPrefixes{"ostrel://join", "ostrel:join", "velmir://join",
                                                    "velmir:join"};

constexpr char32_t kReplacement = 0xFFFD;

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// The value of the first pair with the key (ASCII case ignored), or none.
const std::string* first_value(const std::vector<std::pair<std::string, std::string>>& list,
                               std::string_view key) {
  for (const auto& [k, v] : list) {
    if (equals_ignoring_ascii_case(k, key)) {
      return &v;
    }
  }
  return nullptr;
}

LaunchError not_a_link() {
  return LaunchError::of(LaunchError::Kind::NotALink);
}

}  // namespace

void write_form(std::string& out, const JoinLink& link) {
  primitives::RecordForm(out, "JoinLink")
      .field("host", link.host)
      .field("name", link.name)
      .field("port", link.port)
      .end();
}

std::string decode(std::string_view bytes) {
  std::string raw;
  raw.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '+') {
      raw += ' ';
    } else if (c == '%' && i + 2 < bytes.size() && hex_value(bytes[i + 1]) &&
               hex_value(bytes[i + 2])) {
      raw += static_cast<char>(*hex_value(bytes[i + 1]) * 16 + *hex_value(bytes[i + 2]));
      i += 2;
    } else {
      raw += c;
    }
  }
  std::string text;
  text.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const primitives::utf8::Decoded decoded = primitives::utf8::decode_at(raw, at);
    if (decoded.code) {
      text.append(raw, at, decoded.length);
    } else {
      primitives::utf8::append(text, kReplacement);
    }
    at += decoded.length;
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view segment = query.substr(0, amp);
    if (!segment.empty()) {
      const std::size_t eq = segment.find('=');
      if (eq == std::string_view::npos) {
        out.emplace_back(decode(segment), std::string());
      } else {
        out.emplace_back(decode(segment.substr(0, eq)), decode(segment.substr(eq + 1)));
      }
    }
    if (amp == std::string_view::npos) {
      break;
    }
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::string clean_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const primitives::utf8::Decoded decoded = primitives::utf8::decode_at(text, at);
    const bool control =
        decoded.code && (*decoded.code < 32 || (*decoded.code >= 127 && *decoded.code <= 159));
    if (!control) {
      out.append(text, at, decoded.length);
    }
    at += decoded.length;
  }
  return out;
}

std::expected<JoinLink, LaunchError> parse(std::string_view text) {
  const std::string_view trimmed = trim_white(text);
  if (trimmed.size() > kMaxLinkBytes) {
    return std::unexpected(not_a_link());
  }
  const std::string lower = ascii_lower(trimmed);
  std::size_t skip = 0;
  for (const std::string_view prefix : kPrefixes) {
    if (lower.starts_with(prefix)) {
      skip = prefix.size();
      break;
    }
  }
  if (skip == 0) {
    return std::unexpected(not_a_link());
  }
  std::string_view rest = trimmed.substr(skip);
  if (rest.starts_with('/')) {
    rest.remove_prefix(1);
  }
  if (rest.empty() || (rest.front() != '?' && rest.front() != '#')) {
    return std::unexpected(not_a_link());
  }
  const auto list = pairs(rest.substr(1));

  if (const std::string* game = first_value(list, "game")) {
    const std::string_view named = trim_white(*game);
    if (!named.empty() && !equals_ignoring_ascii_case(named, "velmir")) {
      return std::unexpected(LaunchError::of(LaunchError::Kind::OtherGame));
    }
  }
  const std::string* host_text = first_value(list, "host");
  const auto host = custom_host(host_text ? std::string_view(*host_text) : std::string_view());
  if (!host) {
    return std::unexpected(LaunchError::link_world(host.error().kind));
  }
  const std::string* port_text = first_value(list, "port");
  const auto port = custom_port(port_text ? std::string_view(*port_text) : std::string_view());
  if (!port) {
    return std::unexpected(LaunchError::link_world(port.error().kind));
  }

  const std::string* name_text = first_value(list, "name");
  const std::string cleaned = clean_name(name_text ? std::string_view(*name_text) : "");
  std::string_view name = trim_white(cleaned);
  std::size_t characters = 0;
  std::size_t end = 0;
  while (end < name.size() && characters < kMaxNameCharacters) {
    end += primitives::utf8::decode_at(name, end).length;
    ++characters;
  }
  name = trim_white(name.substr(0, end));

  JoinLink link;
  link.host = std::string(*host);
  link.name = name.empty() ? link.host : std::string(name);
  link.port = *port;
  return link;
}

std::optional<std::string> from_args(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (argument.size() < 7) {
      continue;
    }
    const std::string head = ascii_lower(std::string_view(argument).substr(0, 7));
    if (head == "ostrel:" || head == "velmir:") {
      return argument;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::launch::join
