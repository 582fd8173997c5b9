#include <ostrel/protocol/admin_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<AdminRow> AdminRow::read(Reader& reader) {
  return fields::read_as<AdminRow>(reader,
                                   [](AdminRow& m) { return std::tie(m.name, m.bookie_id); });
}
Result<void> AdminRow::write(Writer& writer) const {
  return fields::put_all(writer, name, bookie_id);
}

Result<TrainAttribute2nd> TrainAttribute2nd::read(Reader& reader) {
  return fields::read_as<TrainAttribute2nd>(
      reader, [](TrainAttribute2nd& m) { return std::tie(m.vital_id, m.xp_spent); });
}
Result<void> TrainAttribute2nd::write(Writer& writer) const {
  return fields::put_all(writer, vital_id, xp_spent);
}

Result<TrainAttribute> TrainAttribute::read(Reader& reader) {
  return fields::read_as<TrainAttribute>(
      reader, [](TrainAttribute& m) { return std::tie(m.attribute_id, m.xp_spent); });
}
Result<void> TrainAttribute::write(Writer& writer) const {
  return fields::put_all(writer, attribute_id, xp_spent);
}

Result<TrainSkill> TrainSkill::read(Reader& reader) {
  return fields::read_as<TrainSkill>(
      reader, [](TrainSkill& m) { return std::tie(m.skill_id, m.xp_spent); });
}
Result<void> TrainSkill::write(Writer& writer) const {
  return fields::put_all(writer, skill_id, xp_spent);
}

Result<TrainSkillAdvancementClass> TrainSkillAdvancementClass::read(Reader& reader) {
  return fields::read_as<TrainSkillAdvancementClass>(
      reader, [](TrainSkillAdvancementClass& m) { return std::tie(m.skill_id, m.credits_spent); });
}
Result<void> TrainSkillAdvancementClass::write(Writer& writer) const {
  return fields::put_all(writer, skill_id, credits_spent);
}

Result<CharacterAbuseLogRequest> CharacterAbuseLogRequest::read(Reader& reader) {
  return fields::read_as<CharacterAbuseLogRequest>(reader, [](CharacterAbuseLogRequest& m) {
    return std::tie(m.target, m.status, m.complaint);
  });
}
Result<void> CharacterAbuseLogRequest::write(Writer& writer) const {
  return fields::put_all(writer, target, status, complaint);
}

Result<CharacterQueryAge> CharacterQueryAge::read(Reader& reader) {
  return fields::read_as<CharacterQueryAge>(
      reader, [](CharacterQueryAge& m) { return std::tie(m.target); });
}
Result<void> CharacterQueryAge::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<CharacterQueryBirth> CharacterQueryBirth::read(Reader& reader) {
  return fields::read_as<CharacterQueryBirth>(
      reader, [](CharacterQueryBirth& m) { return std::tie(m.target); });
}
Result<void> CharacterQueryBirth::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

OSTREL_FIELDLESS_RECORD(CharacterRequestPing)

OSTREL_FIELDLESS_RECORD(CharacterClearPlayerConsentList)

OSTREL_FIELDLESS_RECORD(CharacterDisplayPlayerConsentList)

Result<CharacterRemoveFromPlayerConsentList> CharacterRemoveFromPlayerConsentList::read(
    Reader& reader) {
  return fields::read_as<CharacterRemoveFromPlayerConsentList>(
      reader, [](CharacterRemoveFromPlayerConsentList& m) { return std::tie(m.name); });
}
Result<void> CharacterRemoveFromPlayerConsentList::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<CharacterAddPlayerPermission> CharacterAddPlayerPermission::read(Reader& reader) {
  return fields::read_as<CharacterAddPlayerPermission>(
      reader, [](CharacterAddPlayerPermission& m) { return std::tie(m.name); });
}
Result<void> CharacterAddPlayerPermission::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<CharacterRemovePlayerPermission> CharacterRemovePlayerPermission::read(Reader& reader) {
  return fields::read_as<CharacterRemovePlayerPermission>(
      reader, [](CharacterRemovePlayerPermission& m) { return std::tie(m.name); });
}
Result<void> CharacterRemovePlayerPermission::write(Writer& writer) const {
  return fields::put_all(writer, name);
}

