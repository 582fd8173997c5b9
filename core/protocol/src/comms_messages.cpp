#include <ostrel/protocol/comms_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<CommunicationTalk> CommunicationTalk::read(Reader& reader) {
  return fields::read_as<CommunicationTalk>(
      reader, [](CommunicationTalk& m) { return std::tie(m.message); });
}
Result<void> CommunicationTalk::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<CommunicationTalkDirect> CommunicationTalkDirect::read(Reader& reader) {
  return fields::read_as<CommunicationTalkDirect>(
      reader, [](CommunicationTalkDirect& m) { return std::tie(m.message, m.target); });
}
Result<void> CommunicationTalkDirect::write(Writer& writer) const {
  return fields::put_all(writer, message, target);
}

Result<CommunicationTalkDirectByName> CommunicationTalkDirectByName::read(Reader& reader) {
  return fields::read_as<CommunicationTalkDirectByName>(
      reader, [](CommunicationTalkDirectByName& m) { return std::tie(m.message, m.target_name); });
}
Result<void> CommunicationTalkDirectByName::write(Writer& writer) const {
  return fields::put_all(writer, message, target_name);
}

Result<CommunicationEmote> CommunicationEmote::read(Reader& reader) {
  return fields::read_as<CommunicationEmote>(
      reader, [](CommunicationEmote& m) { return std::tie(m.message); });
}
Result<void> CommunicationEmote::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<CommunicationSoulEmote> CommunicationSoulEmote::read(Reader& reader) {
  return fields::read_as<CommunicationSoulEmote>(
      reader, [](CommunicationSoulEmote& m) { return std::tie(m.message); });
}
Result<void> CommunicationSoulEmote::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<CommunicationSetAfkMode> CommunicationSetAfkMode::read(Reader& reader) {
  return fields::read_as<CommunicationSetAfkMode>(
      reader, [](CommunicationSetAfkMode& m) { return std::tie(m.afk); });
}
Result<void> CommunicationSetAfkMode::write(Writer& writer) const {
  return fields::put_all(writer, afk);
}

Result<CommunicationSetAfkMessage> CommunicationSetAfkMessage::read(Reader& reader) {
  return fields::read_as<CommunicationSetAfkMessage>(
      reader, [](CommunicationSetAfkMessage& m) { return std::tie(m.message); });
}
Result<void> CommunicationSetAfkMessage::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<CommunicationHearSpeech> CommunicationHearSpeech::read(Reader& reader) {
  return fields::read_as<CommunicationHearSpeech>(reader, [](CommunicationHearSpeech& m) {
    return std::tie(m.message, m.sender_name, m.sender_id, m.text_type);
  });
}
Result<void> CommunicationHearSpeech::write(Writer& writer) const {
  return fields::put_all(writer, message, sender_name, sender_id, text_type);
}

Result<CommunicationHearRangedSpeech> CommunicationHearRangedSpeech::read(Reader& reader) {
  return fields::read_as<CommunicationHearRangedSpeech>(
      reader, [](CommunicationHearRangedSpeech& m) {
        return std::tie(m.message, m.sender_name, m.sender_id, m.range, m.text_type);
      });
}
Result<void> CommunicationHearRangedSpeech::write(Writer& writer) const {
  return fields::put_all(writer, message, sender_name, sender_id, range, text_type);
}

Result<CommunicationHearDirectSpeech> CommunicationHearDirectSpeech::read(Reader& reader) {
  return fields::read_as<CommunicationHearDirectSpeech>(
      reader, [](CommunicationHearDirectSpeech& m) {
        return std::tie(m.message, m.sender_name, m.sender_id, m.target_id, m.text_type,
                        m.secret_flags);
      });
}
Result<void> CommunicationHearDirectSpeech::write(Writer& writer) const {
  return fields::put_all(writer, message, sender_name, sender_id, target_id, text_type,
                         secret_flags);
}

Result<CommunicationHearEmote> CommunicationHearEmote::read(Reader& reader) {
  return fields::read_as<CommunicationHearEmote>(
      reader, [](CommunicationHearEmote& m) { return std::tie(m.sender, m.sender_name, m.text); });
}
Result<void> CommunicationHearEmote::write(Writer& writer) const {
  return fields::put_all(writer, sender, sender_name, text);
}

