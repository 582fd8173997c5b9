#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/client-link/published.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <nlohmann/json.hpp>

namespace ostrel::client_link::published {

namespace log = primitives::log;

namespace {

constexpr std::string_view kBusy = "HTTP 503";

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool control(char32_t c) {
  return c <= 31 || (c >= 127 && c <= 159);
}

}  // namespace

std::optional<std::string> origin(std::string_view address) {
  std::size_t scheme_end = 0;
  if (address.starts_with("http://")) {
    scheme_end = 7;
  } else if (address.starts_with("https://")) {
    scheme_end = 8;
  } else {
    return std::nullopt;
  }
  const std::size_t end = std::min(address.find_first_of("#/?", scheme_end), address.size());
  const std::string_view authority = address.substr(scheme_end, end - scheme_end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(address.substr(0, end));
}

bool is_own_path(std::string_view path) {
  if (!path.starts_with('/') || path.starts_with("//")) {
    return false;
  }
  for (std::size_t at = 0; at < path.size();) {
    const auto decoded = primitives::utf8::decode_at(path, at);
    if (!decoded.code || white_space(*decoded.code) || control(*decoded.code) ||
        *decoded.code == U'\\') {
      return false;
    }
    at += decoded.length;
  }
  return true;
}

Documents documents(std::string_view status_address, std::string_view status_text) {
  const auto own = origin(status_address);
  if (!own) {
    return {};
  }
  const auto json = nlohmann::json::parse(status_text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return {};
  }
  const auto address_of = [&](const char* key) -> std::optional<std::string> {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
      return std::nullopt;
    }
    const auto& path = found->get_ref<const std::string&>();
    if (!is_own_path(path)) {
      return std::nullopt;
    }
    return *own + path;
  };
  Documents result;
  result.portals = address_of("portals");
  result.places = address_of("places");
  if (result.places) {
    *result.places += result.places->find('?') == std::string::npos ? "?" : "&";
    *result.places += "version=2";
  }
  return result;
}

std::optional<std::string> fetch_patiently(std::string_view address, const TextFetch& fetch,
                                           const Wait& wait) {
  auto body = fetch(address);
  for (int retry = 0; retry < kBusyRetries && !body && body.error().ends_with(kBusy); ++retry) {
    wait(kBusyWaitSeconds);
    body = fetch(address);
  }
  if (!body) {
    log::info(log_targets::kPublished, "what the world publishes, from {}: {}", address,
              body.error());
    return std::nullopt;
  }
  return std::move(*body);
}

Read read_with(std::string_view status_address, bool portals, const TextFetch& fetch,
               const Wait& wait, const Observe& observe) {
  const auto status = fetch_patiently(status_address, fetch, wait);
  if (!status) {
    return {};
  }
  if (observe) {
    observe(*status);
  }
  const Documents named = documents(status_address, *status);
  Read read;
  if (named.places) {
    read.places = fetch_patiently(*named.places, fetch, wait);
  }
  if (portals && named.portals) {
    read.portals = fetch_patiently(*named.portals, fetch, wait);
  }
  return read;
}

}  // namespace ostrel::client_link::published
