#pragma once

// Character, training and administration messages: spending experience, age and birth
// queries, the ping, consent and permission lists, the abuse report, the plugin queries a
// server may send with the client's answers, the administrator's lists and requests, and
// the environment change (fog and sound cues). The data-download family is apart.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// One row of an administrator list.
struct AdminRow {
  std::string name;
  std::uint32_t bookie_id = 0;

  static Result<AdminRow> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminRow&) const = default;
};

struct TrainAttribute2nd {
  static constexpr std::uint32_t OPCODE = 0x0044;
  std::uint32_t vital_id = 0;
  std::uint32_t xp_spent = 0;

  static Result<TrainAttribute2nd> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TrainAttribute2nd&) const = default;
};

struct TrainAttribute {
  static constexpr std::uint32_t OPCODE = 0x0045;
  std::uint32_t attribute_id = 0;
  std::uint32_t xp_spent = 0;

  static Result<TrainAttribute> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TrainAttribute&) const = default;
};

struct TrainSkill {
  static constexpr std::uint32_t OPCODE = 0x0046;
  std::uint32_t skill_id = 0;
  std::uint32_t xp_spent = 0;

  static Result<TrainSkill> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TrainSkill&) const = default;
};

struct TrainSkillAdvancementClass {
  static constexpr std::uint32_t OPCODE = 0x0047;
  std::uint32_t skill_id = 0;
  std::uint32_t credits_spent = 0;

  static Result<TrainSkillAdvancementClass> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const TrainSkillAdvancementClass&) const = default;
};

struct CharacterAbuseLogRequest {
  static constexpr std::uint32_t OPCODE = 0x0140;
  std::string target;
  std::uint32_t status = 0;
  std::string complaint;

  static Result<CharacterAbuseLogRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterAbuseLogRequest&) const = default;
};

struct CharacterQueryAge {
  static constexpr std::uint32_t OPCODE = 0x01C2;
  std::uint32_t target = 0;

  static Result<CharacterQueryAge> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterQueryAge&) const = default;
};

struct CharacterQueryBirth {
  static constexpr std::uint32_t OPCODE = 0x01C4;
  std::uint32_t target = 0;

  static Result<CharacterQueryBirth> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterQueryBirth&) const = default;
};

struct CharacterRequestPing {
  static constexpr std::uint32_t OPCODE = 0x01E9;

  static Result<CharacterRequestPing> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterRequestPing&) const = default;
};

struct CharacterClearPlayerConsentList {
  static constexpr std::uint32_t OPCODE = 0x0216;

  static Result<CharacterClearPlayerConsentList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterClearPlayerConsentList&) const = default;
};

struct CharacterDisplayPlayerConsentList {
  static constexpr std::uint32_t OPCODE = 0x0217;

  static Result<CharacterDisplayPlayerConsentList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterDisplayPlayerConsentList&) const = default;
};

struct CharacterRemoveFromPlayerConsentList {
  static constexpr std::uint32_t OPCODE = 0x0218;
  std::string name;

  static Result<CharacterRemoveFromPlayerConsentList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterRemoveFromPlayerConsentList&) const = default;
};

struct CharacterAddPlayerPermission {
  static constexpr std::uint32_t OPCODE = 0x0219;
  std::string name;

  static Result<CharacterAddPlayerPermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterAddPlayerPermission&) const = default;
};

struct CharacterRemovePlayerPermission {
  static constexpr std::uint32_t OPCODE = 0x021A;
  std::string name;

  static Result<CharacterRemovePlayerPermission> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterRemovePlayerPermission&) const = default;
};

struct AdminQueryPluginListResponse {
  static constexpr std::uint32_t OPCODE = 0x02AF;
  std::uint32_t context = 0;
  std::string plugin_list;

  static Result<AdminQueryPluginListResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminQueryPluginListResponse&) const = default;
};

// 0x02B2 as the client sends it: the answer to a single-plugin query.
struct AdminQueryPluginResponseSend {
  static constexpr std::uint32_t OPCODE = 0x02B2;
  std::uint32_t context = 0;
  std::int32_t success = 0;
  std::string name;
  std::string author;
  std::string email;
  std::string webpage;

  static Result<AdminQueryPluginResponseSend> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminQueryPluginResponseSend&) const = default;
};

struct AdminSendAdminGetServerVersion {
  static constexpr std::uint32_t OPCODE = 0xF7CC;

  static Result<AdminSendAdminGetServerVersion> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminSendAdminGetServerVersion&) const = default;
};

struct AdminSendAdminRestoreCharacter {
  static constexpr std::uint32_t OPCODE = 0xF7D9;
  std::uint32_t iid = 0;
  std::string restored_char_name;
  std::string account_to_restore_to;

  static Result<AdminSendAdminRestoreCharacter> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminSendAdminRestoreCharacter&) const = default;
};

struct CharacterQueryAgeResponse {
  static constexpr std::uint32_t OPCODE = 0x01C3;
  std::string target_name;
  std::string age;

