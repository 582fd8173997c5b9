#include <ostrel/client-model/chat/chat_state.hpp>

#include <algorithm>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/chat/chat_text.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/utf8.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::size_t index_of(TalkFocus focus) {
  return static_cast<std::size_t>(focus);
}

// Types below this are the ones a squelch can name.
constexpr std::uint32_t kSquelchTypeCount = 128;

}  // namespace

void write_form(std::string& out, TalkFocus focus) {
  static constexpr std::string_view kNames[] = {
      "None",       "All",     "Selected", "Fellowship", "Patron",   "Monarch", "Vassals",
      "Allegiance", "General", "Trade",    "Lfg",        "Roleplay", "Society", "Zurado"};
  const auto index = index_of(focus);
  out += index < std::size(kNames) ? kNames[index] : std::string_view("Unknown");
}

void write_form(std::string& out, const TalkFocusNotice& notice) {
  primitives::RecordForm(out, "TalkFocusNotice")
      .field("focus", notice.focus)
      .field("enabled", notice.enabled)
      .field("is_zurado", notice.is_zurado)
      .end();
}

bool SquelchEntry::is_squelched(std::uint32_t chat_type) const {
  if (chat_type == 1) {
    for (std::uint32_t t = 0; t < kSquelchTypeCount; ++t) {
      if (!types.contains(t)) {
        return false;
      }
    }
    return true;
  }
  return types.contains(chat_type);
}

bool SquelchEntry::is_empty() const {
  return types.empty() || *types.begin() >= kSquelchTypeCount;
}

bool SquelchDb::is_squelched(ObjectId sender, std::string_view name,
                             std::uint32_t chat_type) const {
  if (global.is_squelched(chat_type)) {
    return true;
  }
  // Spell-casting words escape account and character squelches, not the world's.
  if (chat_type == 17) {
    return false;
  }
  if (accounts.contains(std::string(name))) {
    return true;
  }
  auto found = characters.find(sender);
  return found != characters.end() && found->second.is_squelched(chat_type);
}

SquelchEntry squelch_entry_from(const protocol::SquelchInfo& info) {
  SquelchEntry entry;
  entry.name = info.name;
  entry.is_zone_squelch = info.is_zone_squelch;
  const auto& words = info.squelch_msgs.words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::uint32_t j = 0; j < 32; ++j) {
      if ((words[i] >> j) & 1U) {
        entry.types.insert(static_cast<std::uint32_t>(i * 32 + j));
      }
    }
  }
  return entry;
}

void write_form(std::string& out, const SquelchEntry& entry) {
  primitives::RecordForm(out, "SquelchEntry")
      .field("types", std::vector<std::uint32_t>(entry.types.begin(), entry.types.end()))
      .field("is_zone_squelch", entry.is_zone_squelch)
      .field("name", entry.name)
      .end();
}

void write_form(std::string& out, const SquelchDb& db) {
  std::vector<std::pair<std::string, std::uint32_t>> accounts(db.accounts.begin(),
                                                              db.accounts.end());
  std::vector<std::uint32_t> characters;
  for (const auto& [id, entry] : db.characters) {
    characters.push_back(id.value);
  }
  primitives::RecordForm(out, "SquelchDb")
      .field("accounts", accounts)
      .field("characters", characters)
      .field("global", db.global)
      .end();
}

ChatState::ChatState() {
  enabled[index_of(TalkFocus::All)] = true;
  enabled[index_of(TalkFocus::Selected)] = true;
  menu_enabled[index_of(TalkFocus::All)] = true;
}

bool ChatState::is_enabled(TalkFocus focus) const {
  const auto index = index_of(focus);
  return index < kFocusCount && enabled[index];
}

bool ChatState::is_menu_enabled(TalkFocus focus) const {
  const auto index = index_of(focus);
  return index < kFocusCount && menu_enabled[index];
}

void ChatState::rebuild_menu() {
  if (is_zurado) {
    menu_enabled.fill(false);
    menu_enabled[index_of(TalkFocus::All)] = true;
    menu_enabled[index_of(TalkFocus::Zurado)] = true;
  } else {
    menu_enabled = enabled;
  }
}

void ChatState::update_menu_flag(TalkFocus focus, bool on) {
  const auto index = index_of(focus);
  if (on || !menu_enabled[index]) {
    menu_enabled[index] = on;
    return;
  }
  menu_enabled[index] = false;
  if (talk_focus == focus) {
    talk_focus = TalkFocus::All;
    rebuild_menu();
  }
}

