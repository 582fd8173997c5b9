#include <ostrel/primitives/log_filter.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace ostrel::primitives::log {
namespace {

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool equals_lower(std::string_view text, std::string_view lower) {
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

std::string quoted(std::string_view text) {
  std::string out;
  write_form(out, text);
  return out;
}

// A level name, or none for "off"; an unknown name is an error.
std::expected<std::optional<Level>, std::string> read_level(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, Level>, 5> kLevels{{
      {"error", Level::Error},
      {"warn", Level::Warn},
      {"info", Level::Info},
      {"debug", Level::Debug},
      {"trace", Level::Trace},
  }};
  for (const auto& [name, level] : kLevels) {
    if (equals_lower(text, name)) {
      return std::optional<Level>(level);
    }
  }
  if (equals_lower(text, "off")) {
    return std::optional<Level>();
  }
  return std::unexpected(quoted(text) + " is not a level (error, warn, info, debug, trace or off)");
}

bool target_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':';
}

// The directive's target is the whole target, or a prefix of it ending at "::".
bool covers(std::string_view directive, std::string_view target) {
  if (!target.starts_with(directive)) {
    return false;
  }
  const std::string_view rest = target.substr(directive.size());
  return rest.empty() || rest.starts_with("::");
}

}  // namespace

TargetFilter TargetFilter::at(Level level) {
  TargetFilter filter;
  filter.fallback_ = level;
  return filter;
}

std::expected<TargetFilter, std::string> TargetFilter::parse(std::string_view text) {
  TargetFilter filter;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim(text.substr(0, comma));
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      if (equals == std::string_view::npos) {
        auto level = read_level(piece);
        if (!level) {
          return std::unexpected(std::move(level).error());
        }
        filter.fallback_ = *level;
      } else {
        const std::string_view target = trim(piece.substr(0, equals));
        if (target.empty()) {
          return std::unexpected("the directive " + quoted(piece) + " names no target");
        }
        if (!std::all_of(target.begin(), target.end(), target_character)) {
          return std::unexpected(quoted(target) + " is not a target name");
        }
        auto level = read_level(trim(piece.substr(equals + 1)));
        if (!level) {
          return std::unexpected(std::move(level).error());
        }
        std::erase_if(filter.directives_,
                      [target](const Directive& directive) { return directive.target == target; });
        filter.directives_.push_back({std::string(target), *level});
      }
    }
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  std::stable_sort(
      filter.directives_.begin(), filter.directives_.end(),
      [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  return filter;
}

bool TargetFilter::accepts(Level level, std::string_view target) const {
  std::optional<Level> limit = fallback_;
  for (const Directive& directive : directives_) {
    if (covers(directive.target, target)) {
      limit = directive.level;
      break;
    }
  }
  return limit.has_value() && level <= *limit;
}

Level TargetFilter::most_verbose() const {
  Level most = fallback_.value_or(Level::Error);
  for (const Directive& directive : directives_) {
    if (directive.level && *directive.level > most) {
      most = *directive.level;
    }
  }
  return most;
}

}  // namespace ostrel::primitives::log
