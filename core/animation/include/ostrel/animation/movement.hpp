#pragma once

// Movement of one animated object: the motion interpreter that turns the keys' raw commands
// and the server's interpreted commands into motions played through the motion table, with
// its pending-motion queue and its jump rules; the move-to manager that walks and turns the
// object to positions and other objects; and the sticky manager that keeps it beside a
// target. Every number, order and status here is the served game's.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/anim_event.hpp>
#include <ostrel/animation/motion_effect.hpp>
#include <ostrel/animation/motion_table.hpp>
#include <ostrel/animation/sequence.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::animation {

namespace command {
inline constexpr std::uint32_t kReady = 0x41000003;
inline constexpr std::uint32_t kWalkForward = 0x45000005;
inline constexpr std::uint32_t kWalkBackwards = 0x45000006;
inline constexpr std::uint32_t kRunForward = 0x44000007;
inline constexpr std::uint32_t kFallen = 0x40000008;
inline constexpr std::uint32_t kTurnRight = 0x6500000D;
inline constexpr std::uint32_t kTurnLeft = 0x6500000E;
inline constexpr std::uint32_t kSideStepRight = 0x6500000F;
inline constexpr std::uint32_t kSideStepLeft = 0x65000010;
inline constexpr std::uint32_t kDead = 0x40000011;
inline constexpr std::uint32_t kCrouch = 0x41000012;
inline constexpr std::uint32_t kSitting = 0x41000013;
inline constexpr std::uint32_t kSleeping = 0x41000014;
inline constexpr std::uint32_t kFalling = 0x40000015;
inline constexpr std::uint32_t kNonCombat = 0x8000003D;

// The commands during which no jump may start.
bool is_no_jump(std::uint32_t command);
constexpr bool is_action(std::uint32_t command) {
  return (command & MotionCommand::kAction) != 0;
}
}  // namespace command

// The served game's movement status numbers; 0 is success.
namespace status {
inline constexpr std::uint32_t kOk = 0;
inline constexpr std::uint32_t kNoPhysicsObject = 8;
inline constexpr std::uint32_t kYouCantJumpWhileInTheAir = 36;
inline constexpr std::uint32_t kActionCancelled = 54;
inline constexpr std::uint32_t kObjectGone = 55;
inline constexpr std::uint32_t kNoObject = 56;
inline constexpr std::uint32_t kYouChargedTooFar = 61;
inline constexpr std::uint32_t kCantCrouchInCombat = 63;
inline constexpr std::uint32_t kCantSitInCombat = 64;
inline constexpr std::uint32_t kCantLieDownInCombat = 65;
inline constexpr std::uint32_t kCantChatEmoteInCombat = 66;
inline constexpr std::uint32_t kTooManyActions = 69;
inline constexpr std::uint32_t kYouCantJumpFromThisPosition = 72;
inline constexpr std::uint32_t kCantJumpLoadedDown = 73;
}  // namespace status

namespace hold_key {
inline constexpr std::uint8_t kInvalid = 0;  // use the current hold key
inline constexpr std::uint8_t kNone = 1;
inline constexpr std::uint8_t kRun = 2;
}  // namespace hold_key

namespace move_flag {
inline constexpr std::uint32_t kCanWalk = 0x1;
inline constexpr std::uint32_t kCanRun = 0x2;
inline constexpr std::uint32_t kCanCharge = 0x10;
inline constexpr std::uint32_t kUseFinalHeading = 0x40;
inline constexpr std::uint32_t kStickToObject = 0x80;
inline constexpr std::uint32_t kMoveAway = 0x100;
inline constexpr std::uint32_t kMoveTowards = 0x200;
inline constexpr std::uint32_t kUseSpheres = 0x400;
inline constexpr std::uint32_t kSetHoldKey = 0x800;
inline constexpr std::uint32_t kAutonomous = 0x1000;
inline constexpr std::uint32_t kModifyRawState = 0x2000;
inline constexpr std::uint32_t kModifyInterpretedState = 0x4000;
inline constexpr std::uint32_t kCancelMoveTo = 0x8000;
inline constexpr std::uint32_t kStopCompletely = 0x10000;
inline constexpr std::uint32_t kDisableJumpDuringLink = 0x20000;

inline constexpr std::uint32_t kDefault = 0x1EE0F;
// A replay of the interpreted state changes neither state.
inline constexpr std::uint32_t kReplay = 0x1260F;
// The motions a move-to plays.
inline constexpr std::uint32_t kMoveTo = 0x16E0F;
}  // namespace move_flag

