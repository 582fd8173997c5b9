#include <ostrel/client-model/chat/era_chat.hpp>

namespace ostrel::client_model {

namespace {
std::size_t slot(TalkFocus focus) {
  return static_cast<std::size_t>(focus);
}
}  // namespace

void apply_era_to_chat(ChatState& chat, const primitives::EraFeatures& features) {
  if (!features.allegiance_chat && chat.enabled[slot(TalkFocus::Allegiance)]) {
    const bool menu_was_on = chat.menu_enabled[slot(TalkFocus::Allegiance)];
    chat.enabled[slot(TalkFocus::Allegiance)] = false;
    chat.menu_enabled[slot(TalkFocus::Allegiance)] = false;
    if (menu_was_on && !chat.is_zurado && chat.talk_focus == TalkFocus::Allegiance) {
      chat.talk_focus = TalkFocus::All;
    }
    chat.talk_focus_notices.push_back({TalkFocus::Allegiance, false, chat.is_zurado});
  }
  if (features.global_chat_rooms) {
    return;
  }
  for (TalkFocus focus : {TalkFocus::General, TalkFocus::Trade, TalkFocus::Lfg, TalkFocus::Roleplay,
                          TalkFocus::Society, TalkFocus::Zurado}) {
    // The room service numbers its rooms by type (the Zurado room is type 10; 7 to 9 are
    // the society factions), so the foci are not simply counted from 2.
    const auto room = chat.chat_rooms.find(*chat_room_type_of(focus));
    const bool on = room != chat.chat_rooms.end() && room->second != 0;
    if (on == chat.enabled[slot(focus)]) {
      continue;
    }
    chat.enabled[slot(focus)] = on;
    chat.menu_enabled[slot(focus)] = on && !chat.is_zurado;
    if (!on && chat.talk_focus == focus) {
      chat.talk_focus = TalkFocus::All;
    }
    chat.talk_focus_notices.push_back({focus, on, chat.is_zurado});
  }
}

}  // namespace ostrel::client_model
