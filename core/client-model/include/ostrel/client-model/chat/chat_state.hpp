#pragma once

// ChatState: the chat part of the game model. It keeps the talk focus and which focuses
// exist and are offered, the squelch lists the server sends, the tell partners used by
// @reply, @retell and name completion, the per-window chat input lines and the chat-room
// service state. Pure model logic: no I/O; requests go out through a RequestSink.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/client-model/chat/chat_entry.hpp>
#include <ostrel/client-model/chat/chat_room_client.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/player_refusal.hpp>
#include <ostrel/primitives/text.hpp>
#include <ostrel/protocol/channel_messages.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

enum class TalkFocus : std::uint32_t {
  All = 1,
  Selected = 2,
  Fellowship = 3,
  Patron = 4,
  Monarch = 5,
  Vassals = 6,
  Allegiance = 7,
  General = 8,
  Trade = 9,
  Lfg = 10,
  Roleplay = 11,
  Society = 12,
  Zurado = 13,
};

void write_form(std::string& out, TalkFocus focus);

struct TalkFocusNotice {
  TalkFocus focus = TalkFocus::All;
  bool enabled = false;
  bool is_zurado = false;
  bool operator==(const TalkFocusNotice&) const = default;
};

void write_form(std::string& out, const TalkFocusNotice& notice);

// The player's two character option words, as the player system keeps them.
struct ChatOptionWords {
  std::uint32_t options = 0;
  std::uint32_t options2 = 0;
  bool operator==(const ChatOptionWords&) const = default;
};

// Listening options read by the chat modules.
inline constexpr std::uint32_t kHearAllegianceChat = 0x40000000;  // in options
inline constexpr std::uint32_t kHearGeneralChat = 0x100;          // in options2
inline constexpr std::uint32_t kHearTradeChat = 0x200;
inline constexpr std::uint32_t kHearLfgChat = 0x400;
inline constexpr std::uint32_t kHearRoleplayChat = 0x800;
inline constexpr std::uint32_t kHearSocietyChat = 0x80000;

struct SquelchEntry {
  std::set<std::uint32_t> types;
  std::int32_t is_zone_squelch = 0;
  std::string name;

  bool is_squelched(std::uint32_t chat_type) const;
  bool is_empty() const;
  bool operator==(const SquelchEntry&) const = default;
};

struct SquelchDb {
  std::map<std::string, std::uint32_t> accounts;
  std::map<ObjectId, SquelchEntry> characters;
  SquelchEntry global;

  bool is_squelched(ObjectId sender, std::string_view name, std::uint32_t chat_type) const;
  bool operator==(const SquelchDb&) const = default;
};

// The squelch types of one wire entry: bit j of word i is type i * 32 + j.
SquelchEntry squelch_entry_from(const protocol::SquelchInfo& info);

void write_form(std::string& out, const SquelchEntry& entry);
void write_form(std::string& out, const SquelchDb& db);

struct TellTo {
  std::string message;
  std::string name;
  bool operator==(const TellTo&) const = default;
};

struct ReplyTo {
  std::string message;
  ObjectId target;
  bool operator==(const ReplyTo&) const = default;
};

inline constexpr std::size_t kRecentTellLimit = 10;
inline constexpr std::size_t kFocusCount = 14;  // index 0 carries no focus

struct ChatState {
  std::map<std::uint32_t, ChatEntry> entries;
  std::string last_monarch_sender;
  std::string last_patron_sender;
  TalkFocus talk_focus = TalkFocus::All;
  std::array<bool, kFocusCount> enabled{};
  std::array<bool, kFocusCount> menu_enabled{};
  bool is_zurado = false;
  std::vector<TalkFocusNotice> talk_focus_notices;
  SquelchDb squelch;
  bool using_quentar_chat = false;
  primitives::HostEncodingHandle text_conversion = std::make_shared<primitives::Cp1252>();
  QuentarClient quentar_client;
  SpamGate quentar_spam;
  std::optional<ObjectId> last_speakable_target;
  std::optional<ObjectId> last_teller;
  std::string last_teller_name;
  std::string last_tellee_name;
  std::vector<std::string> recent_tells;
  std::map<std::uint32_t, std::uint32_t> chat_rooms;

  ChatState();

  bool is_enabled(TalkFocus focus) const;
  bool is_menu_enabled(TalkFocus focus) const;

  void set_talk_focus_enabled(TalkFocus focus, bool on);
  void set_speakable_target(std::optional<ObjectId> target, bool speakable);
  // Returns a copy of the enabled flags.
  std::array<bool, kFocusCount> enable_chat_talk_focuses(const ChatOptionWords& options,
                                                         bool zurado);

  void recv_set_squelch_db(const protocol::SquelchDb& message);
  void clear_squelch_db();
  bool is_squelched(ObjectId sender, std::string_view name, std::uint32_t chat_type) const;
  // offset: the sender's (dx, dy) from the player when known.
  bool can_hear(ObjectId sender, std::string_view name, std::uint32_t chat_type,
                std::optional<std::pair<float, float>> offset, float range) const;
  // Names and zone flags of the character squelches, in id order, up to the first entry
  // that squelches nothing.
  std::vector<std::pair<std::string, bool>> squelch_iteration() const;

  std::expected<TellTo, primitives::PlayerRefusal> do_tell(std::string_view text);
  std::expected<ReplyTo, primitives::PlayerRefusal> do_reply(std::string_view text) const;
  // Nothing to do (an empty text), a refusal, or whom to tell.
  std::expected<std::optional<TellTo>, primitives::PlayerRefusal> do_retell(
      std::string_view text) const;
  void note_tell_partner(std::string_view name);
  ReplyTargets reply_targets() const;

  // The chat input line of a window, made on first use.
  ChatEntry& entry(std::uint32_t window) { return entries[window]; }

  // Room membership: the room ids and the allegiance focus.
  void recv_chat_room_tracker(const protocol::ChatRoomMembership& membership);
  // Takes over the chat-room part of the state of the World this one replaces; the old one
  // is left empty.
  void preserve_quentar_provider_from(ChatState& old);

 private:
  // Steps 3 and 4 of setting a focus: the menu flag follows, and a focus turned off while
  // offered moves the talk focus back to All.
  void update_menu_flag(TalkFocus focus, bool on);
  void rebuild_menu();
};

void modify_account_squelch(RequestSink& sink, std::int32_t add, std::string_view name);
void modify_character_squelch(RequestSink& sink, std::int32_t add, ObjectId character,
                              std::string_view name, std::uint32_t message_type);

// Channel bit of a channel name (ASCII case ignored); 0 for any other name.
std::uint32_t get_channel_id(std::string_view name);
// At most 255 characters, no tell-link opener in any case and no line feed.
bool is_message_safe(std::string_view text);
std::string join_args_as_name(std::string_view text);
std::string bare_name(std::string_view text);
std::optional<std::string> do_emote(std::string_view text);

}  // namespace ostrel::client_model

namespace ostrel::client_model {

// Heritage groups 12 and 13 are Zurado characters.
constexpr bool is_zurado_heritage(std::uint32_t heritage_group) {
  return heritage_group == 12 || heritage_group == 13;
}

}  // namespace ostrel::client_model