Result<AdminQueryPluginListResponse> AdminQueryPluginListResponse::read(Reader& reader) {
  return fields::read_as<AdminQueryPluginListResponse>(
      reader, [](AdminQueryPluginListResponse& m) { return std::tie(m.context, m.plugin_list); });
}
Result<void> AdminQueryPluginListResponse::write(Writer& writer) const {
  return fields::put_all(writer, context, plugin_list);
}

Result<AdminQueryPluginResponseSend> AdminQueryPluginResponseSend::read(Reader& reader) {
  return fields::read_as<AdminQueryPluginResponseSend>(reader, [](AdminQueryPluginResponseSend& m) {
    return std::tie(m.context, m.success, m.name, m.author, m.email, m.webpage);
  });
}
Result<void> AdminQueryPluginResponseSend::write(Writer& writer) const {
  return fields::put_all(writer, context, success, name, author, email, webpage);
}

OSTREL_FIELDLESS_RECORD(AdminSendAdminGetServerVersion)

Result<AdminSendAdminRestoreCharacter> AdminSendAdminRestoreCharacter::read(Reader& reader) {
  return fields::read_as<AdminSendAdminRestoreCharacter>(
      reader, [](AdminSendAdminRestoreCharacter& m) {
        return std::tie(m.iid, m.restored_char_name, m.account_to_restore_to);
      });
}
Result<void> AdminSendAdminRestoreCharacter::write(Writer& writer) const {
  return fields::put_all(writer, iid, restored_char_name, account_to_restore_to);
}

Result<CharacterQueryAgeResponse> CharacterQueryAgeResponse::read(Reader& reader) {
  return fields::read_as<CharacterQueryAgeResponse>(
      reader, [](CharacterQueryAgeResponse& m) { return std::tie(m.target_name, m.age); });
}
Result<void> CharacterQueryAgeResponse::write(Writer& writer) const {
  return fields::put_all(writer, target_name, age);
}

OSTREL_FIELDLESS_RECORD(CharacterReturnPing)

Result<AdminQueryPluginList> AdminQueryPluginList::read(Reader& reader) {
  return fields::read_as<AdminQueryPluginList>(
      reader, [](AdminQueryPluginList& m) { return std::tie(m.context); });
}
Result<void> AdminQueryPluginList::write(Writer& writer) const {
  return fields::put_all(writer, context);
}

Result<AdminQueryPlugin> AdminQueryPlugin::read(Reader& reader) {
  return fields::read_as<AdminQueryPlugin>(
      reader, [](AdminQueryPlugin& m) { return std::tie(m.context, m.plugin_name); });
}
Result<void> AdminQueryPlugin::write(Writer& writer) const {
  return fields::put_all(writer, context, plugin_name);
}

Result<AdminQueryPluginResponseRecv> AdminQueryPluginResponseRecv::read(Reader& reader) {
  return fields::read_as<AdminQueryPluginResponseRecv>(reader, [](AdminQueryPluginResponseRecv& m) {
    return std::tie(m.name, m.author, m.email, m.webpage, m.unknown5);
  });
}
Result<void> AdminQueryPluginResponseRecv::write(Writer& writer) const {
  return fields::put_all(writer, name, author, email, webpage, unknown5);
}

Result<AdminReceiveAccountData> AdminReceiveAccountData::read(Reader& reader) {
  return fields::read_as<AdminReceiveAccountData>(
      reader, [](AdminReceiveAccountData& m) { return std::tie(m.context, m.rows); });
}
Result<void> AdminReceiveAccountData::write(Writer& writer) const {
  return fields::put_all(writer, context, rows);
}

Result<AdminReceivePlayerData> AdminReceivePlayerData::read(Reader& reader) {
  return fields::read_as<AdminReceivePlayerData>(
      reader, [](AdminReceivePlayerData& m) { return std::tie(m.context, m.rows); });
}
Result<void> AdminReceivePlayerData::write(Writer& writer) const {
  return fields::put_all(writer, context, rows);
}

void write_form(std::string& out, const AdminRow& v) {
  RecordForm(out, "AdminRow").field("name", v.name).field("bookie_id", v.bookie_id).end();
}

void write_form(std::string& out, const TrainAttribute2nd& v) {
  RecordForm(out, "TrainAttribute2nd")
      .field("vital_id", v.vital_id)
      .field("xp_spent", v.xp_spent)
      .end();
}

void write_form(std::string& out, const TrainAttribute& v) {
  RecordForm(out, "TrainAttribute")
      .field("attribute_id", v.attribute_id)
      .field("xp_spent", v.xp_spent)
      .end();
}

