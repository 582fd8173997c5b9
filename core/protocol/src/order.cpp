#include <ostrel/protocol/order.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::protocol {

void OrderedActionHeader::write(Writer& writer) const {
  writer.u32(kGameActionOpcode);
  writer.u32(sequence);
}

std::optional<OrderedEventHeader> OrderedEventHeader::read(Reader& reader) {
  // Read from a copy and commit only a whole header: a cut-off or foreign header leaves
  // the caller's position where it was.
  Reader probe = reader;
  auto magic = probe.u32();
  if (!magic || *magic != kGameEventOpcode) {
    return std::nullopt;
  }
  auto object = probe.u32();
  if (!object) {
    return std::nullopt;
  }
  auto sequence = probe.u32();
  if (!sequence) {
    return std::nullopt;
  }
  reader = probe;
  return OrderedEventHeader{*object, *sequence};
}

void OrderedEventHeader::write(Writer& writer) const {
  writer.u32(kGameEventOpcode);
  writer.u32(object);
  writer.u32(sequence);
}

void write_form(std::string& out, const OrderedActionHeader& header) {
  primitives::RecordForm(out, "OrderedActionHeader").field("sequence", header.sequence).end();
}

void write_form(std::string& out, const OrderedEventHeader& header) {
  primitives::RecordForm(out, "OrderedEventHeader")
      .field("object", header.object)
      .field("sequence", header.sequence)
      .end();
}

}  // namespace ostrel::protocol
