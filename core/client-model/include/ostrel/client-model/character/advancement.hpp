#pragma once

// The advancement requests: raising a skill, training or specialising it, raising an
// attribute or a vital. The server has the last word; the client only holds back a skill
// raise the skill's class cannot take, and a class change for a skill already trained.

#include <cstdint>

#include <ostrel/client-model/objects/qualities.hpp>

namespace ostrel::client_model {

class RequestSink;

// The trained and specialised advancement classes of a skill.
inline constexpr std::uint32_t kSacTrained = 2;
inline constexpr std::uint32_t kSacSpecialized = 3;

// Sends TrainSkill for a trained or specialised skill; otherwise nothing (false). qualities
// are the player's, or none when they are not known.
bool send_train_skill(const Qualities* qualities, RequestSink& sink, std::uint32_t skill_id,
                      std::uint32_t xp_spent);
// Sends TrainSkillAdvancementClass unless the skill is already trained or specialised.
bool send_train_skill_advancement_class(const Qualities* qualities, RequestSink& sink,
                                        std::uint32_t skill_id, std::uint32_t credits_spent);
void send_train_attribute(RequestSink& sink, std::uint32_t attribute_id, std::uint32_t xp_spent);
void send_train_attribute_2nd(RequestSink& sink, std::uint32_t vital_id, std::uint32_t xp_spent);

}  // namespace ostrel::client_model