void write_form(std::string& out, const TrainSkill& v) {
  RecordForm(out, "TrainSkill").field("skill_id", v.skill_id).field("xp_spent", v.xp_spent).end();
}

void write_form(std::string& out, const TrainSkillAdvancementClass& v) {
  RecordForm(out, "TrainSkillAdvancementClass")
      .field("skill_id", v.skill_id)
      .field("credits_spent", v.credits_spent)
      .end();
}

void write_form(std::string& out, const CharacterAbuseLogRequest& v) {
  RecordForm(out, "CharacterAbuseLogRequest")
      .field("target", v.target)
      .field("status", v.status)
      .field("complaint", v.complaint)
      .end();
}

void write_form(std::string& out, const CharacterQueryAge& v) {
  RecordForm(out, "CharacterQueryAge").field("target", v.target).end();
}

void write_form(std::string& out, const CharacterQueryBirth& v) {
  RecordForm(out, "CharacterQueryBirth").field("target", v.target).end();
}

void write_form(std::string& out, const CharacterRemoveFromPlayerConsentList& v) {
  RecordForm(out, "CharacterRemoveFromPlayerConsentList").field("name", v.name).end();
}

void write_form(std::string& out, const CharacterAddPlayerPermission& v) {
  RecordForm(out, "CharacterAddPlayerPermission").field("name", v.name).end();
}

void write_form(std::string& out, const CharacterRemovePlayerPermission& v) {
  RecordForm(out, "CharacterRemovePlayerPermission").field("name", v.name).end();
}

void write_form(std::string& out, const AdminQueryPluginListResponse& v) {
  RecordForm(out, "AdminQueryPluginListResponse")
      .field("context", v.context)
      .field("plugin_list", v.plugin_list)
      .end();
}

void write_form(std::string& out, const AdminQueryPluginResponseSend& v) {
  RecordForm(out, "AdminQueryPluginResponseSend")
      .field("context", v.context)
      .field("success", v.success)
      .field("name", v.name)
      .field("author", v.author)
      .field("email", v.email)
      .field("webpage", v.webpage)
      .end();
}

void write_form(std::string& out, const AdminSendAdminRestoreCharacter& v) {
  RecordForm(out, "AdminSendAdminRestoreCharacter")
      .field("iid", v.iid)
      .field("restored_char_name", v.restored_char_name)
      .field("account_to_restore_to", v.account_to_restore_to)
      .end();
}

void write_form(std::string& out, const CharacterQueryAgeResponse& v) {
  RecordForm(out, "CharacterQueryAgeResponse")
      .field("target_name", v.target_name)
      .field("age", v.age)
      .end();
}

void write_form(std::string& out, const AdminQueryPluginList& v) {
  RecordForm(out, "AdminQueryPluginList").field("context", v.context).end();
}

void write_form(std::string& out, const AdminQueryPlugin& v) {
  RecordForm(out, "AdminQueryPlugin")
      .field("context", v.context)
      .field("plugin_name", v.plugin_name)
      .end();
}

void write_form(std::string& out, const AdminQueryPluginResponseRecv& v) {
  RecordForm(out, "AdminQueryPluginResponseRecv")
      .field("name", v.name)
      .field("author", v.author)
      .field("email", v.email)
      .field("webpage", v.webpage)
      .field("unknown5", v.unknown5)
      .end();
}

void write_form(std::string& out, const AdminReceiveAccountData& v) {
  RecordForm(out, "AdminReceiveAccountData")
      .field("context", v.context)
      .field("rows", v.rows)
      .end();
}

void write_form(std::string& out, const AdminReceivePlayerData& v) {
  RecordForm(out, "AdminReceivePlayerData").field("context", v.context).field("rows", v.rows).end();
}
Result<AdminEnvirons> AdminEnvirons::read(Reader& reader) {
  return fields::read_as<AdminEnvirons>(
      reader, [](AdminEnvirons& m) { return std::tie(m.environ_option); });
}
Result<void> AdminEnvirons::write(Writer& writer) const {
  return fields::put_all(writer, environ_option);
}

void write_form(std::string& out, const AdminEnvirons& v) {
  RecordForm(out, "AdminEnvirons").field("environ_option", v.environ_option).end();
}

}  // namespace ostrel::protocol
