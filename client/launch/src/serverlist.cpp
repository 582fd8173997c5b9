#include <ostrel/launch/serverlist.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/launch/known.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>

namespace ostrel::launch::serverlist {
namespace {

using client_contract::parse_unsigned_decimal;
using client_contract::trim_white;

// The first text of "&name;" that is looked at for its ";".
constexpr std::size_t kEntityReach = 10;

bool is_ascii_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool ends_tag_name(char c) {
  return is_ascii_white(c) || c == '/' || c == '>';
}

std::optional<char32_t> number_reference(std::string_view body) {
  int base = 10;
  if (body.starts_with("x") || body.starts_with("X")) {
    base = 16;
    body.remove_prefix(1);
  }
  if (body.starts_with('+')) {
    body.remove_prefix(1);
  }
  if (body.empty()) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char c : body) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0x10FFFF) {
      return std::nullopt;
    }
  }
  if (value >= 0xD800 && value <= 0xDFFF) {
    return std::nullopt;
  }
  return static_cast<char32_t>(value);
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.substr(at).starts_with("<![CDATA[")) {
      const std::size_t start = at + 9;
      const std::size_t end = text.find("]]>", start);
      if (end == std::string_view::npos) {
        out.append(text.substr(start));
        break;
      }
      out.append(text.substr(start, end - start));
      at = end + 3;
      continue;
    }
    if (text[at] == '&') {
      const std::size_t semicolon = text.substr(at + 1, kEntityReach).find(';');
      if (semicolon != std::string_view::npos) {
        const std::string_view name = text.substr(at + 1, semicolon);
        std::optional<std::string> replaced;
        if (name == "lt") {
          replaced = "<";
        } else if (name == "gt") {
          replaced = ">";
        } else if (name == "amp") {
          replaced = "&";
        } else if (name == "quot") {
          replaced = "\"";
        } else if (name == "apos") {
          replaced = "'";
        } else if (name.starts_with('#')) {
          if (const auto code = number_reference(name.substr(1))) {
            replaced.emplace();
            primitives::utf8::append(*replaced, *code);
          }
        }
        if (replaced) {
          out += *replaced;
          at += semicolon + 2;
          continue;
        }
      }
    }
    out += text[at];
    ++at;
  }
  return out;
}

std::optional<std::string> value_of(const std::map<std::string, std::string, std::less<>>& map,
                                    std::string_view key) {
  const auto found = map.find(key);
  if (found == map.end()) {
    return std::nullopt;
  }
  const std::string_view value = trim_white(found->second);
  if (value.empty()) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<World> xml_world(std::string_view item, std::set<std::string>& used,
                               const ProductSettings& settings) {
  const auto fields = children(item);
  const std::optional<std::string> name = value_of(fields, "name");
  if (!name) {
    return std::nullopt;
  }
  const std::optional<std::string> id = value_of(fields, "id");
  World world = World::make(take_slug(*name, id, used), *name);
  world.external_id = id;
  world.description = value_of(fields, "description");
  const std::optional<std::string> emu = value_of(fields, "emu");
  world.emulator = emu ? parse_emulator(*emu) : Emulator::Unknown;
  world.ruleset = value_of(fields, "type");
  world.maturity = value_of(fields, "status");
  const std::optional<std::string> host = value_of(fields, "server_host");
  const std::optional<std::string> port_text = value_of(fields, "server_port");
  if (host && port_text) {
    const std::optional<std::uint32_t> port = parse_unsigned_decimal(*port_text);
    if (port && *port != 0 && *port <= 65535) {
      world.endpoint = Endpoint{*host, static_cast<std::uint16_t>(*port)};
    }
  }
  apply(world, settings);
  return world;
}

}  // namespace

std::string MalformedList::message() const {
  return fmt::format("the world list is unreadable: {}", reason);
}

