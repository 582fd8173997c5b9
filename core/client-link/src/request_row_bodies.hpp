#pragma once

// The bodies of the rows of request_rows.hpp; only the request_rows_N.cpp units include
// this, each instantiating its own range of kinds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include <ostrel/protocol/actions.hpp>

#include "request_rows.hpp"

namespace ostrel::client_link::request_detail {

template <std::size_t I>
bool send_kind(client_net::SessionCore& session, const client_model::Request& request) {
  using Record = std::variant_alternative_t<I, client_model::RequestRecord>;
  const Record& record = *std::get_if<I>(&request.record());
  if constexpr (std::is_same_v<Record, protocol::SendToRoomById>) {
    // The chat-room service's request: bare on Logon, whatever the table says.
    return session.send_quentar_chat(record).has_value();
  } else {
    if (protocol::outbound_kind(static_cast<std::uint32_t>(Record::OPCODE)).kind ==
        protocol::OutboundKind::Kind::Bare) {
      return session.send_bare(record);
    }
    auto sent = session.send_action(record);
    if (!sent) {
      report_unsent(request, sent.error());
      return false;
    }
    return true;
  }
}

template <std::size_t First, std::size_t... J>
constexpr std::array<SendRow, sizeof...(J)> rows_from(std::index_sequence<J...>) {
  return {{&send_kind<First + J>...}};
}

template <std::size_t U>
std::span<const SendRow> unit_rows() {
  constexpr std::size_t first = U * kKindsPerUnit;
  constexpr std::size_t count = std::min(kKindsPerUnit, client_model::kRequestKindCount - first);
  static constexpr std::array<SendRow, count> rows =
      rows_from<first>(std::make_index_sequence<count>{});
  return rows;
}

}  // namespace ostrel::client_link::request_detail
