#pragma once

// How the launcher's records show in a failed expectation.

#include <ostrel/launch/state.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <ostream>

namespace ostrel::launch {

inline void PrintTo(const LauncherState& state, std::ostream* out) {
  const auto text = state.text();
  *out << (text ? *text : text.error());
}

inline void PrintTo(const LoadNote& note, std::ostream* out) {
  *out << primitives::to_form(note);
}

}  // namespace ostrel::launch
