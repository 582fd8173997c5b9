#include <ostrel/protocol/channel_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<VLong> VLong::read(Reader& reader) {
  return fields::read_as<VLong>(reader, [](VLong& m) { return std::tie(m.words); });
}
Result<void> VLong::write(Writer& writer) const {
  return fields::put_all(writer, words);
}

Result<SquelchInfo> SquelchInfo::read(Reader& reader) {
  return fields::read_as<SquelchInfo>(
      reader, [](SquelchInfo& m) { return std::tie(m.squelch_msgs, m.name, m.is_zone_squelch); });
}
Result<void> SquelchInfo::write(Writer& writer) const {
  return fields::put_all(writer, squelch_msgs, name, is_zone_squelch);
}

Result<CommunicationAddToChannel> CommunicationAddToChannel::read(Reader& reader) {
  return fields::read_as<CommunicationAddToChannel>(
      reader, [](CommunicationAddToChannel& m) { return std::tie(m.channel); });
}
Result<void> CommunicationAddToChannel::write(Writer& writer) const {
  return fields::put_all(writer, channel);
}

Result<CommunicationRemoveFromChannel> CommunicationRemoveFromChannel::read(Reader& reader) {
  return fields::read_as<CommunicationRemoveFromChannel>(
      reader, [](CommunicationRemoveFromChannel& m) { return std::tie(m.channel); });
}
Result<void> CommunicationRemoveFromChannel::write(Writer& writer) const {
  return fields::put_all(writer, channel);
}

Result<CommunicationChannelBroadcast> CommunicationChannelBroadcast::read(Reader& reader) {
  return fields::read_as<CommunicationChannelBroadcast>(
      reader, [](CommunicationChannelBroadcast& m) { return std::tie(m.channel, m.message); });
}
Result<void> CommunicationChannelBroadcast::write(Writer& writer) const {
  return fields::put_all(writer, channel, message);
}

Result<CommunicationChannelBroadcastRecv> CommunicationChannelBroadcastRecv::read(Reader& reader) {
  return fields::read_as<CommunicationChannelBroadcastRecv>(
      reader, [](CommunicationChannelBroadcastRecv& m) {
        return std::tie(m.channel, m.sender_name, m.message);
      });
}
Result<void> CommunicationChannelBroadcastRecv::write(Writer& writer) const {
  return fields::put_all(writer, channel, sender_name, message);
}

Result<CommunicationChannelListRequest> CommunicationChannelListRequest::read(Reader& reader) {
  return fields::read_as<CommunicationChannelListRequest>(
      reader, [](CommunicationChannelListRequest& m) { return std::tie(m.channel); });
}
Result<void> CommunicationChannelListRequest::write(Writer& writer) const {
  return fields::put_all(writer, channel);
}

Result<CommunicationChannelListRecv> CommunicationChannelListRecv::read(Reader& reader) {
  return fields::read_as<CommunicationChannelListRecv>(
      reader, [](CommunicationChannelListRecv& m) { return std::tie(m.names); });
}
Result<void> CommunicationChannelListRecv::write(Writer& writer) const {
  return fields::put_all(writer, names);
}

OSTREL_FIELDLESS_RECORD(CommunicationChannelIndexRequest)

Result<CommunicationChannelIndexRecv> CommunicationChannelIndexRecv::read(Reader& reader) {
  return fields::read_as<CommunicationChannelIndexRecv>(
      reader, [](CommunicationChannelIndexRecv& m) { return std::tie(m.names); });
}
Result<void> CommunicationChannelIndexRecv::write(Writer& writer) const {
  return fields::put_all(writer, names);
}

Result<ChatRoomMembership> ChatRoomMembership::read(Reader& reader) {
  return fields::read_as<ChatRoomMembership>(reader, [](ChatRoomMembership& m) {
    return std::tie(m.allegiance_room, m.general_room, m.trade_room, m.lfg_room, m.roleplay_room,
                    m.zurado_room, m.society_room, m.society_celhan_room, m.society_eldweb_room,
                    m.society_radblo_room);
  });
}
Result<void> ChatRoomMembership::write(Writer& writer) const {
  return fields::put_all(writer, allegiance_room, general_room, trade_room, lfg_room, roleplay_room,
                         zurado_room, society_room, society_celhan_room, society_eldweb_room,
                         society_radblo_room);
}

Result<CommunicationModifyCharacterSquelch> CommunicationModifyCharacterSquelch::read(
    Reader& reader) {
  return fields::read_as<CommunicationModifyCharacterSquelch>(
      reader, [](CommunicationModifyCharacterSquelch& m) {
        return std::tie(m.add, m.character_id, m.character_name, m.msg_type);
      });
}
Result<void> CommunicationModifyCharacterSquelch::write(Writer& writer) const {
  return fields::put_all(writer, add, character_id, character_name, msg_type);
}

Result<CommunicationModifyAccountSquelch> CommunicationModifyAccountSquelch::read(Reader& reader) {
  return fields::read_as<CommunicationModifyAccountSquelch>(
      reader,
      [](CommunicationModifyAccountSquelch& m) { return std::tie(m.add, m.character_name); });
}
Result<void> CommunicationModifyAccountSquelch::write(Writer& writer) const {
  return fields::put_all(writer, add, character_name);
}

