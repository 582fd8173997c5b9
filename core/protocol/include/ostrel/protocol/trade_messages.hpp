#pragma once

// Trade messages: the player-to-player trade window. The client opens, fills, accepts,
// declines, resets and closes a trade; the server registers it and reports each side's
// additions, removals, acceptances, failures and the close. Codes such as status, reason and
// side travel as plain numbers.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/public_description.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct Trade {
  std::vector<ContentProfile> self_list;
  std::vector<ContentProfile> partner_list;
  ObjectId partner;
  double stamp = 0;
  std::uint32_t status = 0;
  std::int32_t initiator = 0;
  std::int32_t accepted = 0;
  std::int32_t partner_accepted = 0;

  static Result<Trade> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const Trade&) const = default;
};

struct TradeOpenTradeNegotiations {
  static constexpr std::uint32_t OPCODE = 0x01F6;
  ObjectId partner;

  static Result<TradeOpenTradeNegotiations> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeOpenTradeNegotiations&) const = default;
};

struct TradeCloseTradeNegotiations {
  static constexpr std::uint32_t OPCODE = 0x01F7;

  static Result<TradeCloseTradeNegotiations> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeCloseTradeNegotiations&) const = default;
};

struct TradeAddToTrade {
  static constexpr std::uint32_t OPCODE = 0x01F8;
  ObjectId item;
  std::uint32_t slot = 0;

  static Result<TradeAddToTrade> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeAddToTrade&) const = default;
};

struct TradeAcceptTradeRequest {
  static constexpr std::uint32_t OPCODE = 0x01FA;
  Trade trade;

  static Result<TradeAcceptTradeRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeAcceptTradeRequest&) const = default;
};

struct TradeDeclineTradeRequest {
  static constexpr std::uint32_t OPCODE = 0x01FB;

  static Result<TradeDeclineTradeRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeDeclineTradeRequest&) const = default;
};

struct TradeRegisterTrade {
  static constexpr std::uint32_t OPCODE = 0x01FD;
  ObjectId initiator;
  ObjectId partner;
  double stamp = 0;

  static Result<TradeRegisterTrade> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeRegisterTrade&) const = default;
};

struct TradeOpenTrade {
  static constexpr std::uint32_t OPCODE = 0x01FE;
  ObjectId source;

  static Result<TradeOpenTrade> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeOpenTrade&) const = default;
};

struct TradeCloseTrade {
  static constexpr std::uint32_t OPCODE = 0x01FF;
  std::uint32_t reason = 0;

  static Result<TradeCloseTrade> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeCloseTrade&) const = default;
};

struct TradeAddToTradeRecv {
  static constexpr std::uint32_t OPCODE = 0x0200;
  ObjectId item;
  std::uint32_t side = 0;
  std::uint32_t container_properties = 0;

  static Result<TradeAddToTradeRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeAddToTradeRecv&) const = default;
};

struct TradeRemoveFromTrade {
  static constexpr std::uint32_t OPCODE = 0x0201;
  ObjectId item;
  std::uint32_t side = 0;

  static Result<TradeRemoveFromTrade> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeRemoveFromTrade&) const = default;
};

struct TradeAcceptTradeRecv {
  static constexpr std::uint32_t OPCODE = 0x0202;
  ObjectId source;

  static Result<TradeAcceptTradeRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeAcceptTradeRecv&) const = default;
};

struct TradeDeclineTradeRecv {
  static constexpr std::uint32_t OPCODE = 0x0203;
  ObjectId source;

  static Result<TradeDeclineTradeRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeDeclineTradeRecv&) const = default;
};

struct TradeResetTradeRequest {
  static constexpr std::uint32_t OPCODE = 0x0204;

  static Result<TradeResetTradeRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeResetTradeRequest&) const = default;
};

struct TradeResetTradeRecv {
  static constexpr std::uint32_t OPCODE = 0x0205;
  ObjectId source;

  static Result<TradeResetTradeRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeResetTradeRecv&) const = default;
};

struct TradeTradeFailure {
  static constexpr std::uint32_t OPCODE = 0x0207;
  ObjectId item;
  std::uint32_t reason = 0;

  static Result<TradeTradeFailure> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeTradeFailure&) const = default;
};

struct TradeClearTradeAcceptance {
  static constexpr std::uint32_t OPCODE = 0x0208;

  static Result<TradeClearTradeAcceptance> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TradeClearTradeAcceptance&) const = default;
};

void write_form(std::string& out, const Trade& value);
void write_form(std::string& out, const TradeOpenTradeNegotiations& value);
void write_form(std::string& out, const TradeCloseTradeNegotiations& value);
void write_form(std::string& out, const TradeAddToTrade& value);
void write_form(std::string& out, const TradeAcceptTradeRequest& value);
void write_form(std::string& out, const TradeDeclineTradeRequest& value);
void write_form(std::string& out, const TradeRegisterTrade& value);
void write_form(std::string& out, const TradeOpenTrade& value);
void write_form(std::string& out, const TradeCloseTrade& value);
void write_form(std::string& out, const TradeAddToTradeRecv& value);
void write_form(std::string& out, const TradeRemoveFromTrade& value);
void write_form(std::string& out, const TradeAcceptTradeRecv& value);
void write_form(std::string& out, const TradeDeclineTradeRecv& value);
void write_form(std::string& out, const TradeResetTradeRequest& value);
void write_form(std::string& out, const TradeResetTradeRecv& value);
void write_form(std::string& out, const TradeTradeFailure& value);
void write_form(std::string& out, const TradeClearTradeAcceptance& value);

}  // namespace ostrel::protocol
