#include <fmt/format.h>

#include <ostrel/assets/mappings.hpp>
#include <ostrel/assets/string_table.hpp>
#include <ostrel/client-config/connect_failure.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_config {

void write_form(std::string& out, const ConnectFailure& failure) {
  std::string style = "0x";
  primitives::write_hex(style, failure.style, 8);
  primitives::RecordForm(out, "ConnectFailure")
      .field("title", failure.title)
      .field("text", failure.text)
      .raw_field("style", style)
      .field("shown", failure.shown)
      .raw_field("code", transport::name(failure.code))
      .end();
}

namespace connect_failure {

namespace {

constexpr std::uint32_t kRowMissing = 2;
constexpr std::uint32_t kTableUnreadable = 3;
constexpr std::uint32_t kRowHasVariables = 6;

}  // namespace

Row resolve_row(const primitives::AssetSource& store, std::uint32_t table_value,
                std::uint32_t string_id) {
  const auto table = assets::did_by_enum(store, kTableEnum, table_value);
  if (!table) {
    return Row{primitives::DataId{0}, kTableUnreadable};
  }
  const auto bytes = store.read(*table);
  if (!bytes) {
    return Row{*table, kTableUnreadable};
  }
  const auto decoded =
      assets::StringTable::decode_payload_in(store.container_era_of(*table), *table, *bytes);
  if (!decoded) {
    return Row{*table, kTableUnreadable};
  }
  for (const auto& [id, entry] : decoded->strings) {
    if (id != string_id) {
      continue;
    }
    if (entry.strings.empty()) {
      return Row{*table, kRowMissing};
    }
    if (!entry.variables.empty()) {
      return Row{*table, kRowHasVariables};
    }
    return Row{*table, assets::escape::unescape(entry.strings.front())};
  }
  return Row{*table, kRowMissing};
}

std::string connect_failure_text(std::uint32_t string_id, primitives::DataId table,
                                 const RowResult& row) {
  std::string inner;
  if (const auto* text = std::get_if<std::string>(&row)) {
    inner = fmt::format("({})", *text);
  } else {
    inner = fmt::format("<could not render string: table 0x{:08X} token 0x{:08X}. Reason = {}>",
                        table.value, string_id, std::get<std::uint32_t>(row));
  }
  return fmt::format("Failed to establish connection to the server: {} (0x{:8X}:0x{:08X})", inner,
                     table.value, string_id);
}

ConnectFailure connect_failure(transport::NetErrorCode code, const primitives::AssetSource& store) {
  const auto string_id = transport::string_id(code);
  const auto row = resolve_row(store, kTableValue, string_id);
  return ConnectFailure{
      "Game Error", connect_failure_text(string_id, row.table, row.result), kStyle, false, code,
  };
}

}  // namespace connect_failure

}  // namespace ostrel::client_config
