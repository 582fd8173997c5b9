#include <ostrel/object-identity/index.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

namespace ostrel::object_identity {

namespace {

// Landblocks per unit of work while the rooms are coded, rooms per unit while they are
// gathered.
constexpr std::uint64_t kLandblocksPerUnit = 64;
constexpr std::uint64_t kRoomsPerUnit = 65'536;

void append_hex(std::string& out, std::uint32_t value) {
  fmt::format_to(std::back_inserter(out), "{:08X}", value);
}

void append_pairs(std::string& out, const std::vector<TextureChange>& pairs) {
  bool first = true;
  for (const auto& [from, to] : pairs) {
    if (!first) {
      out += ',';
    }
    first = false;
    append_hex(out, from);
    out += '>';
    append_hex(out, to);
  }
}

void append_part(std::string& out, char tag, const PartKey& key, const BarePart& part) {
  out += tag;
  fmt::format_to(std::back_inserter(out), " {} ", key.slot);
  append_hex(out, key.own_part);
  out += ' ';
  append_hex(out, part.other_part);
  out += ' ';
  append_pairs(out, part.other_changes);
  out += ' ';
  append_pairs(out, part.own_changes);
  out += '\n';
}

void append_ids(std::string& out, char tag, const IdSet& ids) {
  std::vector<std::uint32_t> sorted(ids.begin(), ids.end());
  std::ranges::sort(sorted);
  for (const std::uint32_t id : sorted) {
    out += tag;
    out += ' ';
    append_hex(out, id);
    out += '\n';
  }
}

void append_run(std::string& out, std::uint32_t first, std::uint64_t length) {
  out += "c ";
  append_hex(out, first);
  fmt::format_to(std::back_inserter(out), " {}\n", length);
}

// An unsigned 32-bit number: at least one digit after an optional "+", no sign else, no
// overflow.
std::optional<std::uint32_t> read_number(std::string_view text, int base) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '-' || text.front() == '+') {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint32_t> hex(std::string_view text) {
  return read_number(text, 16);
}
std::optional<std::uint32_t> decimal(std::string_view text) {
  return read_number(text, 10);
}

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t end = text.find(at);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) {
      return pieces;
    }
    text.remove_prefix(end + 1);
  }
}

std::optional<std::vector<TextureChange>> read_pairs(std::string_view text) {
  std::vector<TextureChange> pairs;
  for (const std::string_view piece : split(text, ',')) {
    if (piece.empty()) {
      continue;
    }
    const std::size_t arrow = piece.find('>');
    if (arrow == std::string_view::npos) {
      return std::nullopt;
    }
    const auto from = hex(piece.substr(0, arrow));
    const auto to = hex(piece.substr(arrow + 1));
    if (!from || !to) {
      return std::nullopt;
    }
    pairs.emplace_back(*from, *to);
  }
  return pairs;
}

struct PartLine {
  PartKey key;
  BarePart part;
};

std::optional<PartLine> read_part(std::string_view rest) {
  const auto fields = split(rest, ' ');
  if (fields.size() != 5) {
    return std::nullopt;
  }
  const auto slot = decimal(fields[0]);
  const auto own = hex(fields[1]);
  const auto other = hex(fields[2]);
  auto other_changes = read_pairs(fields[3]);
  auto own_changes = read_pairs(fields[4]);
  if (!slot || !own || !other || !other_changes || !own_changes) {
    return std::nullopt;
  }
  return PartLine{{*slot, *own}, {std::move(*other_changes), std::move(*own_changes), *other}};
}

// The two fields of a line "first second".
std::optional<std::pair<std::string_view, std::string_view>> two_fields(std::string_view rest) {
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  return std::pair{rest.substr(0, space), rest.substr(space + 1)};
}

