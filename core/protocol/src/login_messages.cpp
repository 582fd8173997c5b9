#include <ostrel/protocol/login_messages.hpp>

#include "message_fields.hpp"

#include <algorithm>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

Result<std::uint32_t> read_u32(Reader& r) {
  return r.u32();
}
Result<std::int32_t> read_i32(Reader& r) {
  return r.i32();
}
Result<float> read_f32(Reader& r) {
  return r.f32();
}
Result<std::string> read_text(Reader& r) {
  return r.pstring();
}

Result<std::vector<std::uint32_t>> read_spell_bar(Reader& r) {
  return r.packed_list(read_u32, 4);
}

constexpr std::string_view kSectionMissing =
    "option_flags marks this PlayerModule section present but the field is None";
constexpr std::string_view kSectionUnflagged =
    "this PlayerModule field is Some but option_flags does not mark it present";

// A section's value must be present exactly when its bit is set.
template <class T>
Result<void> check_section(std::uint32_t flags, std::uint32_t bit, const std::optional<T>& value,
                           std::string_view name) {
  const bool flagged = (flags & bit) != 0;
  if (flagged && !value) {
    return std::unexpected(MessageError::unencodable(name, kSectionMissing));
  }
  if (!flagged && value) {
    return std::unexpected(MessageError::unencodable(name, kSectionUnflagged));
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------

Result<CharacterIdentity> CharacterIdentity::read(Reader& reader) {
  CharacterIdentity identity;
  OSTREL_TRY_VOID(
      fields::get_all(reader, identity.gid, identity.name, identity.seconds_greyed_out));
  OSTREL_TRY_VOID(reader.align4());
  return identity;
}

Result<void> CharacterIdentity::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, gid, name, seconds_greyed_out));
  writer.align4();
  return {};
}

Result<LoginCharacterSet> LoginCharacterSet::read(Reader& reader) {
  return fields::read_as<LoginCharacterSet>(reader, [](LoginCharacterSet& m) {
    return std::tie(m.status, m.characters, m.deleted, m.num_allowed_characters, m.account,
                    m.use_quentar_chat, m.has_corvessa);
  });
}

Result<void> LoginCharacterSet::write(Writer& writer) const {
  return fields::put_all(writer, status, characters, deleted, num_allowed_characters, account,
                         use_quentar_chat, has_corvessa);
}

bool LoginCharacterSet::add_identity(const CharacterIdentity& identity) {
  const bool listed =
      std::any_of(characters.begin(), characters.end(),
                  [&](const CharacterIdentity& c) { return c.gid == identity.gid; });
  if (listed) {
    return false;
  }
  characters.push_back(identity);
  return true;
}

bool LoginCharacterSet::replace_identity(std::uint32_t slot, const CharacterIdentity& identity) {
  if (slot >= characters.size() || characters[slot].gid.value == 0) {
    return false;
  }
  characters[slot] = identity;
  return true;
}

Result<ShortCutData> ShortCutData::read(Reader& reader) {
  return fields::read_as<ShortCutData>(
      reader, [](ShortCutData& m) { return std::tie(m.index, m.object_id, m.spell_id); });
}

Result<void> ShortCutData::write(Writer& writer) const {
  return fields::put_all(writer, index, object_id, spell_id);
}

Result<GenericQualitiesData> GenericQualitiesData::read(Reader& reader) {
  GenericQualitiesData data;
  OSTREL_TRY_VOID(fields::get(reader, data.flags));
  if ((data.flags & 0x1) != 0) {
    auto table = reader.packed_hash<std::uint32_t>(read_u32);
    OSTREL_TRY_VOID(table);
    data.option_ints = std::move(*table);
  }
  if ((data.flags & 0x2) != 0) {
    auto table = reader.packed_hash<std::uint32_t>(read_u32);
    OSTREL_TRY_VOID(table);
    data.option_bools = std::move(*table);
  }
  if ((data.flags & 0x4) != 0) {
    auto table = reader.packed_hash<std::uint32_t>(read_f32);
    OSTREL_TRY_VOID(table);
    data.option_floats = std::move(*table);
  }
  if ((data.flags & 0x8) != 0) {
    auto table = reader.packed_hash<std::uint32_t>(read_text);
    OSTREL_TRY_VOID(table);
    data.option_strings = std::move(*table);
  }
  return data;
}

