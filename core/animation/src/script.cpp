#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/script.hpp>

#include <tuple>
#include <utility>

namespace ostrel::animation {

namespace {

using primitives::LocalTime;

// When the first step of a queued script is due (its start itself without steps).
LocalTime first_step_time(const ScriptEntry& entry) {
  const auto& steps = entry.script->steps;
  return LocalTime{entry.start.value + (steps.empty() ? 0.0 : steps.front().start_time)};
}

}  // namespace

PhysicsScriptData PhysicsScriptData::from_steps(std::vector<ScriptStep> steps) {
  PhysicsScriptData data;
  data.steps = std::move(steps);
  sort_script_data(data.steps);
  data.length = data.steps.empty() ? 0.0 : data.steps.back().start_time;
  return data;
}

bool ScriptManager::add_script(primitives::DataId script_id, const AnimAssets& assets,
                               LocalTime time) {
  auto script = assets.script(script_id);
  if (!script) {
    return false;
  }
  const bool was_empty = queue_.empty();
  // Back to back: a script begins at the moment of the previous one's last step.
  const LocalTime start =
      was_empty ? time : LocalTime{queue_.back().start.value + queue_.back().script->length};
  queue_.push_back(ScriptEntry{std::move(script), start});
  if (was_empty) {
    current_ = -1;
    next_time_ = first_step_time(queue_.front());
  }
  return true;
}

void ScriptManager::update_scripts(std::vector<AnimHook>& hooks, LocalTime time) {
  if (queue_.empty() || !(next_time_.value <= time.value)) {
    return;
  }
  std::int64_t i = current_;
  for (;;) {
    const std::int64_t next = i + 1;
    current_ = next;
    const ScriptEntry& front = queue_.front();
    const auto& steps = front.script->steps;
    const auto n = static_cast<std::int64_t>(steps.size());
    if (next < n) {
      if (i + 2 < n) {
        next_time_ =
            LocalTime{steps[static_cast<std::size_t>(i + 2)].start_time + front.start.value};
      } else if (queue_.size() > 1) {
        next_time_ = first_step_time(queue_[1]);
      } else {
        next_time_ = LocalTime{-1.0};
      }
      hooks::add_to_list(hooks, steps[static_cast<std::size_t>(next)].hook);
      i = next;
      if (next_time_.value <= time.value) {
        continue;
      }
      return;
    }
    // The front script is done: retire it, and go on into the next when it is due.
    queue_.pop_front();
    current_ = -1;
    if (queue_.empty()) {
      next_time_ = LocalTime{-1.0};
      return;
    }
    next_time_ = first_step_time(queue_.front());
    if (!(next_time_.value <= time.value)) {
      return;
    }
    i = -1;
  }
}

void sort_script_data(std::span<ScriptStep> s) {
  using Index = std::int64_t;
  const auto len = static_cast<Index>(s.size());
  if (len < 2) {
    return;
  }
  auto t = [&](Index k) { return s[static_cast<std::size_t>(k)].start_time; };
  auto swap = [&](Index a, Index b) {
    std::swap(s[static_cast<std::size_t>(a)], s[static_cast<std::size_t>(b)]);
  };
  // The larger partition waits here while the smaller is sorted, which keeps the stack
  // within the logarithm of the length.
  std::vector<std::pair<Index, Index>> stack;
  Index lo = 0;
  Index hi = len - 1;
  for (;;) {
    const Index size = hi - lo + 1;
    bool next_from_stack = false;
    if (size <= 8) {
      // Selection: the last of the largest goes to the end.
      while (hi > lo) {
        Index m = lo;
        for (Index p = lo + 1; p <= hi; ++p) {
          if (t(m) <= t(p)) {
            m = p;
          }
        }
        swap(m, hi);
        --hi;
      }
      next_from_stack = true;
    } else {
      Index mid = lo + size / 2;
      if (!(t(mid) > t(lo))) {
        swap(lo, mid);
      }
      if (!(t(hi) > t(lo))) {
        swap(lo, hi);
      }
      if (!(t(hi) > t(mid))) {
        swap(mid, hi);
      }
      Index i = lo;
      Index j = hi;
      for (;;) {
        if (mid > i) {
          do {
            ++i;
          } while (i < mid && t(mid) > t(i));
        }
        if (mid <= i) {
          do {
            ++i;
          } while (i <= hi && t(mid) > t(i));
        }
        do {
          --j;
        } while (j > mid && t(mid) <= t(j));
        if (j < i) {
          break;
        }
        swap(i, j);
        if (mid == j) {
          mid = i;
        }
      }
      if (j == mid) {
        --j;
      }
      if (j - lo >= hi - i) {
        if (lo < j) {
          stack.emplace_back(lo, j);
        }
        if (i < hi) {
          lo = i;
        } else {
          next_from_stack = true;
        }
      } else {
        if (i < hi) {
          stack.emplace_back(i, hi);
        }
        if (lo < j) {
          hi = j;
        } else {
          next_from_stack = true;
        }
      }
    }
    if (next_from_stack) {
      if (stack.empty()) {
        return;
      }
      std::tie(lo, hi) = stack.back();
      stack.pop_back();
    }
  }
}

}  // namespace ostrel::animation
