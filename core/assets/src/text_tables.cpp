#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/form.hpp>
#include <ostrel/assets/spell_table.hpp>
#include <ostrel/assets/text_tables.hpp>
#include <ostrel/dat/archive.hpp>

#include "read.hpp"

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::assets {

using primitives::RecordForm;

namespace {

// The u16 count and u16 bucket count these tables open with; buckets are stored as found.
struct SmallHeader {
  std::uint16_t count = 0;
  std::uint32_t buckets = 0;
};

AssetResult<SmallHeader> small_header(dat::Cursor& cursor) {
  SmallHeader header;
  header.count = OSTREL_TRY(cursor.u16());
  auto buckets = OSTREL_TRY(cursor.u16());
  header.buckets = buckets;
  return header;
}

}  // namespace

AssetResult<ChatPoseTable> ChatPoseTable::decode(dat::Cursor& cursor) {
  ChatPoseTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto poses = OSTREL_TRY(small_header(cursor));
  table.pose_buckets = poses.buckets;
  for (std::uint16_t i = 0; i < poses.count; ++i) {
    auto first = OSTREL_TRY(cursor.packobj_string());
    auto second = OSTREL_TRY(cursor.packobj_string());
    table.poses.emplace_back(std::move(first), std::move(second));
  }
  auto emotes = OSTREL_TRY(small_header(cursor));
  table.emote_buckets = emotes.buckets;
  for (std::uint16_t i = 0; i < emotes.count; ++i) {
    auto first = OSTREL_TRY(cursor.packobj_string());
    auto second = OSTREL_TRY(cursor.packobj_string());
    auto third = OSTREL_TRY(cursor.packobj_string());
    table.emotes.emplace_back(std::move(first), std::pair{std::move(second), std::move(third)});
  }
  return table;
}

AssetResult<ContractTable> ContractTable::decode(dat::Cursor& cursor) {
  ContractTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto header = OSTREL_TRY(small_header(cursor));
  table.buckets = header.buckets;
  for (std::uint16_t i = 0; i < header.count; ++i) {
    auto key = OSTREL_TRY(cursor.u32());
    Contract contract;
    contract.version = OSTREL_TRY(cursor.u32());
    contract.contract_id = OSTREL_TRY(cursor.u32());
    for (auto& text : contract.strings) {
      text = OSTREL_TRY(cursor.packobj_string());
    }
    contract.location_npc_start = OSTREL_TRY(tables::read_position(cursor));
    contract.location_npc_end = OSTREL_TRY(tables::read_position(cursor));
    contract.location_quest_area = OSTREL_TRY(tables::read_position(cursor));
    table.contracts.insert_or_assign(key, std::move(contract));
  }
  return table;
}

AssetResult<QuestTable> QuestTable::decode(dat::Cursor& cursor) {
  QuestTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto header = OSTREL_TRY(small_header(cursor));
  table.buckets = header.buckets;
  for (std::uint16_t i = 0; i < header.count; ++i) {
    QuestDef quest;
    quest.key = OSTREL_TRY(cursor.packobj_string());
    quest.min_delta = OSTREL_TRY(cursor.i32());
    quest.max_solves = OSTREL_TRY(cursor.i32());
    quest.full_name = OSTREL_TRY(obfuscated_string(cursor));
    table.quests.push_back(std::move(quest));
  }
  return table;
}

AssetResult<NameFilterTable> NameFilterTable::decode(dat::Cursor& cursor) {
  NameFilterTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto header = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
  for (std::uint32_t i = 0; i < header.count; ++i) {
    auto language_id = OSTREL_TRY(cursor.u32());
    NameFilterLanguage language;
    language.max_same_chars_in_a_row = OSTREL_TRY(cursor.u32());
    language.max_vowels_in_a_row = OSTREL_TRY(cursor.u32());
    language.first_n_chars_must_have_vowel = OSTREL_TRY(cursor.u32());
    language.vowel_containing_substring_length = OSTREL_TRY(cursor.u32());
    language.extra_allowed_characters = OSTREL_TRY(cursor.archive_wstring());
    auto groups = OSTREL_TRY(cursor.u32());
    for (std::uint32_t g = 0; g < groups; ++g) {
      auto group = OSTREL_TRY(cursor.archive_wstring());
      language.compound_letter_groups.push_back(std::move(group));
    }
    table.languages.emplace_back(language_id, std::move(language));
  }
  return table;
}

AssetResult<TabooTable> TabooTable::decode(dat::Cursor& cursor) {
  TabooTable table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto audiences = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
  for (std::uint32_t a = 0; a < audiences.count; ++a) {
    auto audience_id = OSTREL_TRY(cursor.u32());
    auto groups = OSTREL_TRY(dat::archive::intrusive_hash_table_header(cursor));
    std::vector<TabooGroup> audience;
    for (std::uint32_t g = 0; g < groups.count; ++g) {
      auto group_id = OSTREL_TRY(cursor.u32());
      auto words = OSTREL_TRY(cursor.u32());
      std::vector<std::string> list;
      for (std::uint32_t w = 0; w < words; ++w) {
        auto word = OSTREL_TRY(cursor.archive_string());
        list.push_back(std::move(word));
      }
      audience.emplace_back(group_id, std::move(list));
    }
    table.audiences.emplace_back(audience_id, std::move(audience));
  }
  return table;
}

AssetResult<BadData> BadData::decode(dat::Cursor& cursor) {
  BadData table;
  table.id = OSTREL_TRY(cursor.data_id());
  auto header = OSTREL_TRY(small_header(cursor));
  table.buckets = header.buckets;
  for (std::uint16_t i = 0; i < header.count; ++i) {
    auto first = OSTREL_TRY(cursor.u32());
    auto second = OSTREL_TRY(cursor.u32());
    table.bad.emplace_back(first, second);
  }
  return table;
}

void write_form(std::string& out, const ChatPoseTable& value) {
  RecordForm(out, "ChatPoseTable")
      .field("id", value.id)
      .field("pose_buckets", value.pose_buckets)
      .field("poses", value.poses)
      .field("emote_buckets", value.emote_buckets)
      .field("emotes", value.emotes)
      .end();
}

void write_form(std::string& out, const Contract& value) {
  RecordForm(out, "Contract")
      .field("version", value.version)
      .field("contract_id", value.contract_id)
      .field("strings", value.strings)
      .field("location_npc_start", value.location_npc_start)
      .field("location_npc_end", value.location_npc_end)
      .field("location_quest_area", value.location_quest_area)
      .end();
}

void write_form(std::string& out, const ContractTable& value) {
  RecordForm(out, "ContractTable")
      .field("id", value.id)
      .field("buckets", value.buckets)
      .field("contracts", map_form(value.contracts))
      .end();
}

void write_form(std::string& out, const QuestDef& value) {
  RecordForm(out, "QuestDef")
      .field("key", value.key)
      .field("min_delta", value.min_delta)
      .field("max_solves", value.max_solves)
      .field("full_name", value.full_name)
      .end();
}

void write_form(std::string& out, const QuestTable& value) {
  RecordForm(out, "QuestTable")
      .field("id", value.id)
      .field("buckets", value.buckets)
      .field("quests", value.quests)
      .end();
}

void write_form(std::string& out, const NameFilterLanguage& value) {
  RecordForm(out, "NameFilterLanguage")
      .field("max_same_chars_in_a_row", value.max_same_chars_in_a_row)
      .field("max_vowels_in_a_row", value.max_vowels_in_a_row)
      .field("first_n_chars_must_have_vowel", value.first_n_chars_must_have_vowel)
      .field("vowel_containing_substring_length", value.vowel_containing_substring_length)
      .field("extra_allowed_characters", value.extra_allowed_characters)
      .field("compound_letter_groups", value.compound_letter_groups)
      .end();
}

void write_form(std::string& out, const NameFilterTable& value) {
  RecordForm(out, "NameFilterTable")
      .field("id", value.id)
      .field("languages", value.languages)
      .end();
}

void write_form(std::string& out, const TabooTable& value) {
  RecordForm(out, "TabooTable").field("id", value.id).field("audiences", value.audiences).end();
}

void write_form(std::string& out, const BadData& value) {
  RecordForm(out, "BadData")
      .field("id", value.id)
      .field("buckets", value.buckets)
      .field("bad", value.bad)
      .end();
}

}  // namespace ostrel::assets