Result<void> GenericQualitiesData::write(Writer& writer) const {
  writer.u32(flags);
  auto put_u32 = [](Writer& w, std::uint32_t v) { w.u32(v); };
  if (option_ints) {
    OSTREL_TRY_VOID(writer.packed_hash(*option_ints, put_u32));
  }
  if (option_bools) {
    OSTREL_TRY_VOID(writer.packed_hash(*option_bools, put_u32));
  }
  if (option_floats) {
    OSTREL_TRY_VOID(writer.packed_hash(*option_floats, [](Writer& w, float v) { w.f32(v); }));
  }
  if (option_strings) {
    OSTREL_TRY_VOID(writer.packed_hash(
        *option_strings, [](Writer& w, const std::string& v) { return w.pstring(v); }));
  }
  return {};
}

std::size_t PlayerModule::spell_bar_count(std::uint32_t option_flags) {
  namespace bits = player_module_bits;
  if ((option_flags & bits::kFiveSpellBars) != 0) {
    return 5;
  }
  if ((option_flags & bits::kSevenSpellBars) != 0) {
    return 7;
  }
  if ((option_flags & bits::kEightSpellBars) != 0) {
    return 8;
  }
  return 1;
}

Result<PlayerModule> PlayerModule::read(Reader& reader) {
  namespace bits = player_module_bits;
  PlayerModule module;
  OSTREL_TRY_VOID(fields::get_all(reader, module.option_flags, module.options));
  const std::uint32_t flags = module.option_flags;
  if ((flags & bits::kShortcuts) != 0) {
    module.shortcuts.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *module.shortcuts));
  }
  module.spell_bars.clear();
  for (std::size_t i = 0, n = spell_bar_count(flags); i < n; ++i) {
    auto bar = read_spell_bar(reader);
    OSTREL_TRY_VOID(bar);
    module.spell_bars.push_back(std::move(*bar));
  }
  if ((flags & bits::kDesiredComps) != 0) {
    auto table = reader.packed_hash<std::uint32_t>(read_i32);
    OSTREL_TRY_VOID(table);
    module.desired_comps = std::move(*table);
  }
  if ((flags & bits::kSpellFilters) != 0) {
    OSTREL_TRY_VOID(fields::get(reader, module.spell_filters));
  }
  if ((flags & bits::kOptions2) != 0) {
    OSTREL_TRY_VOID(fields::get(reader, module.options2));
  }
  if ((flags & bits::kTimestampFormat) != 0) {
    module.timestamp_format.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *module.timestamp_format));
  }
  if ((flags & bits::kGenericQualities) != 0) {
    module.generic_qualities.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *module.generic_qualities));
  }
  if ((flags & bits::kGameplayOptions) != 0) {
    module.gameplay_options.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *module.gameplay_options));
  }
  OSTREL_TRY_VOID(reader.align4());
  return module;
}

Result<void> PlayerModule::write(Writer& writer) const {
  namespace bits = player_module_bits;
  const std::uint32_t flags = option_flags;
  writer.u32(option_flags);
  writer.u32(options);
  OSTREL_TRY_VOID(check_section(flags, bits::kShortcuts, shortcuts, "shortcuts"));
  if (shortcuts) {
    OSTREL_TRY_VOID(fields::put(writer, *shortcuts));
  }
  if (spell_bars.size() != spell_bar_count(flags)) {
    return std::unexpected(MessageError::unencodable(
        "spell_bars", "the number of spell bars must match what option_flags' gates imply"));
  }
  // The number of bars is implied by the flags: no count of bars travels.
  for (const auto& bar : spell_bars) {
    OSTREL_TRY_VOID(fields::put(writer, bar));
  }
  OSTREL_TRY_VOID(check_section(flags, bits::kDesiredComps, desired_comps, "desired_comps"));
  if (desired_comps) {
    OSTREL_TRY_VOID(
        writer.packed_hash(*desired_comps, [](Writer& w, std::int32_t v) { w.i32(v); }));
  }
  if ((flags & bits::kSpellFilters) != 0) {
    writer.u32(spell_filters);
  }
  if ((flags & bits::kOptions2) != 0) {
    writer.u32(options2);
  }
  OSTREL_TRY_VOID(
      check_section(flags, bits::kTimestampFormat, timestamp_format, "timestamp_format"));
  if (timestamp_format) {
    OSTREL_TRY_VOID(writer.pstring(*timestamp_format));
  }
  OSTREL_TRY_VOID(
      check_section(flags, bits::kGenericQualities, generic_qualities, "generic_qualities"));
  if (generic_qualities) {
    OSTREL_TRY_VOID(generic_qualities->write(writer));
  }
  OSTREL_TRY_VOID(
      check_section(flags, bits::kGameplayOptions, gameplay_options, "gameplay_options"));
  if (gameplay_options) {
    OSTREL_TRY_VOID(gameplay_options->write(writer));
  }
  writer.align4();
  return {};
}

