#pragma once

// Defaults and layering: the program's default keys, keyboard chords in a key map's own
// terms, a saved key map laid over the default maps, and the input map an action belongs to.

#include <ostrel/input/action_map.hpp>
#include <ostrel/input/key_map.hpp>

#include <optional>
#include <span>

namespace ostrel::input {

namespace program {
// Lays the program's three default keys into its own input map, in the terms of the map's
// first plain keyboard binding; a map without one gets none.
void add_default_keys(MasterInputMap& map);
}  // namespace program

namespace scheme {
// A keyboard chord for the DIK code and meta mode, on the device, sub-control bits and with
// the activation of the map's first keyboard binding without meta keys; none without one.
std::optional<ControlChord> keyboard_key(const MasterInputMap& map, std::uint16_t code,
                                         std::uint32_t meta_mode);
// The saved map, then of each default map only the keys the player has neither bound in the
// same input map nor taken in a conflicting one.
MasterInputMap over_defaults(const MasterInputMap* saved, std::span<const MasterInputMap> defaults,
                             const ActionMap* actions);
// The input map the action belongs to: its key settings row, else the first map that binds
// it, else the action map's entries, else the program's own map.
InputMapId home_map(const ActionMap& actions, std::span<const MasterInputMap> maps,
                    ActionId action);
}  // namespace scheme

}  // namespace ostrel::input
