#pragma once

// Chat channel, room membership and squelch messages: joining, leaving and speaking on the
// numbered channels and asking for their names, the player's chat-room ids, and squelching
// characters, accounts and message kinds with the squelch database the server sends. Three
// channel opcodes carry a different record in each direction.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct VLong {
  std::vector<std::uint32_t> words;

  static Result<VLong> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const VLong&) const = default;
};

struct SquelchInfo {
  VLong squelch_msgs;
  std::string name;
  std::int32_t is_zone_squelch = 0;

  static Result<SquelchInfo> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SquelchInfo&) const = default;
};

struct SquelchDb {
  PackedHash<std::string, std::uint32_t> account_hash;
  PackedHash<ObjectId, SquelchInfo> character_hash;
  SquelchInfo global_squelch_info;

  static Result<SquelchDb> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SquelchDb&) const = default;
};

struct CommunicationAddToChannel {
  static constexpr std::uint32_t OPCODE = 0x0145;
  std::uint32_t channel = 0;

  static Result<CommunicationAddToChannel> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationAddToChannel&) const = default;
};

struct CommunicationRemoveFromChannel {
  static constexpr std::uint32_t OPCODE = 0x0146;
  std::uint32_t channel = 0;

  static Result<CommunicationRemoveFromChannel> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationRemoveFromChannel&) const = default;
};

struct CommunicationChannelBroadcast {
  static constexpr std::uint32_t OPCODE = 0x0147;
  std::uint32_t channel = 0;
  std::string message;

  static Result<CommunicationChannelBroadcast> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationChannelBroadcast&) const = default;
};

struct CommunicationChannelBroadcastRecv {
  static constexpr std::uint32_t OPCODE = 0x0147;
  std::uint32_t channel = 0;
  std::string sender_name;
  std::string message;

  static Result<CommunicationChannelBroadcastRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationChannelBroadcastRecv&) const = default;
};

struct CommunicationChannelListRequest {
  static constexpr std::uint32_t OPCODE = 0x0148;
  std::uint32_t channel = 0;

  static Result<CommunicationChannelListRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationChannelListRequest&) const = default;
};

struct CommunicationChannelListRecv {
  static constexpr std::uint32_t OPCODE = 0x0148;
  std::vector<std::string> names;

  static Result<CommunicationChannelListRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationChannelListRecv&) const = default;
};

struct CommunicationChannelIndexRequest {
  static constexpr std::uint32_t OPCODE = 0x0149;

  static Result<CommunicationChannelIndexRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationChannelIndexRequest&) const = default;
};

struct CommunicationChannelIndexRecv {
  static constexpr std::uint32_t OPCODE = 0x0149;
  std::vector<std::string> names;

  static Result<CommunicationChannelIndexRecv> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationChannelIndexRecv&) const = default;
};

struct ChatRoomMembership {
  static constexpr std::uint32_t OPCODE = 0x0295;
  std::uint32_t allegiance_room = 0;
  std::uint32_t general_room = 0;
  std::uint32_t trade_room = 0;
  std::uint32_t lfg_room = 0;
  std::uint32_t roleplay_room = 0;
  std::uint32_t zurado_room = 0;
  std::uint32_t society_room = 0;
  std::uint32_t society_celhan_room = 0;
  std::uint32_t society_eldweb_room = 0;
  std::uint32_t society_radblo_room = 0;

  static Result<ChatRoomMembership> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ChatRoomMembership&) const = default;
};

struct CommunicationModifyCharacterSquelch {
  static constexpr std::uint32_t OPCODE = 0x0058;
  std::int32_t add = 0;
  ObjectId character_id;
  std::string character_name;
  std::uint32_t msg_type = 0;

  static Result<CommunicationModifyCharacterSquelch> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationModifyCharacterSquelch&) const = default;
};

struct CommunicationModifyAccountSquelch {
  static constexpr std::uint32_t OPCODE = 0x0059;
  std::int32_t add = 0;
  std::string character_name;

  static Result<CommunicationModifyAccountSquelch> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationModifyAccountSquelch&) const = default;
};

struct CommunicationModifyGlobalSquelch {
  static constexpr std::uint32_t OPCODE = 0x005B;
  std::int32_t add = 0;
  std::uint32_t msg_type = 0;

  static Result<CommunicationModifyGlobalSquelch> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationModifyGlobalSquelch&) const = default;
};

struct CommunicationSetSquelchDb {
  static constexpr std::uint32_t OPCODE = 0x01F4;
  SquelchDb db;

  static Result<CommunicationSetSquelchDb> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationSetSquelchDb&) const = default;
};

void write_form(std::string& out, const VLong& value);
void write_form(std::string& out, const SquelchInfo& value);
void write_form(std::string& out, const SquelchDb& value);
void write_form(std::string& out, const CommunicationAddToChannel& value);
void write_form(std::string& out, const CommunicationRemoveFromChannel& value);
void write_form(std::string& out, const CommunicationChannelBroadcast& value);
void write_form(std::string& out, const CommunicationChannelBroadcastRecv& value);
void write_form(std::string& out, const CommunicationChannelListRequest& value);
void write_form(std::string& out, const CommunicationChannelListRecv& value);
void write_form(std::string& out, const CommunicationChannelIndexRequest& value);
void write_form(std::string& out, const CommunicationChannelIndexRecv& value);
void write_form(std::string& out, const ChatRoomMembership& value);
void write_form(std::string& out, const CommunicationModifyCharacterSquelch& value);
void write_form(std::string& out, const CommunicationModifyAccountSquelch& value);
void write_form(std::string& out, const CommunicationModifyGlobalSquelch& value);
void write_form(std::string& out, const CommunicationSetSquelchDb& value);

}  // namespace ostrel::protocol
