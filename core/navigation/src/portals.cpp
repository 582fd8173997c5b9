#include <ostrel/navigation/portals.hpp>

#include "lines.hpp"
#include "numbers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace ostrel::navigation {

namespace {

constexpr std::string_view kMagic = "velmir-navigation-store";
// What the writer writes when no edge keeps a newer client's field.
constexpr std::uint32_t kWrittenVersion = 2;
// Portals closer than this (with compatible weenie class ids) are one portal.
constexpr float kSamePortalDistance = 3.0F;
// An arrival this close to the recorded destination confirms it.
constexpr float kSameDestinationDistance = 10.0F;
// A character this far from where a teleport started has arrived somewhere.
constexpr float kArrivalDistance = 15.0F;

bool compatible(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
  return !a || !b || *a == *b;
}

template <typename T>
std::string opt_text(const std::optional<T>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

}  // namespace

std::string_view word(EdgeSource source) {
  switch (source) {
    case EdgeSource::Hint:
      return "hint";
    case EdgeSource::Published:
      return "published";
    case EdgeSource::Learned:
      return "learned";
  }
  return "learned";
}

std::optional<EdgeSource> parse_edge_source(std::string_view text) {
  for (const auto source : {EdgeSource::Hint, EdgeSource::Published, EdgeSource::Learned}) {
    if (text == word(source)) {
      return source;
    }
  }
  return std::nullopt;
}

std::string Recall::word() const {
  switch (kind) {
    case Kind::Spell:
      return "spell " + std::to_string(spell);
    case Kind::Lifestone:
      return "lifestone";
    case Kind::Marketplace:
      return "marketplace";
  }
  return "lifestone";
}

std::optional<Recall> Recall::parse(std::string_view text) {
  if (text == "lifestone") {
    return lifestone();
  }
  if (text == "marketplace") {
    return marketplace();
  }
  constexpr std::string_view kSpell = "spell ";
  if (text.starts_with(kSpell)) {
    if (const auto id = detail::read_u32(text.substr(kSpell.size()))) {
      return of_spell(*id);
    }
  }
  return std::nullopt;
}

bool same_portal(std::optional<std::uint32_t> wcid_a, const Position& a,
                 std::optional<std::uint32_t> wcid_b, const Position& b) {
  return compatible(wcid_a, wcid_b) && global_distance(a, b) < kSamePortalDistance;
}

namespace portals {

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) {
      break;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
  }
  return out;
}

std::optional<std::optional<std::uint32_t>> read_opt_u32(std::string_view field) {
  if (field == "-") {
    // Made in place: g++ 12 at -O3 takes the copy of an empty inner value for a read of its
    // unset number.
    return std::optional<std::optional<std::uint32_t>>{std::in_place};
  }
  const auto value = detail::read_u32(field);
  if (!value) {
    return std::nullopt;
  }
  return std::optional<std::uint32_t>{*value};
}

std::optional<std::optional<std::int32_t>> read_opt_i32(std::string_view field) {
  if (field == "-") {
    // Made in place: g++ 12 at -O3 takes the copy of an empty inner value for a read of its
    // unset number.
    return std::optional<std::optional<std::int32_t>>{std::in_place};
  }
  const auto value = detail::read_i32(field);
  if (!value) {
    return std::nullopt;
  }
  return std::optional<std::int32_t>{*value};
}

std::string write_position(const Position& position) {
  const auto& o = position.frame.origin;
  return fmt::format("0x{:08X} {:.3f} {:.3f} {:.3f}", position.cell.value, o.x, o.y, o.z);
}

std::optional<Position> read_position(std::string_view field) {
  std::string_view pieces[4];
  std::size_t count = 0;
  std::size_t begin = 0;
  while (count < 4 && begin <= field.size()) {
    const auto end = field.find(' ', begin);
    pieces[count++] =
        field.substr(begin, end == std::string_view::npos ? field.size() - begin : end - begin);
    if (end == std::string_view::npos) {
      break;
    }
    begin = end + 1;
  }
  if (count < 4) {
    return std::nullopt;
  }
  std::string_view cell = pieces[0];
  while (cell.starts_with("0x")) {
    cell.remove_prefix(2);
  }
  const auto id = detail::read_hex_u32(cell);
  const auto x = detail::read_float(pieces[1]);
  const auto y = detail::read_float(pieces[2]);
  const auto z = detail::read_float(pieces[3]);
  if (!id || !x || !y || !z) {
    return std::nullopt;
  }
  Position position;
  position.cell = primitives::CellId{*id};
  position.frame.origin = {*x, *y, *z};
  return position;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t begin = 0;
  while (true) {
    const auto end = line.find('\t', begin);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(begin));
      return fields;
    }
    fields.push_back(line.substr(begin, end - begin));
    begin = end + 1;
  }
}

}  // namespace portals

