#pragma once

// The words of the creation screen, read once from the game data beside the creation tables:
// help texts, heritage descriptions, naming advice, and the taboo table a proposed name is
// checked against.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/text_tables.hpp>
#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::chargen {

// A text record: its own id (u32, must be the one asked for), a u16 length (0xFFFF: a u32
// length follows) and that many Windows-1252 bytes. Answers the text in UTF-8; nothing for a
// record that is short, of another id, or shorter than its length says.
std::optional<std::string> decode_text_record(primitives::DataId id,
                                              std::span<const std::uint8_t> record);

// The ELF string hash the string table keys its entries by.
std::uint32_t elf_hash(std::string_view key);

// "ID_CharGen_" + heritage abbreviation + "Male"/"Female" + "Names"; nothing for a heritage
// outside 1 to 13 or a sex other than 1 and 2.
std::optional<std::string> naming_key(std::uint32_t heritage, std::uint32_t sex);

struct CreationTexts {
  std::optional<assets::TabooTable> taboo;
  std::map<primitives::DataId, std::string> texts;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> naming;

  // Nothing here fails as a whole: a missing or malformed text is left out, a missing taboo
  // table lets every name through, a missing string table leaves only the per-sex advice.
  static CreationTexts read(const primitives::AssetSource& source, const assets::CharGen& tables);

  std::optional<std::string> get(std::optional<primitives::DataId> id) const;
  std::optional<std::string> naming_help(std::optional<primitives::DataId> id,
                                         std::uint32_t heritage, std::uint32_t sex) const;
  bool refuses_name(std::string_view name) const;
};

}  // namespace ostrel::chargen
