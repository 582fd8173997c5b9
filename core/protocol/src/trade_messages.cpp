#include <ostrel/protocol/trade_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<TradeOpenTradeNegotiations> TradeOpenTradeNegotiations::read(Reader& reader) {
  return fields::read_as<TradeOpenTradeNegotiations>(
      reader, [](TradeOpenTradeNegotiations& m) { return std::tie(m.partner); });
}
Result<void> TradeOpenTradeNegotiations::write(Writer& writer) const {
  return fields::put_all(writer, partner);
}

OSTREL_FIELDLESS_RECORD(TradeCloseTradeNegotiations)

Result<TradeAddToTrade> TradeAddToTrade::read(Reader& reader) {
  return fields::read_as<TradeAddToTrade>(
      reader, [](TradeAddToTrade& m) { return std::tie(m.item, m.slot); });
}
Result<void> TradeAddToTrade::write(Writer& writer) const {
  return fields::put_all(writer, item, slot);
}

Result<TradeAcceptTradeRequest> TradeAcceptTradeRequest::read(Reader& reader) {
  return fields::read_as<TradeAcceptTradeRequest>(
      reader, [](TradeAcceptTradeRequest& m) { return std::tie(m.trade); });
}
Result<void> TradeAcceptTradeRequest::write(Writer& writer) const {
  return fields::put_all(writer, trade);
}

OSTREL_FIELDLESS_RECORD(TradeDeclineTradeRequest)

Result<TradeRegisterTrade> TradeRegisterTrade::read(Reader& reader) {
  return fields::read_as<TradeRegisterTrade>(
      reader, [](TradeRegisterTrade& m) { return std::tie(m.initiator, m.partner, m.stamp); });
}
Result<void> TradeRegisterTrade::write(Writer& writer) const {
  return fields::put_all(writer, initiator, partner, stamp);
}

Result<TradeOpenTrade> TradeOpenTrade::read(Reader& reader) {
  return fields::read_as<TradeOpenTrade>(reader,
                                         [](TradeOpenTrade& m) { return std::tie(m.source); });
}
Result<void> TradeOpenTrade::write(Writer& writer) const {
  return fields::put_all(writer, source);
}

Result<TradeCloseTrade> TradeCloseTrade::read(Reader& reader) {
  return fields::read_as<TradeCloseTrade>(reader,
                                          [](TradeCloseTrade& m) { return std::tie(m.reason); });
}
Result<void> TradeCloseTrade::write(Writer& writer) const {
  return fields::put_all(writer, reason);
}

Result<TradeAddToTradeRecv> TradeAddToTradeRecv::read(Reader& reader) {
  return fields::read_as<TradeAddToTradeRecv>(reader, [](TradeAddToTradeRecv& m) {
    return std::tie(m.item, m.side, m.container_properties);
  });
}
Result<void> TradeAddToTradeRecv::write(Writer& writer) const {
  return fields::put_all(writer, item, side, container_properties);
}

Result<TradeRemoveFromTrade> TradeRemoveFromTrade::read(Reader& reader) {
  return fields::read_as<TradeRemoveFromTrade>(
      reader, [](TradeRemoveFromTrade& m) { return std::tie(m.item, m.side); });
}
Result<void> TradeRemoveFromTrade::write(Writer& writer) const {
  return fields::put_all(writer, item, side);
}

Result<TradeAcceptTradeRecv> TradeAcceptTradeRecv::read(Reader& reader) {
  return fields::read_as<TradeAcceptTradeRecv>(
      reader, [](TradeAcceptTradeRecv& m) { return std::tie(m.source); });
}
Result<void> TradeAcceptTradeRecv::write(Writer& writer) const {
  return fields::put_all(writer, source);
}

Result<TradeDeclineTradeRecv> TradeDeclineTradeRecv::read(Reader& reader) {
  return fields::read_as<TradeDeclineTradeRecv>(
      reader, [](TradeDeclineTradeRecv& m) { return std::tie(m.source); });
}
Result<void> TradeDeclineTradeRecv::write(Writer& writer) const {
  return fields::put_all(writer, source);
}