namespace {

using Fields = std::vector<std::string_view>;

std::expected<PortalEdge, std::string_view> read_portal(const Fields& f) {
  PortalEdge edge;
  const auto source = parse_edge_source(f[1]);
  if (!source) {
    return std::unexpected("source");
  }
  edge.source = *source;
  const auto wcid = portals::read_opt_u32(f[2]);
  if (!wcid) {
    return std::unexpected("wcid");
  }
  edge.wcid = *wcid;
  edge.name = portals::unescape(f[3]);
  const auto from = portals::read_position(f[4]);
  if (!from) {
    return std::unexpected("from");
  }
  edge.from = *from;
  if (f[5] != "-") {
    const auto to = portals::read_position(f[5]);
    if (!to) {
      return std::unexpected("to");
    }
    edge.to = *to;
  }
  const auto verified = detail::read_u64(f[6]);
  if (!verified) {
    return std::unexpected("verified");
  }
  edge.verified = *verified;
  const auto uses = detail::read_u32(f[7]);
  if (!uses) {
    return std::unexpected("uses");
  }
  edge.uses = *uses;
  const auto failures = detail::read_u32(f[8]);
  if (!failures) {
    return std::unexpected("failures");
  }
  edge.failures = *failures;
  const auto min_level = portals::read_opt_i32(f[9]);
  if (!min_level) {
    return std::unexpected("min level");
  }
  edge.min_level = *min_level;
  const auto max_level = portals::read_opt_i32(f[10]);
  if (!max_level) {
    return std::unexpected("max level");
  }
  edge.max_level = *max_level;
  if (f[11] != "-") {
    edge.retired = portals::unescape(f[11]);
  }
  if (f.size() > 12) {
    edge.requirements = requirement::read_field(portals::unescape(f[12]));
  }
  if (f.size() > 13) {
    edge.newer_field = std::string(f[13]);
  }
  return edge;
}

std::expected<RecallEdge, std::string_view> read_recall(const Fields& f) {
  RecallEdge edge;
  edge.character = portals::unescape(f[1]);
  const auto recall = Recall::parse(f[2]);
  if (!recall) {
    return std::unexpected("recall");
  }
  edge.recall = *recall;
  const auto to = portals::read_position(f[3]);
  if (!to) {
    return std::unexpected("to");
  }
  edge.to = *to;
  const auto verified = detail::read_u64(f[4]);
  if (!verified) {
    return std::unexpected("verified");
  }
  edge.verified = *verified;
  const auto uses = detail::read_u32(f[5]);
  if (!uses) {
    return std::unexpected("uses");
  }
  edge.uses = *uses;
  return edge;
}

}  // namespace

std::expected<PortalStore, StoreError> PortalStore::from_text(std::string_view text) {
  detail::Lines lines(text);
  std::string_view line;
  if (!lines.next(line)) {
    return std::unexpected(StoreError::not_store());
  }
  const auto header = portals::split_fields(line);
  if (header[0] != kMagic || header.size() < 2) {
    return std::unexpected(StoreError::not_store());
  }
  const auto version = detail::read_u32(header[1]);
  if (!version) {
    return std::unexpected(StoreError::not_store());
  }
  if (*version > kNewestVersion) {
    return std::unexpected(StoreError::newer(*version, kNewestVersion));
  }
  PortalStore store;
  while (lines.next(line)) {
    if (line.empty() || line.starts_with('#')) {
      continue;
    }
    const auto fields = portals::split_fields(line);
    const auto fail = [&](std::string_view word) {
      return std::unexpected(StoreError::at_line(lines.number(), std::string(word)));
    };
    if (fields[0] == "world") {
      store.world = fields.size() > 1 ? portals::unescape(fields[1]) : std::string();
    } else if (fields[0] == "portal") {
      const auto n = fields.size();
      const bool accepted = n == 12 || (n == 13 && *version >= 2) || (n == 14 && *version >= 3);
      if (!accepted) {
        return fail("unknown record");
      }
      auto edge = read_portal(fields);
      if (!edge) {
        return fail(edge.error());
      }
      store.portals.push_back(std::move(*edge));
    } else if (fields[0] == "recall") {
      if (fields.size() != 6) {
        return fail("unknown record");
      }
      auto edge = read_recall(fields);
      if (!edge) {
        return fail(edge.error());
      }
      store.recalls.push_back(std::move(*edge));
    } else {
      return fail("unknown record");
    }
  }
  return store;
}