inline constexpr float kF32Max = std::numeric_limits<float>::max();

struct MovementParameters {
  std::uint32_t flags = move_flag::kDefault;
  float distance_to_object = 0.6F;
  float min_distance = 0.0F;
  float desired_heading = 0.0F;
  float speed = 1.0F;
  float fail_distance = kF32Max;
  float walk_run_threshold = 15.0F;
  std::uint32_t context_id = 0;
  std::uint32_t action_stamp = 0;
  std::uint8_t hold_key = hold_key::kInvalid;

  constexpr bool has(std::uint32_t bit) const { return (flags & bit) != 0; }
  friend constexpr bool operator==(const MovementParameters&, const MovementParameters&) = default;
};

// What the movement code knows of the object's body and character.
struct ObjectEnv {
  std::optional<float> run_rate;
  Position position;
  LocalTime time;
  float load = 0.0F;
  std::uint32_t jump_skill = 0;
  float jump_scale = 1.0F;
  Vec3 velocity;
  Vec3 achieved_velocity;
  float target_quantum = 0.0F;
  float radius = 0.5F;
  float height = 1.0F;
  ObjectId object_id;
  bool on_walkable = true;
  bool in_contact = true;
  bool has_position = true;
  bool animated = true;
  bool gravity = true;
  bool has_jump_skill = true;
  std::optional<bool> can_jump_by_load;

  bool airborne() const { return animated && gravity && !on_walkable; }
};

// One update about the tracked object.
struct TargetInfo {
  ObjectId object_id;
  Position target_position;
  Position interpolated_position;
  std::uint32_t status = 0;  // 1 known, 0 lost
  friend bool operator==(const TargetInfo&, const TargetInfo&) = default;
};

struct ActionNode {
  std::uint32_t motion = 0;
  float speed = 1.0F;
  std::uint32_t action_stamp = 0;
  bool autonomous = false;
  friend constexpr bool operator==(const ActionNode&, const ActionNode&) = default;
};

struct MotionNode {
  std::uint32_t context_id = 0;
  std::uint32_t motion = 0;
  std::uint32_t jump_error_code = 0;
  friend constexpr bool operator==(const MotionNode&, const MotionNode&) = default;
};

struct RawMotionState {
  std::deque<ActionNode> actions;
  std::uint32_t current_style = command::kNonCombat;
  std::uint32_t forward_command = command::kReady;
  float forward_speed = 1.0F;
  std::uint32_t sidestep_command = 0;
  float sidestep_speed = 1.0F;
  std::uint32_t turn_command = 0;
  float turn_speed = 1.0F;
  std::uint8_t current_holdkey = hold_key::kNone;
  std::uint8_t forward_holdkey = hold_key::kInvalid;
  std::uint8_t sidestep_holdkey = hold_key::kInvalid;
  std::uint8_t turn_holdkey = hold_key::kInvalid;

  void apply_motion(std::uint32_t motion, const MovementParameters& params);
  // Clears the command the motion named (turn, sidestep, forward or style).
  void remove_motion(std::uint32_t motion);
  friend bool operator==(const RawMotionState&, const RawMotionState&) = default;
};

struct InterpretedMotionState {
  std::deque<ActionNode> actions;
  std::uint32_t current_style = command::kNonCombat;
  std::uint32_t forward_command = command::kReady;
  float forward_speed = 1.0F;
  std::uint32_t sidestep_command = 0;
  float sidestep_speed = 1.0F;
  std::uint32_t turn_command = 0;
  float turn_speed = 1.0F;

