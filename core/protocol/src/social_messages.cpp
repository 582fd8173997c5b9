#include <ostrel/protocol/social_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<FriendData> FriendData::read(Reader& reader) {
  return fields::read_as<FriendData>(reader, [](FriendData& m) {
    return std::tie(m.id, m.online, m.appear_offline, m.name, m.friends_list, m.friend_of_list);
  });
}
Result<void> FriendData::write(Writer& writer) const {
  return fields::put_all(writer, id, online, appear_offline, name, friends_list, friend_of_list);
}

Result<SocialFriendsUpdate> SocialFriendsUpdate::read(Reader& reader) {
  return fields::read_as<SocialFriendsUpdate>(
      reader, [](SocialFriendsUpdate& m) { return std::tie(m.friends, m.update_type); });
}
Result<void> SocialFriendsUpdate::write(Writer& writer) const {
  return fields::put_all(writer, friends, update_type);
}

Result<SocialSendFriendsCommand> SocialSendFriendsCommand::read(Reader& reader) {
  return fields::read_as<SocialSendFriendsCommand>(
      reader, [](SocialSendFriendsCommand& m) { return std::tie(m.cmd, m.player); });
}
Result<void> SocialSendFriendsCommand::write(Writer& writer) const {
  return fields::put_all(writer, cmd, player);
}

Result<SocialAddFriend> SocialAddFriend::read(Reader& reader) {
  return fields::read_as<SocialAddFriend>(reader,
                                          [](SocialAddFriend& m) { return std::tie(m.name); });
}
Result<void> SocialAddFriend::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<SocialRemoveFriend> SocialRemoveFriend::read(Reader& reader) {
  return fields::read_as<SocialRemoveFriend>(
      reader, [](SocialRemoveFriend& m) { return std::tie(m.friend_id); });
}
Result<void> SocialRemoveFriend::write(Writer& writer) const {
  return fields::put_all(writer, friend_id);
}

OSTREL_FIELDLESS_RECORD(SocialClearFriends)

Result<CharacterTitlesMessage> CharacterTitlesMessage::read(Reader& reader) {
  return fields::read_as<CharacterTitlesMessage>(reader, [](CharacterTitlesMessage& m) {
    return std::tie(m.version, m.display_title, m.titles);
  });
}
Result<void> CharacterTitlesMessage::write(Writer& writer) const {
  return fields::put_all(writer, version, display_title, titles);
}

Result<SocialAddOrSetCharacterTitle> SocialAddOrSetCharacterTitle::read(Reader& reader) {
  return fields::read_as<SocialAddOrSetCharacterTitle>(reader, [](SocialAddOrSetCharacterTitle& m) {
    return std::tie(m.new_title, m.set_as_display_title);
  });
}
Result<void> SocialAddOrSetCharacterTitle::write(Writer& writer) const {
  return fields::put_all(writer, new_title, set_as_display_title);
}

Result<SocialSetDisplayCharacterTitle> SocialSetDisplayCharacterTitle::read(Reader& reader) {
  return fields::read_as<SocialSetDisplayCharacterTitle>(
      reader, [](SocialSetDisplayCharacterTitle& m) { return std::tie(m.title_id); });
}
Result<void> SocialSetDisplayCharacterTitle::write(Writer& writer) const {
  return fields::put_all(writer, title_id);
}

Result<AllegianceUpdateAborted> AllegianceUpdateAborted::read(Reader& reader) {
  return fields::read_as<AllegianceUpdateAborted>(
      reader, [](AllegianceUpdateAborted& m) { return std::tie(m.failure_type); });
}
Result<void> AllegianceUpdateAborted::write(Writer& writer) const {
  return fields::put_all(writer, failure_type);
}

Result<AllegianceUpdateDone> AllegianceUpdateDone::read(Reader& reader) {
  return fields::read_as<AllegianceUpdateDone>(
      reader, [](AllegianceUpdateDone& m) { return std::tie(m.failure_type); });
}
Result<void> AllegianceUpdateDone::write(Writer& writer) const {
  return fields::put_all(writer, failure_type);
}

Result<AllegianceLoginNotification> AllegianceLoginNotification::read(Reader& reader) {
  return fields::read_as<AllegianceLoginNotification>(
      reader, [](AllegianceLoginNotification& m) { return std::tie(m.member, m.now_logged_in); });
}
Result<void> AllegianceLoginNotification::write(Writer& writer) const {
  return fields::put_all(writer, member, now_logged_in);
}

