#pragma once

// Two clock values that must never be mixed up: a time on the server's clock as the
// protocol carries it, and a time on the client's own clock (the packet layer stamps sent
// packets with it). Both are seconds in a 64-bit float.

#include <compare>
#include <string>

namespace ostrel::primitives {

struct ServerTime {
  double value = 0.0;

  friend constexpr auto operator<=>(const ServerTime&, const ServerTime&) = default;
};

struct LocalTime {
  double value = 0.0;

  friend constexpr auto operator<=>(const LocalTime&, const LocalTime&) = default;
};

// Diagnostic forms: ServerTime(12.5), LocalTime(0.0).
void write_form(std::string& out, ServerTime time);
void write_form(std::string& out, LocalTime time);

}  // namespace ostrel::primitives