std::string PortalStore::to_text() const {
  bool keeps_newer = false;
  for (const auto& edge : portals) {
    keeps_newer = keeps_newer || edge.newer_field.has_value();
  }
  std::string out = fmt::format("{}\t{}\n", kMagic, keeps_newer ? 3U : kWrittenVersion);
  out += "world\t" + portals::escape(world) + "\n";
  for (const auto& e : portals) {
    out += fmt::format("portal\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}", word(e.source),
                       opt_text(e.wcid), portals::escape(e.name), portals::write_position(e.from),
                       e.to ? portals::write_position(*e.to) : std::string("-"), e.verified, e.uses,
                       e.failures, opt_text(e.min_level), opt_text(e.max_level),
                       e.retired ? portals::escape(*e.retired) : std::string("-"),
                       portals::escape(requirement::write_field(e.requirements)));
    if (e.newer_field) {
      out += '\t';
      out += *e.newer_field;
    }
    out += '\n';
  }
  for (const auto& r : recalls) {
    out += fmt::format("recall\t{}\t{}\t{}\t{}\t{}\n", portals::escape(r.character),
                       r.recall.word(), portals::write_position(r.to), r.verified, r.uses);
  }
  return out;
}

void PortalStore::learn_use(const PortalSighting& sighting, const Position& destination,
                            std::uint64_t now) {
  for (auto& edge : portals) {
    if (same_portal(edge.wcid, edge.from, sighting.wcid, sighting.at)) {
      edge.retired.reset();
    }
  }
  for (auto& edge : portals) {
    if (edge.source != EdgeSource::Learned ||
        !same_portal(edge.wcid, edge.from, sighting.wcid, sighting.at)) {
      continue;
    }
    const bool confirmed =
        edge.to && global_distance(*edge.to, destination) <= kSameDestinationDistance;
    if (!confirmed) {
      if (edge.to) {
        ++edge.failures;
      }
      edge.to = destination;
    }
    ++edge.uses;
    edge.verified = now;
    edge.name = sighting.name;
    return;
  }
  PortalEdge edge;
  edge.name = sighting.name;
  edge.wcid = sighting.wcid;
  edge.from = sighting.at;
  edge.verified = now;
  edge.to = destination;
  edge.uses = 1;
  edge.failures = 0;
  edge.source = EdgeSource::Learned;
  portals.push_back(std::move(edge));
}

void PortalStore::learn_refusal(const PortalSighting& sighting, std::string_view refusal,
                                std::uint64_t now) {
  bool learned = false;
  for (auto& edge : portals) {
    if (!same_portal(edge.wcid, edge.from, sighting.wcid, sighting.at)) {
      continue;
    }
    ++edge.failures;
    edge.retired = std::string(refusal);
    edge.verified = now;
    learned = learned || edge.source == EdgeSource::Learned;
  }
  if (learned) {
    return;
  }
  PortalEdge edge;
  edge.name = sighting.name;
  edge.retired = std::string(refusal);
  edge.wcid = sighting.wcid;
  edge.from = sighting.at;
  edge.verified = now;
  edge.uses = 0;
  edge.failures = 1;
  edge.source = EdgeSource::Learned;
  portals.push_back(std::move(edge));
}

void PortalStore::learn_recall(std::string_view character, const Recall& recall,
                               const Position& destination, std::uint64_t now) {
  for (auto& edge : recalls) {
    if (edge.character == character && edge.recall == recall) {
      edge.to = destination;
      edge.verified = now;
      ++edge.uses;
      return;
    }
  }
  recalls.push_back(RecallEdge{std::string(character), recall, destination, now, 1});
}

std::optional<Position> PortalStore::recall_destination(std::string_view character,
                                                        const Recall& recall) const {
  for (const auto& edge : recalls) {
    if (edge.character == character && edge.recall == recall) {
      return edge.to;
    }
  }
  return std::nullopt;
}