void ChatState::set_talk_focus_enabled(TalkFocus focus, bool on) {
  const auto index = index_of(focus);
  if (index == 0 || index >= kFocusCount) {
    return;
  }
  enabled[index] = on;
  if (index >= index_of(TalkFocus::Fellowship) && index <= index_of(TalkFocus::Society) &&
      is_zurado) {
    menu_enabled[index] = false;
  } else {
    update_menu_flag(focus, on);
  }
  talk_focus_notices.push_back(TalkFocusNotice{focus, on, is_zurado});
}

void ChatState::set_speakable_target(std::optional<ObjectId> target, bool speakable) {
  last_speakable_target = target;
  enabled[index_of(TalkFocus::Selected)] = speakable;
  update_menu_flag(TalkFocus::Selected, speakable);
  talk_focus_notices.push_back(TalkFocusNotice{TalkFocus::Selected, speakable, is_zurado});
  if (!speakable && talk_focus == TalkFocus::Selected) {
    talk_focus = TalkFocus::All;
    rebuild_menu();
  }
}

std::array<bool, kFocusCount> ChatState::enable_chat_talk_focuses(const ChatOptionWords& options,
                                                                  bool zurado) {
  is_zurado = zurado;
  const std::pair<TalkFocus, bool> focuses[] = {
      {TalkFocus::General, (options.options2 & kHearGeneralChat) != 0},
      {TalkFocus::Trade, (options.options2 & kHearTradeChat) != 0},
      {TalkFocus::Lfg, (options.options2 & kHearLfgChat) != 0},
      {TalkFocus::Roleplay, (options.options2 & kHearRoleplayChat) != 0},
      {TalkFocus::Society, (options.options2 & kHearSocietyChat) != 0},
      {TalkFocus::Zurado, zurado},
  };
  for (const auto& [focus, condition] : focuses) {
    set_talk_focus_enabled(focus, condition && using_quentar_chat);
  }
  return enabled;
}

void ChatState::recv_set_squelch_db(const protocol::SquelchDb& message) {
  SquelchDb db;
  for (const auto& [name, value] : message.account_hash.entries) {
    db.accounts[name] = value;
  }
  for (const auto& [id, info] : message.character_hash.entries) {
    db.characters[id] = squelch_entry_from(info);
  }
  db.global = squelch_entry_from(message.global_squelch_info);
  squelch = std::move(db);
}

void ChatState::clear_squelch_db() {
  squelch = SquelchDb{};
}

bool ChatState::is_squelched(ObjectId sender, std::string_view name,
                             std::uint32_t chat_type) const {
  switch (chat_type) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 12:
    case 16:
    case 17:
    case 18:
    case 19:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      return squelch.is_squelched(sender, name, chat_type);
    default:
      return false;
  }
}

bool ChatState::can_hear(ObjectId sender, std::string_view name, std::uint32_t chat_type,
                         std::optional<std::pair<float, float>> offset, float range) const {
  if (sender.value == 0) {
    return true;
  }
  if (is_squelched(sender, name, chat_type)) {
    return false;
  }
  if (!offset) {
    return true;
  }
  const double dx = offset->first;
  const double dy = offset->second;
  const auto distance_squared = static_cast<float>(dx * dx + dy * dy);
  const double limit = static_cast<double>(range) * static_cast<double>(range);
  return limit > static_cast<double>(distance_squared);
}

std::vector<std::pair<std::string, bool>> ChatState::squelch_iteration() const {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& [id, entry] : squelch.characters) {
    if (entry.is_empty()) {
      break;
    }
    out.emplace_back(entry.name, entry.is_zone_squelch != 0);
  }
  return out;
}

std::expected<TellTo, primitives::PlayerRefusal> ChatState::do_tell(std::string_view text) {
  std::string_view line = chat_text::trim5(text);
  while (line.starts_with('+')) {
    line.remove_prefix(1);
  }
  auto comma = line.find(',');
  if (comma == std::string_view::npos || comma == 0) {
    return std::unexpected(std::string("Use comma after the name for targeted chat."));
  }
  std::string name(line.substr(0, comma));
  std::string message(chat_text::trim5(line.substr(comma + 1)));
  last_tellee_name = name;
  note_tell_partner(name);
  return TellTo{std::move(message), std::move(name)};
}

std::expected<ReplyTo, primitives::PlayerRefusal> ChatState::do_reply(std::string_view text) const {
  std::string_view message = chat_text::trim5(text);
  if (message.empty()) {
    return std::unexpected(std::string("You must specify the text you wish to say!"));
  }
  if (last_teller && last_teller->value != 0) {
    return ReplyTo{std::string(message), *last_teller};
  }
  return std::unexpected(std::string("Someone must @tell you first!"));
}

