#pragma once

// What a world publishes next to its status address: the status document (JSON) names further
// documents by path, among them its places (for the map) and its portals (for the travel
// planner). Only paths within the status address's own origin are followed, so a status
// document can never send the client to another host. Fetching goes through a function the
// caller supplies; nothing here opens a connection.
//
// Every function runs on the caller's thread and keeps no state.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_link {

// Fetches a text document: its body, or why not (an error whose text ends "HTTP 503" is a
// server that asks to be asked again later).
using TextFetch = std::function<std::expected<std::string, std::string>(std::string_view address)>;
// Fetches at most `limit` bytes: the body, or why not.
using ByteFetch = std::function<std::expected<std::vector<std::uint8_t>, std::string>(
    std::string_view address, std::uint64_t limit)>;

namespace published {

// How many more times a document answered "HTTP 503" is asked for, and how long apart.
inline constexpr int kBusyRetries = 9;
inline constexpr double kBusyWaitSeconds = 3.0;

// The address up to the end of its authority, for "http://" and "https://" addresses whose
// authority is not empty and holds no "@" (no user part that could disguise the host).
std::optional<std::string> origin(std::string_view address);

// A path a status document may name: it starts with "/" but not "//" and holds no white
// space, no control character and no backslash, so the origin followed by it stays within
// the origin.
bool is_own_path(std::string_view path);

struct Documents {
  std::optional<std::string> portals;
  std::optional<std::string> places;
  friend bool operator==(const Documents&, const Documents&) = default;
};

// The places and portals addresses the status document names within the status address's
// origin; the places address asks for the second version of the document.
Documents documents(std::string_view status_address, std::string_view status_text);

struct Read {
  std::optional<std::string> places;
  std::optional<std::string> portals;
  friend bool operator==(const Read&, const Read&) = default;
};

// Sleeps the calling thread for a finite, non-negative number of seconds.
using Wait = std::function<void(double seconds)>;
// Is handed the status document's text once it has been read.
using Observe = std::function<void(std::string_view status_text)>;

// One document through `fetch`, asked for again after a wait while the server answers "HTTP
// 503"; none (logged) on any other error or when the server stays busy.
std::optional<std::string> fetch_patiently(std::string_view address, const TextFetch& fetch,
                                           const Wait& wait);

// The status document, then the places document and (with `portals`) the portals document
// it names.
Read read_with(std::string_view status_address, bool portals, const TextFetch& fetch,
               const Wait& wait, const Observe& observe);

}  // namespace published

}  // namespace ostrel::client_link