namespace {

// Edges are bucketed by squares as wide as the same-portal distance, so the edges that can
// be one portal with an edge lie in its square and the eight around it; the exact rule is
// still applied to each candidate, so the answer is that of comparing every pair.
std::int64_t square_of(float global) {
  const float s = std::floor(global / kSamePortalDistance);
  if (!(s > -4.0e18F)) {
    return std::numeric_limits<std::int64_t>::min() / 2;
  }
  if (s > 4.0e18F) {
    return std::numeric_limits<std::int64_t>::max() / 2;
  }
  return static_cast<std::int64_t>(s);
}

struct SquareKey {
  std::int64_t x;
  std::int64_t y;
  friend bool operator==(const SquareKey&, const SquareKey&) = default;
};

struct SquareHash {
  std::size_t operator()(const SquareKey& key) const {
    std::uint64_t h = static_cast<std::uint64_t>(key.x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(key.y) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

}  // namespace

std::vector<const PortalEdge*> PortalStore::routable(std::optional<std::int32_t> level) const {
  std::unordered_map<SquareKey, std::vector<std::size_t>, SquareHash> squares;
  std::vector<SquareKey> keys;
  keys.reserve(portals.size());
  for (std::size_t i = 0; i < portals.size(); ++i) {
    const auto g = global(portals[i].from);
    keys.push_back({square_of(g.x), square_of(g.y)});
    squares[keys.back()].push_back(i);
  }
  std::vector<const PortalEdge*> out;
  std::vector<std::size_t> group;
  for (std::size_t i = 0; i < portals.size(); ++i) {
    const PortalEdge& edge = portals[i];
    group.clear();
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto found = squares.find({keys[i].x + dx, keys[i].y + dy});
        if (found != squares.end()) {
          group.insert(group.end(), found->second.begin(), found->second.end());
        }
      }
    }
    // Store order: a later edge wins a full tie.
    std::sort(group.begin(), group.end());
    bool retired = false;
    const PortalEdge* best = nullptr;
    for (const std::size_t j : group) {
      const PortalEdge& other = portals[j];
      if (!same_portal(other.wcid, other.from, edge.wcid, edge.from)) {
        continue;
      }
      retired = retired || other.retired.has_value();
      if (!other.to) {
        continue;
      }
      // Trust first, then time.
      if (best == nullptr || other.source > best->source ||
          (other.source == best->source && other.verified >= best->verified)) {
        best = &other;
      }
    }
    if (retired || best != &edge) {
      continue;
    }
    if (level && ((edge.min_level && *level < *edge.min_level) ||
                  (edge.max_level && *level > *edge.max_level))) {
      continue;
    }
    bool unusable = false;
    for (const auto& r : edge.requirements) {
      unusable =
          unusable || r.kind == Requirement::Kind::Closed || r.kind == Requirement::Kind::Temporary;
    }
    if (!unusable) {
      out.push_back(&edge);
    }
  }
  return out;
}

void PortalStore::merge(std::span<const PortalEdge> edges) {
  for (const auto& incoming : edges) {
    if (PortalEdge* found = find_mut(incoming.source, incoming.wcid, incoming.from)) {
      *found = incoming;
    } else {
      portals.push_back(incoming);
    }
  }
}

PortalStore PortalStore::without(EdgeSource source) const {
  PortalStore out;
  out.world = world;
  out.recalls = recalls;
  for (const auto& edge : portals) {
    if (edge.source != source) {
      out.portals.push_back(edge);
    }
  }
  return out;
}

PortalEdge* PortalStore::find_mut(EdgeSource source, std::optional<std::uint32_t> wcid,
                                  const Position& at) {
  for (auto& edge : portals) {
    if (edge.source == source && same_portal(edge.wcid, edge.from, wcid, at)) {
      return &edge;
    }
  }
  return nullptr;
}

TeleportWatch::Outcome TeleportWatch::update(const Position& current, bool in_world,
                                             primitives::LocalTime now) const {
  const double elapsed = now.value - started.value;
  if (in_world && global_distance(start, current) > kArrivalDistance) {
    return {Outcome::Kind::Arrived, current};
  }
  if (in_world && elapsed > timeout) {
    return {Outcome::Kind::GaveUp, {}};
  }
  // Out of the world (in portal space, say) only the longer limit applies.
  if (elapsed > 4.0 * timeout) {
    return {Outcome::Kind::GaveUp, {}};
  }
  return {Outcome::Kind::Waiting, {}};
}

}  // namespace ostrel::navigation
