#pragma once

// Login and character messages: the character list and world information a server sends
// after the login, entering and leaving the world, character creation with its
// verification, deletion, the server's refusals, the player description that makes the
// character playable with its player module, and the small option and shortcut actions.
// Client messages on the Weenie queue go out as game actions; the others travel bare.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/properties.hpp>
#include <ostrel/protocol/public_description.hpp>
#include <ostrel/protocol/qualities.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// One character of a list: id, name, seconds left before a pending deletion, align4.
struct CharacterIdentity {
  ObjectId gid;
  std::string name;
  std::uint32_t seconds_greyed_out = 0;

  static Result<CharacterIdentity> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterIdentity&) const = default;
};

struct LoginCharacterSet {
  static constexpr std::uint32_t OPCODE = 0xF658;
  std::uint32_t status = 0;
  std::vector<CharacterIdentity> characters;
  std::vector<CharacterIdentity> deleted;
  std::uint32_t num_allowed_characters = 0;
  std::string account;
  std::uint32_t use_quentar_chat = 0;
  std::uint32_t has_corvessa = 0;

  static Result<LoginCharacterSet> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  // Appends a copy unless a listed character has the same gid; whether it appended.
  bool add_identity(const CharacterIdentity& identity);
  // Replaces the character at `slot` when the slot exists and holds a non-zero gid.
  bool replace_identity(std::uint32_t slot, const CharacterIdentity& identity);

  bool operator==(const LoginCharacterSet&) const = default;
};

// One shortcut bar slot, 12 bytes.
struct ShortCutData {
  std::uint32_t index = 0;
  ObjectId object_id;
  std::uint32_t spell_id = 0;

  static Result<ShortCutData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ShortCutData&) const = default;
};

// The option maps of a player module. flags bits 0x1, 0x2, 0x4, 0x8 announce the maps on
// reading; writing emits flags as held and every present map.
struct GenericQualitiesData {
  std::uint32_t flags = 0;
  std::optional<PackedHash<std::uint32_t, std::uint32_t>> option_ints;
  std::optional<PackedHash<std::uint32_t, std::uint32_t>> option_bools;
  std::optional<PackedHash<std::uint32_t, float>> option_floats;
  std::optional<PackedHash<std::uint32_t, std::string>> option_strings;

  static Result<GenericQualitiesData> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const GenericQualitiesData&) const = default;
};

// The bits of PlayerModule::option_flags.
namespace player_module_bits {
inline constexpr std::uint32_t kShortcuts = 0x1;
inline constexpr std::uint32_t kFiveSpellBars = 0x4;
inline constexpr std::uint32_t kDesiredComps = 0x8;
inline constexpr std::uint32_t kSevenSpellBars = 0x10;
inline constexpr std::uint32_t kSpellFilters = 0x20;
inline constexpr std::uint32_t kOptions2 = 0x40;
inline constexpr std::uint32_t kTimestampFormat = 0x80;
inline constexpr std::uint32_t kGenericQualities = 0x100;
inline constexpr std::uint32_t kGameplayOptions = 0x200;
inline constexpr std::uint32_t kEightSpellBars = 0x400;
}  // namespace player_module_bits

inline constexpr std::uint32_t kDefaultSpellFilters = 0x3FFF;
inline constexpr std::uint32_t kDefaultOptions2 = 0x02948700;

// The character's client options. The flags word is kept as received; the writer checks
// that every section agrees with it before writing the section.
struct PlayerModule {
  std::uint32_t option_flags = 0;
  std::uint32_t options = 0;
  std::optional<std::vector<ShortCutData>> shortcuts;
  std::vector<std::vector<std::uint32_t>> spell_bars = {{}};
  std::optional<PackedHash<std::uint32_t, std::int32_t>> desired_comps;
  std::uint32_t spell_filters = kDefaultSpellFilters;
  std::uint32_t options2 = kDefaultOptions2;
  std::optional<std::string> timestamp_format;
  std::optional<GenericQualitiesData> generic_qualities;
  std::optional<PackObjPropertyCollection> gameplay_options;

  // The number of spell bars the flags imply: 5, 7, 8 or 1.
  static std::size_t spell_bar_count(std::uint32_t option_flags);

  static Result<PlayerModule> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PlayerModule&) const = default;
};

