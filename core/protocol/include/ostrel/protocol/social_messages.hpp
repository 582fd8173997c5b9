#pragma once

// Friends, titles and allegiance messages: the friends list with each friend's online
// state, the title table and title changes, and the allegiance commands and notices. Codes
// such as update_type, cmd, failure_type and action travel as plain numbers.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct FriendData {
  ObjectId id;
  std::int32_t online = 0;
  std::int32_t appear_offline = 0;
  std::string name;
  std::vector<std::uint32_t> friends_list;
  std::vector<std::uint32_t> friend_of_list;

  static Result<FriendData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const FriendData&) const = default;
};

struct SocialFriendsUpdate {
  static constexpr std::uint32_t OPCODE = 0x0021;
  std::vector<FriendData> friends;
  std::uint32_t update_type = 0;

  static Result<SocialFriendsUpdate> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialFriendsUpdate&) const = default;
};

struct SocialSendFriendsCommand {
  static constexpr std::uint32_t OPCODE = 0xF7CD;
  std::uint32_t cmd = 0;
  std::string player;

  static Result<SocialSendFriendsCommand> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialSendFriendsCommand&) const = default;
};

struct SocialAddFriend {
  static constexpr std::uint32_t OPCODE = 0x0018;
  std::string name;

  static Result<SocialAddFriend> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialAddFriend&) const = default;
};

struct SocialRemoveFriend {
  static constexpr std::uint32_t OPCODE = 0x0017;
  ObjectId friend_id;

  static Result<SocialRemoveFriend> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialRemoveFriend&) const = default;
};

struct SocialClearFriends {
  static constexpr std::uint32_t OPCODE = 0x0025;

  static Result<SocialClearFriends> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialClearFriends&) const = default;
};

struct CharacterTitlesMessage {
  static constexpr std::uint32_t OPCODE = 0x0029;
  std::uint32_t version = 0;
  std::uint32_t display_title = 0;
  std::vector<std::uint32_t> titles;

  static Result<CharacterTitlesMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterTitlesMessage&) const = default;
};

struct SocialAddOrSetCharacterTitle {
  static constexpr std::uint32_t OPCODE = 0x002B;
  std::uint32_t new_title = 0;
  std::int32_t set_as_display_title = 0;

  static Result<SocialAddOrSetCharacterTitle> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialAddOrSetCharacterTitle&) const = default;
};

struct SocialSetDisplayCharacterTitle {
  static constexpr std::uint32_t OPCODE = 0x002C;
  std::uint32_t title_id = 0;

  static Result<SocialSetDisplayCharacterTitle> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SocialSetDisplayCharacterTitle&) const = default;
};

struct AllegianceUpdateAborted {
  static constexpr std::uint32_t OPCODE = 0x0003;
  std::uint32_t failure_type = 0;

  static Result<AllegianceUpdateAborted> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceUpdateAborted&) const = default;
};

struct AllegianceUpdateDone {
  static constexpr std::uint32_t OPCODE = 0x01C8;
  std::uint32_t failure_type = 0;

  static Result<AllegianceUpdateDone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceUpdateDone&) const = default;
};

struct AllegianceLoginNotification {
  static constexpr std::uint32_t OPCODE = 0x027A;
  ObjectId member;
  std::int32_t now_logged_in = 0;

  static Result<AllegianceLoginNotification> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceLoginNotification&) const = default;
};

struct AllegianceInfoRequest {
  static constexpr std::uint32_t OPCODE = 0x027B;
  std::string name;

  static Result<AllegianceInfoRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceInfoRequest&) const = default;
};

struct AllegianceSwearAllegiance {
  static constexpr std::uint32_t OPCODE = 0x001D;
  ObjectId target;

  static Result<AllegianceSwearAllegiance> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceSwearAllegiance&) const = default;
};

struct AllegianceBreakAllegiance {
  static constexpr std::uint32_t OPCODE = 0x001E;
  ObjectId target;

  static Result<AllegianceBreakAllegiance> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceBreakAllegiance&) const = default;
};

struct AllegianceUpdateRequest {
  static constexpr std::uint32_t OPCODE = 0x001F;
  std::int32_t on_off = 0;

