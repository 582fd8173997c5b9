#pragma once

// One animated object's motion driver: its parts, sequence and motion-table state, its
// movement managers, physics scripts and particle emitters, the hooks that fired and the
// value ramps they started, and the two ordered outputs the world step takes from it:
// animation events and movement effects. It is the motion source of the object's body; an
// object without a body is stepped by `step_animation`.
//
// Main thread only. The driver is shared between its object and its body through a
// `SharedDriver`, borrowed exclusively for one call at a time.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/anim_event.hpp>
#include <ostrel/animation/motion_effect.hpp>
#include <ostrel/animation/motion_table.hpp>
#include <ostrel/animation/movement.hpp>
#include <ostrel/animation/part_array.hpp>
#include <ostrel/animation/particles.hpp>
#include <ostrel/animation/script.hpp>
#include <ostrel/animation/sequence.hpp>
#include <ostrel/physics/object.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/rng.hpp>
#include <ostrel/primitives/thread.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::animation {

inline constexpr primitives::log::Target kDriverLogTarget{"ostrel::animation::motion_driver"};

// The tracked object's latest position, written by the runtime.
struct TargetSource {
  ObjectId object_id;
  Position position;
  Vec3 velocity;
  std::uint8_t status = 2;  // 1 found, 0 not found (own position given), 2 nothing known
};

class MotionDriver final : public physics::MotionSource {
 public:
  // Owning fields, in release order.
  std::shared_ptr<const AnimAssets> assets;
  PartArray parts;
  Sequence sequence;
  MotionTableManager table;
  MovementManager movement;
  ScriptManager scripts;
  ParticleManager emitters;
  std::vector<AnimHook> queued_hooks;
  std::vector<FpHook> fp_hooks;  // newest first
  std::vector<AnimEvent> events;
  std::vector<MotionEffect> effects;

  ObjectEnv env;
  std::optional<Frame> drawn_frame;
  std::optional<DataId> physics_script_table;
  std::optional<MotionTarget> target;
  TargetInfo last_target_info;
  std::optional<TargetSource> target_source;
  LocalTime time;
  std::uint32_t tick_count = 0;
  std::uint32_t target_update_count = 0;
  float scale = 1.0F;
  float described_translucency = 0.0F;
  std::uint32_t default_script = 0;
  float default_script_intensity = 0.0F;
  primitives::Ran2 rng = primitives::Ran2::from_seed(1);

  explicit MotionDriver(std::shared_ptr<const AnimAssets> source);

  bool set_setup(Shared<SetupData> setup);
  bool set_motion_table(DataId id);
  void do_obj_desc_changes_from_default(const ObjDesc& description);
  void update_parts(const Frame& frame);
  void update_parts_between(const Frame& frame, double age);

  // Movement.
  void apply_movement_style(std::uint32_t style);
  void move_to_interpreted_state(const InterpretedMotionState& state, bool skip_autonomous);
  void enter_world();
  void remove_link_animations();
  std::vector<MotionEffect> receive_target_update(const Position& target_position,
                                                  const Position& interpolated_position,
                                                  std::uint32_t status, LocalTime now);
  std::optional<std::vector<MotionEffect>> deliver_first_target_update(LocalTime now);
  void tick(LocalTime now);

  // Runs one operation on the movement manager and hands back the effects it emitted, in
  // order, leaving the effects pending before the call as they were.
  template <class Operation>
  std::vector<MotionEffect> with_movement_scoped_effects(Operation&& operation) {
    const std::size_t mark = effects.size();
    TargetedEffects sink(target, effects);
    MotionContext ctx = context(sink);
    std::forward<Operation>(operation)(movement, ctx);
    std::vector<MotionEffect> taken(
        std::make_move_iterator(effects.begin() + static_cast<std::ptrdiff_t>(mark)),
        std::make_move_iterator(effects.end()));
    effects.resize(mark);
    return taken;
  }

  // Hooks, ramps, scripts, emitters and translucency.
  void execute_hook(const AnimHook& hook);
  void process_fp_hook(std::uint8_t kind, std::uint32_t part, float value);
  void update_fp_hooks();
  void update_scripts();
  void update_particles(bool active);
  void create_emitter(DataId info_id, std::uint32_t part_index, const Frame& offset,
                      std::uint32_t emitter_id, bool blocking);
  bool play_script_id(DataId id);
  bool play_script_type(std::uint32_t type, float intensity);
  bool play_default_script(std::optional<std::uint32_t> part);
  void set_translucency(float value);
  void set_described_translucency(float value);
  bool fades_as_described(std::uint32_t part_index) const;
  bool fades_as_described_in(std::uint32_t part_index,
                             std::span<const Shared<std::vector<SurfaceFacts>>> defaults) const;
  // Runs the hooks queued when the call began; hooks queued meanwhile wait for the next.
  void run_queued_hooks();

  // The motion source.
  std::string form() const override;
  void sync_physics_state(const physics::PhysicsSnapshot& state) override;
  Frame adjust_position_offset(Frame& offset, double seconds) override;
  Frame advance(double seconds) override;
  // The argument is the current game time.
  void tick_movement(double seconds) override;
  void hit_ground() override;
  void leave_ground() override;
  void process_hooks() override;
  bool has_collision_geometry() const override;
  std::optional<float> motion_max_speed(bool adjusted) const override;
  bool is_moving_to() const override;
  bool is_sticky() const override;

 private:
  MotionContext context(MotionEffects& sink);
  void add_ramp(std::uint8_t kind, std::uint32_t part, float from, float to, float duration);
  std::vector<Shared<std::vector<SurfaceFacts>>> default_surfaces() const;
  const Frame& parent_frame() const;

  std::vector<AnimHook> hook_scratch_;
  std::vector<FpHook> ramp_scratch_;
};

// One step of an object without a body.
void step_animation(MotionDriver& driver, double elapsed, LocalTime now);

// The cell that holds a driver between its object and its body: any number of owners, one
// borrow at a time. A borrow while another is held is a broken invariant.
class SharedDriver {
 public:
  class Borrow {
   public:
    explicit Borrow(SharedDriver& cell) : cell_(&cell) {}
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    ~Borrow() { cell_->borrowed_ = false; }
    MotionDriver& operator*() const { return cell_->driver_; }
    MotionDriver* operator->() const { return &cell_->driver_; }

   private:
    SharedDriver* cell_;
  };

  explicit SharedDriver(std::shared_ptr<const AnimAssets> source) : driver_(std::move(source)) {}

  static std::shared_ptr<SharedDriver> make(std::shared_ptr<const AnimAssets> source) {
    return std::make_shared<SharedDriver>(std::move(source));
  }

  Borrow borrow() {
    if (borrowed_) {
      primitives::thread::invariant_failed("a motion driver was borrowed while already borrowed");
    }
    borrowed_ = true;
    return Borrow(*this);
  }
  bool borrowed() const { return borrowed_; }

 private:
  MotionDriver driver_;
  bool borrowed_ = false;
};

}  // namespace ostrel::animation