std::uint32_t CharGenResult::checksum() const {
  auto bits = [](auto v) { return static_cast<std::uint32_t>(v); };
  return bits(heritage_group) + bits(gender) + bits(eyes_strip) + bits(nose_strip) +
         bits(mouth_strip) + bits(hair_color) + bits(eye_color) + bits(hair_style) +
         bits(headgear_style) + bits(shirt_style) + bits(trousers_style) + bits(footwear_style) +
         bits(template_num) + bits(strength) + bits(endurance) + bits(coordination) +
         bits(quickness) + bits(focus) + bits(self_) + bits(slot);
}

namespace {

constexpr std::string_view kSkillCountField = "CharGenResult skill count";

// The fields before the skill list, in wire order.
template <class R>
auto chargen_head(R& m) {
  return std::tie(m.version, m.heritage_group, m.gender, m.eyes_strip, m.nose_strip, m.mouth_strip,
                  m.hair_color, m.eye_color, m.hair_style, m.headgear_style, m.headgear_color,
                  m.shirt_style, m.shirt_color, m.trousers_style, m.trousers_color,
                  m.footwear_style, m.footwear_color, m.skin_shade, m.hair_shade, m.headgear_shade,
                  m.shirt_shade, m.trousers_shade, m.footwear_shade, m.template_num, m.strength,
                  m.endurance, m.coordination, m.quickness, m.focus, m.self_, m.slot, m.class_id);
}

}  // namespace

Result<CharGenResult> CharGenResult::read(Reader& reader) {
  CharGenResult result;
  OSTREL_TRY_VOID(
      std::apply([&](auto&... f) { return fields::get_all(reader, f...); }, chargen_head(result)));
  std::int32_t count = 0;
  OSTREL_TRY_VOID(fields::get(reader, count));
  if (count < 0) {
    return std::unexpected(
        MessageError::invalid_value(kSkillCountField, static_cast<std::uint32_t>(count)));
  }
  const auto skills = static_cast<std::size_t>(count);
  if (skills > reader.remaining() / 4) {
    return std::unexpected(
        MessageError::length_overrun(kSkillCountField, skills, reader.remaining()));
  }
  result.skill_advancement_classes.resize(skills);
  for (auto& skill : result.skill_advancement_classes) {
    OSTREL_TRY_VOID(fields::get(reader, skill));
  }
  OSTREL_TRY_VOID(fields::get_all(reader, result.name, result.start_area, result.is_admin,
                                  result.is_envoy, result.checksum_value));
  return result;
}

Result<void> CharGenResult::write(Writer& writer) const {
  OSTREL_TRY_VOID(std::apply([&](const auto&... f) { return fields::put_all(writer, f...); },
                             chargen_head(*this)));
  if (skill_advancement_classes.size() >= 0x80000000u) {
    return std::unexpected(MessageError::unencodable(kSkillCountField, "more than 2 G skills"));
  }
  writer.i32(static_cast<std::int32_t>(skill_advancement_classes.size()));
  for (std::int32_t skill : skill_advancement_classes) {
    writer.i32(skill);
  }
  return fields::put_all(writer, name, start_area, is_admin, is_envoy, checksum_value);
}

// ---------------------------------------------------------------------------------------

Result<LoginWorldInfo> LoginWorldInfo::read(Reader& reader) {
  return fields::read_as<LoginWorldInfo>(reader, [](LoginWorldInfo& m) {
    return std::tie(m.connections, m.max_connections, m.world_name);
  });
}
Result<void> LoginWorldInfo::write(Writer& writer) const {
  return fields::put_all(writer, connections, max_connections, world_name);
}

OSTREL_FIELDLESS_RECORD(LoginSendEnterWorldRequest)
OSTREL_FIELDLESS_RECORD(LoginEnterGameServerReady)
OSTREL_FIELDLESS_RECORD(CharacterLoginCompleteNotification)
OSTREL_FIELDLESS_RECORD(LoginExecuteLogOff)
OSTREL_FIELDLESS_RECORD(CharacterDeleteAck)

Result<LoginSendEnterWorld> LoginSendEnterWorld::read(Reader& reader) {
  return fields::read_as<LoginSendEnterWorld>(
      reader, [](LoginSendEnterWorld& m) { return std::tie(m.character, m.account); });
}
Result<void> LoginSendEnterWorld::write(Writer& writer) const {
  return fields::put_all(writer, character, account);
}

