#include <ostrel/client-model/commands/waypoint.hpp>

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/primitives/float_text.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::client_model::waypoint {

namespace {

bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

bool is_letter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    return true;
  }
  // The alphabets of names and places: Latin with its supplements and extensions, Greek,
  // Cyrillic, the common CJK ideographs and the full-width Latin letters.
  return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x3FF) ||
         (c >= 0x400 && c <= 0x52F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || c == 0xAA || c == 0xB5 ||
         c == 0xBA;
}

bool is_alphanumeric(char32_t c) {
  // Decimal digits of the common scripts besides ASCII: Arabic-Indic, extended Arabic-Indic,
  // Devanagari and full-width.
  return is_letter(c) || is_ascii_digit(c) || (c >= 0x660 && c <= 0x669) ||
         (c >= 0x6F0 && c <= 0x6F9) || (c >= 0x966 && c <= 0x96F) || (c >= 0xFF10 && c <= 0xFF19);
}

// The character at a byte offset, or none at the end or on a byte that is not UTF-8.
std::optional<char32_t> char_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return std::nullopt;
  }
  return primitives::utf8::decode_at(text, at).code;
}

std::string_view skip_white_and_commas(std::string_view text) {
  while (true) {
    const std::size_t white = chat_text::white_space_length_at(text, 0);
    if (white > 0) {
      text.remove_prefix(white);
    } else if (text.starts_with(',')) {
      text.remove_prefix(1);
    } else {
      return text;
    }
  }
}

}  // namespace

std::optional<Half> read_half(std::string_view text) {
  text = chat_text::trim_white_start(text);
  std::size_t end = 0;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
    ++end;
  }
  if (end == 0) {
    return std::nullopt;
  }
  const auto read = primitives::read_double(text.substr(0, end));
  if (!read || !std::isfinite(*read)) {
    return std::nullopt;
  }
  double value = *read;
  text = chat_text::trim_white_start(text.substr(end));
  if (text.empty()) {
    return std::nullopt;
  }
  Half half;
  switch (text[0]) {
    case 'N':
    case 'n':
      break;
    case 'S':
    case 's':
      value = -value;
      break;
    case 'E':
    case 'e':
      half.east_west = true;
      break;
    case 'W':
    case 'w':
      half.east_west = true;
      value = -value;
      break;
    default:
      return std::nullopt;
  }
  text.remove_prefix(1);
  if (auto next = char_at(text, 0); next && is_letter(*next)) {
    return std::nullopt;
  }
  half.value = value;
  half.rest = text;
  return half;
}

std::optional<PlaceRead> read_place(std::string_view text) {
  auto first = read_half(text);
  if (!first) {
    return std::nullopt;
  }
  auto second = read_half(skip_white_and_commas(first->rest));
  if (!second || second->east_west == first->east_west) {
    return std::nullopt;
  }
  const double ns = first->east_west ? second->value : first->value;
  const double ew = first->east_west ? first->value : second->value;
  return PlaceRead{MapPlace{ns, ew}, second->rest};
}

bool on_map(const MapPlace& place) {
  return std::fabs(place.ns) <= kMapEdge && std::fabs(place.ew) <= kMapEdge;
}

std::string place_text(double ns, double ew) {
  return fmt::format("{:.1f}{} {:.1f}{}", std::fabs(ns), ns < 0.0 ? 'S' : 'N', std::fabs(ew),
                     ew < 0.0 ? 'W' : 'E');
}

std::vector<FoundPlace> find_places(std::string_view text) {
  std::vector<FoundPlace> found;
  std::size_t at = 0;
  std::size_t index = 0;
  // Whether the character before is one a place cannot follow (a letter, a digit or a point).
  bool after_word = false;
  while (at < text.size()) {
    const auto here = primitives::utf8::decode_at(text, at);
    const bool may_start = here.code && is_ascii_digit(*here.code) && !after_word;
    if (may_start) {
      const std::string_view from_here = text.substr(at);
      if (auto read = read_place(from_here)) {
        const std::size_t length = from_here.size() - read->rest.size();
        const std::string_view span = from_here.substr(0, length);
        const auto after = char_at(read->rest, 0);
        if (!(after && is_alphanumeric(*after)) && span.find('\n') == std::string_view::npos &&
            on_map(read->place)) {
          const std::size_t characters = chat_text::char_count(span);
          found.push_back(FoundPlace{index, index + characters, read->place});
          // The scan goes on after the place. The character there is no digit (it is not
          // alphanumeric), so it cannot start a place whatever stood before it.
          after_word = false;
          at += length;
          index += characters;
          continue;
        }
      }
    }
    after_word = here.code && (is_alphanumeric(*here.code) || *here.code == '.');
    at += here.length;
    ++index;
  }
  return found;
}

std::expected<WaypointCommand, std::string> parse(std::string_view text) {
  text = chat_text::trim_white(text);
  if (text.empty()) {
    return WaypointCommand{WaypointCommand::Show{}};
  }
  for (std::string_view word : {"off", "none", "clear", "reset"}) {
    if (same_word(text, word)) {
      return WaypointCommand{WaypointCommand::Clear{}};
    }
  }
  auto read = read_place(text);
  if (!read) {
    return std::unexpected(fmt::format("\"{}\" is not a place. {}", text, kUsage));
  }
  if (!on_map(read->place)) {
    return std::unexpected(
        fmt::format("{} is off the map. {}", place_text(read->place.ns, read->place.ew), kUsage));
  }
  const std::string_view name = chat_text::trim_white(skip_white_and_commas(read->rest));
  WaypointCommand::Set set{read->place.ns, read->place.ew, std::nullopt};
  if (!name.empty()) {
    set.name = std::string(chat_text::first_chars(name, kNameLength));
  }
  return WaypointCommand{std::move(set)};
}

}  // namespace ostrel::client_model::waypoint
