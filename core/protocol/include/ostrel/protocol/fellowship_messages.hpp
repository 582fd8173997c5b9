#pragma once

// Fellowship and contract messages: the whole fellowship with its members, departed members
// and locks, member updates, disbanding and quitting, the client's fellowship requests, and the
// contract tracker table with single contract changes. The lock table is written in the bucket
// order of the game's string hash table.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct Fellow {
  std::string name;
  std::uint32_t level = 0;
  std::uint32_t cp_cache = 0;
  std::uint32_t lum_cache = 0;
  std::int32_t share_loot = 0;
  std::uint32_t max_health = 0;
  std::uint32_t max_stamina = 0;
  std::uint32_t max_mana = 0;
  std::uint32_t current_health = 0;
  std::uint32_t current_stamina = 0;
  std::uint32_t current_mana = 0;

  static Result<Fellow> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const Fellow&) const = default;
};

// The game's string hash (the ELF hash over the key's Windows-1252 bytes, each taken as a
// signed char) that decides the bucket order of a fellowship's lock table.
std::uint32_t fellowship_key_hash(std::string_view key);

// The table size an absent lock table stands for.
inline constexpr std::uint32_t kEmptyLockTableSize = 32;

struct FellowshipLock {
  std::uint32_t unknown_1 = 0;
  double age = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t sequence = 0;

  static Result<FellowshipLock> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipLock&) const = default;
};

struct FellowshipLocks {
  PackedHash<std::string, FellowshipLock> table;

  static Result<FellowshipLocks> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipLocks&) const = default;
};

struct Fellowship {
  PackedHash<ObjectId, Fellow> members;
  std::string name;
  ObjectId leader;
  std::int32_t share_xp = 0;
  std::int32_t even_xp_split = 0;
  std::int32_t open_fellow = 0;
  std::int32_t locked = 0;
  PackedHash<ObjectId, std::int32_t> fellows_departed;
  FellowshipLocks locks;

  static Result<Fellowship> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const Fellowship&) const = default;
};

struct ContractTracker {
  std::uint32_t version = 0;
  std::uint32_t contract_id = 0;
  std::uint32_t contract_stage = 0;
  double time_when_done = 0;
  double time_when_repeats = 0;

  static Result<ContractTracker> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ContractTracker&) const = default;
};

struct FellowshipCreate {
  static constexpr std::uint32_t OPCODE = 0x00A2;
  std::string name;
  std::int32_t share_xp = 0;

  static Result<FellowshipCreate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipCreate&) const = default;
};

struct FellowshipQuitRequest {
  static constexpr std::uint32_t OPCODE = 0x00A3;
  std::int32_t disband = 0;

  static Result<FellowshipQuitRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipQuitRequest&) const = default;
};

struct FellowshipQuitNotice {
  static constexpr std::uint32_t OPCODE = 0x00A3;
  ObjectId member;

  static Result<FellowshipQuitNotice> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipQuitNotice&) const = default;
};

struct FellowshipDismiss {
  static constexpr std::uint32_t OPCODE = 0x00A4;
  ObjectId target;

  static Result<FellowshipDismiss> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipDismiss&) const = default;
};

struct FellowshipRecruit {
  static constexpr std::uint32_t OPCODE = 0x00A5;
  ObjectId target;

  static Result<FellowshipRecruit> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipRecruit&) const = default;
};

struct FellowshipUpdateRequest {
  static constexpr std::uint32_t OPCODE = 0x00A6;
  std::int32_t on = 0;

  static Result<FellowshipUpdateRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipUpdateRequest&) const = default;
};

struct FellowshipAssignNewLeader {
  static constexpr std::uint32_t OPCODE = 0x0290;
  ObjectId target;

  static Result<FellowshipAssignNewLeader> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipAssignNewLeader&) const = default;
};

struct FellowshipChangeFellowOpenness {
  static constexpr std::uint32_t OPCODE = 0x0291;
  std::int32_t open = 0;

  static Result<FellowshipChangeFellowOpenness> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipChangeFellowOpenness&) const = default;
};

struct FellowshipFullUpdate {
  static constexpr std::uint32_t OPCODE = 0x02BE;
  Fellowship fellowship;

  static Result<FellowshipFullUpdate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipFullUpdate&) const = default;
};

struct FellowshipDisband {
  static constexpr std::uint32_t OPCODE = 0x02BF;

  static Result<FellowshipDisband> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipDisband&) const = default;
};

struct FellowshipUpdateFellow {
  static constexpr std::uint32_t OPCODE = 0x02C0;
  ObjectId fellow_id;
  Fellow fellow;
  std::uint32_t update_type = 0;

  static Result<FellowshipUpdateFellow> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipUpdateFellow&) const = default;
};

struct FellowshipFellowUpdateDone {
  static constexpr std::uint32_t OPCODE = 0x01C9;

  static Result<FellowshipFellowUpdateDone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipFellowUpdateDone&) const = default;
};

struct FellowshipFellowStatsDone {
  static constexpr std::uint32_t OPCODE = 0x01CA;

  static Result<FellowshipFellowStatsDone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FellowshipFellowStatsDone&) const = default;
};

struct SocialSendClientContractTrackerTable {
  static constexpr std::uint32_t OPCODE = 0x0314;
  PackedHash<std::uint32_t, ContractTracker> table;

  static Result<SocialSendClientContractTrackerTable> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialSendClientContractTrackerTable&) const = default;
};

struct SocialSendClientContractTracker {
  static constexpr std::uint32_t OPCODE = 0x0315;
  ContractTracker tracker;
  std::int32_t delete_contract = 0;
  std::int32_t set_as_display_contract = 0;

  static Result<SocialSendClientContractTracker> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialSendClientContractTracker&) const = default;
};

struct SocialAbandonContract {
  static constexpr std::uint32_t OPCODE = 0x0316;
  std::uint32_t contract_id = 0;

  static Result<SocialAbandonContract> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialAbandonContract&) const = default;
};

void write_form(std::string& out, const Fellow& value);
void write_form(std::string& out, const FellowshipLock& value);
void write_form(std::string& out, const FellowshipLocks& value);
void write_form(std::string& out, const Fellowship& value);
void write_form(std::string& out, const ContractTracker& value);
void write_form(std::string& out, const FellowshipCreate& value);
void write_form(std::string& out, const FellowshipQuitRequest& value);
void write_form(std::string& out, const FellowshipQuitNotice& value);
void write_form(std::string& out, const FellowshipDismiss& value);
void write_form(std::string& out, const FellowshipRecruit& value);
void write_form(std::string& out, const FellowshipUpdateRequest& value);
void write_form(std::string& out, const FellowshipAssignNewLeader& value);
void write_form(std::string& out, const FellowshipChangeFellowOpenness& value);
void write_form(std::string& out, const FellowshipFullUpdate& value);
void write_form(std::string& out, const FellowshipDisband& value);
void write_form(std::string& out, const FellowshipUpdateFellow& value);
void write_form(std::string& out, const FellowshipFellowUpdateDone& value);
void write_form(std::string& out, const FellowshipFellowStatsDone& value);
void write_form(std::string& out, const SocialSendClientContractTrackerTable& value);
void write_form(std::string& out, const SocialSendClientContractTracker& value);
void write_form(std::string& out, const SocialAbandonContract& value);

}  // namespace ostrel::protocol