Result<LoginPlayerDescription> LoginPlayerDescription::read(Reader& reader) {
  return fields::read_as<LoginPlayerDescription>(reader, [](LoginPlayerDescription& m) {
    return std::tie(m.qualities, m.player_module, m.content_profiles, m.inventory_placements);
  });
}
Result<void> LoginPlayerDescription::write(Writer& writer) const {
  return fields::put_all(writer, qualities, player_module, content_profiles, inventory_placements);
}

Result<LoginExecuteLogOffRequest> LoginExecuteLogOffRequest::read(Reader& reader) {
  return fields::read_as<LoginExecuteLogOffRequest>(
      reader, [](LoginExecuteLogOffRequest& m) { return std::tie(m.character); });
}
Result<void> LoginExecuteLogOffRequest::write(Writer& writer) const {
  return fields::put_all(writer, character);
}

Result<CharacterSendCharGenResult> CharacterSendCharGenResult::read(Reader& reader) {
  return fields::read_as<CharacterSendCharGenResult>(
      reader, [](CharacterSendCharGenResult& m) { return std::tie(m.account, m.result); });
}
Result<void> CharacterSendCharGenResult::write(Writer& writer) const {
  return fields::put_all(writer, account, result);
}

Result<CharGenVerificationResponse> CharGenVerificationResponse::read(Reader& reader) {
  CharGenVerificationResponse response;
  OSTREL_TRY_VOID(fields::get(reader, response.response_type));
  if (response.response_type == kCreated) {
    OSTREL_TRY_VOID(fields::get(reader, response.identity));
  }
  return response;
}
Result<void> CharGenVerificationResponse::write(Writer& writer) const {
  writer.u32(response_type);
  if (response_type == kCreated) {
    return identity.write(writer);
  }
  return {};
}

Result<CharacterDeleteRequest> CharacterDeleteRequest::read(Reader& reader) {
  return fields::read_as<CharacterDeleteRequest>(
      reader, [](CharacterDeleteRequest& m) { return std::tie(m.account, m.slot_index); });
}
Result<void> CharacterDeleteRequest::write(Writer& writer) const {
  return fields::put_all(writer, account, slot_index);
}

Result<CharacterError> CharacterError::read(Reader& reader) {
  return fields::read_as<CharacterError>(reader,
                                         [](CharacterError& m) { return std::tie(m.char_error); });
}
Result<void> CharacterError::write(Writer& writer) const {
  return fields::put_all(writer, char_error);
}

std::string LoginCharacterScreenMessage::shown() const {
  if (more.empty()) {
    return text;
  }
  return text + "\n" + more;
}
Result<LoginCharacterScreenMessage> LoginCharacterScreenMessage::read(Reader& reader) {
  return fields::read_as<LoginCharacterScreenMessage>(
      reader, [](LoginCharacterScreenMessage& m) { return std::tie(m.text, m.more); });
}
Result<void> LoginCharacterScreenMessage::write(Writer& writer) const {
  return fields::put_all(writer, text, more);
}

Result<LoginAwaitingSubscriptionExpiration> LoginAwaitingSubscriptionExpiration::read(
    Reader& reader) {
  return fields::read_as<LoginAwaitingSubscriptionExpiration>(
      reader, [](LoginAwaitingSubscriptionExpiration& m) { return std::tie(m.minutes); });
}
Result<void> LoginAwaitingSubscriptionExpiration::write(Writer& writer) const {
  return fields::put_all(writer, minutes);
}

Result<LoginAccountBanned> LoginAccountBanned::read(Reader& reader) {
  return fields::read_as<LoginAccountBanned>(
      reader, [](LoginAccountBanned& m) { return std::tie(m.expiry, m.reason); });
}
Result<void> LoginAccountBanned::write(Writer& writer) const {
  return fields::put_all(writer, expiry, reason);
}

Result<LoginAccountBooted> LoginAccountBooted::read(Reader& reader) {
  LoginAccountBooted booted;
  if (!reader.at_end()) {
    booted.reason.emplace();
    OSTREL_TRY_VOID(fields::get(reader, *booted.reason));
  }
  return booted;
}
Result<void> LoginAccountBooted::write(Writer& writer) const {
  if (reason) {
    return writer.pstring(*reason);
  }
  return {};
}