// One line after the header into `index`; false refuses the file.
bool read_line(std::string_view line, ObjectIdentity& index) {
  if (line.size() < 2 || line[1] != ' ') {
    return false;
  }
  const std::string_view rest = line.substr(2);
  switch (line[0]) {
    case 's':
    case 'g': {
      const auto id = hex(rest);
      if (!id) {
        return false;
      }
      (line[0] == 's' ? index.kept_ids : index.same_shape).insert(*id);
      return true;
    }
    case 'b':
    case 'h': {
      auto part = read_part(rest);
      if (!part) {
        return false;
      }
      if (line[0] == 'b') {
        index.bare_parts.insert_or_assign(part->key, std::move(part->part));
      } else {
        index.hair_styles[part->key].push_back(std::move(part->part));
      }
      return true;
    }
    case 'c': {
      const auto fields = two_fields(rest);
      if (!fields) {
        return false;
      }
      const auto first = hex(fields->first);
      const auto count = decimal(fields->second);
      // A run never spans more than one landblock's interior cells: a longer one is
      // damage, and refusing it keeps a damaged file from growing the set without bound.
      if (!first || !count || *count > kLongestRoomRun ||
          (*count > 0 && *first + static_cast<std::uint64_t>(*count - 1) > 0xFFFF'FFFFULL)) {
        return false;
      }
      for (std::uint32_t i = 0; i < *count; ++i) {
        index.rooms.insert(*first + i);
      }
      return true;
    }
    case 'r': {
      const auto fields = two_fields(rest);
      if (!fields) {
        return false;
      }
      const auto key = hex(fields->first);
      if (!key) {
        return false;
      }
      std::vector<std::uint32_t> ids;
      for (const std::string_view piece : split(fields->second, ',')) {
        const auto id = hex(piece);
        if (!id) {
          return false;
        }
        ids.push_back(*id);
      }
      index.remodel_parts.insert_or_assign(*key, std::move(ids));
      return true;
    }
    case 'p': {
      const auto fields = two_fields(rest);
      if (!fields) {
        return false;
      }
      const auto key = hex(fields->first);
      const auto value = hex(fields->second);
      if (!key || !value) {
        return false;
      }
      index.palette_translations.insert_or_assign(*key, *value);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

Paced<std::string> ObjectIdentity::to_text_paced(Pace& pace) const {
  std::string out(kIndexHeader);
  out += '\n';
  append_ids(out, 's', kept_ids);
  co_await Tick{pace};
  append_ids(out, 'g', same_shape);
  co_await Tick{pace};
  for (const auto& [key, part] : bare_parts) {
    append_part(out, 'b', key, part);
  }

  std::map<std::uint32_t, std::vector<std::uint32_t>> by_landblock;
  std::uint64_t position = 0;
  for (const std::uint32_t room : rooms) {
    co_await Tick::every(pace, position++, kRoomsPerUnit);
    by_landblock[room >> 16].push_back(room);
  }
  std::optional<std::uint32_t> run_first;
  std::uint64_t run_length = 0;
  position = 0;
  for (auto& [landblock, ids] : by_landblock) {
    co_await Tick::every(pace, position++, kLandblocksPerUnit);
    std::ranges::sort(ids);
    for (const std::uint32_t id : ids) {
      if (run_first && static_cast<std::uint64_t>(*run_first) + run_length == id) {
        ++run_length;
        continue;
      }
      if (run_first) {
        append_run(out, *run_first, run_length);
      }
      run_first = id;
      run_length = 1;
    }
  }
  if (run_first) {
    append_run(out, *run_first, run_length);
  }

  for (const auto& [key, parts] : hair_styles) {
    for (const BarePart& part : parts) {
      append_part(out, 'h', key, part);
    }
  }
  for (const auto& [key, ids] : remodel_parts) {
    out += "r ";
    append_hex(out, key);
    out += ' ';
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) {
        out += ',';
      }
      append_hex(out, ids[i]);
    }
    out += '\n';
  }
  for (const auto& [key, value] : palette_translations) {
    out += "p ";
    append_hex(out, key);
    out += ' ';
    append_hex(out, value);
    out += '\n';
  }
  co_return out;
}

Paced<std::optional<ObjectIdentity>> ObjectIdentity::parse_paced(std::string text, Pace& pace) {
  std::vector<std::string_view> lines = split(text, '\n');
  // A final "\n" ends the last line; it starts no empty one.
  if (!text.empty() && text.back() == '\n') {
    lines.pop_back();
  }
  for (auto& line : lines) {
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
  }
  if (text.empty() || lines.front() != kIndexHeader) {
    co_return std::nullopt;
  }
  ObjectIdentity index;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    co_await Tick{pace};
    if (!read_line(lines[i], index)) {
      co_return std::nullopt;
    }
  }
  co_return index;
}

}  // namespace ostrel::object_identity
