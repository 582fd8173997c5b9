#pragma once

// Motion tables and motion states: how a stance (style) and a command turn into the link,
// cycle and action animations appended to an object's sequence, the velocity and turn rate
// the sequence carries, and the bookkeeping of the object's motion state. Every lookup order,
// fallback and speed rule here is the served game's.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/command.hpp>
#include <ostrel/animation/records.hpp>
#include <ostrel/animation/sequence.hpp>

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrel::animation {

// "Ready", the substate every stop returns to.
inline constexpr std::uint32_t kReady = 0x41000003;

// A table key: the style's index in the upper half, the command's low 24 bits below, in 32
// bits (NonCombat with Ready gives 0x003D0003).
constexpr std::uint32_t motion_key(std::uint32_t style, std::uint32_t command) {
  return (style << 16) | (command & MotionCommand::kCommandMask);
}
// The key of a modifier that holds in every style.
constexpr std::uint32_t style_less_key(std::uint32_t command) {
  return command & MotionCommand::kCommandMask;
}

// Bits of `MotionData::bitfield`.
inline constexpr std::uint8_t kMotionNoModifiers = 0x01;      // entering clears the modifiers
inline constexpr std::uint8_t kMotionFromDefaultOnly = 0x02;  // entered only from the default

// A motion and the speed it runs at.
struct MotionEntry {
  std::uint32_t motion = 0;
  float speed = 0.0F;
  friend constexpr bool operator==(const MotionEntry&, const MotionEntry&) = default;
};

struct MotionState {
  std::vector<MotionEntry> modifiers;  // newest first
  std::deque<MotionEntry> actions;     // the actions still playing, oldest first
  // 0 in both: not yet initialised.
  std::uint32_t style = 0;
  std::uint32_t substate = 0;
  float substate_speed = 1.0F;

  void add_action(std::uint32_t motion, float speed);
  // Refuses a motion already listed and the current substate.
  bool add_modifier(std::uint32_t motion, float speed);
};

// The sequence takes the motion's velocity and omega times speed (replacing its own) and
// appends its animations with their framerates times speed; nothing for an absent motion.
void add_motion(Sequence& sequence, const MotionData* motion, float speed,
                const AnimAssets& assets);
// Adds the motion's velocity and omega times speed; appends nothing.
void combine_motion(Sequence& sequence, const MotionData& motion, float speed);
// Subtracts them.
void subtract_motion(Sequence& sequence, const MotionData& motion, float speed);

// A handle on one shared motion table.
class MotionTable {
 public:
  explicit MotionTable(Shared<MotionTableData> data) : data_(std::move(data)) {}

  const MotionTableData& data() const { return *data_; }

  std::optional<std::uint32_t> style_default(std::uint32_t style) const;
  const MotionData* cycle(std::uint32_t style, std::uint32_t substate) const;
  // The link from one state to another; a motion run backwards looks the other way round.
  const MotionData* get_link(std::uint32_t style, std::uint32_t from, std::uint32_t to,
                             float from_speed, float to_speed) const;
  // Puts the state and sequence in the table's default style and substate; the number of
  // animations to finish, or none.
  std::optional<std::uint32_t> set_default_state(MotionState& state, Sequence& sequence,
                                                 const AnimAssets& assets) const;
  // Does the motion: whether the table could, and the number of animations that must finish
  // before the request is done.
  std::optional<std::uint32_t> get_object_sequence(std::uint32_t motion, MotionState& state,
                                                   Sequence& sequence, bool stopping,
                                                   const AnimAssets& assets, float speed) const;
  bool stop_sequence_motion(std::uint32_t motion, MotionState& state, Sequence& sequence,
                            std::uint32_t& count, const AnimAssets& assets) const;
  // Applies the listed modifiers again after the cycle changed.
  void re_modify(MotionState& state, Sequence& sequence, const AnimAssets& assets) const;

 private:
  struct Step;
  Step change_style(std::uint32_t motion, MotionState& state, Sequence& sequence,
                    const AnimAssets& assets, float speed) const;
  Step change_substate(std::uint32_t motion, MotionState& state, Sequence& sequence,
                       const AnimAssets& assets, float speed) const;
  Step do_action(std::uint32_t motion, MotionState& state, Sequence& sequence,
                 const AnimAssets& assets, float speed) const;
  std::optional<std::uint32_t> do_modifier(std::uint32_t motion, MotionState& state,
                                           Sequence& sequence, const AnimAssets& assets,
                                           float speed) const;
  const MotionData* modifier(std::uint32_t style, std::uint32_t motion) const;

  Shared<MotionTableData> data_;
};

// One accepted request whose animations are still to finish. The count lives in a shared
// cell: whoever holds a reference sees the changes made through the queue.
struct PendingAnimation {
  std::shared_ptr<std::uint32_t> count;
  std::uint32_t motion = 0;
};

// What the motion interpreter asks of the manager.
struct MotionRequest {
  static constexpr std::uint8_t kDoMotion = 2;
  static constexpr std::uint8_t kStopMotion = 4;
  static constexpr std::uint8_t kStopCompletely = 5;

  std::uint32_t motion = 0;
  float speed = 1.0F;
  std::uint8_t kind = kDoMotion;
};

// The served game's movement status numbers.
enum class MovementStatus : std::uint32_t {
  NoAnimationTable = 7,
  NoMtableData = 67,
  GeneralMovementFailure = 71,
};

// "The object has no motion table.", ...
std::string_view describe(MovementStatus status);

class MotionTableManager {
 public:
  MotionState state;
  std::deque<PendingAnimation> pending;  // oldest first
  std::optional<MotionTable> table;
  // Animations finished since the front pending entry began; kept by the interpreter.
  std::uint32_t animations_done = 0;

  void initialize_state(Sequence& sequence, const AnimAssets& assets);
  std::expected<void, MovementStatus> perform_movement(const MotionRequest& request,
                                                       Sequence& sequence,
                                                       const AnimAssets& assets);
  // Drops link animations made pointless by a newer request for the same state.
  void remove_redundant_links(Sequence& sequence);

 private:
  void append_pending(std::uint32_t count, std::uint32_t motion);
};

}  // namespace ostrel::animation