Result<PlayerAppearanceMessage> PlayerAppearanceMessage::read(Reader& reader) {
  return fields::read_as<PlayerAppearanceMessage>(
      reader, [](PlayerAppearanceMessage& m) { return std::tie(m.text); });
}
Result<void> PlayerAppearanceMessage::write(Writer& writer) const {
  return fields::put_all(writer, text);
}

Result<CharacterAddShortCut> CharacterAddShortCut::read(Reader& reader) {
  return fields::read_as<CharacterAddShortCut>(
      reader, [](CharacterAddShortCut& m) { return std::tie(m.shortcut); });
}
Result<void> CharacterAddShortCut::write(Writer& writer) const {
  return fields::put_all(writer, shortcut);
}

Result<CharacterRemoveShortCut> CharacterRemoveShortCut::read(Reader& reader) {
  return fields::read_as<CharacterRemoveShortCut>(
      reader, [](CharacterRemoveShortCut& m) { return std::tie(m.index); });
}
Result<void> CharacterRemoveShortCut::write(Writer& writer) const {
  return fields::put_all(writer, index);
}

Result<CharacterPlayerOptionChangedEvent> CharacterPlayerOptionChangedEvent::read(Reader& reader) {
  return fields::read_as<CharacterPlayerOptionChangedEvent>(
      reader, [](CharacterPlayerOptionChangedEvent& m) { return std::tie(m.option, m.value); });
}
Result<void> CharacterPlayerOptionChangedEvent::write(Writer& writer) const {
  return fields::put_all(writer, option, value);
}

Result<CharacterCharacterOptionsEvent> CharacterCharacterOptionsEvent::read(Reader& reader) {
  return fields::read_as<CharacterCharacterOptionsEvent>(
      reader, [](CharacterCharacterOptionsEvent& m) { return std::tie(m.module); });
}
Result<void> CharacterCharacterOptionsEvent::write(Writer& writer) const {
  return fields::put_all(writer, module);
}

// ---------------------------------------------------------------------------------------
// Text forms.

void write_form(std::string& out, const CharacterIdentity& v) {
  RecordForm(out, "CharacterIdentity")
      .field("gid", v.gid)
      .field("name", v.name)
      .field("seconds_greyed_out", v.seconds_greyed_out)
      .end();
}

void write_form(std::string& out, const LoginCharacterSet& v) {
  RecordForm(out, "LoginCharacterSet")
      .field("status", v.status)
      .field("characters", v.characters)
      .field("deleted", v.deleted)
      .field("num_allowed_characters", v.num_allowed_characters)
      .field("account", v.account)
      .field("use_quentar_chat", v.use_quentar_chat)
      .field("has_corvessa", v.has_corvessa)
      .end();
}

void write_form(std::string& out, const ShortCutData& v) {
  RecordForm(out, "ShortCutData")
      .field("index", v.index)
      .field("object_id", v.object_id)
      .field("spell_id", v.spell_id)
      .end();
}

void write_form(std::string& out, const GenericQualitiesData& v) {
  RecordForm(out, "GenericQualitiesData")
      .field("flags", v.flags)
      .field("option_ints", v.option_ints)
      .field("option_bools", v.option_bools)
      .field("option_floats", v.option_floats)
      .field("option_strings", v.option_strings)
      .end();
}

void write_form(std::string& out, const PlayerModule& v) {
  RecordForm(out, "PlayerModule")
      .field("option_flags", v.option_flags)
      .field("options", v.options)
      .field("shortcuts", v.shortcuts)
      .field("spell_bars", v.spell_bars)
      .field("desired_comps", v.desired_comps)
      .field("spell_filters", v.spell_filters)
      .field("options2", v.options2)
      .field("timestamp_format", v.timestamp_format)
      .field("generic_qualities", v.generic_qualities)
      .field("gameplay_options", v.gameplay_options)
      .end();
}