Result<AllegianceInfoRequest> AllegianceInfoRequest::read(Reader& reader) {
  return fields::read_as<AllegianceInfoRequest>(
      reader, [](AllegianceInfoRequest& m) { return std::tie(m.name); });
}
Result<void> AllegianceInfoRequest::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<AllegianceSwearAllegiance> AllegianceSwearAllegiance::read(Reader& reader) {
  return fields::read_as<AllegianceSwearAllegiance>(
      reader, [](AllegianceSwearAllegiance& m) { return std::tie(m.target); });
}
Result<void> AllegianceSwearAllegiance::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<AllegianceBreakAllegiance> AllegianceBreakAllegiance::read(Reader& reader) {
  return fields::read_as<AllegianceBreakAllegiance>(
      reader, [](AllegianceBreakAllegiance& m) { return std::tie(m.target); });
}
Result<void> AllegianceBreakAllegiance::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<AllegianceUpdateRequest> AllegianceUpdateRequest::read(Reader& reader) {
  return fields::read_as<AllegianceUpdateRequest>(
      reader, [](AllegianceUpdateRequest& m) { return std::tie(m.on_off); });
}
Result<void> AllegianceUpdateRequest::write(Writer& writer) const {
  return fields::put_all(writer, on_off);
}

OSTREL_FIELDLESS_RECORD(AllegianceQueryAllegianceName)

OSTREL_FIELDLESS_RECORD(AllegianceClearAllegianceName)

Result<AllegianceSetAllegianceName> AllegianceSetAllegianceName::read(Reader& reader) {
  return fields::read_as<AllegianceSetAllegianceName>(
      reader, [](AllegianceSetAllegianceName& m) { return std::tie(m.name); });
}
Result<void> AllegianceSetAllegianceName::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<AllegianceSetAllegianceOfficer> AllegianceSetAllegianceOfficer::read(Reader& reader) {
  return fields::read_as<AllegianceSetAllegianceOfficer>(
      reader, [](AllegianceSetAllegianceOfficer& m) { return std::tie(m.name, m.level); });
}
Result<void> AllegianceSetAllegianceOfficer::write(Writer& writer) const {
  return fields::put_all(writer, name, level);
}

Result<AllegianceSetAllegianceOfficerTitle> AllegianceSetAllegianceOfficerTitle::read(
    Reader& reader) {
  return fields::read_as<AllegianceSetAllegianceOfficerTitle>(
      reader, [](AllegianceSetAllegianceOfficerTitle& m) { return std::tie(m.level, m.title); });
}
Result<void> AllegianceSetAllegianceOfficerTitle::write(Writer& writer) const {
  return fields::put_all(writer, level, title);
}

OSTREL_FIELDLESS_RECORD(AllegianceListAllegianceOfficerTitles)

OSTREL_FIELDLESS_RECORD(AllegianceClearAllegianceOfficerTitles)

Result<AllegianceDoAllegianceLockAction> AllegianceDoAllegianceLockAction::read(Reader& reader) {
  return fields::read_as<AllegianceDoAllegianceLockAction>(
      reader, [](AllegianceDoAllegianceLockAction& m) { return std::tie(m.action); });
}
Result<void> AllegianceDoAllegianceLockAction::write(Writer& writer) const {
  return fields::put_all(writer, action);
}

Result<AllegianceSetAllegianceApprovedVassal> AllegianceSetAllegianceApprovedVassal::read(
    Reader& reader) {
  return fields::read_as<AllegianceSetAllegianceApprovedVassal>(
      reader, [](AllegianceSetAllegianceApprovedVassal& m) { return std::tie(m.name); });
}
Result<void> AllegianceSetAllegianceApprovedVassal::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<AllegianceChatGag> AllegianceChatGag::read(Reader& reader) {
  return fields::read_as<AllegianceChatGag>(
      reader, [](AllegianceChatGag& m) { return std::tie(m.name, m.gagged); });
}
Result<void> AllegianceChatGag::write(Writer& writer) const {
  return fields::put_all(writer, name, gagged);
}

