#include <ostrel/transport/net_error.hpp>

#include <fmt/format.h>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

NetError NetError::from_wire(WireError error) {
  NetError e;
  e.kind = NetErrorKind::Wire;
  e.wire = error;
  return e;
}

NetError NetError::socket(int os_code, std::string text) {
  NetError e;
  e.kind = NetErrorKind::Socket;
  e.os_code = os_code;
  e.text = std::move(text);
  return e;
}

NetError NetError::bad_host(std::string_view spec, std::string_view reason) {
  NetError e;
  e.kind = NetErrorKind::BadHost;
  e.text.assign(spec);
  e.reason.assign(reason);
  return e;
}

NetError NetError::bad_interface(std::string_view spec, std::string_view reason) {
  NetError e = bad_host(spec, reason);
  e.kind = NetErrorKind::BadInterface;
  return e;
}

std::string NetError::message() const {
  switch (kind) {
    case NetErrorKind::Wire:
      return fmt::format("malformed packet: {}", wire.message());
    case NetErrorKind::Socket:
      return fmt::format("socket: {}", text);
    case NetErrorKind::BadHost:
      return fmt::format("bad host specification {}: {}", primitives::to_form(text), reason);
    case NetErrorKind::BadInterface:
      return fmt::format("bad interface specification {}: {}", primitives::to_form(text), reason);
  }
  return {};
}

void write_form(std::string& out, const NetError& e) {
  switch (e.kind) {
    case NetErrorKind::Wire:
      primitives::write_wrapped(out, "Wire", e.wire);
      return;
    case NetErrorKind::Socket:
      primitives::RecordForm(out, "Socket").field("code", e.os_code).field("text", e.text).end();
      return;
    case NetErrorKind::BadHost:
    case NetErrorKind::BadInterface:
      primitives::RecordForm(out, e.kind == NetErrorKind::BadHost ? "BadHost" : "BadInterface")
          .field("spec", e.text)
          .field("reason", e.reason)
          .end();
      return;
  }
}

}  // namespace ostrel::transport
