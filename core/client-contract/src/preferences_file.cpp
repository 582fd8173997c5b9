#include <algorithm>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/preferences_file.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::client_contract {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_utf8(std::span<const std::uint8_t> bytes) {
  return primitives::utf8::is_valid(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The line with leading byte-order marks skipped and white space trimmed.
std::string_view classified(std::string_view line) {
  while (line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  return trim_white(line);
}

bool is_header(std::string_view line) {
  const auto t = classified(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// The section an entry at `index` belongs to: the last header anchored at or before it.
const std::string* section_of(const UserPreferences& doc, std::size_t index) {
  const std::string* found = nullptr;
  for (const auto& [anchor, name] : doc.sections) {
    if (anchor <= index) {
      found = &name;
    }
  }
  return found;
}

}  // namespace

std::pair<std::string, bool> text_of(std::span<const std::uint8_t> bytes) {
  if (is_utf8(bytes)) {
    return {std::string(bytes.begin(), bytes.end()), false};
  }
  return {primitives::cp1252::decode(bytes), true};
}

std::expected<UserPreferences, ContractError> UserPreferences::from_bytes(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    return std::unexpected(ContractError::NotEightBitText);
  }
  if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) {
    return std::unexpected(ContractError::NotEightBitText);
  }
  // A UTF-8 mark in front of a file that is otherwise Windows-1252 would be read as three
  // letters and hide the first section, so it comes off before either reading and goes back
  // on when the file is written.
  bool mark = false;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    mark = true;
    bytes = bytes.subspan(3);
  }
  auto [text, was_cp1252] = text_of(bytes);
  UserPreferences doc = parse(text);
  doc.cp1252 = was_cp1252;
  doc.utf8_mark = mark;
  return doc;
}

UserPreferences UserPreferences::parse(std::string_view text) {
  UserPreferences doc;
  doc.crlf = text.find("\r\n") != std::string_view::npos;
  std::string section;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const auto trimmed = classified(line);
    const auto eq = line.find('=');
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      section = std::string(trimmed.substr(1, trimmed.size() - 2));
      doc.sections.emplace_back(doc.entries.size(), section);
      doc.lines.emplace_back(doc.entries.size(), std::string(line));
    } else if (eq != std::string_view::npos && !trim_white(line.substr(0, eq)).empty()) {
      std::string key = section.empty() ? std::string() : section + ".";
      key += line.substr(0, eq);
      doc.entries.emplace_back(std::move(key), std::string(line.substr(eq + 1)));
    } else {
      doc.lines.emplace_back(doc.entries.size(), std::string(line));
    }
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  if (!doc.lines.empty() && doc.lines.back().second.empty() &&
      doc.lines.back().first == doc.entries.size()) {
    doc.lines.pop_back();
  }
  return doc;
}