  static Result<AllegianceUpdateRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceUpdateRequest&) const = default;
};

struct AllegianceQueryAllegianceName {
  static constexpr std::uint32_t OPCODE = 0x0030;

  static Result<AllegianceQueryAllegianceName> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceQueryAllegianceName&) const = default;
};

struct AllegianceClearAllegianceName {
  static constexpr std::uint32_t OPCODE = 0x0031;

  static Result<AllegianceClearAllegianceName> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceClearAllegianceName&) const = default;
};

struct AllegianceSetAllegianceName {
  static constexpr std::uint32_t OPCODE = 0x0033;
  std::string name;

  static Result<AllegianceSetAllegianceName> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceSetAllegianceName&) const = default;
};

struct AllegianceSetAllegianceOfficer {
  static constexpr std::uint32_t OPCODE = 0x003B;
  std::string name;
  std::uint32_t level = 0;

  static Result<AllegianceSetAllegianceOfficer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceSetAllegianceOfficer&) const = default;
};

struct AllegianceSetAllegianceOfficerTitle {
  static constexpr std::uint32_t OPCODE = 0x003C;
  std::uint32_t level = 0;
  std::string title;

  static Result<AllegianceSetAllegianceOfficerTitle> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceSetAllegianceOfficerTitle&) const = default;
};

struct AllegianceListAllegianceOfficerTitles {
  static constexpr std::uint32_t OPCODE = 0x003D;

  static Result<AllegianceListAllegianceOfficerTitles> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceListAllegianceOfficerTitles&) const = default;
};

struct AllegianceClearAllegianceOfficerTitles {
  static constexpr std::uint32_t OPCODE = 0x003E;

  static Result<AllegianceClearAllegianceOfficerTitles> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceClearAllegianceOfficerTitles&) const = default;
};

struct AllegianceDoAllegianceLockAction {
  static constexpr std::uint32_t OPCODE = 0x003F;
  std::uint32_t action = 0;

  static Result<AllegianceDoAllegianceLockAction> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceDoAllegianceLockAction&) const = default;
};

struct AllegianceSetAllegianceApprovedVassal {
  static constexpr std::uint32_t OPCODE = 0x0040;
  std::string name;

  static Result<AllegianceSetAllegianceApprovedVassal> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceSetAllegianceApprovedVassal&) const = default;
};

struct AllegianceChatGag {
  static constexpr std::uint32_t OPCODE = 0x0041;
  std::string name;
  std::int32_t gagged = 0;

  static Result<AllegianceChatGag> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceChatGag&) const = default;
};

struct AllegianceDoAllegianceHouseAction {
  static constexpr std::uint32_t OPCODE = 0x0042;
  std::uint32_t action = 0;

  static Result<AllegianceDoAllegianceHouseAction> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceDoAllegianceHouseAction&) const = default;
};

struct AllegianceSetMotd {
  static constexpr std::uint32_t OPCODE = 0x0254;
  std::string motd;

  static Result<AllegianceSetMotd> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceSetMotd&) const = default;
};

struct AllegianceQueryMotd {
  static constexpr std::uint32_t OPCODE = 0x0255;

  static Result<AllegianceQueryMotd> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceQueryMotd&) const = default;
};

struct AllegianceClearMotd {
  static constexpr std::uint32_t OPCODE = 0x0256;

  static Result<AllegianceClearMotd> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceClearMotd&) const = default;
};

struct AllegianceBreakAllegianceBoot {
  static constexpr std::uint32_t OPCODE = 0x0277;
  std::string name;
  std::int32_t account_boot = 0;

  static Result<AllegianceBreakAllegianceBoot> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceBreakAllegianceBoot&) const = default;
};

struct AllegianceChatBoot {
  static constexpr std::uint32_t OPCODE = 0x02A0;
  std::string name;
  std::string reason;

  static Result<AllegianceChatBoot> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceChatBoot&) const = default;
};

struct AllegianceAddAllegianceBan {
  static constexpr std::uint32_t OPCODE = 0x02A1;
  std::string name;

  static Result<AllegianceAddAllegianceBan> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceAddAllegianceBan&) const = default;
};

struct AllegianceRemoveAllegianceBan {
  static constexpr std::uint32_t OPCODE = 0x02A2;
  std::string name;

