#pragma once

// The chat lines about melee and missile hits: the hit the player landed, the hit the player
// took, and the two evasion lines. Plain functions of the event fields, with no state.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::client_model {

// The names of the set damage-type bits in their fixed order, joined with "/"; empty when no
// named bit is set.
std::string damage_type_to_string(std::uint32_t mask);

// The lower-case damage names followed by one space, or empty when there are none or the
// joined names reach 64 characters (the served game's text buffer).
std::string notification_damage_word(std::uint32_t mask);

// The body part's name in lower case with spaces ("upper arm"); "unknown" outside -1 to 27.
std::string body_part_to_string(std::int32_t part);

std::string evasion_attacker_line(std::string_view defender_name);
std::string evasion_defender_line(std::string_view attacker_name);

std::string attacker_notification_line(std::string_view defender_name, std::uint32_t damage_type,
                                       std::uint32_t damage, bool critical,
                                       std::uint32_t attack_conditions, double percent);

std::string defender_notification_line(std::string_view attacker_name, std::uint32_t damage_type,
                                       std::uint32_t damage, std::int32_t body_part, bool critical,
                                       std::uint32_t attack_conditions, double percent);

}  // namespace ostrel::client_model
