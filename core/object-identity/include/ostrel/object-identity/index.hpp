#pragma once

// The object identity index: for each record id of the world's data, whether the other
// era's record of the same id may stand for the world's own. Worked out by comparing the
// two eras' containers, kept in a cache file, pinned to the world's overlay, then shared by
// reference count and never changed again.

#include <ostrel/object-identity/pace.hpp>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ostrel::dat {
class DatFile;
}  // namespace ostrel::dat

namespace ostrel::object_identity {

inline constexpr std::string_view kIndexHeader = "velmir object identity 6";
// The longest run of rooms an index file may hold: the interior cells of one landblock.
inline constexpr std::uint32_t kLongestRoomRun = 0xFFFD - 0x0100 + 1;

// A texture change of a body part: the texture it replaces, then the one it puts there.
using TextureChange = std::pair<std::uint32_t, std::uint32_t>;

// One body part of a character: the other era's texture changes and the world's own, and
// the other era's part id.
struct BarePart {
  std::vector<TextureChange> other_changes;
  std::vector<TextureChange> own_changes;
  std::uint32_t other_part = 0;

  friend bool operator==(const BarePart&, const BarePart&) = default;
};

// A body part slot and the world's own part id in it.
struct PartKey {
  std::uint32_t slot = 0;
  std::uint32_t own_part = 0;

  friend auto operator<=>(const PartKey&, const PartKey&) = default;
};

using IdSet = std::unordered_set<std::uint32_t>;

// The seven tables, in the order of the sections of the index file.
struct ObjectIdentity {
  // Object models, setups, textures and palettes whose other-era record may stand for
  // the world's.
  IdSet kept_ids;
  // Object models whose vertex positions are equal in both eras.
  IdSet same_shape;
  std::map<PartKey, BarePart> bare_parts;
  // Rooms (cell ids) of the other era that may stand for the world's.
  IdSet rooms;
  // The other era's part list of a setup; a list is never empty.
  std::map<std::uint32_t, std::vector<std::uint32_t>> remodel_parts;
  std::map<PartKey, std::vector<BarePart>> hair_styles;
  // The world's palette id to the other era's.
  std::map<std::uint32_t, std::uint32_t> palette_translations;

  // The index file's text (its sections in table order, each sorted).
  Paced<std::string> to_text_paced(Pace& pace) const;
  // The index an index file holds; none when the file is refused as a whole.
  static Paced<std::optional<ObjectIdentity>> parse_paced(std::string text, Pace& pace);
  // Drops every entry whose record, or a record it depends on, the world's overlay changes
  // (the containers as the world sees them, with their overlay layers). Gives the number of
  // `kept_ids` and `rooms` entries dropped: the verdicts kept to the world's own look.
  Paced<std::uint64_t> pin_to_world_paced(std::shared_ptr<const dat::DatFile> world_portal,
                                          std::shared_ptr<const dat::DatFile> world_cell,
                                          Pace& pace);

  friend bool operator==(const ObjectIdentity&, const ObjectIdentity&) = default;
};

}  // namespace ostrel::object_identity