  static Result<AllegianceRemoveAllegianceBan> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceRemoveAllegianceBan&) const = default;
};

struct AllegianceListAllegianceBans {
  static constexpr std::uint32_t OPCODE = 0x02A3;

  static Result<AllegianceListAllegianceBans> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceListAllegianceBans&) const = default;
};

struct AllegianceRemoveAllegianceOfficer {
  static constexpr std::uint32_t OPCODE = 0x02A5;
  std::string name;

  static Result<AllegianceRemoveAllegianceOfficer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceRemoveAllegianceOfficer&) const = default;
};

struct AllegianceListAllegianceOfficers {
  static constexpr std::uint32_t OPCODE = 0x02A6;

  static Result<AllegianceListAllegianceOfficers> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceListAllegianceOfficers&) const = default;
};

struct AllegianceClearAllegianceOfficers {
  static constexpr std::uint32_t OPCODE = 0x02A7;

  static Result<AllegianceClearAllegianceOfficers> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceClearAllegianceOfficers&) const = default;
};

struct AllegianceRecallAllegianceHometown {
  static constexpr std::uint32_t OPCODE = 0x02AB;

  static Result<AllegianceRecallAllegianceHometown> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const AllegianceRecallAllegianceHometown&) const = default;
};

void write_form(std::string& out, const FriendData& value);
void write_form(std::string& out, const SocialFriendsUpdate& value);
void write_form(std::string& out, const SocialSendFriendsCommand& value);
void write_form(std::string& out, const SocialAddFriend& value);
void write_form(std::string& out, const SocialRemoveFriend& value);
void write_form(std::string& out, const SocialClearFriends& value);
void write_form(std::string& out, const CharacterTitlesMessage& value);
void write_form(std::string& out, const SocialAddOrSetCharacterTitle& value);
void write_form(std::string& out, const SocialSetDisplayCharacterTitle& value);
void write_form(std::string& out, const AllegianceUpdateAborted& value);
void write_form(std::string& out, const AllegianceUpdateDone& value);
void write_form(std::string& out, const AllegianceLoginNotification& value);
void write_form(std::string& out, const AllegianceInfoRequest& value);
void write_form(std::string& out, const AllegianceSwearAllegiance& value);
void write_form(std::string& out, const AllegianceBreakAllegiance& value);
void write_form(std::string& out, const AllegianceUpdateRequest& value);
void write_form(std::string& out, const AllegianceQueryAllegianceName& value);
void write_form(std::string& out, const AllegianceClearAllegianceName& value);
void write_form(std::string& out, const AllegianceSetAllegianceName& value);
void write_form(std::string& out, const AllegianceSetAllegianceOfficer& value);
void write_form(std::string& out, const AllegianceSetAllegianceOfficerTitle& value);
void write_form(std::string& out, const AllegianceListAllegianceOfficerTitles& value);
void write_form(std::string& out, const AllegianceClearAllegianceOfficerTitles& value);
void write_form(std::string& out, const AllegianceDoAllegianceLockAction& value);
void write_form(std::string& out, const AllegianceSetAllegianceApprovedVassal& value);
void write_form(std::string& out, const AllegianceChatGag& value);
void write_form(std::string& out, const AllegianceDoAllegianceHouseAction& value);
void write_form(std::string& out, const AllegianceSetMotd& value);
void write_form(std::string& out, const AllegianceQueryMotd& value);
void write_form(std::string& out, const AllegianceClearMotd& value);
void write_form(std::string& out, const AllegianceBreakAllegianceBoot& value);
void write_form(std::string& out, const AllegianceChatBoot& value);
void write_form(std::string& out, const AllegianceAddAllegianceBan& value);
void write_form(std::string& out, const AllegianceRemoveAllegianceBan& value);
void write_form(std::string& out, const AllegianceListAllegianceBans& value);
void write_form(std::string& out, const AllegianceRemoveAllegianceOfficer& value);
void write_form(std::string& out, const AllegianceListAllegianceOfficers& value);
void write_form(std::string& out, const AllegianceClearAllegianceOfficers& value);
void write_form(std::string& out, const AllegianceRecallAllegianceHometown& value);

}  // namespace ostrel::protocol
