#include <ostrel/client-link/requests.hpp>

#include <array>
#include <cstddef>

#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include "request_rows.hpp"

namespace ostrel::client_link {

namespace request_detail {

void report_unsent(const client_model::Request& request, const client_net::SessionError& error) {
  if (error.kind == client_net::SessionError::Kind::Encoding) {
    primitives::log::warn(log_targets::kRequests, "{} would not encode: {}",
                          primitives::to_form(request), error.message());
  } else {
    primitives::log::debug(log_targets::kRequests, "{} was not taken by the link",
                           request.info().name);
  }
}

namespace {

using Units = std::array<std::span<const SendRow> (*)(), kRowUnits>;

constexpr Units kUnits{&unit_rows<0>, &unit_rows<1>, &unit_rows<2>, &unit_rows<3>,
                       &unit_rows<4>, &unit_rows<5>, &unit_rows<6>, &unit_rows<7>};

SendRow row_of(client_model::RequestKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return kUnits[index / kKindsPerUnit]()[index % kKindsPerUnit];
}

}  // namespace

}  // namespace request_detail

bool send_request(client_net::SessionCore& session, const client_model::Request& request) {
  return request_detail::row_of(request.kind())(session, request);
}

}  // namespace ostrel::client_link
