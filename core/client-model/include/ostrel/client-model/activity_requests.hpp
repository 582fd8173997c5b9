#pragma once

// The requests that the character's activity (appraisals, combat, casting, components) hands
// out, each one message record of the catalogue, and the sink they go to. Kept apart so that
// the activity code names one small seam whatever carries the requests onwards.

#include <utility>
#include <variant>
#include <vector>

#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/item_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>

namespace ostrel::client_model {

using ActivityRequest =
    std::variant<protocol::ItemAppraise, protocol::ItemQueryItemMana,
                 protocol::CombatChangeCombatMode, protocol::CombatTargetedMeleeAttack,
                 protocol::CombatTargetedMissileAttack, protocol::CombatCancelAttack,
                 protocol::CombatQueryHealth, protocol::MagicCastUntargetedSpell,
                 protocol::MagicCastTargetedSpell, protocol::MagicTestSpellFormula,
                 protocol::ComponentLevelRequest>;

class ActivitySink {
 public:
  virtual ~ActivitySink() = default;
  virtual void send(ActivityRequest request) = 0;
};

// Keeps every request in the order sent.
class RecordingActivitySink final : public ActivitySink {
 public:
  void send(ActivityRequest request) override { sent_.push_back(std::move(request)); }
  const std::vector<ActivityRequest>& sent() const { return sent_; }
  std::vector<ActivityRequest> take() { return std::exchange(sent_, {}); }

 private:
  std::vector<ActivityRequest> sent_;
};

}  // namespace ostrel::client_model
