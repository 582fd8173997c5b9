#pragma once

// The served game's text-bearing rule tables: chat poses and emotes, contracts, quests,
// name filters per language, taboo words by audience and the bad-data list. One reading for
// both container eras.

#include <ostrel/assets/decode.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/dat/cursor.hpp>
#include <ostrel/primitives/position.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::assets {

struct ChatPoseTable : Decode<ChatPoseTable> {
  DataId id;
  std::uint32_t pose_buckets = 0;
  std::vector<std::pair<std::string, std::string>> poses;
  std::uint32_t emote_buckets = 0;
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> emotes;

  static AssetResult<ChatPoseTable> decode(dat::Cursor& cursor);
  friend bool operator==(const ChatPoseTable&, const ChatPoseTable&) = default;
};

struct Contract {
  std::uint32_t version = 0;
  std::uint32_t contract_id = 0;
  std::array<std::string, 11> strings;
  primitives::Position location_npc_start;
  primitives::Position location_npc_end;
  primitives::Position location_quest_area;
  friend bool operator==(const Contract&, const Contract&) = default;
};

struct ContractTable : Decode<ContractTable> {
  DataId id;
  std::uint32_t buckets = 0;
  std::map<std::uint32_t, Contract> contracts;

  static AssetResult<ContractTable> decode(dat::Cursor& cursor);
  friend bool operator==(const ContractTable&, const ContractTable&) = default;
};

struct QuestDef {
  std::string key;
  std::int32_t min_delta = 0;
  std::int32_t max_solves = 0;
  std::string full_name;
  friend bool operator==(const QuestDef&, const QuestDef&) = default;
};

struct QuestTable : Decode<QuestTable> {
  DataId id;
  std::uint32_t buckets = 0;
  std::vector<QuestDef> quests;

  static AssetResult<QuestTable> decode(dat::Cursor& cursor);
  friend bool operator==(const QuestTable&, const QuestTable&) = default;
};

struct NameFilterLanguage {
  std::uint32_t max_same_chars_in_a_row = 0;
  std::uint32_t max_vowels_in_a_row = 0;
  std::uint32_t first_n_chars_must_have_vowel = 0;
  std::uint32_t vowel_containing_substring_length = 0;
  std::string extra_allowed_characters;
  std::vector<std::string> compound_letter_groups;
  friend bool operator==(const NameFilterLanguage&, const NameFilterLanguage&) = default;
};

struct NameFilterTable : Decode<NameFilterTable> {
  DataId id;
  std::vector<std::pair<std::uint32_t, NameFilterLanguage>> languages;

  static AssetResult<NameFilterTable> decode(dat::Cursor& cursor);
  friend bool operator==(const NameFilterTable&, const NameFilterTable&) = default;
};

// Group id and its words.
using TabooGroup = std::pair<std::uint32_t, std::vector<std::string>>;

struct TabooTable : Decode<TabooTable> {
  DataId id;
  // Audience id and its groups.
  std::vector<std::pair<std::uint32_t, std::vector<TabooGroup>>> audiences;

  static AssetResult<TabooTable> decode(dat::Cursor& cursor);
  friend bool operator==(const TabooTable&, const TabooTable&) = default;
};

struct BadData : Decode<BadData> {
  DataId id;
  std::uint32_t buckets = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bad;

  static AssetResult<BadData> decode(dat::Cursor& cursor);
  friend bool operator==(const BadData&, const BadData&) = default;
};

void write_form(std::string& out, const ChatPoseTable& value);
void write_form(std::string& out, const Contract& value);
void write_form(std::string& out, const ContractTable& value);
void write_form(std::string& out, const QuestDef& value);
void write_form(std::string& out, const QuestTable& value);
void write_form(std::string& out, const NameFilterLanguage& value);
void write_form(std::string& out, const NameFilterTable& value);
void write_form(std::string& out, const TabooTable& value);
void write_form(std::string& out, const BadData& value);

}  // namespace ostrel::assets
