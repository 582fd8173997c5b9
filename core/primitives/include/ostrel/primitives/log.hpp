#pragma once

// The project's logging facility. Libraries log through these functions with a target
// naming their component ("ostrel::dat", "ostrel::trace::net"); the program installs the
// sink that filters, formats and writes the lines. Until a sink is installed, warnings and
// errors go to standard error and everything else is dropped.
//
//   log::info("ostrel::dat", "opened {} with {} records", path, count);
//
// Never log a secret: passwords, tokens, the login request.

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <utility>

namespace ostrel::primitives::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

using Sink = std::function<void(Level level, std::string_view target, std::string_view line)>;
using Filter = std::function<bool(Level level, std::string_view target)>;

// Installs the sink and its filter; an empty sink restores the default.
void install(Sink sink, Filter filter);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view line);

template <class... Args>
void emit(Level level, std::string_view target, fmt::format_string<Args...> format,
          Args&&... args) {
  if (enabled(level, target)) {
    write(level, target, fmt::format(format, std::forward<Args>(args)...));
  }
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  emit(Level::Trace, target, format, std::forward<Args>(args)...);
}

}  // namespace ostrel::primitives::log
