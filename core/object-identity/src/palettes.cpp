#include <ostrel/object-identity/palettes.hpp>

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/object-identity/side.hpp>

#include <algorithm>
#include <unordered_set>

namespace ostrel::object_identity {

namespace {

// The first translation found for a palette stays.
void translate(std::map<std::uint32_t, std::uint32_t>& table, DataId from, DataId to) {
  table.try_emplace(from.value, to.value);
}

void add_character_palettes(const dat::DatFile& world, const dat::DatFile& other,
                            std::vector<std::pair<DataId, DataId>>& pairs,
                            std::map<std::uint32_t, std::uint32_t>& table) {
  const auto own_table = get<assets::CharGen>(world, kCharGenId);
  const auto other_table = get<assets::CharGen>(other, kCharGenId);
  if (!own_table || !other_table) {
    return;
  }
  for (const auto& [heritage, group] : own_table->heritage_groups) {
    auto other_group = other_table->heritage_groups.find(heritage);
    if (other_group == other_table->heritage_groups.end()) {
      continue;
    }
    for (const auto& [sex_key, sex] : group.sexes) {
      auto found = other_group->second.sexes.find(sex_key);
      if (found == other_group->second.sexes.end()) {
        continue;
      }
      const auto& theirs = found->second;
      pairs.emplace_back(sex.skin_palset, theirs.skin_palset);
      const std::size_t hair = std::min(sex.hair_colors.size(), theirs.hair_colors.size());
      for (std::size_t i = 0; i < hair; ++i) {
        pairs.emplace_back(DataId{sex.hair_colors[i]}, DataId{theirs.hair_colors[i]});
      }
      const std::size_t eyes = std::min(sex.eye_colors.size(), theirs.eye_colors.size());
      for (std::size_t i = 0; i < eyes; ++i) {
        const DataId a{sex.eye_colors[i]};
        const DataId b{theirs.eye_colors[i]};
        if (!other.contains(a) && other.contains(b)) {
          translate(table, a, b);
        }
      }
    }
  }
}

}  // namespace

std::size_t spread_index(std::size_t index, std::size_t world_count, std::size_t other_count) {
  return (index * (other_count - 1) + (world_count - 1) / 2) / (world_count - 1);
}

Paced<std::map<std::uint32_t, std::uint32_t>> palette_translations(const dat::DatFile& world,
                                                                   const dat::DatFile& other,
                                                                   Pace& pace) {
  std::map<std::uint32_t, std::uint32_t> table;
  std::vector<std::pair<DataId, DataId>> pairs;
  add_character_palettes(world, other, pairs, table);

  const auto other_sets_list = co_await ids(other, dat::DbType::PalSet, pace);
  const std::unordered_set<std::uint32_t> other_sets = [&] {
    std::unordered_set<std::uint32_t> out;
    for (const DataId id : other_sets_list) {
      out.insert(id.value);
    }
    return out;
  }();
  for (const DataId id : co_await ids(world, dat::DbType::PalSet, pace)) {
    if (other_sets.contains(id.value)) {
      pairs.emplace_back(id, id);
    }
  }

  for (const auto& [a, b] : pairs) {
    co_await Tick{pace};
    const auto own = get<assets::PaletteSet>(world, a.value);
    const auto theirs = get<assets::PaletteSet>(other, b.value);
    if (!own || !theirs || own->palette_ids.empty() || theirs->palette_ids.empty()) {
      continue;
    }
    const std::size_t own_count = own->palette_ids.size();
    const std::size_t other_count = theirs->palette_ids.size();
    if (own_count == 1) {
      const DataId pa = own->palette_ids[0];
      const DataId pb = theirs->palette_ids[0];
      if (!other.contains(pa) && other.contains(pb)) {
        translate(table, pa, pb);
      }
      continue;
    }
    for (std::size_t i = 0; i < own_count; ++i) {
      const DataId pa = own->palette_ids[i];
      if (other.contains(pa)) {
        continue;
      }
      const DataId pb = theirs->palette_ids[spread_index(i, own_count, other_count)];
      if (other.contains(pb)) {
        translate(table, pa, pb);
      }
    }
  }
  co_return table;
}

}  // namespace ostrel::object_identity
