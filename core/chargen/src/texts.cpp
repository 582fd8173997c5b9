#include <ostrel/assets/string_table.hpp>
#include <ostrel/chargen/texts.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/text.hpp>
#include <ostrel/rules/taboo.hpp>

#include <array>

namespace ostrel::chargen {

namespace {

constexpr primitives::DataId kTabooTable{0x0E00001E};
constexpr primitives::DataId kLocalStrings{0x23000002};

constexpr std::array<std::string_view, 13> kAbbreviations{
    "Alu", "Gharu", "Sho",  "Via", "Shad",   "Gear",      "AunT",
    "Lug", "Emp",   "Shad", "Und", "Zurado", "ZuradoAcid"};

}  // namespace

std::optional<std::string> decode_text_record(primitives::DataId id,
                                              std::span<const std::uint8_t> record) {
  if (record.size() < 6 || primitives::le::u32(record, 0) != id.value) {
    return std::nullopt;
  }
  std::size_t length = primitives::le::u16(record, 4);
  std::size_t start = 6;
  if (length == 0xFFFF) {
    if (record.size() < 10) {
      return std::nullopt;
    }
    length = primitives::le::u32(record, 6);
    start = 10;
  }
  // The length is checked against the bytes present before anything is copied.
  if (length > record.size() - start) {
    return std::nullopt;
  }
  const auto text = record.subspan(start, length);
  return primitives::cp1252::decode(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::uint32_t elf_hash(std::string_view key) {
  std::uint32_t h = 0;
  for (unsigned char c : key) {
    h = (h << 4) + c;
    const std::uint32_t g = h & 0xF0000000U;
    if (g != 0) {
      h = (h & 0x0FFFFFFFU) ^ (g >> 24);
    }
  }
  return h;
}

std::optional<std::string> naming_key(std::uint32_t heritage, std::uint32_t sex) {
  if (heritage < 1 || heritage > kAbbreviations.size() || (sex != 1 && sex != 2)) {
    return std::nullopt;
  }
  return std::string("ID_CharGen_") + std::string(kAbbreviations[heritage - 1]) +
         (sex == 1 ? "Male" : "Female") + "Names";
}

CreationTexts CreationTexts::read(const primitives::AssetSource& source,
                                  const assets::CharGen& tables) {
  CreationTexts out;
  auto add = [&](std::optional<primitives::DataId> id) {
    if (!id || id->value == 0 || out.texts.contains(*id)) {
      return;
    }
    auto bytes = source.read(*id);
    if (!bytes) {
      return;
    }
    if (auto text = decode_text_record(*id, *bytes)) {
      out.texts.emplace(*id, std::move(*text));
    }
  };
  for (const primitives::DataId& id : tables.help_strings) {
    add(id);
  }
  for (const auto& [heritage, group] : tables.heritage_groups) {
    add(group.description);
  }
  for (const auto& [heritage, group] : tables.heritage_groups) {
    for (const auto& [sex, record] : group.sexes) {
      add(record.naming_help);
    }
  }

  if (auto bytes = source.read(kTabooTable)) {
    if (auto table = assets::TabooTable::decode_payload(kTabooTable, *bytes)) {
      out.taboo = std::move(*table);
    }
  }

  auto strings = source.read(kLocalStrings);
  if (!strings) {
    return out;
  }
  auto table = assets::StringTable::decode_payload(kLocalStrings, *strings);
  if (!table) {
    return out;
  }
  for (std::uint32_t heritage = 1; heritage <= kAbbreviations.size(); ++heritage) {
    for (std::uint32_t sex = 1; sex <= 2; ++sex) {
      const std::uint32_t hash = elf_hash(*naming_key(heritage, sex));
      for (const auto& [entry_id, entry] : table->strings) {
        if (entry_id == hash) {
          if (!entry.strings.empty()) {
            out.naming[{heritage, sex}] = assets::escape::unescape(entry.strings.front());
          }
          break;
        }
      }
    }
  }
  return out;
}

std::optional<std::string> CreationTexts::get(std::optional<primitives::DataId> id) const {
  if (!id) {
    return std::nullopt;
  }
  const auto found = texts.find(*id);
  if (found == texts.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> CreationTexts::naming_help(std::optional<primitives::DataId> id,
                                                      std::uint32_t heritage,
                                                      std::uint32_t sex) const {
  if (auto text = get(id)) {
    return text;
  }
  const auto found = naming.find({heritage, sex});
  if (found == naming.end()) {
    return std::nullopt;
  }
  return found->second;
}

bool CreationTexts::refuses_name(std::string_view name) const {
  if (!taboo) {
    return false;
  }
  static const primitives::Cp1252 host;
  return rules::contains_taboo_word(*taboo, host, name);
}

}  // namespace ostrel::chargen