std::expected<std::optional<TellTo>, primitives::PlayerRefusal> ChatState::do_retell(
    std::string_view text) const {
  std::string_view message = chat_text::trim5(text);
  if (message.empty()) {
    return std::optional<TellTo>{};
  }
  if (last_tellee_name.empty()) {
    return std::unexpected(std::string("You must first provide a name using @tell"));
  }
  return std::optional<TellTo>{TellTo{std::string(message), last_tellee_name}};
}

void ChatState::note_tell_partner(std::string_view name) {
  std::string_view bare = chat_text::skip_name_marks(chat_text::trim5(name));
  if (bare.empty()) {
    return;
  }
  std::erase_if(recent_tells, [&](const std::string& earlier) {
    return client_contract::equals_ignoring_ascii_case(earlier, bare);
  });
  recent_tells.insert(recent_tells.begin(), std::string(bare));
  if (recent_tells.size() > kRecentTellLimit) {
    recent_tells.resize(kRecentTellLimit);
  }
}

ReplyTargets ChatState::reply_targets() const {
  auto present = [](const std::string& text) -> std::optional<std::string> {
    if (text.empty()) {
      return std::nullopt;
    }
    return text;
  };
  ReplyTargets targets;
  targets.recent_tells = recent_tells;
  targets.last_teller = present(last_teller_name);
  targets.monarch = present(last_monarch_sender);
  targets.patron = present(last_patron_sender);
  targets.last_tellee = present(std::string(chat_text::trim_white(last_tellee_name)));
  return targets;
}

void modify_account_squelch(RequestSink& sink, std::int32_t add, std::string_view name) {
  sink.send(protocol::CommunicationModifyAccountSquelch{add, std::string(name)});
}

void modify_character_squelch(RequestSink& sink, std::int32_t add, ObjectId character,
                              std::string_view name, std::uint32_t message_type) {
  sink.send(protocol::CommunicationModifyCharacterSquelch{add, character, std::string(name),
                                                          message_type});
}

std::uint32_t get_channel_id(std::string_view name) {
  struct Row {
    std::string_view name;
    std::uint32_t bit;
  };
  static constexpr Row kRows[] = {
      {"abuse", 0x1},
      {"ad", 0x2},
      {"admin", 0x2},
      {"au", 0x4},
      {"audit", 0x4},
      {"av", 0x8},
      {"av1", 0x8},
      {"av2", 0x10},
      {"av3", 0x20},
      {"sent", 0x200},
      {"help", 0x400},
      {"f", 0x800},
      {"g", 0x800},
      {"group", 0x800},
      {"party", 0x800},
      {"fellow", 0x800},
      {"fellows", 0x800},
      {"fellowship", 0x800},
      {"v", 0x1000},
      {"vassal", 0x1000},
      {"vassals", 0x1000},
      {"p", 0x2000},
      {"patron", 0x2000},
      {"m", 0x4000},
      {"monarch", 0x4000},
      {"c", 0x1000000},
      {"covassal", 0x1000000},
      {"covassals", 0x1000000},
      {"co-vassals", 0x1000000},
      {"a", 0x2000000},
      {"ab", 0x2000000},
      {"allegiance", 0x2000000},
      {"celhan", 0x8000000},
      {"eldweb", 0x10000000},
      {"radblo", 0x20000000},
      {"ol", 0x40000000},
      {"zurado", 0x40000000},
  };
  const std::string lower = client_contract::ascii_lower(name);
  for (const auto& row : kRows) {
    if (row.name == lower) {
      return row.bit;
    }
  }
  return 0;
}

bool is_message_safe(std::string_view text) {
  if (chat_text::char_count(text) > 255) {
    return false;
  }
  if (text.empty()) {
    return true;
  }
  if (client_contract::ascii_lower(text).find("<tell:") != std::string::npos) {
    return false;
  }
  return text.find('\n') == std::string_view::npos;
}

std::string join_args_as_name(std::string_view text) {
  std::string_view name = chat_text::trim5(text);
  while (name.starts_with('+')) {
    name.remove_prefix(1);
  }
  return std::string(name);
}

std::string bare_name(std::string_view text) {
  return std::string(chat_text::skip_name_marks(chat_text::trim5(text)));
}

std::optional<std::string> do_emote(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace ostrel::client_model
