#include <ostrel/chargen/texts.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::chargen {
namespace {

using primitives::DataId;

std::vector<std::uint8_t> record(std::uint32_t id, std::vector<std::uint8_t> rest) {
  const std::uint8_t id_bytes[] = {
      static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
      static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
  rest.insert(rest.begin(), std::begin(id_bytes), std::end(id_bytes));
  return rest;
}

TEST(CreationTexts, TextRecordTable) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {record(0x0E000001, {2, 0, 'H', 'i'}), "Hi"},
      {record(0x0E000002, {2, 0, 'H', 'i'}), std::nullopt},  // another record's id
      {record(0x0E000001, {0xFF, 0xFF, 3, 0, 0, 0, 'a', 'b', 'c'}), "abc"},
      {record(0x0E000001, {0xFF, 0xFF, 3, 0, 0, 0, 'a', 'b'}), std::nullopt},
      {record(0x0E000001, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), std::nullopt},  // huge length
      {record(0x0E000001, {0xFF, 0xFF, 3}), std::nullopt},
      {record(0x0E000001, {5}), std::nullopt},
      {record(0x0E000001, {1, 0, 0xE9}), "\xC3\xA9"},  // Windows-1252 e acute
      {record(0x0E000001, {0, 0}), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_text_record(DataId{0x0E000001}, c.bytes), c.text);
  }
}

TEST(CreationTexts, ElfHashAndNamingKeys) {
  EXPECT_EQ(elf_hash(""), 0U);
  EXPECT_EQ(elf_hash("ab"), 0x672U);
  // Long keys fold the high nibble back in, so the top four bits stay clear.
  EXPECT_EQ(elf_hash("ID_CharGen_AluMaleNames") & 0xF0000000U, 0U);
  EXPECT_EQ(naming_key(1, 1), "ID_CharGen_AluMaleNames");
  EXPECT_EQ(naming_key(7, 2), "ID_CharGen_AunTFemaleNames");
  EXPECT_EQ(naming_key(13, 1), "ID_CharGen_ZuradoAcidMaleNames");
  EXPECT_EQ(naming_key(5, 1), naming_key(10, 1));
  EXPECT_EQ(naming_key(14, 1), std::nullopt);
  EXPECT_EQ(naming_key(1, 3), std::nullopt);
}

TEST(CreationTexts, ReadKeepsGoodTextsAndSkipsTheRest) {
  primitives::MemoryAssetSource source;
  source.add(DataId{0x0E000010}, 0x0E, record(0x0E000010, {4, 0, 'H', 'e', 'l', 'p'}));
  source.add(DataId{0x0E000011}, 0x0E, record(0x0E000099, {1, 0, 'x'}));  // wrong id inside
  source.add(DataId{0x0E000012}, 0x0E, record(0x0E000012, {3, 0, 'A', 'l', 'u'}));
  source.add(DataId{0x0E000013}, 0x0E, record(0x0E000013, {4, 0, 'N', 'a', 'm', 'e'}));
  assets::CharGen tables;
  tables.help_strings = {DataId{0x0E000010}, DataId{0x0E000011}, DataId{0}, DataId{0x0E000777}};
  assets::HeritageGroup group;
  group.description = DataId{0x0E000012};
  group.sexes[1].naming_help = DataId{0x0E000013};
  group.sexes[2].naming_help = DataId{0x0E000777};  // missing record
  tables.heritage_groups[1] = group;

  const CreationTexts texts = CreationTexts::read(source, tables);
  EXPECT_EQ(texts.texts.size(), 3U);
  EXPECT_EQ(texts.get(DataId{0x0E000010}), "Help");
  EXPECT_EQ(texts.get(DataId{0x0E000011}), std::nullopt);
  EXPECT_EQ(texts.get(DataId{0x0E000012}), "Alu");
  EXPECT_EQ(texts.get(std::nullopt), std::nullopt);
  EXPECT_EQ(texts.naming_help(DataId{0x0E000013}, 1, 1), "Name");
  EXPECT_EQ(texts.naming_help(DataId{0x0E000777}, 1, 2), std::nullopt);
  EXPECT_FALSE(texts.taboo);
  EXPECT_FALSE(texts.refuses_name("Anything At All"));
}

TEST(CreationTexts, NamingHelpFallsBackToTheStringTableAdvice) {
  CreationTexts texts;
  texts.naming[{5, 2}] = "Shadow names";
  texts.texts[DataId{0x0E000001}] = "Own advice";
  EXPECT_EQ(texts.naming_help(DataId{0x0E000001}, 5, 2), "Own advice");
  EXPECT_EQ(texts.naming_help(DataId{0x0E000002}, 5, 2), "Shadow names");
  EXPECT_EQ(texts.naming_help(std::nullopt, 5, 2), "Shadow names");
  EXPECT_EQ(texts.naming_help(std::nullopt, 5, 1), std::nullopt);
}

}  // namespace
}  // namespace ostrel::chargen