// A new character as the player built it.
struct CharGenResult {
  std::uint32_t version = 0;
  std::uint32_t heritage_group = 0;
  std::uint32_t gender = 0;
  std::uint32_t eyes_strip = 0;
  std::int32_t nose_strip = 0;
  std::int32_t mouth_strip = 0;
  std::int32_t hair_color = 0;
  std::int32_t eye_color = 0;
  std::int32_t hair_style = 0;
  std::int32_t headgear_style = 0;
  std::uint32_t headgear_color = 0;
  std::int32_t shirt_style = 0;
  std::uint32_t shirt_color = 0;
  std::int32_t trousers_style = 0;
  std::uint32_t trousers_color = 0;
  std::int32_t footwear_style = 0;
  std::uint32_t footwear_color = 0;
  double skin_shade = 0;
  double hair_shade = 0;
  double headgear_shade = 0;
  double shirt_shade = 0;
  double trousers_shade = 0;
  double footwear_shade = 0;
  std::int32_t template_num = 0;
  std::int32_t strength = 0;
  std::int32_t endurance = 0;
  std::int32_t coordination = 0;
  std::int32_t quickness = 0;
  std::int32_t focus = 0;
  std::int32_t self_ = 0;
  std::int32_t slot = 0;
  std::uint32_t class_id = 0;
  // One advancement class per skill, in skill order; an i32 count on the wire.
  std::vector<std::int32_t> skill_advancement_classes;
  std::string name;
  std::uint32_t start_area = 0;
  std::int32_t is_admin = 0;
  std::int32_t is_envoy = 0;
  std::int32_t checksum_value = 0;

  // The value the client puts into checksum_value before sending: the wrapping sum of the
  // heritage, gender, the strips, hair and eye values, the styles, the template, the six
  // attributes and the slot. Colours, shades and the rest do not count.
  std::uint32_t checksum() const;

  static Result<CharGenResult> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharGenResult&) const = default;
};

struct LoginWorldInfo {
  static constexpr std::uint32_t OPCODE = 0xF7E1;
  std::uint32_t connections = 0;
  std::uint32_t max_connections = 0;
  std::string world_name;

  static Result<LoginWorldInfo> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginWorldInfo&) const = default;
};

struct LoginSendEnterWorldRequest {
  static constexpr std::uint32_t OPCODE = 0xF7C8;

  static Result<LoginSendEnterWorldRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginSendEnterWorldRequest&) const = default;
};

struct LoginEnterGameServerReady {
  static constexpr std::uint32_t OPCODE = 0xF7DF;

  static Result<LoginEnterGameServerReady> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginEnterGameServerReady&) const = default;
};

struct LoginSendEnterWorld {
  static constexpr std::uint32_t OPCODE = 0xF657;
  ObjectId character;
  std::string account;

  static Result<LoginSendEnterWorld> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginSendEnterWorld&) const = default;
};

struct LoginPlayerDescription {
  static constexpr std::uint32_t OPCODE = 0x0013;
  KcQualities qualities;
  PlayerModule player_module;
  std::vector<ContentProfile> content_profiles;
  std::vector<InventoryPlacement> inventory_placements;

  static Result<LoginPlayerDescription> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginPlayerDescription&) const = default;
};

struct CharacterLoginCompleteNotification {
  static constexpr std::uint32_t OPCODE = 0x00A1;

  static Result<CharacterLoginCompleteNotification> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterLoginCompleteNotification&) const = default;
};

// 0xF653 as the client sends it.
struct LoginExecuteLogOffRequest {
  static constexpr std::uint32_t OPCODE = 0xF653;
  ObjectId character;

  static Result<LoginExecuteLogOffRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginExecuteLogOffRequest&) const = default;
};

// 0xF653 as the server sends it: the log-off is confirmed.
struct LoginExecuteLogOff {
  static constexpr std::uint32_t OPCODE = 0xF653;

  static Result<LoginExecuteLogOff> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginExecuteLogOff&) const = default;
};

struct CharacterSendCharGenResult {
  static constexpr std::uint32_t OPCODE = 0xF656;
  std::string account;
  CharGenResult result;

  static Result<CharacterSendCharGenResult> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterSendCharGenResult&) const = default;
};

// The identity follows only when response_type is 1 (the character was made); otherwise
// the record holds an empty identity and writes response_type alone.
struct CharGenVerificationResponse {
  static constexpr std::uint32_t OPCODE = 0xF643;
  static constexpr std::uint32_t kCreated = 1;
  std::uint32_t response_type = 0;
  CharacterIdentity identity;

  static Result<CharGenVerificationResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharGenVerificationResponse&) const = default;
};

// 0xF655 as the client sends it.
struct CharacterDeleteRequest {
  static constexpr std::uint32_t OPCODE = 0xF655;
  std::string account;
  std::uint32_t slot_index = 0;

  static Result<CharacterDeleteRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterDeleteRequest&) const = default;
};