void write_form(std::string& out, const CharGenResult& v) {
  RecordForm(out, "CharGenResult")
      .field("version", v.version)
      .field("heritage_group", v.heritage_group)
      .field("gender", v.gender)
      .field("eyes_strip", v.eyes_strip)
      .field("nose_strip", v.nose_strip)
      .field("mouth_strip", v.mouth_strip)
      .field("hair_color", v.hair_color)
      .field("eye_color", v.eye_color)
      .field("hair_style", v.hair_style)
      .field("headgear_style", v.headgear_style)
      .field("headgear_color", v.headgear_color)
      .field("shirt_style", v.shirt_style)
      .field("shirt_color", v.shirt_color)
      .field("trousers_style", v.trousers_style)
      .field("trousers_color", v.trousers_color)
      .field("footwear_style", v.footwear_style)
      .field("footwear_color", v.footwear_color)
      .field("skin_shade", v.skin_shade)
      .field("hair_shade", v.hair_shade)
      .field("headgear_shade", v.headgear_shade)
      .field("shirt_shade", v.shirt_shade)
      .field("trousers_shade", v.trousers_shade)
      .field("footwear_shade", v.footwear_shade)
      .field("template_num", v.template_num)
      .field("strength", v.strength)
      .field("endurance", v.endurance)
      .field("coordination", v.coordination)
      .field("quickness", v.quickness)
      .field("focus", v.focus)
      .field("self_", v.self_)
      .field("slot", v.slot)
      .field("class_id", v.class_id)
      .field("skill_advancement_classes", v.skill_advancement_classes)
      .field("name", v.name)
      .field("start_area", v.start_area)
      .field("is_admin", v.is_admin)
      .field("is_envoy", v.is_envoy)
      .field("checksum_value", v.checksum_value)
      .end();
}

void write_form(std::string& out, const LoginWorldInfo& v) {
  RecordForm(out, "LoginWorldInfo")
      .field("connections", v.connections)
      .field("max_connections", v.max_connections)
      .field("world_name", v.world_name)
      .end();
}

void write_form(std::string& out, const LoginSendEnterWorld& v) {
  RecordForm(out, "LoginSendEnterWorld")
      .field("character", v.character)
      .field("account", v.account)
      .end();
}

void write_form(std::string& out, const LoginPlayerDescription& v) {
  RecordForm(out, "LoginPlayerDescription")
      .field("qualities", v.qualities)
      .field("player_module", v.player_module)
      .field("content_profiles", v.content_profiles)
      .field("inventory_placements", v.inventory_placements)
      .end();
}

void write_form(std::string& out, const LoginExecuteLogOffRequest& v) {
  RecordForm(out, "LoginExecuteLogOffRequest").field("character", v.character).end();
}

void write_form(std::string& out, const CharacterSendCharGenResult& v) {
  RecordForm(out, "CharacterSendCharGenResult")
      .field("account", v.account)
      .field("result", v.result)
      .end();
}

void write_form(std::string& out, const CharGenVerificationResponse& v) {
  RecordForm(out, "CharGenVerificationResponse")
      .field("response_type", v.response_type)
      .field("identity", v.identity)
      .end();
}

void write_form(std::string& out, const CharacterDeleteRequest& v) {
  RecordForm(out, "CharacterDeleteRequest")
      .field("account", v.account)
      .field("slot_index", v.slot_index)
      .end();
}

void write_form(std::string& out, const CharacterError& v) {
  RecordForm(out, "CharacterError").field("char_error", v.char_error).end();
}

void write_form(std::string& out, const LoginCharacterScreenMessage& v) {
  RecordForm(out, "LoginCharacterScreenMessage").field("text", v.text).field("more", v.more).end();
}

void write_form(std::string& out, const LoginAwaitingSubscriptionExpiration& v) {
  RecordForm(out, "LoginAwaitingSubscriptionExpiration").field("minutes", v.minutes).end();
}

void write_form(std::string& out, const LoginAccountBanned& v) {
  RecordForm(out, "LoginAccountBanned").field("expiry", v.expiry).field("reason", v.reason).end();
}

void write_form(std::string& out, const LoginAccountBooted& v) {
  RecordForm(out, "LoginAccountBooted").field("reason", v.reason).end();
}

void write_form(std::string& out, const PlayerAppearanceMessage& v) {
  RecordForm(out, "PlayerAppearanceMessage").field("text", v.text).end();
}

void write_form(std::string& out, const CharacterAddShortCut& v) {
  RecordForm(out, "CharacterAddShortCut").field("shortcut", v.shortcut).end();
}

void write_form(std::string& out, const CharacterRemoveShortCut& v) {
  RecordForm(out, "CharacterRemoveShortCut").field("index", v.index).end();
}

void write_form(std::string& out, const CharacterPlayerOptionChangedEvent& v) {
  RecordForm(out, "CharacterPlayerOptionChangedEvent")
      .field("option", v.option)
      .field("value", v.value)
      .end();
}

void write_form(std::string& out, const CharacterCharacterOptionsEvent& v) {
  RecordForm(out, "CharacterCharacterOptionsEvent").field("module", v.module).end();
}

}  // namespace ostrel::protocol
