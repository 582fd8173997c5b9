#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/client-link/weenie_list.hpp>
#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace ostrel::client_link {

namespace log = primitives::log;

namespace weenie_list {

namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

std::unexpected<std::string> unknown() {
  return std::unexpected(std::string(kUnknownAddress));
}

}  // namespace

std::expected<std::string, std::string> beside_status(std::optional<std::string_view> status,
                                                      std::string_view host, std::int32_t port,
                                                      std::string_view leaf) {
  const std::string_view given = status ? trimmed(*status) : std::string_view{};
  if (!given.empty()) {
    std::string scheme = "http";
    std::string_view rest = given;
    if (const std::size_t mark = given.find("://"); mark != std::string_view::npos) {
      scheme = lower_ascii(given.substr(0, mark));
      rest = given.substr(mark + 3);
    }
    if (scheme != "http" && scheme != "https") {
      return unknown();
    }
    const std::size_t authority_end = std::min(rest.find_first_of("#/?"), rest.size());
    const std::string_view authority = rest.substr(0, authority_end);
    if (authority.empty()) {
      return unknown();
    }
    rest.remove_prefix(authority_end);
    std::string_view path = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    if (path.ends_with("/v1/world")) {
      path.remove_suffix(std::string_view("/v1/world").size());
    } else if (path.ends_with("/status")) {
      path.remove_suffix(std::string_view("/status").size());
    } else {
      while (path.ends_with('/')) {
        path.remove_suffix(1);
      }
    }
    return fmt::format("{}://{}{}/{}", scheme, authority, path, leaf);
  }
  constexpr std::int32_t kAbove = 100;
  constexpr std::int32_t kHighestPort = 65535;
  const bool loopback =
      host == "::1" || host == "[::1]" || host == "127.0.0.1" || host == "localhost";
  if (!loopback || port <= 0 || port > kHighestPort - kAbove) {
    return unknown();
  }
  return fmt::format("http://{}:{}/{}", host == "::1" ? "[::1]" : host, port + kAbove, leaf);
}

std::expected<std::string, std::string> list_url(std::optional<std::string_view> status,
                                                 std::string_view host, std::int32_t port) {
  return beside_status(status, host, port, "weenies");
}

}  // namespace weenie_list

namespace {

primitives::LocalTime steady_seconds() {
  return primitives::LocalTime{
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()};
}

}  // namespace

WeenieLists::WeenieLists(std::shared_ptr<const TextFetch> fetch, Now now, StartThread start)
    : shared_(std::make_shared<Slot>()),
      fetch_(std::move(fetch)),
      now_(now ? std::move(now) : Now(steady_seconds)),
      start_(start ? std::move(start) : detached_threads()) {}

WeenieListState WeenieLists::state() {
  return shared_->copy().value_or(WeenieListState{});
}

void WeenieLists::put(Slot& slot, WeenieListState state) {
  slot.put(std::move(state));
}

WeenieListState WeenieLists::want(const std::expected<std::string, std::string>& address) {
  if (!address) {
    return {WeenieListState::Failed{address.error()}};
  }
  const primitives::LocalTime now = now_();
  bool start = !wanted_ || *wanted_ != *address;
  if (!start && state().failed() && wanted_at_) {
    // Whole seconds, so that a retry comes 20 seconds after the ask, never at 19.9.
    start =
        std::floor(now.value - wanted_at_->value) > static_cast<double>(kRetryAfterWholeSeconds);
  }
  if (start) {
    start_fetch(*address, now);
  }
  return state();
}

void WeenieLists::start_fetch(const std::string& address, primitives::LocalTime now) {
  wanted_ = address;
  wanted_at_ = now;
  // A fresh slot for every ask: a late answer to an older ask lands in the old slot.
  shared_ = std::make_shared<Slot>();
  shared_->put(WeenieListState{});
  if (!fetch_ || !*fetch_) {
    put(*shared_, {WeenieListState::Failed{std::string(kNoFetch)}});
    return;
  }
  auto started = start_("Weenie List", [slot = shared_, fetch = fetch_, address] {
    const auto text = (*fetch)(address);
    auto list =
        text ? client_model::WeenieList::parse(*text)
             : std::expected<client_model::WeenieList, std::string>(std::unexpect, text.error());
    if (!list) {
      log::warn(log_targets::kWeenieList, "weenie list from {}: {}", address, list.error());
      put(*slot, {WeenieListState::Failed{std::string(kNotPublished)}});
      return;
    }
    auto shared = std::make_shared<const client_model::WeenieList>(std::move(*list));
    put(*slot, {WeenieListState::Ready{std::move(shared)}});
  });
  if (!started) {
    put(*shared_, {WeenieListState::Failed{std::string(kNoThread)}});
  }
}

}  // namespace ostrel::client_link
