#include <ostrel/client-model/request.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/actions.hpp>

namespace ostrel::client_model {

namespace {

// Every alternative is a message record whose opcode is the one its kind row names, so a
// kinds list edited out of step with the message catalogue stops the build.
template <std::size_t... I>
constexpr bool records_match_rows(std::index_sequence<I...>) {
  return ((protocol::Message<std::variant_alternative_t<I, RequestRecord>> &&
           std::variant_alternative_t<I, RequestRecord>::OPCODE == kRequestKinds[I].opcode) &&
          ...);
}
static_assert(records_match_rows(std::make_index_sequence<kRequestKindCount>{}));

}  // namespace

Request::Request(const Request& other) = default;
Request::Request(Request&& other) noexcept = default;
Request& Request::operator=(const Request& other) = default;
Request& Request::operator=(Request&& other) noexcept = default;
Request::~Request() = default;
bool Request::operator==(const Request& other) const {
  return record_ == other.record_;
}

protocol::Result<protocol::Bytes> Request::write_body() const {
  return std::visit([](const auto& record) { return protocol::write_body(record); }, record_);
}

// The body is laid out the same after a 4-byte opcode as after the 12-byte action header
// (string padding counts from the message start, and both headers are whole words), so the
// blob and the action are the header followed by that one body.
protocol::Result<protocol::Bytes> Request::write_blob() const {
  protocol::Result<protocol::Bytes> body = write_body();
  if (!body) {
    return body;
  }
  protocol::Writer writer(0);
  writer.u32(opcode());
  writer.bytes(*body);
  return std::move(writer).finish();
}

protocol::Result<protocol::Bytes> Request::pack_action(std::uint32_t sequence) const {
  protocol::Result<protocol::Bytes> body = write_body();
  if (!body) {
    return body;
  }
  protocol::Bytes packed = protocol::pack_fieldless_action(sequence, opcode());
  packed.insert(packed.end(), body->begin(), body->end());
  return packed;
}

void write_form(std::string& out, const Request& request) {
  std::visit(
      [&](const auto& record) {
        out += request.info().name;
        out += '(';
        using primitives::write_form;
        using protocol::write_form;
        write_form(out, record);
        out += ')';
      },
      request.record());
}

void send_spellbook_filter(RequestSink& sink, std::uint32_t filter_mask) {
  sink.send(protocol::CharacterSpellbookFilterEvent{filter_mask});
}

}  // namespace ostrel::client_model
