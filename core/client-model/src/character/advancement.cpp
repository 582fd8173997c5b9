#include <ostrel/client-model/character/advancement.hpp>

#include <ostrel/client-model/objects/request.hpp>

namespace ostrel::client_model {

namespace {

bool is_trained(const Qualities* qualities, std::uint32_t skill_id) {
  const protocol::Skill* skill = qualities != nullptr ? qualities->skill_record(skill_id) : nullptr;
  return skill != nullptr && (skill->sac == kSacTrained || skill->sac == kSacSpecialized);
}

}  // namespace

bool send_train_skill(const Qualities* qualities, RequestSink& sink, std::uint32_t skill_id,
                      std::uint32_t xp_spent) {
  if (!is_trained(qualities, skill_id)) {
    return false;
  }
  sink.send(protocol::TrainSkill{skill_id, xp_spent});
  return true;
}

bool send_train_skill_advancement_class(const Qualities* qualities, RequestSink& sink,
                                        std::uint32_t skill_id, std::uint32_t credits_spent) {
  if (is_trained(qualities, skill_id)) {
    return false;
  }
  sink.send(protocol::TrainSkillAdvancementClass{skill_id, credits_spent});
  return true;
}

void send_train_attribute(RequestSink& sink, std::uint32_t attribute_id, std::uint32_t xp_spent) {
  sink.send(protocol::TrainAttribute{attribute_id, xp_spent});
}

void send_train_attribute_2nd(RequestSink& sink, std::uint32_t vital_id, std::uint32_t xp_spent) {
  sink.send(protocol::TrainAttribute2nd{vital_id, xp_spent});
}

}  // namespace ostrel::client_model