Result<CommunicationHearSoulEmote> CommunicationHearSoulEmote::read(Reader& reader) {
  return fields::read_as<CommunicationHearSoulEmote>(reader, [](CommunicationHearSoulEmote& m) {
    return std::tie(m.sender, m.sender_name, m.text);
  });
}
Result<void> CommunicationHearSoulEmote::write(Writer& writer) const {
  return fields::put_all(writer, sender, sender_name, text);
}

Result<CommunicationTextboxString> CommunicationTextboxString::read(Reader& reader) {
  return fields::read_as<CommunicationTextboxString>(
      reader, [](CommunicationTextboxString& m) { return std::tie(m.text, m.text_type); });
}
Result<void> CommunicationTextboxString::write(Writer& writer) const {
  return fields::put_all(writer, text, text_type);
}

Result<CommunicationTransientString> CommunicationTransientString::read(Reader& reader) {
  return fields::read_as<CommunicationTransientString>(
      reader, [](CommunicationTransientString& m) { return std::tie(m.text); });
}
Result<void> CommunicationTransientString::write(Writer& writer) const {
  return fields::put_all(writer, text);
}

Result<CommunicationTransientString0317> CommunicationTransientString0317::read(Reader& reader) {
  return fields::read_as<CommunicationTransientString0317>(
      reader, [](CommunicationTransientString0317& m) { return std::tie(m.text); });
}
Result<void> CommunicationTransientString0317::write(Writer& writer) const {
  return fields::put_all(writer, text);
}

Result<CommunicationPopUpString> CommunicationPopUpString::read(Reader& reader) {
  return fields::read_as<CommunicationPopUpString>(
      reader, [](CommunicationPopUpString& m) { return std::tie(m.message); });
}
Result<void> CommunicationPopUpString::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<CommunicationPopUpString0318> CommunicationPopUpString0318::read(Reader& reader) {
  return fields::read_as<CommunicationPopUpString0318>(
      reader, [](CommunicationPopUpString0318& m) { return std::tie(m.message); });
}
Result<void> CommunicationPopUpString0318::write(Writer& writer) const {
  return fields::put_all(writer, message);
}

Result<CommunicationWeenieError> CommunicationWeenieError::read(Reader& reader) {
  return fields::read_as<CommunicationWeenieError>(
      reader, [](CommunicationWeenieError& m) { return std::tie(m.error_type); });
}
Result<void> CommunicationWeenieError::write(Writer& writer) const {
  return fields::put_all(writer, error_type);
}

Result<CommunicationWeenieErrorWithString> CommunicationWeenieErrorWithString::read(
    Reader& reader) {
  return fields::read_as<CommunicationWeenieErrorWithString>(
      reader, [](CommunicationWeenieErrorWithString& m) { return std::tie(m.error_type, m.text); });
}
Result<void> CommunicationWeenieErrorWithString::write(Writer& writer) const {
  return fields::put_all(writer, error_type, text);
}

Result<CharacterConfirmationRequest> CharacterConfirmationRequest::read(Reader& reader) {
  return fields::read_as<CharacterConfirmationRequest>(reader, [](CharacterConfirmationRequest& m) {
    return std::tie(m.confirmation_type, m.context_id, m.text);
  });
}
Result<void> CharacterConfirmationRequest::write(Writer& writer) const {
  return fields::put_all(writer, confirmation_type, context_id, text);
}

Result<CharacterConfirmationResponse> CharacterConfirmationResponse::read(Reader& reader) {
  return fields::read_as<CharacterConfirmationResponse>(
      reader, [](CharacterConfirmationResponse& m) {
        return std::tie(m.confirmation_type, m.context_id, m.accepted);
      });
}
Result<void> CharacterConfirmationResponse::write(Writer& writer) const {
  return fields::put_all(writer, confirmation_type, context_id, accepted);
}

Result<CharacterConfirmationDone> CharacterConfirmationDone::read(Reader& reader) {
  return fields::read_as<CharacterConfirmationDone>(reader, [](CharacterConfirmationDone& m) {
    return std::tie(m.confirmation_type, m.context_id);
  });
}
Result<void> CharacterConfirmationDone::write(Writer& writer) const {
  return fields::put_all(writer, confirmation_type, context_id);
}

void write_form(std::string& out, const CommunicationTalk& v) {
  RecordForm(out, "CommunicationTalk").field("message", v.message).end();
}

void write_form(std::string& out, const CommunicationTalkDirect& v) {
  RecordForm(out, "CommunicationTalkDirect")
      .field("message", v.message)
      .field("target", v.target)
      .end();
}

