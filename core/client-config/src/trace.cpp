#include <ostrel/client-config/trace.hpp>
#include <ostrel/primitives/log.hpp>

#include <algorithm>

namespace ostrel::client_config::trace {

namespace log = primitives::log;

std::string hex(std::span<const std::uint8_t> bytes, std::size_t limit) {
  constexpr char kDigits[] = "0123456789abcdef";
  const auto shown = std::min(limit, bytes.size());
  std::string out;
  out.reserve(shown * 2 + 2);
  for (std::size_t i = 0; i < shown; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  if (limit < bytes.size()) {
    out += "..";
  }
  return out;
}

bool net() {
  return log::enabled(log::Level::Debug, kNetTarget);
}
bool raise() {
  return log::enabled(log::Level::Debug, kRaiseTarget);
}
bool notice() {
  return log::enabled(log::Level::Debug, kNoticeTarget);
}
bool camera() {
  return log::enabled(log::Level::Debug, kCameraTarget);
}

}  // namespace ostrel::client_config::trace