  void apply_motion(std::uint32_t motion, const MovementParameters& params);
  void remove_motion(std::uint32_t motion);
  friend bool operator==(const InterpretedMotionState&, const InterpretedMotionState&) = default;
};

// A command and speed in the interpreted vocabulary.
struct AdjustedMotion {
  std::uint32_t motion = 0;
  float speed = 1.0F;
  friend constexpr bool operator==(const AdjustedMotion&, const AdjustedMotion&) = default;
};

struct MotionInterp {
  RawMotionState raw_state;
  InterpretedMotionState interpreted_state;
  std::deque<MotionNode> pending_motions;
  float jump_extent = 0.0F;
  std::uint32_t last_action_stamp = 0;
  float own_run_rate = 1.0F;
  bool ready = false;
  bool standing_long_jump = false;

  float run_rate(const ObjectEnv& env) const { return env.run_rate.value_or(own_run_rate); }
  // Raw to interpreted; unchanged for an object that plays no motions of its own.
  AdjustedMotion adjust_motion(std::uint32_t motion, float speed, std::uint8_t hold,
                               const ObjectEnv& env) const;
  std::uint32_t jump_is_allowed(const ObjectEnv& env) const;
  // In the object's own frame.
  Vec3 get_leave_ground_velocity(const ObjectEnv& env) const;
};

// Whether stamp a is newer than stamp b in the 15-bit wrap-around of action stamps.
bool action_stamp_is_newer(std::uint32_t a, std::uint32_t b);

struct MovementNode {
  float heading = 0.0F;
  std::uint8_t kind = 0;  // 7 move to the sought position, 9 turn to the heading
  friend constexpr bool operator==(const MovementNode&, const MovementNode&) = default;
};

namespace movement_type {
inline constexpr std::uint8_t kInvalid = 0;
inline constexpr std::uint8_t kMoveToObject = 6;
inline constexpr std::uint8_t kMoveToPosition = 7;
inline constexpr std::uint8_t kTurnToObject = 8;
inline constexpr std::uint8_t kTurnToHeading = 9;
}  // namespace movement_type

namespace request {
struct MoveToObject {
  ObjectId object_id;
  ObjectId top_level_id;
  float radius = 0.0F;
  float height = 0.0F;
};
struct MoveToPosition {
  Position position;
};
struct TurnToObject {
  ObjectId object_id;
  ObjectId top_level_id;
};
struct TurnToHeading {};
}  // namespace request

using MovementRequest = std::variant<request::MoveToObject, request::MoveToPosition,
                                     request::TurnToObject, request::TurnToHeading>;

struct MoveToManager {
  std::deque<MovementNode> nodes;
  MovementParameters params;
  Position target_position;
  Position sought_position;
  Position start_position;
  LocalTime last_progress_time;
  LocalTime start_time;
  float last_heading = 0.0F;
  float last_distance = kF32Max;
  float start_distance = kF32Max;
  ObjectId sought_id;
  ObjectId top_level_id;
  float sought_radius = 0.0F;
  float sought_height = 0.0F;
  std::uint32_t current_command = 0;
  std::uint32_t aux_command = 0;
  bool moving_away = false;
  bool target_known = false;
  std::uint8_t movement_type = movement_type::kInvalid;

  bool active() const { return movement_type != movement_type::kInvalid; }
  void initialize_local_variables(LocalTime now);
};

struct StickyManager {
  LocalTime timeout;
  std::optional<Position> target_position;
  ObjectId target_id;
  float target_radius = 0.0F;
  bool initialized = false;

  // The sticky pull of one physics quantum: fills the offset with the step towards 0.3 units
  // beyond touching distance and the turn that faces the target.
  void adjust_offset(Frame& offset, const Position& own, const MotionInterp& interp,
                     const ObjectEnv& env, float quantum, float own_radius) const;
};

// The heading from one position to another's origin, across landblocks.
float heading_to(const Position& from, const Position& to);