namespace ostrel::chargen {
namespace {

TEST(CreationTexts, RefusesNamesHoldingATabooWord) {
  CreationTexts texts;
  assets::TabooTable table;
  table.audiences.push_back({1, {{1, {"*rot*"}}}});
  texts.taboo = table;
  EXPECT_TRUE(texts.refuses_name("Rotgut"));
  EXPECT_FALSE(texts.refuses_name("Aldgar"));
}

}  // namespace
}  // namespace ostrel::chargen

namespace ostrel::chargen {
namespace {

struct TextBytes {
  std::vector<std::uint8_t> data;
  TextBytes& u8(std::uint8_t v) {
    data.push_back(v);
    return *this;
  }
  TextBytes& u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
      u8(static_cast<std::uint8_t>(v >> shift));
    }
    return *this;
  }
  TextBytes& archive_string(std::string_view text) {
    u8(static_cast<std::uint8_t>(text.size()));
    for (char c : text) {
      u8(static_cast<std::uint8_t>(c));
    }
    return *this;
  }
  // A compressed unit count, then UTF-16LE units (ASCII here).
  TextBytes& wide(std::string_view text) {
    u8(static_cast<std::uint8_t>(text.size()));
    for (char c : text) {
      u8(static_cast<std::uint8_t>(c)).u8(0);
    }
    return *this;
  }
};

// The local string table: an entry per (key, strings).
std::vector<std::uint8_t> string_table(
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> entries) {
  TextBytes b;
  b.u32(0x23000002).u32(1).u8(0).u8(static_cast<std::uint8_t>(entries.size()));
  for (const auto& [key, strings] : entries) {
    b.u32(elf_hash(key)).u32(0x23000002).u32(static_cast<std::uint32_t>(strings.size()));
    for (std::string_view s : strings) {
      b.wide(s);
    }
    b.u32(0).u8(0);  // no variables, no names
  }
  return b.data;
}

std::vector<std::uint8_t> taboo_table(std::vector<std::string_view> words) {
  TextBytes b;
  b.u32(0x0E00001E).u8(0).u8(1);  // one audience
  b.u32(1).u8(0).u8(1);           // with one group
  b.u32(1).u32(static_cast<std::uint32_t>(words.size()));
  for (std::string_view w : words) {
    b.archive_string(w);
  }
  return b.data;
}

TEST(CreationTexts, NamingAdviceFromTheStringTable) {
  primitives::MemoryAssetSource source;
  source.add(DataId{0x23000002}, 0x23,
             string_table({{"ID_CharGen_ShadMaleNames", {"Short and dark\\nlike shadows", "x"}},
                           {"ID_CharGen_AluFemaleNames", {}},
                           {"ID_CharGen_NobodyNames", {"unused"}},
                           {"ID_CharGen_ShoFemaleNames", {"Two syllables"}}}));
  const CreationTexts texts = CreationTexts::read(source, assets::CharGen{});
  // Shadowbound and Penumbraen share a key and so the advice.
  EXPECT_EQ(texts.naming_help(std::nullopt, 5, 1), "Short and dark\nlike shadows");
  EXPECT_EQ(texts.naming_help(std::nullopt, 10, 1), "Short and dark\nlike shadows");
  EXPECT_EQ(texts.naming_help(std::nullopt, 3, 2), "Two syllables");
  EXPECT_EQ(texts.naming_help(std::nullopt, 1, 2), std::nullopt);  // an entry with no strings
  EXPECT_EQ(texts.naming_help(std::nullopt, 5, 2), std::nullopt);
  EXPECT_EQ(texts.naming.size(), 3U);
}

TEST(CreationTexts, MalformedStringTableLeavesNoAdvice) {
  primitives::MemoryAssetSource source;
  std::vector<std::uint8_t> bytes = string_table({{"ID_CharGen_ShadMaleNames", {"Dark"}}});
  bytes.pop_back();
  source.add(DataId{0x23000002}, 0x23, bytes);
  EXPECT_TRUE(CreationTexts::read(source, assets::CharGen{}).naming.empty());
}

TEST(CreationTexts, TabooRecordReadFromBytes) {
  primitives::MemoryAssetSource source;
  source.add(DataId{0x0E00001E}, 0x0E, taboo_table({"*rot*", "vile"}));
  const CreationTexts texts = CreationTexts::read(source, assets::CharGen{});
  ASSERT_TRUE(texts.taboo);
  EXPECT_TRUE(texts.refuses_name("Rotgut"));
  EXPECT_TRUE(texts.refuses_name("Vile"));
  EXPECT_FALSE(texts.refuses_name("Aldgar"));

  // A taboo record that does not decode disables the check rather than refusing everyone.
  primitives::MemoryAssetSource broken;
  std::vector<std::uint8_t> bytes = taboo_table({"*rot*"});
  bytes.resize(bytes.size() / 2);
  broken.add(DataId{0x0E00001E}, 0x0E, bytes);
  const CreationTexts without = CreationTexts::read(broken, assets::CharGen{});
  EXPECT_FALSE(without.taboo);
  EXPECT_FALSE(without.refuses_name("Rotgut"));
}

}  // namespace
}  // namespace ostrel::chargen
