#pragma once

// Chat, notice and confirmation messages: what the player says (talk, tells by object or
// by name, emotes, the away mode and message), what the player hears, the server's notices and
// numbered errors, and the confirmation dialogs with their answers. Every field is a plain
// number or a pstring; numbers such as text_type and error_type are carried, not interpreted.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct CommunicationTalk {
  static constexpr std::uint32_t OPCODE = 0x0015;
  std::string message;

  static Result<CommunicationTalk> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationTalk&) const = default;
};

struct CommunicationTalkDirect {
  static constexpr std::uint32_t OPCODE = 0x0032;
  std::string message;
  ObjectId target;

  static Result<CommunicationTalkDirect> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationTalkDirect&) const = default;
};

struct CommunicationTalkDirectByName {
  static constexpr std::uint32_t OPCODE = 0x005D;
  std::string message;
  std::string target_name;

  static Result<CommunicationTalkDirectByName> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationTalkDirectByName&) const = default;
};

struct CommunicationEmote {
  static constexpr std::uint32_t OPCODE = 0x01DF;
  std::string message;

  static Result<CommunicationEmote> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationEmote&) const = default;
};

struct CommunicationSoulEmote {
  static constexpr std::uint32_t OPCODE = 0x01E1;
  std::string message;

  static Result<CommunicationSoulEmote> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationSoulEmote&) const = default;
};

struct CommunicationSetAfkMode {
  static constexpr std::uint32_t OPCODE = 0x000F;
  std::int32_t afk = 0;

  static Result<CommunicationSetAfkMode> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationSetAfkMode&) const = default;
};

struct CommunicationSetAfkMessage {
  static constexpr std::uint32_t OPCODE = 0x0010;
  std::string message;

  static Result<CommunicationSetAfkMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationSetAfkMessage&) const = default;
};

struct CommunicationHearSpeech {
  static constexpr std::uint32_t OPCODE = 0x02BB;
  std::string message;
  std::string sender_name;
  ObjectId sender_id;
  std::uint32_t text_type = 0;

  static Result<CommunicationHearSpeech> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationHearSpeech&) const = default;
};

struct CommunicationHearRangedSpeech {
  static constexpr std::uint32_t OPCODE = 0x02BC;
  std::string message;
  std::string sender_name;
  ObjectId sender_id;
  float range = 0;
  std::uint32_t text_type = 0;

  static Result<CommunicationHearRangedSpeech> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationHearRangedSpeech&) const = default;
};

struct CommunicationHearDirectSpeech {
  static constexpr std::uint32_t OPCODE = 0x02BD;
  std::string message;
  std::string sender_name;
  ObjectId sender_id;
  ObjectId target_id;
  std::uint32_t text_type = 0;
  std::uint32_t secret_flags = 0;

  static Result<CommunicationHearDirectSpeech> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationHearDirectSpeech&) const = default;
};

struct CommunicationHearEmote {
  static constexpr std::uint32_t OPCODE = 0x01E0;
  ObjectId sender;
  std::string sender_name;
  std::string text;

  static Result<CommunicationHearEmote> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationHearEmote&) const = default;
};

struct CommunicationHearSoulEmote {
  static constexpr std::uint32_t OPCODE = 0x01E2;
  ObjectId sender;
  std::string sender_name;
  std::string text;

  static Result<CommunicationHearSoulEmote> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationHearSoulEmote&) const = default;
};

struct CommunicationTextboxString {
  static constexpr std::uint32_t OPCODE = 0xF7E0;
  std::string text;
  std::uint32_t text_type = 0;

  static Result<CommunicationTextboxString> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationTextboxString&) const = default;
};

struct CommunicationTransientString {
  static constexpr std::uint32_t OPCODE = 0x02EB;
  std::string text;

  static Result<CommunicationTransientString> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationTransientString&) const = default;
};

struct CommunicationTransientString0317 {
  static constexpr std::uint32_t OPCODE = 0x0317;
  std::string text;

  static Result<CommunicationTransientString0317> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationTransientString0317&) const = default;
};

struct CommunicationPopUpString {
  static constexpr std::uint32_t OPCODE = 0x0004;
  std::string message;

  static Result<CommunicationPopUpString> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationPopUpString&) const = default;
};

struct CommunicationPopUpString0318 {
  static constexpr std::uint32_t OPCODE = 0x0318;
  std::string message;

  static Result<CommunicationPopUpString0318> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationPopUpString0318&) const = default;
};

struct CommunicationWeenieError {
  static constexpr std::uint32_t OPCODE = 0x028A;
  std::uint32_t error_type = 0;

  static Result<CommunicationWeenieError> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationWeenieError&) const = default;
};

struct CommunicationWeenieErrorWithString {
  static constexpr std::uint32_t OPCODE = 0x028B;
  std::uint32_t error_type = 0;
  std::string text;

  static Result<CommunicationWeenieErrorWithString> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CommunicationWeenieErrorWithString&) const = default;
};

struct CharacterConfirmationRequest {
  static constexpr std::uint32_t OPCODE = 0x0274;
  std::int32_t confirmation_type = 0;
  std::uint32_t context_id = 0;
  std::string text;

  static Result<CharacterConfirmationRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  // Whether the dialog layer handles a confirmation of this type: types 1 to 7 only. A
  // negative type taken as unsigned is above 7 and so unhandled.
  static bool is_handled(std::uint32_t confirmation_type) {
    return confirmation_type >= 1 && confirmation_type <= 7;
  }

  bool operator==(const CharacterConfirmationRequest&) const = default;
};

struct CharacterConfirmationResponse {
  static constexpr std::uint32_t OPCODE = 0x0275;
  std::int32_t confirmation_type = 0;
  std::uint32_t context_id = 0;
  std::int32_t accepted = 0;

  static Result<CharacterConfirmationResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterConfirmationResponse&) const = default;
};

struct CharacterConfirmationDone {
  static constexpr std::uint32_t OPCODE = 0x0276;
  std::int32_t confirmation_type = 0;
  std::uint32_t context_id = 0;

  static Result<CharacterConfirmationDone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterConfirmationDone&) const = default;
};

void write_form(std::string& out, const CommunicationTalk& value);
void write_form(std::string& out, const CommunicationTalkDirect& value);
void write_form(std::string& out, const CommunicationTalkDirectByName& value);
void write_form(std::string& out, const CommunicationEmote& value);
void write_form(std::string& out, const CommunicationSoulEmote& value);
void write_form(std::string& out, const CommunicationSetAfkMode& value);
void write_form(std::string& out, const CommunicationSetAfkMessage& value);
void write_form(std::string& out, const CommunicationHearSpeech& value);
void write_form(std::string& out, const CommunicationHearRangedSpeech& value);
void write_form(std::string& out, const CommunicationHearDirectSpeech& value);
void write_form(std::string& out, const CommunicationHearEmote& value);
void write_form(std::string& out, const CommunicationHearSoulEmote& value);
void write_form(std::string& out, const CommunicationTextboxString& value);
void write_form(std::string& out, const CommunicationTransientString& value);
void write_form(std::string& out, const CommunicationTransientString0317& value);
void write_form(std::string& out, const CommunicationPopUpString& value);
void write_form(std::string& out, const CommunicationPopUpString0318& value);
void write_form(std::string& out, const CommunicationWeenieError& value);
void write_form(std::string& out, const CommunicationWeenieErrorWithString& value);
void write_form(std::string& out, const CharacterConfirmationRequest& value);
void write_form(std::string& out, const CharacterConfirmationResponse& value);
void write_form(std::string& out, const CharacterConfirmationDone& value);

}  // namespace ostrel::protocol
