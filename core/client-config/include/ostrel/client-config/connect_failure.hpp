#pragma once

// The message shown when a login fails before the link ever connected: the failure's text
// from the game's string table, framed by a fixed sentence with both ids.

#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/transport/handshake.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::client_config {

struct ConnectFailure {
  std::string title;
  std::string text;
  std::uint32_t style = 0;
  bool shown = false;
  transport::NetErrorCode code{};
  friend bool operator==(const ConnectFailure&, const ConnectFailure&) = default;
};

void write_form(std::string& out, const ConnectFailure& failure);

namespace connect_failure {

// The message box style: error icon, brought to the foreground, topmost.
inline constexpr std::uint32_t kStyle = 0x00050010;
// The string table of the data-id mapper that holds the connection texts.
inline constexpr std::uint32_t kTableEnum = 4;
inline constexpr std::uint32_t kTableValue = 8;

// Why a row could not be rendered: 2 the row is missing or has no first string, 3 the table
// is missing or unreadable, 6 the row carries variables.
using RowResult = std::variant<std::string, std::uint32_t>;

struct Row {
  primitives::DataId table;
  RowResult result;
};

Row resolve_row(const primitives::AssetSource& store, std::uint32_t table_value,
                std::uint32_t string_id);

// "Failed to establish connection to the server: (text) (0x  table:0xstring)".
std::string connect_failure_text(std::uint32_t string_id, primitives::DataId table,
                                 const RowResult& row);

ConnectFailure connect_failure(transport::NetErrorCode code, const primitives::AssetSource& store);

}  // namespace connect_failure

}  // namespace ostrel::client_config
