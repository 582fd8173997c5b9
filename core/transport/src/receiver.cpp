#include <ostrel/primitives/try.hpp>
#include <ostrel/transport/receiver.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/optional.hpp>

namespace ostrel::transport {

template <class Packet>
std::expected<Accepted, RejectReason> ReceiverData::accept_packet(const Packet& packet) {
  const ProtoHeader& header = packet.header;
  const bool encrypted = header.has(flag::EncryptedChecksum);
  SeqClaim claim;
  if (header.seq_ != 0) {
    if (recipient == 0) {
      return std::unexpected(RejectReason::NoConnection);
    }
    auto claimed = OSTREL_TRY(window.process_new_seq_num(header, incoming));
    claim = claimed;
  } else if (encrypted) {
    return std::unexpected(RejectReason::EncryptedWithoutSequence);
  }
  if (packet.expected_checksum(claim.key.value_or(0)) != header.checksum_) {
    // Nothing was taken from the window, so an old number keeps its word for a resend and
    // a number ahead keeps the word drawn for it in the look-ahead cache.
    return std::unexpected(RejectReason::ChecksumMismatch);
  }
  window.commit(header, incoming);
  return Accepted{claim.key};
}

std::expected<Accepted, RejectReason> ReceiverData::accept(const ParsedPacket& packet) {
  return accept_packet(packet);
}

std::expected<Accepted, RejectReason> ReceiverData::accept(const PacketView& packet) {
  return accept_packet(packet);
}

std::optional<FlowReport> ReceiverData::account_datagram(std::uint16_t interval,
                                                         std::uint32_t length) {
  if (flow_interval == 0) {
    flow_interval = interval;
    flow_bytes = length;
    return std::nullopt;
  }
  if (!seq16_newer(interval, flow_interval)) {
    flow_bytes += length;
    return std::nullopt;
  }
  FlowReport report{flow_bytes, flow_interval};
  flow_interval = interval;
  flow_bytes = length;
  return report;
}

std::vector<std::uint32_t> ReceiverData::get_naks() const {
  return window.naks(kMaxSequenceIds);
}

Bytes flow_body(const FlowReport& report) {
  Bytes body;
  primitives::le::append_u32(body, report.bytes);
  primitives::le::append_u16(body, report.interval);
  return body;
}

void write_form(std::string& out, const Accepted& a) {
  primitives::RecordForm(out, "Accepted").field("key", a.key).end();
}

void write_form(std::string& out, const FlowReport& r) {
  primitives::RecordForm(out, "FlowReport")
      .field("bytes", r.bytes)
      .field("interval", r.interval)
      .end();
}

}  // namespace ostrel::transport