void write_form(std::string& out, const CommunicationTalkDirectByName& v) {
  RecordForm(out, "CommunicationTalkDirectByName")
      .field("message", v.message)
      .field("target_name", v.target_name)
      .end();
}

void write_form(std::string& out, const CommunicationEmote& v) {
  RecordForm(out, "CommunicationEmote").field("message", v.message).end();
}

void write_form(std::string& out, const CommunicationSoulEmote& v) {
  RecordForm(out, "CommunicationSoulEmote").field("message", v.message).end();
}

void write_form(std::string& out, const CommunicationSetAfkMode& v) {
  RecordForm(out, "CommunicationSetAfkMode").field("afk", v.afk).end();
}

void write_form(std::string& out, const CommunicationSetAfkMessage& v) {
  RecordForm(out, "CommunicationSetAfkMessage").field("message", v.message).end();
}

void write_form(std::string& out, const CommunicationHearSpeech& v) {
  RecordForm(out, "CommunicationHearSpeech")
      .field("message", v.message)
      .field("sender_name", v.sender_name)
      .field("sender_id", v.sender_id)
      .field("text_type", v.text_type)
      .end();
}

void write_form(std::string& out, const CommunicationHearRangedSpeech& v) {
  RecordForm(out, "CommunicationHearRangedSpeech")
      .field("message", v.message)
      .field("sender_name", v.sender_name)
      .field("sender_id", v.sender_id)
      .field("range", v.range)
      .field("text_type", v.text_type)
      .end();
}

void write_form(std::string& out, const CommunicationHearDirectSpeech& v) {
  RecordForm(out, "CommunicationHearDirectSpeech")
      .field("message", v.message)
      .field("sender_name", v.sender_name)
      .field("sender_id", v.sender_id)
      .field("target_id", v.target_id)
      .field("text_type", v.text_type)
      .field("secret_flags", v.secret_flags)
      .end();
}

void write_form(std::string& out, const CommunicationHearEmote& v) {
  RecordForm(out, "CommunicationHearEmote")
      .field("sender", v.sender)
      .field("sender_name", v.sender_name)
      .field("text", v.text)
      .end();
}

void write_form(std::string& out, const CommunicationHearSoulEmote& v) {
  RecordForm(out, "CommunicationHearSoulEmote")
      .field("sender", v.sender)
      .field("sender_name", v.sender_name)
      .field("text", v.text)
      .end();
}

void write_form(std::string& out, const CommunicationTextboxString& v) {
  RecordForm(out, "CommunicationTextboxString")
      .field("text", v.text)
      .field("text_type", v.text_type)
      .end();
}

void write_form(std::string& out, const CommunicationTransientString& v) {
  RecordForm(out, "CommunicationTransientString").field("text", v.text).end();
}

void write_form(std::string& out, const CommunicationTransientString0317& v) {
  RecordForm(out, "CommunicationTransientString0317").field("text", v.text).end();
}

void write_form(std::string& out, const CommunicationPopUpString& v) {
  RecordForm(out, "CommunicationPopUpString").field("message", v.message).end();
}

void write_form(std::string& out, const CommunicationPopUpString0318& v) {
  RecordForm(out, "CommunicationPopUpString0318").field("message", v.message).end();
}

void write_form(std::string& out, const CommunicationWeenieError& v) {
  RecordForm(out, "CommunicationWeenieError").field("error_type", v.error_type).end();
}

void write_form(std::string& out, const CommunicationWeenieErrorWithString& v) {
  RecordForm(out, "CommunicationWeenieErrorWithString")
      .field("error_type", v.error_type)
      .field("text", v.text)
      .end();
}

void write_form(std::string& out, const CharacterConfirmationRequest& v) {
  RecordForm(out, "CharacterConfirmationRequest")
      .field("confirmation_type", v.confirmation_type)
      .field("context_id", v.context_id)
      .field("text", v.text)
      .end();
}

void write_form(std::string& out, const CharacterConfirmationResponse& v) {
  RecordForm(out, "CharacterConfirmationResponse")
      .field("confirmation_type", v.confirmation_type)
      .field("context_id", v.context_id)
      .field("accepted", v.accepted)
      .end();
}

void write_form(std::string& out, const CharacterConfirmationDone& v) {
  RecordForm(out, "CharacterConfirmationDone")
      .field("confirmation_type", v.confirmation_type)
      .field("context_id", v.context_id)
      .end();
}

}  // namespace ostrel::protocol
