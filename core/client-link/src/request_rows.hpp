#pragma once

// The sender of each request kind, one plain function per kind. The rows are instantiated a
// few kinds to a unit (request_rows_0.cpp ...), so that no unit holds the encoding code of
// all the message records at once; requests.cpp only looks the row up.

#include <cstddef>
#include <span>

#include <ostrel/client-link/requests.hpp>
#include <ostrel/client-net/session_error.hpp>

namespace ostrel::client_link::request_detail {

using SendRow = bool (*)(client_net::SessionCore& session, const client_model::Request& request);

inline constexpr std::size_t kKindsPerUnit = 19;
inline constexpr std::size_t kRowUnits = 8;
static_assert(kKindsPerUnit * kRowUnits >= client_model::kRequestKindCount,
              "every kind needs a unit: add request_rows_N.cpp and count it here");
static_assert(kKindsPerUnit * (kRowUnits - 1) < client_model::kRequestKindCount,
              "a unit would hold no kind");

// The rows of the kinds from U * kKindsPerUnit on, in kind order.
template <std::size_t U>
std::span<const SendRow> unit_rows();

// A game action that did not leave: an encoding failure is logged as the request's.
void report_unsent(const client_model::Request& request, const client_net::SessionError& error);

}  // namespace ostrel::client_link::request_detail