// 0xF655 as the server sends it.
struct CharacterDeleteAck {
  static constexpr std::uint32_t OPCODE = 0xF655;

  static Result<CharacterDeleteAck> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterDeleteAck&) const = default;
};

struct CharacterError {
  static constexpr std::uint32_t OPCODE = 0xF659;
  std::uint32_t char_error = 0;

  static Result<CharacterError> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterError&) const = default;
};

struct LoginCharacterScreenMessage {
  static constexpr std::uint32_t OPCODE = 0xF65A;
  std::string text;
  std::string more;

  // `text`, or `text`, a line feed and `more` when there is more.
  std::string shown() const;

  static Result<LoginCharacterScreenMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginCharacterScreenMessage&) const = default;
};

struct LoginAwaitingSubscriptionExpiration {
  static constexpr std::uint32_t OPCODE = 0xF651;
  std::uint32_t minutes = 0;

  static Result<LoginAwaitingSubscriptionExpiration> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginAwaitingSubscriptionExpiration&) const = default;
};

struct LoginAccountBanned {
  static constexpr std::uint32_t OPCODE = 0xF7C1;
  std::uint32_t expiry = 0;
  std::string reason;

  static Result<LoginAccountBanned> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginAccountBanned&) const = default;
};

// Servers send this with an empty body as well as with a reason.
struct LoginAccountBooted {
  static constexpr std::uint32_t OPCODE = 0xF7DC;
  std::optional<std::string> reason;

  static Result<LoginAccountBooted> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginAccountBooted&) const = default;
};

struct PlayerAppearanceMessage {
  static constexpr std::uint32_t OPCODE = 0xF630;
  std::string text;

  static Result<PlayerAppearanceMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PlayerAppearanceMessage&) const = default;
};

struct CharacterAddShortCut {
  static constexpr std::uint32_t OPCODE = 0x019C;
  ShortCutData shortcut;

  static Result<CharacterAddShortCut> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterAddShortCut&) const = default;
};

struct CharacterRemoveShortCut {
  static constexpr std::uint32_t OPCODE = 0x019D;
  std::uint32_t index = 0;

  static Result<CharacterRemoveShortCut> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterRemoveShortCut&) const = default;
};

struct CharacterPlayerOptionChangedEvent {
  static constexpr std::uint32_t OPCODE = 0x0005;
  std::uint32_t option = 0;
  std::uint32_t value = 0;

  static Result<CharacterPlayerOptionChangedEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterPlayerOptionChangedEvent&) const = default;
};

struct CharacterCharacterOptionsEvent {
  static constexpr std::uint32_t OPCODE = 0x01A1;
  PlayerModule module;

  static Result<CharacterCharacterOptionsEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterCharacterOptionsEvent&) const = default;
};

void write_form(std::string& out, const CharacterIdentity& value);
void write_form(std::string& out, const LoginCharacterSet& value);
void write_form(std::string& out, const ShortCutData& value);
void write_form(std::string& out, const GenericQualitiesData& value);
void write_form(std::string& out, const PlayerModule& value);
void write_form(std::string& out, const CharGenResult& value);
void write_form(std::string& out, const LoginWorldInfo& value);
void write_form(std::string& out, const LoginSendEnterWorldRequest& value);
void write_form(std::string& out, const LoginEnterGameServerReady& value);
void write_form(std::string& out, const LoginSendEnterWorld& value);
void write_form(std::string& out, const LoginPlayerDescription& value);
void write_form(std::string& out, const CharacterLoginCompleteNotification& value);
void write_form(std::string& out, const LoginExecuteLogOffRequest& value);
void write_form(std::string& out, const LoginExecuteLogOff& value);
void write_form(std::string& out, const CharacterSendCharGenResult& value);
void write_form(std::string& out, const CharGenVerificationResponse& value);
void write_form(std::string& out, const CharacterDeleteRequest& value);
void write_form(std::string& out, const CharacterDeleteAck& value);
void write_form(std::string& out, const CharacterError& value);
void write_form(std::string& out, const LoginCharacterScreenMessage& value);
void write_form(std::string& out, const LoginAwaitingSubscriptionExpiration& value);
void write_form(std::string& out, const LoginAccountBanned& value);
void write_form(std::string& out, const LoginAccountBooted& value);
void write_form(std::string& out, const PlayerAppearanceMessage& value);
void write_form(std::string& out, const CharacterAddShortCut& value);
void write_form(std::string& out, const CharacterRemoveShortCut& value);
void write_form(std::string& out, const CharacterPlayerOptionChangedEvent& value);
void write_form(std::string& out, const CharacterCharacterOptionsEvent& value);

}  // namespace ostrel::protocol