std::string slug_for(std::string_view text) {
  std::string slug;
  bool gap = false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) {
      gap = true;
      continue;
    }
    if (gap && !slug.empty()) {
      slug += '-';
    }
    gap = false;
    slug += letter ? static_cast<char>(c | 0x20) : c;
  }
  return slug;
}

std::string take_slug(std::string_view name, std::optional<std::string_view> hint,
                      std::set<std::string>& used) {
  std::string base = slug_for(name);
  if (base.empty() && hint) {
    // The hint is the list's own text and slugs name files and keys later: it gets the
    // same slug form as a name.
    base = slug_for(*hint);
  }
  if (base.empty()) {
    base = "world";
  }
  std::string slug = base;
  for (std::uint64_t n = 2; used.contains(slug); ++n) {
    slug = fmt::format("{}-{}", base, n);
  }
  used.insert(slug);
  return slug;
}

std::map<std::string, std::string, std::less<>> children(std::string_view text) {
  std::map<std::string, std::string, std::less<>> map;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find('<', at);
    if (open == std::string_view::npos) {
      break;
    }
    std::size_t name_end = open + 1;
    while (name_end < text.size() && !ends_tag_name(text[name_end])) {
      ++name_end;
    }
    const std::string_view name = text.substr(open + 1, name_end - open - 1);
    if (name.empty() || name.front() == '!' || name.front() == '?') {
      at = open + 1;
      continue;
    }
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) {
      break;
    }
    if (text[close - 1] == '/') {
      map.try_emplace(std::string(name));
      at = close + 1;
      continue;
    }
    const std::string closing = fmt::format("</{}>", name);
    const std::size_t end = text.find(closing, close + 1);
    if (end == std::string_view::npos) {
      break;
    }
    if (!map.contains(name)) {
      map.emplace(std::string(name), unescape(text.substr(close + 1, end - close - 1)));
    }
    at = end + closing.size();
  }
  return map;
}

std::expected<std::vector<World>, MalformedList> parse_servers_xml(
    std::span<const std::uint8_t> bytes, const ProductSettings& settings) {
  return parse_servers_xml(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), settings);
}

std::expected<std::vector<World>, MalformedList> parse_servers_xml(
    std::string_view raw, const ProductSettings& settings) {
  if (!primitives::utf8::is_valid(raw)) {
    return std::unexpected(MalformedList{"the text is not valid UTF-8"});
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (raw.starts_with(kByteOrderMark)) {
    raw.remove_prefix(kByteOrderMark.size());
  }
  std::string text;
  text.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t comment = raw.find("<!--", at);
    if (comment == std::string_view::npos) {
      text.append(raw.substr(at));
      break;
    }
    text.append(raw.substr(at, comment - at));
    const std::size_t end = raw.find("-->", comment + 4);
    if (end == std::string_view::npos) {
      break;
    }
    at = end + 3;
  }
  if (text.find("<ArrayOfServerItem") == std::string::npos) {
    return std::unexpected(MalformedList{"no ArrayOfServerItem"});
  }
  constexpr std::string_view kItem = "<ServerItem";
  constexpr std::string_view kItemEnd = "</ServerItem>";
  std::vector<World> worlds;
  std::set<std::string> used;
  const std::string_view all = text;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = all.find(kItem, at);
    if (open == std::string_view::npos) {
      break;
    }
    const std::size_t after = open + kItem.size();
    if (after >= all.size() || !ends_tag_name(all[after])) {
      at = after;
      continue;
    }
    const std::size_t close = all.find('>', after);
    if (close == std::string_view::npos) {
      break;
    }
    std::string_view item;
    if (all[close - 1] == '/') {
      at = close + 1;
    } else {
      const std::size_t end = all.find(kItemEnd, close + 1);
      if (end == std::string_view::npos) {
        break;
      }
      item = all.substr(close + 1, end - close - 1);
      at = end + kItemEnd.size();
    }
    if (auto world = xml_world(item, used, settings)) {
      worlds.push_back(std::move(*world));
    }
  }
  return worlds;
}

}  // namespace ostrel::launch::serverlist