Result<AllegianceDoAllegianceHouseAction> AllegianceDoAllegianceHouseAction::read(Reader& reader) {
  return fields::read_as<AllegianceDoAllegianceHouseAction>(
      reader, [](AllegianceDoAllegianceHouseAction& m) { return std::tie(m.action); });
}
Result<void> AllegianceDoAllegianceHouseAction::write(Writer& writer) const {
  return fields::put_all(writer, action);
}

Result<AllegianceSetMotd> AllegianceSetMotd::read(Reader& reader) {
  return fields::read_as<AllegianceSetMotd>(reader,
                                            [](AllegianceSetMotd& m) { return std::tie(m.motd); });
}
Result<void> AllegianceSetMotd::write(Writer& writer) const {
  return fields::put_all(writer, motd);
}

OSTREL_FIELDLESS_RECORD(AllegianceQueryMotd)

OSTREL_FIELDLESS_RECORD(AllegianceClearMotd)

Result<AllegianceBreakAllegianceBoot> AllegianceBreakAllegianceBoot::read(Reader& reader) {
  return fields::read_as<AllegianceBreakAllegianceBoot>(
      reader, [](AllegianceBreakAllegianceBoot& m) { return std::tie(m.name, m.account_boot); });
}
Result<void> AllegianceBreakAllegianceBoot::write(Writer& writer) const {
  return fields::put_all(writer, name, account_boot);
}

Result<AllegianceChatBoot> AllegianceChatBoot::read(Reader& reader) {
  return fields::read_as<AllegianceChatBoot>(
      reader, [](AllegianceChatBoot& m) { return std::tie(m.name, m.reason); });
}
Result<void> AllegianceChatBoot::write(Writer& writer) const {
  return fields::put_all(writer, name, reason);
}

Result<AllegianceAddAllegianceBan> AllegianceAddAllegianceBan::read(Reader& reader) {
  return fields::read_as<AllegianceAddAllegianceBan>(
      reader, [](AllegianceAddAllegianceBan& m) { return std::tie(m.name); });
}
Result<void> AllegianceAddAllegianceBan::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<AllegianceRemoveAllegianceBan> AllegianceRemoveAllegianceBan::read(Reader& reader) {
  return fields::read_as<AllegianceRemoveAllegianceBan>(
      reader, [](AllegianceRemoveAllegianceBan& m) { return std::tie(m.name); });
}
Result<void> AllegianceRemoveAllegianceBan::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

OSTREL_FIELDLESS_RECORD(AllegianceListAllegianceBans)

Result<AllegianceRemoveAllegianceOfficer> AllegianceRemoveAllegianceOfficer::read(Reader& reader) {
  return fields::read_as<AllegianceRemoveAllegianceOfficer>(
      reader, [](AllegianceRemoveAllegianceOfficer& m) { return std::tie(m.name); });
}
Result<void> AllegianceRemoveAllegianceOfficer::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

OSTREL_FIELDLESS_RECORD(AllegianceListAllegianceOfficers)

OSTREL_FIELDLESS_RECORD(AllegianceClearAllegianceOfficers)

OSTREL_FIELDLESS_RECORD(AllegianceRecallAllegianceHometown)

void write_form(std::string& out, const FriendData& v) {
  RecordForm(out, "FriendData")
      .field("id", v.id)
      .field("online", v.online)
      .field("appear_offline", v.appear_offline)
      .field("name", v.name)
      .field("friends_list", v.friends_list)
      .field("friend_of_list", v.friend_of_list)
      .end();
}

void write_form(std::string& out, const SocialFriendsUpdate& v) {
  RecordForm(out, "SocialFriendsUpdate")
      .field("friends", v.friends)
      .field("update_type", v.update_type)
      .end();
}

void write_form(std::string& out, const SocialSendFriendsCommand& v) {
  RecordForm(out, "SocialSendFriendsCommand").field("cmd", v.cmd).field("player", v.player).end();
}

void write_form(std::string& out, const SocialAddFriend& v) {
  RecordForm(out, "SocialAddFriend").field("name", v.name).end();
}

void write_form(std::string& out, const SocialRemoveFriend& v) {
  RecordForm(out, "SocialRemoveFriend").field("friend_id", v.friend_id).end();
}

void write_form(std::string& out, const CharacterTitlesMessage& v) {
  RecordForm(out, "CharacterTitlesMessage")
      .field("version", v.version)
      .field("display_title", v.display_title)
      .field("titles", v.titles)
      .end();
}

