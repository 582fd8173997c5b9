#include <ostrel/client-link/wire1999.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_link::kc1999 {

void write_form(std::string& out, const Close& close) {
  using Kind = Close::Kind;
  switch (close.kind) {
    case Kind::Refused:
      primitives::RecordForm(out, "Refused")
          .raw_field("string_id", primitives::hex(close.string_id, 8))
          .raw_field("table_id", primitives::hex(close.table_id, 8))
          .end();
      return;
    case Kind::VersionMismatch:
      out += "VersionMismatch";
      return;
    case Kind::LoginTimedOut:
      out += "LoginTimedOut";
      return;
    case Kind::TimedOut:
      out += "TimedOut";
      return;
    case Kind::ServerDisconnected:
      out += "ServerDisconnected";
      return;
    case Kind::NetError:
      out += "NetError";
      return;
    case Kind::BadGrant:
      out += "BadGrant";
      return;
    case Kind::LoggedOff:
      out += "LoggedOff";
      return;
  }
}

const Wire1999* built_in() {
  // The 1999 link is a component of its own that this build does not hold yet.
  return nullptr;
}

}  // namespace ostrel::client_link::kc1999
