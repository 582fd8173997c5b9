#include <fmt/format.h>

#include <algorithm>
#include <ostrel/client-contract/chat_link.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

#include "link_chars.hpp"

namespace ostrel::client_contract::links {

namespace {

using primitives::utf8::decode_at;
using primitives::utf8::Decoded;

Decoded decode_before(std::string_view text, std::size_t at) {
  for (std::size_t back = 1; back <= 4 && back <= at; ++back) {
    const auto lead = static_cast<unsigned char>(text[at - back]);
    if ((lead & 0xC0) != 0x80) {
      const Decoded decoded = decode_at(text, at - back);
      if (decoded.code && decoded.length == back) {
        return decoded;
      }
      break;
    }
  }
  return {};
}

bool is_alphanumeric(std::optional<char32_t> code) {
  if (!code) {
    return false;
  }
  const char32_t c = *code;
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  const auto ranges = alphanumeric_ranges();
  const auto found =
      std::ranges::upper_bound(ranges, c, {}, [](const CodeRange& range) { return range.first; });
  return found != ranges.begin() && c <= std::prev(found)->last;
}

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// A character that cannot be inside a link: it ends the link and is not part of it.
bool ends_link(std::optional<char32_t> code) {
  if (!code) {
    return true;
  }
  const char32_t c = *code;
  if (c < 32 || (c >= 127 && c <= 159) || is_white(c)) {
    return true;
  }
  switch (c) {
    case U'"':
    case U'<':
    case U'>':
    case U'\\':
    case U'^':
    case U'`':
    case U'{':
    case U'|':
    case U'}':
    case U'\u00AB':
    case U'\u00BB':
    case U'\u2018':
    case U'\u2019':
    case U'\u201C':
    case U'\u201D':
      return true;
    default:
      return false;
  }
}

bool starts_with_lower(std::string_view text, std::size_t at, std::string_view lower_prefix) {
  if (text.size() - at < lower_prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != lower_prefix[i]) {
      return false;
    }
  }
  return true;
}

// The next "http" at or after `from`, matched without regard to ASCII case (only A to Z fold,
// so positions are those of the text itself).
std::size_t find_http(std::string_view text, std::size_t from) {
  for (std::size_t at = from; at + 4 <= text.size(); ++at) {
    if (starts_with_lower(text, at, "http")) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The end of the body after trimming the punctuation that usually closes a sentence rather
// than the link. The bracket counts are kept as characters go, so hostile input with many
// closing brackets costs one pass.
std::size_t trim_body(std::string_view text, std::size_t start, std::size_t end) {
  const std::string_view body = text.substr(start, end - start);
  auto open_round = std::ranges::count(body, '(');
  auto close_round = std::ranges::count(body, ')');
  auto open_square = std::ranges::count(body, '[');
  auto close_square = std::ranges::count(body, ']');
  while (end > start) {
    const char last = text[end - 1];
    if (std::string_view("!'*,.:;?").find(last) != std::string_view::npos) {
      --end;
    } else if (last == ')' && close_round > open_round) {
      --close_round;
      --end;
    } else if (last == ']' && close_square > open_square) {
      --close_square;
      --end;
    } else {
      break;
    }
  }
  return end;
}

}  // namespace

void write_form(std::string& out, const LinkRange& range) {
  primitives::RecordForm(out, "LinkRange")
      .field("start", range.start)
      .field("end", range.end)
      .end();
}

std::vector<LinkRange> find(std::string_view text) {
  std::vector<LinkRange> found;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = find_http(text, from);
    if (at == std::string_view::npos) {
      return found;
    }
    from = at + 4;
    std::size_t scheme = 0;
    if (starts_with_lower(text, at, "http://")) {
      scheme = 7;
    } else if (starts_with_lower(text, at, "https://")) {
      scheme = 8;
    } else {
      continue;
    }
    if (at > 0 && is_alphanumeric(decode_before(text, at).code)) {
      continue;
    }
    const std::size_t body = at + scheme;
    if (body == text.size()) {
      continue;
    }
    // Trimming only drops characters from the end, so a body that is not empty after it
    // starts with the same character; testing that first keeps a run of rejected schemes
    // from scanning the rest of the text again and again.
    const Decoded first = decode_at(text, body);
    if (!is_alphanumeric(first.code) && first.code != U'[') {
      continue;
    }
    std::size_t end = body;
    while (end < text.size()) {
      const Decoded next = decode_at(text, end);
      if (ends_link(next.code)) {
        break;
      }
      end += next.length;
    }
    end = trim_body(text, body, end);
    if (end == body) {
      continue;
    }
    found.push_back({at, end});
    from = end;
  }
}

std::vector<LinkRange> find_chars(std::string_view text) {
  std::vector<LinkRange> ranges = find(text);
  std::size_t at = 0;
  std::size_t characters = 0;
  const auto advance_to = [&](std::size_t byte) {
    while (at < byte) {
      at += decode_at(text, at).length;
      ++characters;
    }
    return characters;
  };
  for (auto& range : ranges) {
    range.start = advance_to(range.start);
    range.end = advance_to(range.end);
  }
  return ranges;
}

bool is_link(std::string_view text) {
  const auto ranges = find(text);
  return ranges.size() == 1 && ranges[0].start == 0 && ranges[0].end == text.size();
}

std::string confirm_prompt(std::string_view url) {
  return fmt::format("Open {} in your browser?", url);
}

void write_form(std::string& out, const LinkQuestion& question) {
  primitives::RecordForm(out, "LinkQuestion")
      .field("url", question.url)
      .field("prompt", question.prompt)
      .end();
}

void write_form(std::string& out, const OpenLink& link) {
  primitives::RecordForm(out, "OpenLink").field("url", link.url).end();
}

std::expected<LinkQuestion, ContractError> ask_to_open(std::string_view clicked) {
  if (!is_link(clicked)) {
    return std::unexpected(ContractError::NotAWebLink);
  }
  return LinkQuestion{std::string(clicked), confirm_prompt(clicked)};
}

std::optional<OpenLink> answer(const LinkQuestion& question, LinkAnswer reply) {
  // The question is a plain record; check its url again rather than trust whoever built it.
  if (reply != LinkAnswer::Open || !is_link(question.url)) {
    return std::nullopt;
  }
  std::string url = question.url;
  const std::size_t scheme = url.find(':');
  std::transform(
      url.begin(), url.begin() + static_cast<std::ptrdiff_t>(scheme), url.begin(),
      [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return OpenLink{std::move(url)};
}

}  // namespace ostrel::client_contract::links
