#pragma once

// The target filter of the logging facility, read from the text a player gives ("--log",
// "Log.Level"): comma-separated directives, each a bare level, which applies to every target,
// or "target=level". A target's level is that of the longest directive target that is the
// whole target or a prefix of it ending at "::" ("ostrel::dat" covers "ostrel::dat::store",
// never "ostrel::database"); a target that no directive names takes the bare level, or info
// when there is none. Levels are error, warn, info, debug, trace and off, in any case; a
// later directive for the same target replaces an earlier one; blanks around directives and
// empty directives are passed over.
//
//   "debug"                           everything at debug
//   "warn,ostrel::dat=trace"          the data store traced, the rest at warn
//   "ostrel::trace::net=trace"        the network trace on, the rest at info

#include <ostrel/primitives/log.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::primitives::log {

class TargetFilter {
 public:
  // Every target at `level`.
  static TargetFilter at(Level level);
  // The filter, or a lower-case phrase saying why the text is not one.
  static std::expected<TargetFilter, std::string> parse(std::string_view text);

  bool accepts(Level level, std::string_view target) const;
  // The most verbose level any target takes (error when every target is off, which still
  // refuses everything through `accepts`).
  Level most_verbose() const;

 private:
  struct Directive {
    std::string target;
    std::optional<Level> level;  // none: off
  };

  // Longest target first, so that the first match is the longest.
  std::vector<Directive> directives_;
  std::optional<Level> fallback_ = Level::Info;
};

}  // namespace ostrel::primitives::log
