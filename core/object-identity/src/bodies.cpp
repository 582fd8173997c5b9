#include <ostrel/object-identity/bodies.hpp>

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/object-identity/side.hpp>

#include <algorithm>
#include <set>

namespace ostrel::object_identity {

namespace {

std::vector<TextureChange> change_pairs(const assets::tables::ObjDesc& desc) {
  std::vector<TextureChange> out;
  out.reserve(desc.texture_changes.size());
  for (const auto& change : desc.texture_changes) {
    out.emplace_back(change.old_texture.value, change.new_texture.value);
  }
  return out;
}

// A slot the other era leaves as the world has it needs no entry.
bool changes_nothing(const PartKey& key, const BarePart& part) {
  return part.other_part == key.own_part && part.other_changes == part.own_changes;
}

}  // namespace

std::map<std::pair<std::uint32_t, std::uint32_t>, Body> bodies(const dat::DatFile& file) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, Body> out;
  const auto table = get<assets::CharGen>(file, kCharGenId);
  if (!table) {
    return out;
  }
  for (const auto& [heritage, group] : table->heritage_groups) {
    for (const auto& [sex_key, sex] : group.sexes) {
      auto bytes = file.read(sex.setup);
      if (!bytes) {
        continue;
      }
      auto setup = assets::Setup::decode_payload_in(file.era(), sex.setup, *bytes);
      if (!setup) {
        continue;
      }
      Body body;
      body.reserve(setup->parts.size());
      for (const DataId part : setup->parts) {
        body.push_back(BodySlot{part.value, {}});
      }
      for (const auto& [index, model] : sex.base_objdesc.anim_part_changes) {
        if (index < body.size()) {
          body[index].part = model.value;
        }
      }
      for (const auto& change : sex.base_objdesc.texture_changes) {
        if (change.part_index < body.size()) {
          body[change.part_index].changes.emplace_back(change.old_texture.value,
                                                       change.new_texture.value);
        }
      }
      out[{heritage, sex_key}] = std::move(body);
    }
  }
  return out;
}

std::map<PartKey, BarePart> bare_parts(const dat::DatFile& world, const dat::DatFile& other) {
  const auto own_bodies = bodies(world);
  const auto other_bodies = bodies(other);
  std::map<PartKey, BarePart> table;
  std::set<PartKey> conflicting;
  for (const auto& [who, own] : own_bodies) {
    auto found = other_bodies.find(who);
    if (found == other_bodies.end()) {
      continue;
    }
    const Body& theirs = found->second;
    const std::size_t count = std::min(own.size(), theirs.size());
    for (std::size_t i = 0; i < count; ++i) {
      const PartKey key{static_cast<std::uint32_t>(i), own[i].part};
      BarePart candidate{theirs[i].changes, own[i].changes, theirs[i].part};
      auto [entry, inserted] = table.try_emplace(key, candidate);
      if (!inserted && !(entry->second == candidate)) {
        conflicting.insert(key);
      }
    }
  }
  for (const auto& key : conflicting) {
    table.erase(key);
  }
  std::erase_if(table,
                [](const auto& entry) { return changes_nothing(entry.first, entry.second); });
  return table;
}

std::map<PartKey, std::vector<BarePart>> hair_styles(const dat::DatFile& world,
                                                     const dat::DatFile& other) {
  std::map<PartKey, std::vector<BarePart>> table;
  const auto own_table = get<assets::CharGen>(world, kCharGenId);
  const auto other_table = get<assets::CharGen>(other, kCharGenId);
  if (!own_table || !other_table) {
    return table;
  }
  std::vector<std::pair<PartKey, std::vector<TextureChange>>> conflicts;
  for (const auto& [heritage, group] : own_table->heritage_groups) {
    auto other_group = other_table->heritage_groups.find(heritage);
    if (other_group == other_table->heritage_groups.end()) {
      continue;
    }
    for (const auto& [sex_key, sex] : group.sexes) {
      auto other_sex = other_group->second.sexes.find(sex_key);
      if (other_sex == other_group->second.sexes.end()) {
        continue;
      }
      const auto& own_styles = sex.hair_styles;
      const auto& other_styles = other_sex->second.hair_styles;
      const std::size_t count = std::min(own_styles.size(), other_styles.size());
      for (std::size_t k = 0; k < count; ++k) {
        const auto& a = own_styles[k];
        const auto& b = other_styles[k];
        if (a.objdesc.anim_part_changes.size() != 1 || b.objdesc.anim_part_changes.size() != 1 ||
            a.objdesc.anim_part_changes[0].first != b.objdesc.anim_part_changes[0].first ||
            a.bald != b.bald) {
          continue;
        }
        const auto& [slot, own_part] = a.objdesc.anim_part_changes[0];
        const PartKey key{slot, own_part.value};
        BarePart candidate{change_pairs(b.objdesc), change_pairs(a.objdesc),
                           b.objdesc.anim_part_changes[0].second.value};
        auto& variants = table[key];
        auto same_own = std::find_if(variants.begin(), variants.end(), [&](const BarePart& v) {
          return v.own_changes == candidate.own_changes;
        });
        if (same_own == variants.end()) {
          variants.push_back(std::move(candidate));
        } else if (same_own->other_part != candidate.other_part ||
                   same_own->other_changes != candidate.other_changes) {
          conflicts.emplace_back(key, candidate.own_changes);
        }
      }
    }
  }
  for (const auto& [key, own_changes] : conflicts) {
    if (auto found = table.find(key); found != table.end()) {
      std::erase_if(found->second, [&](const BarePart& v) { return v.own_changes == own_changes; });
    }
  }
  for (auto& [key, variants] : table) {
    std::erase_if(variants, [&](const BarePart& v) { return changes_nothing(key, v); });
  }
  std::erase_if(table, [](const auto& entry) { return entry.second.empty(); });
  return table;
}

}  // namespace ostrel::object_identity