void write_form(std::string& out, const SocialAddOrSetCharacterTitle& v) {
  RecordForm(out, "SocialAddOrSetCharacterTitle")
      .field("new_title", v.new_title)
      .field("set_as_display_title", v.set_as_display_title)
      .end();
}

void write_form(std::string& out, const SocialSetDisplayCharacterTitle& v) {
  RecordForm(out, "SocialSetDisplayCharacterTitle").field("title_id", v.title_id).end();
}

void write_form(std::string& out, const AllegianceUpdateAborted& v) {
  RecordForm(out, "AllegianceUpdateAborted").field("failure_type", v.failure_type).end();
}

void write_form(std::string& out, const AllegianceUpdateDone& v) {
  RecordForm(out, "AllegianceUpdateDone").field("failure_type", v.failure_type).end();
}

void write_form(std::string& out, const AllegianceLoginNotification& v) {
  RecordForm(out, "AllegianceLoginNotification")
      .field("member", v.member)
      .field("now_logged_in", v.now_logged_in)
      .end();
}

void write_form(std::string& out, const AllegianceInfoRequest& v) {
  RecordForm(out, "AllegianceInfoRequest").field("name", v.name).end();
}

void write_form(std::string& out, const AllegianceSwearAllegiance& v) {
  RecordForm(out, "AllegianceSwearAllegiance").field("target", v.target).end();
}

void write_form(std::string& out, const AllegianceBreakAllegiance& v) {
  RecordForm(out, "AllegianceBreakAllegiance").field("target", v.target).end();
}

void write_form(std::string& out, const AllegianceUpdateRequest& v) {
  RecordForm(out, "AllegianceUpdateRequest").field("on_off", v.on_off).end();
}

void write_form(std::string& out, const AllegianceSetAllegianceName& v) {
  RecordForm(out, "AllegianceSetAllegianceName").field("name", v.name).end();
}

void write_form(std::string& out, const AllegianceSetAllegianceOfficer& v) {
  RecordForm(out, "AllegianceSetAllegianceOfficer")
      .field("name", v.name)
      .field("level", v.level)
      .end();
}

void write_form(std::string& out, const AllegianceSetAllegianceOfficerTitle& v) {
  RecordForm(out, "AllegianceSetAllegianceOfficerTitle")
      .field("level", v.level)
      .field("title", v.title)
      .end();
}

void write_form(std::string& out, const AllegianceDoAllegianceLockAction& v) {
  RecordForm(out, "AllegianceDoAllegianceLockAction").field("action", v.action).end();
}

void write_form(std::string& out, const AllegianceSetAllegianceApprovedVassal& v) {
  RecordForm(out, "AllegianceSetAllegianceApprovedVassal").field("name", v.name).end();
}

void write_form(std::string& out, const AllegianceChatGag& v) {
  RecordForm(out, "AllegianceChatGag").field("name", v.name).field("gagged", v.gagged).end();
}

void write_form(std::string& out, const AllegianceDoAllegianceHouseAction& v) {
  RecordForm(out, "AllegianceDoAllegianceHouseAction").field("action", v.action).end();
}

void write_form(std::string& out, const AllegianceSetMotd& v) {
  RecordForm(out, "AllegianceSetMotd").field("motd", v.motd).end();
}

void write_form(std::string& out, const AllegianceBreakAllegianceBoot& v) {
  RecordForm(out, "AllegianceBreakAllegianceBoot")
      .field("name", v.name)
      .field("account_boot", v.account_boot)
      .end();
}

void write_form(std::string& out, const AllegianceChatBoot& v) {
  RecordForm(out, "AllegianceChatBoot").field("name", v.name).field("reason", v.reason).end();
}

void write_form(std::string& out, const AllegianceAddAllegianceBan& v) {
  RecordForm(out, "AllegianceAddAllegianceBan").field("name", v.name).end();
}

void write_form(std::string& out, const AllegianceRemoveAllegianceBan& v) {
  RecordForm(out, "AllegianceRemoveAllegianceBan").field("name", v.name).end();
}

void write_form(std::string& out, const AllegianceRemoveAllegianceOfficer& v) {
  RecordForm(out, "AllegianceRemoveAllegianceOfficer").field("name", v.name).end();
}

}  // namespace ostrel::protocol
