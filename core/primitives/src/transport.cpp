#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/transport.hpp>

namespace ostrel::primitives {

void write_form(std::string& out, QueueKind kind) {
  switch (kind) {
    case QueueKind::Control:
      out += "Control";
      return;
    case QueueKind::Weenie:
      out += "Weenie";
      return;
    case QueueKind::Logon:
      out += "Logon";
      return;
    case QueueKind::ClientCache:
      out += "ClientCache";
      return;
    case QueueKind::UiQueue:
      out += "UiQueue";
      return;
    case QueueKind::WorldObjects:
      out += "WorldObjects";
      return;
    case QueueKind::Other:
      out += "Other";
      return;
  }
  out += "Other";
}

void write_form(std::string& out, NetQueue queue) {
  write_form(out, queue.kind());
  if (queue.kind() == QueueKind::Other) {
    out += '(';
    write_form(out, queue.other_id());
    out += ')';
  }
}

void write_form(std::string& out, const IncomingMessage& message) {
  RecordForm(out, "IncomingMessage")
      .field("body", message.body)
      .field("stamp", message.stamp)
      .field("opcode", message.opcode)
      .field("queue", message.queue)
      .field("fragment_word", message.fragment_word)
      .end();
}

void write_form(std::string& out, SendAs kind) {
  out += kind == SendAs::GameAction ? "GameAction" : "Message";
}

}  // namespace ostrel::primitives
