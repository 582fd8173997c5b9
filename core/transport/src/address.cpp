#include <ostrel/transport/address.hpp>

#include <fmt/format.h>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

SocketAddress SocketAddress::v4(std::uint32_t address, std::uint16_t port) {
  SocketAddress a;
  a.family = Family::V4;
  a.ip[0] = static_cast<std::uint8_t>(address >> 24);
  a.ip[1] = static_cast<std::uint8_t>(address >> 16);
  a.ip[2] = static_cast<std::uint8_t>(address >> 8);
  a.ip[3] = static_cast<std::uint8_t>(address);
  a.port = port;
  return a;
}

std::uint32_t SocketAddress::v4_value() const {
  return static_cast<std::uint32_t>(ip[0]) << 24 | static_cast<std::uint32_t>(ip[1]) << 16 |
         static_cast<std::uint32_t>(ip[2]) << 8 | ip[3];
}

bool SocketAddress::same_host(const SocketAddress& other) const {
  if (family != other.family) {
    return false;
  }
  if (family == Family::V4) {
    return v4_value() == other.v4_value();
  }
  return ip == other.ip;
}

std::string SocketAddress::to_string() const {
  if (family == Family::V4) {
    return fmt::format("{}.{}.{}.{}:{}", ip[0], ip[1], ip[2], ip[3], port);
  }
  std::string out = "[";
  for (std::size_t i = 0; i < 16; i += 2) {
    if (i != 0) {
      out += ':';
    }
    out += fmt::format("{:x}", ip[i] << 8 | ip[i + 1]);
  }
  out += fmt::format("]:{}", port);
  return out;
}

std::optional<SocketAddress> port_above(const SocketAddress& address) {
  if (address.port == 0xFFFF) {
    return std::nullopt;
  }
  SocketAddress above = address;
  above.port = static_cast<std::uint16_t>(address.port + 1);
  return above;
}

void write_form(std::string& out, const SocketAddress& address) {
  primitives::write_wrapped(out, "SocketAddress", address.to_string());
}

}  // namespace ostrel::transport