OSTREL_FIELDLESS_RECORD(TradeResetTradeRequest)

Result<TradeResetTradeRecv> TradeResetTradeRecv::read(Reader& reader) {
  return fields::read_as<TradeResetTradeRecv>(
      reader, [](TradeResetTradeRecv& m) { return std::tie(m.source); });
}
Result<void> TradeResetTradeRecv::write(Writer& writer) const {
  return fields::put_all(writer, source);
}

Result<TradeTradeFailure> TradeTradeFailure::read(Reader& reader) {
  return fields::read_as<TradeTradeFailure>(
      reader, [](TradeTradeFailure& m) { return std::tie(m.item, m.reason); });
}
Result<void> TradeTradeFailure::write(Writer& writer) const {
  return fields::put_all(writer, item, reason);
}

OSTREL_FIELDLESS_RECORD(TradeClearTradeAcceptance)

void write_form(std::string& out, const Trade& v) {
  RecordForm(out, "Trade")
      .field("self_list", v.self_list)
      .field("partner_list", v.partner_list)
      .field("partner", v.partner)
      .field("stamp", v.stamp)
      .field("status", v.status)
      .field("initiator", v.initiator)
      .field("accepted", v.accepted)
      .field("partner_accepted", v.partner_accepted)
      .end();
}

void write_form(std::string& out, const TradeOpenTradeNegotiations& v) {
  RecordForm(out, "TradeOpenTradeNegotiations").field("partner", v.partner).end();
}

void write_form(std::string& out, const TradeAddToTrade& v) {
  RecordForm(out, "TradeAddToTrade").field("item", v.item).field("slot", v.slot).end();
}

void write_form(std::string& out, const TradeAcceptTradeRequest& v) {
  primitives::write_wrapped(out, "TradeAcceptTradeRequest", v.trade);
}

void write_form(std::string& out, const TradeRegisterTrade& v) {
  RecordForm(out, "TradeRegisterTrade")
      .field("initiator", v.initiator)
      .field("partner", v.partner)
      .field("stamp", v.stamp)
      .end();
}

void write_form(std::string& out, const TradeOpenTrade& v) {
  RecordForm(out, "TradeOpenTrade").field("source", v.source).end();
}

void write_form(std::string& out, const TradeCloseTrade& v) {
  RecordForm(out, "TradeCloseTrade").field("reason", v.reason).end();
}

void write_form(std::string& out, const TradeAddToTradeRecv& v) {
  RecordForm(out, "TradeAddToTradeRecv")
      .field("item", v.item)
      .field("side", v.side)
      .field("container_properties", v.container_properties)
      .end();
}

void write_form(std::string& out, const TradeRemoveFromTrade& v) {
  RecordForm(out, "TradeRemoveFromTrade").field("item", v.item).field("side", v.side).end();
}

void write_form(std::string& out, const TradeAcceptTradeRecv& v) {
  RecordForm(out, "TradeAcceptTradeRecv").field("source", v.source).end();
}

void write_form(std::string& out, const TradeDeclineTradeRecv& v) {
  RecordForm(out, "TradeDeclineTradeRecv").field("source", v.source).end();
}

void write_form(std::string& out, const TradeResetTradeRecv& v) {
  RecordForm(out, "TradeResetTradeRecv").field("source", v.source).end();
}

void write_form(std::string& out, const TradeTradeFailure& v) {
  RecordForm(out, "TradeTradeFailure").field("item", v.item).field("reason", v.reason).end();
}

// The text form lists the item lists first; on the wire they come last.
Result<Trade> Trade::read(Reader& reader) {
  return fields::read_as<Trade>(reader, [](Trade& m) {
    return std::tie(m.partner, m.stamp, m.status, m.initiator, m.accepted, m.partner_accepted,
                    m.self_list, m.partner_list);
  });
}
Result<void> Trade::write(Writer& writer) const {
  return fields::put_all(writer, partner, stamp, status, initiator, accepted, partner_accepted,
                         self_list, partner_list);
}

}  // namespace ostrel::protocol
