#pragma once

// Physics scripts: timed lists of hooks (a sound at 0.0 s, an emitter at 0.3 s, a fade at
// 1.2 s) that objects play for spell effects, portal storms and ambient effects. Each
// object's `ScriptManager` plays the scripts it is asked to in a queue, each starting where
// the one before it ends, and hands the hooks that come due to the motion driver.

#include <ostrel/animation/hook.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace ostrel::animation {

class AnimAssets;

struct ScriptStep {
  double start_time = 0.0;  // seconds from the script's start
  AnimHook hook;
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

struct PhysicsScriptData {
  // In the order `sort_script_data` leaves them.
  std::vector<ScriptStep> steps;
  // The start time of the last step; 0 without steps.
  double length = 0.0;

  // The steps sorted, and the length taken from them.
  static PhysicsScriptData from_steps(std::vector<ScriptStep> steps);

  friend bool operator==(const PhysicsScriptData&, const PhysicsScriptData&) = default;
};

struct ScriptEntry {
  std::shared_ptr<const PhysicsScriptData> script;
  // The moment the script's time 0 falls on.
  primitives::LocalTime start;
};

class ScriptManager {
 public:
  // Queues the script; false, with nothing changed, when the assets have no such script.
  bool add_script(primitives::DataId script_id, const AnimAssets& assets,
                  primitives::LocalTime time);
  // Appends the hooks of every step that has come due by `time`, across scripts, in order.
  void update_scripts(std::vector<AnimHook>& hooks, primitives::LocalTime time);

  const std::deque<ScriptEntry>& queue() const { return queue_; }
  std::int64_t current() const { return current_; }
  primitives::LocalTime next_time() const { return next_time_; }

 private:
  std::deque<ScriptEntry> queue_;
  // The step of the front script fired last; -1 before its first.
  std::int64_t current_ = -1;
  // When the next step is due; -1 when nothing follows.
  primitives::LocalTime next_time_{-1.0};
};

// Sorts the steps in place by start time. The procedure is fixed, not a library sort: it
// decides the order of steps that share a start time, and so the order their hooks run in.
void sort_script_data(std::span<ScriptStep> steps);

}  // namespace ostrel::animation
