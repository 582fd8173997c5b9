#include <ostrel/assets/mappings.hpp>
#include <ostrel/chargen/log_targets.hpp>
#include <ostrel/chargen/tables.hpp>
#include <ostrel/primitives/log.hpp>

#include <array>

namespace ostrel::chargen {

namespace {

// The enum mapper's kind for data tables, and the values of the two tables creation needs.
constexpr std::uint32_t kTableKind = 2;
constexpr std::uint32_t kCharGenValue = 14;
constexpr std::uint32_t kSkillTableValue = 4;

template <class T>
std::optional<T> read_record(const primitives::AssetSource& source, primitives::DataId id,
                             std::string_view what) {
  auto bytes = source.read(id);
  if (!bytes) {
    primitives::log::warn(log_targets::kChargen, "the {} 0x{:08X} cannot be read: {}", what,
                          id.value, bytes.error().message());
    return std::nullopt;
  }
  auto record = T::decode_payload_in(source.container_era_of(id), id, *bytes);
  if (!record) {
    primitives::log::warn(log_targets::kChargen, "the {} 0x{:08X} does not decode", what, id.value);
    return std::nullopt;
  }
  return std::move(*record);
}

}  // namespace

std::optional<CreationTables> CreationTables::read(const primitives::AssetSource& source) {
  CreationTables out;
  const primitives::DataId chargen_id =
      assets::did_by_enum(source, kTableKind, kCharGenValue).value_or(kDefaultCharGenTable);
  auto chargen = read_record<assets::CharGen>(source, chargen_id, "character-generator table");
  if (!chargen) {
    return std::nullopt;
  }
  out.chargen = std::move(*chargen);

  const primitives::DataId skills_id =
      assets::did_by_enum(source, kTableKind, kSkillTableValue).value_or(kDefaultSkillTable);
  auto skills = read_record<assets::SkillTable>(source, skills_id, "skill table");
  if (!skills) {
    return std::nullopt;
  }
  out.skills = std::move(*skills);

  auto clothing = std::make_shared<ClothingMap>();
  for (const auto& [heritage, group] : out.chargen.heritage_groups) {
    for (const auto& [gender, sex] : group.sexes) {
      for (const auto* list : {&sex.headgear, &sex.shirts, &sex.pants, &sex.footwear}) {
        for (const assets::GearItem& item : *list) {
          if (item.clothing_table.value == 0 || clothing->contains(item.clothing_table)) {
            continue;
          }
          // A table missing now is tried again by the next item that names it.
          if (auto table = read_record<assets::ClothingTable>(source, item.clothing_table,
                                                              "clothing table")) {
            clothing->emplace(item.clothing_table, std::move(*table));
          }
        }
      }
    }
  }
  out.clothing = std::move(clothing);
  return out;
}

std::vector<std::uint32_t> CreationTables::sex_keys(std::uint32_t heritage) const {
  const assets::HeritageGroup* found = group(heritage);
  return found == nullptr ? std::vector<std::uint32_t>{} : found->sex_order;
}

const assets::HeritageGroup* CreationTables::group(std::uint32_t heritage) const {
  const auto found = chargen.heritage_groups.find(heritage);
  return found == chargen.heritage_groups.end() ? nullptr : &found->second;
}

const assets::SexCg* CreationTables::sex(std::uint32_t heritage, std::uint32_t gender) const {
  const assets::HeritageGroup* found = group(heritage);
  if (found == nullptr) {
    return nullptr;
  }
  const auto record = found->sexes.find(gender);
  return record == found->sexes.end() ? nullptr : &record->second;
}

}  // namespace ostrel::chargen