Result<CommunicationModifyGlobalSquelch> CommunicationModifyGlobalSquelch::read(Reader& reader) {
  return fields::read_as<CommunicationModifyGlobalSquelch>(
      reader, [](CommunicationModifyGlobalSquelch& m) { return std::tie(m.add, m.msg_type); });
}
Result<void> CommunicationModifyGlobalSquelch::write(Writer& writer) const {
  return fields::put_all(writer, add, msg_type);
}

Result<CommunicationSetSquelchDb> CommunicationSetSquelchDb::read(Reader& reader) {
  return fields::read_as<CommunicationSetSquelchDb>(
      reader, [](CommunicationSetSquelchDb& m) { return std::tie(m.db); });
}
Result<void> CommunicationSetSquelchDb::write(Writer& writer) const {
  return fields::put_all(writer, db);
}

void write_form(std::string& out, const VLong& v) {
  primitives::write_wrapped(out, "VLong", v.words);
}

void write_form(std::string& out, const SquelchInfo& v) {
  RecordForm(out, "SquelchInfo")
      .field("squelch_msgs", v.squelch_msgs)
      .field("name", v.name)
      .field("is_zone_squelch", v.is_zone_squelch)
      .end();
}

void write_form(std::string& out, const SquelchDb& v) {
  RecordForm(out, "SquelchDb")
      .field("account_hash", v.account_hash)
      .field("character_hash", v.character_hash)
      .field("global_squelch_info", v.global_squelch_info)
      .end();
}

void write_form(std::string& out, const CommunicationAddToChannel& v) {
  RecordForm(out, "CommunicationAddToChannel").field("channel", v.channel).end();
}

void write_form(std::string& out, const CommunicationRemoveFromChannel& v) {
  RecordForm(out, "CommunicationRemoveFromChannel").field("channel", v.channel).end();
}

void write_form(std::string& out, const CommunicationChannelBroadcast& v) {
  RecordForm(out, "CommunicationChannelBroadcast")
      .field("channel", v.channel)
      .field("message", v.message)
      .end();
}

void write_form(std::string& out, const CommunicationChannelBroadcastRecv& v) {
  RecordForm(out, "CommunicationChannelBroadcastRecv")
      .field("channel", v.channel)
      .field("sender_name", v.sender_name)
      .field("message", v.message)
      .end();
}

void write_form(std::string& out, const CommunicationChannelListRequest& v) {
  RecordForm(out, "CommunicationChannelListRequest").field("channel", v.channel).end();
}

void write_form(std::string& out, const CommunicationChannelListRecv& v) {
  RecordForm(out, "CommunicationChannelListRecv").field("names", v.names).end();
}

void write_form(std::string& out, const CommunicationChannelIndexRecv& v) {
  RecordForm(out, "CommunicationChannelIndexRecv").field("names", v.names).end();
}

void write_form(std::string& out, const ChatRoomMembership& v) {
  RecordForm(out, "ChatRoomMembership")
      .field("allegiance_room", v.allegiance_room)
      .field("general_room", v.general_room)
      .field("trade_room", v.trade_room)
      .field("lfg_room", v.lfg_room)
      .field("roleplay_room", v.roleplay_room)
      .field("zurado_room", v.zurado_room)
      .field("society_room", v.society_room)
      .field("society_celhan_room", v.society_celhan_room)
      .field("society_eldweb_room", v.society_eldweb_room)
      .field("society_radblo_room", v.society_radblo_room)
      .end();
}

void write_form(std::string& out, const CommunicationModifyCharacterSquelch& v) {
  RecordForm(out, "CommunicationModifyCharacterSquelch")
      .field("add", v.add)
      .field("character_id", v.character_id)
      .field("character_name", v.character_name)
      .field("msg_type", v.msg_type)
      .end();
}

void write_form(std::string& out, const CommunicationModifyAccountSquelch& v) {
  RecordForm(out, "CommunicationModifyAccountSquelch")
      .field("add", v.add)
      .field("character_name", v.character_name)
      .end();
}

void write_form(std::string& out, const CommunicationModifyGlobalSquelch& v) {
  RecordForm(out, "CommunicationModifyGlobalSquelch")
      .field("add", v.add)
      .field("msg_type", v.msg_type)
      .end();
}

void write_form(std::string& out, const CommunicationSetSquelchDb& v) {
  primitives::write_wrapped(out, "CommunicationSetSquelchDb", v.db);
}

Result<SquelchDb> SquelchDb::read(Reader& reader) {
  SquelchDb db;
  auto accounts = reader.packed_hash<std::string>([](Reader& r) { return r.u32(); });
  if (!accounts) {
    return std::unexpected(accounts.error());
  }
  db.account_hash = std::move(*accounts);
  auto characters = reader.packed_hash<ObjectId>([](Reader& r) { return SquelchInfo::read(r); });
  if (!characters) {
    return std::unexpected(characters.error());
  }
  db.character_hash = std::move(*characters);
  OSTREL_TRY_VOID(fields::get(reader, db.global_squelch_info));
  return db;
}
Result<void> SquelchDb::write(Writer& writer) const {
  OSTREL_TRY_VOID(writer.packed_hash(account_hash, [](Writer& w, std::uint32_t value) {
    w.u32(value);
    return Result<void>{};
  }));
  OSTREL_TRY_VOID(writer.packed_hash(
      character_hash, [](Writer& w, const SquelchInfo& info) { return info.write(w); }));
  return global_squelch_info.write(writer);
}

}  // namespace ostrel::protocol
