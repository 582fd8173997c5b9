#include <ostrel/engine/store/pack_types.hpp>

#include <charconv>

namespace ostrel::engine {

namespace {

constexpr std::size_t kHashDigits = 16;

std::optional<std::uint64_t> hash_of_text(std::string_view text) {
  if (text.size() != kHashDigits) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    std::uint64_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4) | digit;
  }
  return value;
}

// A decimal side: digits only, no sign, within 32 bits.
std::optional<std::uint32_t> side_of(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<Fingerprint> Fingerprint::parse(std::string_view text) {
  constexpr std::string_view kModel = "model ";
  constexpr std::string_view kPicture = "picture ";
  if (text.starts_with(kModel)) {
    const auto hash = hash_of_text(text.substr(kModel.size()));
    if (!hash) {
      return std::nullopt;
    }
    return Fingerprint{Kind::Model, 0, 0, *hash};
  }
  if (!text.starts_with(kPicture)) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(kPicture.size());
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view size = rest.substr(0, space);
  const std::size_t cross = size.find('x');
  if (cross == std::string_view::npos) {
    return std::nullopt;
  }
  const auto width = side_of(size.substr(0, cross));
  const auto height = side_of(size.substr(cross + 1));
  const auto hash = hash_of_text(rest.substr(space + 1));
  if (!width || !height || !hash) {
    return std::nullopt;
  }
  return Fingerprint{Kind::Picture, *width, *height, *hash};
}

}  // namespace ostrel::engine