// What every movement operation works on besides the managers.
struct MotionContext {
  MotionTableManager& table;
  Sequence& sequence;
  const AnimAssets& assets;
  ObjectEnv& env;
  MotionEffects& effects;
  std::vector<AnimEvent>& events;
};

// A short-lived handle on one movement manager through which every movement operation runs.
// With `owns_moveto` a cancellation stops the move-to itself instead of asking for it with
// an effect; with `owns_sticky` an action's end drops the sticky target itself.
class MotionOwner {
 public:
  MotionOwner(MotionInterp& interp, MoveToManager& moveto, StickyManager& sticky, bool owns_moveto,
              bool owns_sticky, MotionContext& context)
      : interp_(interp),
        moveto_(moveto),
        sticky_(sticky),
        owns_moveto_(owns_moveto),
        owns_sticky_(owns_sticky),
        ctx_(context) {}

  // The motion interpreter.
  std::uint32_t do_motion(std::uint32_t motion, const MovementParameters& params);
  std::uint32_t stop_motion(std::uint32_t motion, const MovementParameters& params);
  void apply_raw_movement(bool cancel, bool disable_jump);
  void apply_interpreted_movement(bool cancel, bool disable_jump);
  std::uint32_t do_interpreted_motion(std::uint32_t motion, const MovementParameters& params);
  std::uint32_t stop_interpreted_motion(std::uint32_t motion, const MovementParameters& params);
  void move_to_interpreted_state(const InterpretedMotionState& state, bool skip_autonomous);
  void enter_default_state();
  void leave_ground();
  void hit_ground();
  std::uint32_t jump(float extent);
  void stop_completely_after_cancel();
  void cancel_move_to(std::uint32_t code);
  void drain_animation_done(bool success);
  void drain_completed_motions();
  void motion_done();

  // Move-to and sticking.
  void moveto_perform_movement(const MovementRequest& request, const MovementParameters& params);
  void moveto_begin_next_node();
  void moveto_begin_turn_to_heading();
  void moveto_use_time();
  void moveto_handle_update_target(const TargetInfo& info);
  void moveto_cancel_move_to(std::uint32_t code);
  void moveto_clean_up();
  void stick_to_object(ObjectId id, float radius, float height);
  void unstick_from_object();
  void prepare_received_movement();

 private:
  void clear_links_and_drain();
  void drop_sticky_target();
  void unstick_before_move();
  void end_move_to();
  void stop_converted(std::uint32_t command);
  void make_position_nodes(float distance, float heading);
  bool move_needed(float distance) const;
  float sought_distance() const;
  LocalTime now() const { return ctx_.env.time; }

  MotionInterp& interp_;
  MoveToManager& moveto_;
  StickyManager& sticky_;
  bool owns_moveto_;
  bool owns_sticky_;
  MotionContext& ctx_;
};

struct MovementManager {
  MotionInterp interp;
  MoveToManager moveto;
  StickyManager sticky;

  // The owner with both ownership flags set.
  MotionOwner owner(MotionContext& context) {
    return MotionOwner(interp, moveto, sticky, true, true, context);
  }

  std::uint32_t do_motion(std::uint32_t motion, const MovementParameters& params,
                          MotionContext& context);
  std::uint32_t stop_motion(std::uint32_t motion, const MovementParameters& params,
                            MotionContext& context);
  void apply_raw_movement(bool cancel, bool disable_jump, MotionContext& context);
  void stop_completely(MotionContext& context);
  void drain_completed_motions(MotionContext& context);
  void cancel_move_to(std::uint32_t code, MotionContext& context);
  void perform_movement(const MovementRequest& request, const MovementParameters& params,
                        MotionContext& context);
  void hit_ground(MotionContext& context);
  std::uint32_t jump(float extent, MotionContext& context);
  void stick_to_object(ObjectId id, float radius, float height, MotionContext& context);
  void unstick_from_object(MotionContext& context);
  void prepare_received_movement(MotionContext& context);
};

}  // namespace ostrel::animation
