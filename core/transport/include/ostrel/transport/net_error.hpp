#pragma once

// The network driver's error: a malformed packet, an operating-system socket failure, or a
// server or interface address text that cannot be used.

#include <cstdint>
#include <string>
#include <string_view>

#include <ostrel/transport/error.hpp>

namespace ostrel::transport {

enum class NetErrorKind : std::uint8_t { Wire, Socket, BadHost, BadInterface };

struct NetError {
  NetErrorKind kind = NetErrorKind::Wire;
  WireError wire;      // Wire
  int os_code = 0;     // Socket: the errno value, 0 when none applies
  std::string text;    // Socket: the system's text; BadHost/BadInterface: the address text
  std::string reason;  // BadHost/BadInterface

  static NetError from_wire(WireError error);
  static NetError socket(int os_code, std::string text);
  static NetError bad_host(std::string_view spec, std::string_view reason);
  static NetError bad_interface(std::string_view spec, std::string_view reason);

  // The display text; a host or interface text is shown quoted with escapes.
  std::string message() const;

  friend bool operator==(const NetError&, const NetError&) = default;
};

void write_form(std::string& out, const NetError& error);

}  // namespace ostrel::transport