std::optional<std::string> UserPreferences::get(std::string_view key) const {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (equals_ignoring_ascii_case(it->first, key)) {
      return it->second;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> UserPreferences::find_trimmed(std::string_view key) const {
  for (std::size_t i = entries.size(); i > 0; --i) {
    if (equals_ignoring_ascii_case(trim_white(entries[i - 1].first), key)) {
      return i - 1;
    }
  }
  return std::nullopt;
}

bool UserPreferences::write_profile_string(std::string_view section, std::string_view name,
                                           std::string_view value) {
  const auto has_break = [](std::string_view t) {
    return t.find_first_of("\r\n") != std::string_view::npos;
  };
  if (has_break(section) || has_break(name) || has_break(value) ||
      name.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos) {
    return false;
  }
  std::string key = std::string(section) + "." + std::string(name);
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (equals_ignoring_ascii_case(it->first, key)) {
      const bool changed = it->second != value;
      it->second = std::string(value);
      return changed;
    }
  }

  const std::size_t count = entries.size();
  std::optional<std::size_t> last_in_section;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string* s = section_of(*this, i);
    if (s != nullptr && equals_ignoring_ascii_case(*s, section)) {
      last_in_section = i;
    }
  }

  std::size_t place = count;
  if (last_in_section) {
    // After the section's last entry, before the lines and headers that followed it.
    place = *last_in_section + 1;
    for (auto& [anchor, text] : lines) {
      if (anchor >= place) {
        ++anchor;
      }
    }
    for (auto& [anchor, text] : sections) {
      if (anchor >= place) {
        ++anchor;
      }
    }
  } else {
    std::optional<std::size_t> header;
    for (std::size_t k = 0; k < sections.size(); ++k) {
      if (equals_ignoring_ascii_case(sections[k].second, section)) {
        header = k;
        break;
      }
    }
    if (header) {
      // Directly after the (empty) section's header line.
      place = sections[*header].first;
      std::size_t headers_before = 0;
      for (std::size_t k = 0; k < *header; ++k) {
        if (sections[k].first == place) {
          ++headers_before;
        }
      }
      bool after_header = false;
      std::size_t seen = 0;
      for (auto& [anchor, text] : lines) {
        if (anchor > place) {
          ++anchor;
        } else if (anchor == place) {
          if (after_header) {
            ++anchor;
          } else if (is_header(text)) {
            if (seen == headers_before) {
              after_header = true;
            }
            ++seen;
          }
        }
      }
      for (std::size_t k = 0; k < sections.size(); ++k) {
        if (sections[k].first > place || (sections[k].first == place && k > *header)) {
          ++sections[k].first;
        }
      }
    } else {
      // A new section at the end, before the lines that used to end the file.
      place = count;
      std::size_t first_at_end = lines.size();
      for (std::size_t j = 0; j < lines.size(); ++j) {
        if (lines[j].first >= place) {
          if (first_at_end == lines.size()) {
            first_at_end = j;
          }
          ++lines[j].first;
        }
      }
      std::size_t section_at_end = sections.size();
      for (std::size_t k = 0; k < sections.size(); ++k) {
        if (sections[k].first >= place) {
          if (section_at_end == sections.size()) {
            section_at_end = k;
          }
          ++sections[k].first;
        }
      }
      std::string header;
      header.reserve(section.size() + 2);
      header += '[';
      header += section;
      header += ']';
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first_at_end),
                   {place, std::move(header)});
      sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(section_at_end),
                      {place, std::string(section)});
    }
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(place),
                 {std::move(key), std::string(value)});
  return true;
}

std::string UserPreferences::to_text() const {
  const std::string_view end = crlf ? "\r\n" : "\n";
  std::vector<std::string_view> out;
  std::size_t next_line = 0;
  // Kept lines are in anchor order, so one pass over them serves every entry.
  std::vector<std::size_t> order(lines.size());
  for (std::size_t j = 0; j < lines.size(); ++j) {
    order[j] = j;
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lines[a].first < lines[b].first; });
  std::vector<std::string> written;
  written.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    while (next_line < order.size() && lines[order[next_line]].first <= i) {
      out.push_back(lines[order[next_line]].second);
      ++next_line;
    }
    const auto& [key, value] = entries[i];
    std::string_view name = key;
    const std::string* s = section_of(*this, i);
    if (s != nullptr && !s->empty() && key.size() > s->size() && key[s->size()] == '.' &&
        starts_with_ignoring_ascii_case(key, *s)) {
      name = std::string_view(key).substr(s->size() + 1);
    }
    written.push_back(std::string(name) + "=" + value);
    out.push_back(written.back());
  }
  while (next_line < order.size()) {
    out.push_back(lines[order[next_line]].second);
    ++next_line;
  }
  std::string text;
  for (const auto& line : out) {
    text += line;
    text += end;
  }
  if (out.empty()) {
    text += end;
  }
  return text;
}

std::vector<std::uint8_t> UserPreferences::to_bytes() const {
  const std::string text = to_text();
  const std::string_view mark = utf8_mark ? kByteOrderMark : std::string_view{};
  // Sized once and filled by copies: growing the vector by inserts after the mark makes
  // g++ 12 at -O3 warn of an overread on a path where the mark is empty.
  const auto fill = [&](auto first, auto last) {
    std::vector<std::uint8_t> bytes(mark.size() + static_cast<std::size_t>(last - first));
    std::copy(mark.begin(), mark.end(), bytes.begin());
    std::copy(first, last, bytes.begin() + static_cast<std::ptrdiff_t>(mark.size()));
    return bytes;
  };
  if (cp1252) {
    const auto encoded = primitives::cp1252::encode_lossy(text);
    return fill(encoded.begin(), encoded.end());
  }
  return fill(text.begin(), text.end());
}

namespace overlay_blocklist {

std::set<std::string> parse(std::string_view text) {
  std::set<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const auto line = trim_white(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty() && !line.starts_with('#')) {
      out.emplace(line);
    }
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace overlay_blocklist

}  // namespace ostrel::client_contract
