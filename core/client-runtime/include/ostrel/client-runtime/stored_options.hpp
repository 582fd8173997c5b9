#pragma once

// The player's stored option values as they reach the scene before a world is entered, and
// which preference changes made in play survive into the next world.

#include <ostrel/client-config/config.hpp>

#include <string_view>

namespace ostrel::client_runtime {

// The scene configuration with the stored values of the options window's 27 preferences
// applied, in the window's order: each stored value is offered to the render preferences,
// which take the names they know; the camera's stiffness and adjustment speed and the
// mouse-look sensitivity take a Float, align to slope, the inverted vertical axis and mouse
// turning a Bool. A value of another kind leaves those six as they were; the mouse-look
// smoothing is not among the preferences and keeps its value. Reads the calling thread's
// options store.
client_config::SceneConfig with_stored_options(client_config::SceneConfig scene);

// True for a landscape switch and for the 25 fidelity keys, compared exactly (a key in
// another letter case is not kept): a change to one of those is applied to the kept scene
// configuration too, so that the restore at the session's end keeps it.
bool kept_for_the_next_world(std::string_view name);

}  // namespace ostrel::client_runtime