  static Result<CharacterQueryAgeResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterQueryAgeResponse&) const = default;
};

struct CharacterReturnPing {
  static constexpr std::uint32_t OPCODE = 0x01EA;

  static Result<CharacterReturnPing> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterReturnPing&) const = default;
};

struct AdminQueryPluginList {
  static constexpr std::uint32_t OPCODE = 0x02AE;
  std::uint32_t context = 0;

  static Result<AdminQueryPluginList> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminQueryPluginList&) const = default;
};

struct AdminQueryPlugin {
  static constexpr std::uint32_t OPCODE = 0x02B1;
  std::uint32_t context = 0;
  std::string plugin_name;

  static Result<AdminQueryPlugin> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminQueryPlugin&) const = default;
};

// 0x02B3 as the server sends it: five texts, unlike the answer the client sends on 0x02B2.
struct AdminQueryPluginResponseRecv {
  static constexpr std::uint32_t OPCODE = 0x02B3;
  std::string name;
  std::string author;
  std::string email;
  std::string webpage;
  std::string unknown5;

  static Result<AdminQueryPluginResponseRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminQueryPluginResponseRecv&) const = default;
};

struct AdminReceiveAccountData {
  static constexpr std::uint32_t OPCODE = 0xF7CA;
  std::uint32_t context = 0;
  std::vector<AdminRow> rows;

  static Result<AdminReceiveAccountData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminReceiveAccountData&) const = default;
};

struct AdminReceivePlayerData {
  static constexpr std::uint32_t OPCODE = 0xF7CB;
  std::uint32_t context = 0;
  std::vector<AdminRow> rows;

  static Result<AdminReceivePlayerData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminReceivePlayerData&) const = default;
};

// The values of AdminEnvirons::environ_option: fog settings, then the sound cues.
enum class EnvironChangeType : std::int32_t {
  Clear = 0,
  RedFog = 1,
  BlueFog = 2,
  WhiteFog = 3,
  GreenFog = 4,
  BlackFog = 5,
  BlackFog2 = 6,
  RoarSound = 101,
  BellSound = 102,
  Chant1Sound = 103,
  Chant2Sound = 104,
  DarkWhispers1Sound = 105,
  DarkWhispers2Sound = 106,
  DarkLaughSound = 107,
  DarkWindSound = 108,
  DarkSpeechSound = 109,
  DrumsSound = 110,
  GhostSpeakSound = 111,
  BreathingSound = 112,
  HowlSound = 113,
  LostSoulsSound = 114,
  SquealSound = 117,
  Thunder1Sound = 118,
  Thunder2Sound = 119,
  Thunder3Sound = 120,
  Thunder4Sound = 121,
  Thunder5Sound = 122,
  Thunder6Sound = 123,
};

// 0xEA60. The option is kept as the number received: servers send values the list above
// does not name.
struct AdminEnvirons {
  static constexpr std::uint32_t OPCODE = 0xEA60;
  std::int32_t environ_option = 0;

  // Whether the option is a sound cue (101 to 124) rather than a fog setting.
  bool is_sound_cue() const { return environ_option >= 101 && environ_option <= 124; }

  static Result<AdminEnvirons> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AdminEnvirons&) const = default;
};

void write_form(std::string& out, const AdminRow& value);
void write_form(std::string& out, const TrainAttribute2nd& value);
void write_form(std::string& out, const TrainAttribute& value);
void write_form(std::string& out, const TrainSkill& value);
void write_form(std::string& out, const TrainSkillAdvancementClass& value);
void write_form(std::string& out, const CharacterAbuseLogRequest& value);
void write_form(std::string& out, const CharacterQueryAge& value);
void write_form(std::string& out, const CharacterQueryBirth& value);
void write_form(std::string& out, const CharacterRequestPing& value);
void write_form(std::string& out, const CharacterClearPlayerConsentList& value);
void write_form(std::string& out, const CharacterDisplayPlayerConsentList& value);
void write_form(std::string& out, const CharacterRemoveFromPlayerConsentList& value);
void write_form(std::string& out, const CharacterAddPlayerPermission& value);
void write_form(std::string& out, const CharacterRemovePlayerPermission& value);
void write_form(std::string& out, const AdminQueryPluginListResponse& value);
void write_form(std::string& out, const AdminQueryPluginResponseSend& value);
void write_form(std::string& out, const AdminSendAdminGetServerVersion& value);
void write_form(std::string& out, const AdminSendAdminRestoreCharacter& value);
void write_form(std::string& out, const CharacterQueryAgeResponse& value);
void write_form(std::string& out, const CharacterReturnPing& value);
void write_form(std::string& out, const AdminQueryPluginList& value);
void write_form(std::string& out, const AdminQueryPlugin& value);
void write_form(std::string& out, const AdminQueryPluginResponseRecv& value);
void write_form(std::string& out, const AdminReceiveAccountData& value);
void write_form(std::string& out, const AdminReceivePlayerData& value);
void write_form(std::string& out, const AdminEnvirons& value);

}  // namespace ostrel::protocol
