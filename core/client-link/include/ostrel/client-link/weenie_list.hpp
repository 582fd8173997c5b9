#pragma once

// The addresses a world publishes beside its status address, and the world's list of things
// that can be made (the weenie list the admin window shows), fetched in the background while
// the window asks for it.
//
// `WeenieLists` belongs to the main thread; each fetch runs on a short-lived thread of its own
// that writes only into the slot made for its ask.

#include <ostrel/client-link/fetch_thread.hpp>
#include <ostrel/client-link/guarded.hpp>
#include <ostrel/client-link/published.hpp>
#include <ostrel/client-model/commands/weenie_list.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::client_link {

namespace weenie_list {

inline constexpr std::string_view kUnknownAddress = "This world's status address isn't known.";

// The address of `leaf` beside the world's status address, or (without one) beside a loopback
// server's port plus 100. Only "http" and "https" addresses are taken: a status address comes
// from world lists and a world's own settings, and must not turn the fetch into a file read or
// another protocol.
std::expected<std::string, std::string> beside_status(std::optional<std::string_view> status,
                                                      std::string_view host, std::int32_t port,
                                                      std::string_view leaf);

// The world's weenie list address.
std::expected<std::string, std::string> list_url(std::optional<std::string_view> status,
                                                 std::string_view host, std::int32_t port);

}  // namespace weenie_list

struct WeenieListState {
  struct Fetching {
    friend bool operator==(const Fetching&, const Fetching&) = default;
  };
  struct Ready {
    std::shared_ptr<const client_model::WeenieList> list;
  };
  struct Failed {
    std::string text;
  };
  std::variant<Fetching, Ready, Failed> form;

  bool fetching() const { return std::holds_alternative<Fetching>(form); }
  const Ready* ready() const { return std::get_if<Ready>(&form); }
  const Failed* failed() const { return std::get_if<Failed>(&form); }
};

class WeenieLists {
 public:
  using Slot = Guarded<WeenieListState>;
  // The client's own monotonic clock.
  using Now = std::function<primitives::LocalTime()>;

  static constexpr std::string_view kNotPublished =
      "This world doesn't publish its list of things to make.";
  static constexpr std::string_view kNoThread = "The list couldn't be fetched.";
  static constexpr std::string_view kNoFetch = "This client can't fetch the list.";
  // A failed list is asked for again once its ask is more than this many whole seconds old.
  static constexpr std::int64_t kRetryAfterWholeSeconds = 19;

  // Without `fetch` nothing can be fetched; `now` and `start` default to the system's
  // monotonic clock and detached threads.
  explicit WeenieLists(std::shared_ptr<const TextFetch> fetch, Now now = {},
                       StartThread start = {});

  // Called every frame while the lists are needed: the state for the address, starting a
  // fetch when the address is new or a failed one is old enough.
  WeenieListState want(const std::expected<std::string, std::string>& address);
  WeenieListState state();
  static void put(Slot& slot, WeenieListState state);

  const std::optional<std::string>& wanted() const { return wanted_; }

 private:
  void start_fetch(const std::string& address, primitives::LocalTime now);

  std::optional<std::string> wanted_;
  std::optional<primitives::LocalTime> wanted_at_;
  std::shared_ptr<Slot> shared_;
  std::shared_ptr<const TextFetch> fetch_;
  Now now_;
  StartThread start_;
};

}  // namespace ostrel::client_link
