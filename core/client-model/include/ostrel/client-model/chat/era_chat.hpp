#pragma once

// What the served era's features do to the chat foci: a world without allegiance chat or
// without the global chat rooms switches those foci off.

#include <ostrel/client-model/chat/chat_room_client.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/primitives/era.hpp>

namespace ostrel::client_model {

// Switches off the allegiance focus in an era without allegiance chat and, in an era without
// global chat rooms, sets each room focus on exactly when the room service named a room for
// it (read under the room type of the focus, chat_room_type_of); each change queues a talk focus
// notice, and a focus switched off while in use gives the talk focus back to All.
void apply_era_to_chat(ChatState& chat, const primitives::EraFeatures& features);

}  // namespace ostrel::client_model
