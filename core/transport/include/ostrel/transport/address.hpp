#pragma once

// A numeric socket address as the driver and the socket exchange it. Host names never get
// this far: they are resolved off the frame thread first.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::transport {

struct SocketAddress {
  enum class Family : std::uint8_t { V4, V6 };

  Family family = Family::V4;
  // IPv4 uses the first four bytes, in network order.
  std::array<std::uint8_t, 16> ip{};
  std::uint16_t port = 0;

  // `address` is the 32-bit value with the first octet most significant.
  static SocketAddress v4(std::uint32_t address, std::uint16_t port);
  static SocketAddress loopback(std::uint16_t port) { return v4(0x7F000001u, port); }

  std::uint32_t v4_value() const;
  bool is_v4() const { return family == Family::V4; }

  // Same family and address; the port is not compared (servers answer from other ports).
  bool same_host(const SocketAddress& other) const;

  // "127.0.0.1:7304", or "[hex groups]:port" for IPv6.
  std::string to_string() const;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

// The same host one port up, where a server listens for the client's command channel and
// its connect acknowledgement. None for port 65535: wrapping to port 0 would send the
// packet somewhere else entirely.
std::optional<SocketAddress> port_above(const SocketAddress& address);

void write_form(std::string& out, const SocketAddress& address);

}  // namespace ostrel::transport
