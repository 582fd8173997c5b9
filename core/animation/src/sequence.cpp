#include <ostrel/animation/sequence.hpp>
#include <ostrel/primitives/math.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::animation {

namespace {

using primitives::Quat;

// floor(x) as a signed 32-bit value; a floor outside that range, or not a number, gives the
// smallest value, which no frame index check accepts.
std::int32_t floor_i32(double x) {
  const double f = std::floor(x);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(f);
}

float abs_inverse(float rate) {
  return std::fabs(1.0F / rate);
}

// The frame of `frames` at j, when j is a frame of the animation and of the list.
template <class T>
const T* frame_at(const std::vector<T>& frames, const AnimationData& anim, std::int32_t j) {
  if (j < 0 || static_cast<std::uint32_t>(j) >= anim.num_frames ||
      static_cast<std::size_t>(j) >= frames.size()) {
    return nullptr;
  }
  return &frames[static_cast<std::size_t>(j)];
}

const Frame* pos_frame_at(const AnimationData& anim, std::int32_t j) {
  if (!anim.pos_frames) {
    return nullptr;
  }
  return frame_at(*anim.pos_frames, anim, j);
}

}  // namespace

double AnimSequenceNode::starting_frame() const {
  if (framerate >= 0.0F) {
    return static_cast<double>(low_frame);
  }
  return static_cast<double>(static_cast<float>(high_frame) + 1.0F - kAnimEpsilon);
}

double AnimSequenceNode::ending_frame() const {
  if (framerate >= 0.0F) {
    return static_cast<double>(static_cast<float>(high_frame) + 1.0F - kAnimEpsilon);
  }
  return static_cast<double>(low_frame);
}

void Sequence::append_animation(const AnimData& anim, const AnimAssets& assets) {
  if (anim.anim_id.value == 0) {
    return;
  }
  auto data = assets.animation(anim.anim_id);
  if (!data) {
    return;
  }
  const std::int32_t last =
      static_cast<std::int32_t>(std::min<std::uint32_t>(data->num_frames, 0x7FFFFFFF)) - 1;
  const std::int32_t low = std::min(anim.low_frame, last);
  const std::int32_t high =
      anim.high_frame < 0 ? last : std::max(low, std::min(anim.high_frame, last));
  animations.push_back(AnimSequenceNode{std::move(data), anim.anim_id, anim.framerate, low, high});
  loop_start = animations.size() - 1;
  if (!current) {
    current = 0;
    frame_number = animations.front().starting_frame();
  }
}

std::optional<std::size_t> Sequence::next_of(std::size_t index) const {
  if (index + 1 < animations.size()) {
    return index + 1;
  }
  return loop_start;
}

void Sequence::update(double dt, Frame* frame, std::vector<AnimHook>& hooks) {
  // The rates as they were when the update began.
  const Vec3 vel = velocity;
  const Vec3 om = omega;
  const auto apply_physics = [&](float quantum) {
    frame->origin = frame->origin + vel * quantum;
    primitives::rotate(*frame, om * quantum);
  };
  if (animations.empty()) {
    if (frame != nullptr) {
      apply_physics(static_cast<float>(dt));
    }
    return;
  }
  const bool done_hooks = hooks_enabled && loop_start != std::optional<std::size_t>{0};

  constexpr int kMaxNodeSteps = 4096;
  for (int step = 0; step < kMaxNodeSteps; ++step) {
    if (!current) {
      return;
    }
    const AnimSequenceNode& node = animations[*current];
    const AnimationData& anim = *node.anim;
    const float rate = node.framerate;
    const std::int32_t prev = floor_i32(frame_number);
    const float delta = rate * static_cast<float>(dt);
    frame_number += static_cast<double>(delta);
    const float dt_sign = dt < 0.0 ? -1.0F : 1.0F;

    if (delta == 0.0F) {
      if (frame != nullptr && std::fabs(dt) > static_cast<double>(kAnimEpsilon)) {
        apply_physics(static_cast<float>(dt));
      }
      break;
    }

    const bool moving_rate = std::fabs(rate) > kAnimEpsilon;
    const float quantum = moving_rate ? dt_sign * abs_inverse(rate) : 0.0F;
    const auto pass = [&](std::int32_t j, bool forwards) {
      if (frame != nullptr) {
        if (const Frame* pf = pos_frame_at(anim, j)) {
          *frame = forwards ? primitives::combine(*frame, *pf) : frame::subtract1(*frame, *pf);
        }
        if (moving_rate) {
          apply_physics(quantum);
        }
      }
      if (hooks_enabled) {
        if (const AnimFrame* part = frame_at(anim.part_frames, anim, j)) {
          for (const AnimHook& hook : part->hooks) {
            if (hook.direction == 0 || hook.direction == (forwards ? 1 : -1)) {
              hooks::add_to_list(hooks, hook);
            }
          }
        }
      }
    };

    bool crossed = false;
    double leftover = 0.0;
    if (delta < 0.0F) {
      std::int32_t target = floor_i32(frame_number);
      if (target < node.low_frame) {
        crossed = true;
        leftover = moving_rate ? std::min(frame_number - node.low_frame, 0.0) / rate : 0.0;
        frame_number = node.low_frame;
        target = node.low_frame;
      }
      for (std::int32_t j = prev; j > target; --j) {
        pass(j, false);
      }
    } else if (delta > 0.0F) {
      std::int32_t target = floor_i32(frame_number);
      if (target > node.high_frame) {
        crossed = true;
        leftover = moving_rate ? std::max(frame_number - node.high_frame - 1.0, 0.0) / rate : 0.0;
        frame_number = node.high_frame;
        target = node.high_frame;
      }
      for (std::int32_t j = prev; j < target; ++j) {
        pass(j, true);
      }
    }
    if (!crossed) {
      break;
    }

    if (done_hooks) {
      hooks::add_to_list(hooks, AnimHook::animation_done());
    }
    const auto leave = [&](float leave_quantum) {
      if (const Frame* pf = pos_frame_at(anim, floor_i32(frame_number))) {
        *frame = frame::subtract1(*frame, *pf);
      }
      if (moving_rate) {
        apply_physics(leave_quantum);
      }
    };
    if (dt < 0.0) {
      if (frame != nullptr && rate >= 0.0F) {
        leave(-abs_inverse(rate));
      }
      current = *current == 0 ? animations.size() - 1 : *current - 1;
      frame_number = animations[*current].ending_frame();
    } else {
      if (frame != nullptr && rate < 0.0F) {
        leave(abs_inverse(rate));
      }
      const auto next = next_of(*current);
      if (!next) {
        current.reset();
        return;
      }
      current = *next;
      frame_number = animations[*current].starting_frame();
    }
    const AnimSequenceNode& entered = animations[*current];
    const bool enter =
        frame != nullptr && (dt < 0.0 ? entered.framerate < 0.0F : entered.framerate > 0.0F);
    if (enter) {
      if (const Frame* pf = pos_frame_at(*entered.anim, floor_i32(frame_number))) {
        *frame = primitives::combine(*frame, *pf);
      }
      if (std::fabs(entered.framerate) > kAnimEpsilon) {
        apply_physics(dt_sign * abs_inverse(entered.framerate));
      }
    }
    dt = leftover;
  }

  // Drop the links played out.
  if (!current) {
    return;
  }
  const std::size_t c = *current;
  if (c > 0) {
    const std::size_t n = loop_start ? std::min(*loop_start, c) : c;
    if (n > 0) {
      animations.erase(animations.begin(), animations.begin() + static_cast<std::ptrdiff_t>(n));
      current = c - n;
      if (loop_start) {
        loop_start = *loop_start - n;
      }
    }
  }
}

std::optional<Between> Sequence::between(double dt) const {
  if (!current) {
    return std::nullopt;
  }
  std::size_t i = *current;
  double f = frame_number;
  double d = std::isnan(dt) ? 0.0 : std::max(dt, 0.0);
  constexpr int kMaxNodeSteps = 4096;
  for (int step = 0; step < kMaxNodeSteps; ++step) {
    const AnimSequenceNode& node = animations[i];
    const float rate = node.framerate;
    if (rate == 0.0F || d == 0.0) {
      break;
    }
    f += static_cast<double>(rate * static_cast<float>(d));
    const auto next = next_of(i);
    if (rate > 0.0F) {
      if (floor_i32(f) <= node.high_frame) {
        break;
      }
      if (!next) {
        f = node.high_frame;
        break;
      }
      d = std::max(f - node.high_frame - 1.0, 0.0);
    } else {
      if (floor_i32(f) >= node.low_frame) {
        break;
      }
      if (!next) {
        f = node.low_frame;
        break;
      }
      d = std::min(f - node.low_frame, 0.0);
    }
    i = *next;
    f = animations[i].starting_frame();
    d = d / rate;
  }

  const AnimSequenceNode& node = animations[i];
  const std::int32_t k = floor_i32(f);
  const float frac = static_cast<float>(f - std::floor(f));
  const auto next = next_of(i);
  const auto next_start = [&] { return floor_i32(animations[*next].starting_frame()); };
  if (node.framerate > 0.0F) {
    if (k < node.high_frame) {
      return Between{i, k, i, k + 1, frac};
    }
    if (next) {
      return Between{i, k, *next, next_start(), frac};
    }
    return Between{i, k, i, k, 0.0F};
  }
  if (node.framerate < 0.0F) {
    if (k > node.low_frame) {
      return Between{i, k, i, k - 1, 1.0F - frac};
    }
    if (next) {
      return Between{i, k, *next, next_start(), 1.0F - frac};
    }
    return Between{i, k, i, k, 0.0F};
  }
  return Between{i, k, i, k, 0.0F};
}

const AnimFrame* Sequence::get_curr_animframe() const {
  if (!current) {
    return placement_frame ? &*placement_frame : nullptr;
  }
  const AnimationData& anim = *animations[*current].anim;
  return frame_at(anim.part_frames, anim, floor_i32(frame_number));
}

void Sequence::clear_animations() {
  animations.clear();
  loop_start.reset();
  current.reset();
  frame_number = 0.0;
}

void Sequence::clear() {
  clear_animations();
  velocity = Vec3{};
  omega = Vec3{};
  placement_frame.reset();
  placement_id = 0;
}

void Sequence::remove_cyclic_anims() {
  if (loop_start) {
    const std::size_t c = *loop_start;
    if (current && *current >= c) {
      if (c >= 1) {
        current = c - 1;
        frame_number = animations[c - 1].ending_frame();
      } else {
        current.reset();
        frame_number = 0.0;
      }
    }
    animations.erase(animations.begin() + static_cast<std::ptrdiff_t>(c), animations.end());
  }
  loop_start =
      animations.empty() ? std::nullopt : std::optional<std::size_t>{animations.size() - 1};
}

bool Sequence::remove_one_link_animation() {
  if (!loop_start || *loop_start == 0) {
    return false;
  }
  const std::size_t v = *loop_start - 1;
  if (current == v) {
    current = *loop_start;
    frame_number = animations[*loop_start].starting_frame();
  }
  animations.erase(animations.begin() + static_cast<std::ptrdiff_t>(v));
  loop_start = v;
  if (current && *current > v) {
    current = *current - 1;
  }
  return true;
}

void Sequence::multiply_cyclic_animation_fr(float factor) {
  if (!loop_start) {
    return;
  }
  for (std::size_t i = *loop_start; i < animations.size(); ++i) {
    AnimSequenceNode& node = animations[i];
    if (factor < 0.0F) {
      std::swap(node.low_frame, node.high_frame);
    }
    node.framerate *= factor;
  }
}

Frame frame::subtract1(const Frame& a, const Frame& b) {
  const Quat& p = a.rotation;
  const Quat& q = b.rotation;
  const Quat r{
      ((p.w * q.w + p.x * q.x) + p.y * q.y) + p.z * q.z,
      ((p.x * q.w - p.w * q.x) - p.y * q.z) + p.z * q.y,
      ((p.y * q.w - p.w * q.y) + p.x * q.z) - p.z * q.x,
      ((p.z * q.w - p.w * q.z) - p.x * q.y) + p.y * q.x,
  };
  Frame result = a;
  primitives::set_rotate(result, r);
  const Frame turn{Vec3{}, result.rotation};
  result.origin = a.origin - primitives::localtoglobal(turn, b.origin);
  return result;
}

Frame seq::between::blend(const Frame& a, const Frame& b, float t) {
  const Quat& p = a.rotation;
  Quat q = b.rotation;
  const float dot = ((p.w * q.w + p.x * q.x) + p.y * q.y) + p.z * q.z;
  const float abs_dot = std::fabs(dot);
  const Vec3 gap = b.origin - a.origin;
  constexpr float kFarSquared = 16.0F;
  if (!(t > 0.0F) || primitives::dot(gap, gap) > kFarSquared || abs_dot < 0.5F) {
    return a;
  }
  if (dot < 0.0F) {
    q = Quat{-q.w, -q.x, -q.y, -q.z};
  }
  const float s = std::min(t, 1.0F);
  Frame result;
  result.origin = a.origin + gap * s;
  float wa = 1.0F - s;
  float wb = s;
  if (abs_dot <= 0.995F) {
    const float theta = primitives::math::acosf(abs_dot);
    const float sin_theta = primitives::math::sinf(theta);
    wa = primitives::math::sinf((1.0F - s) * theta) / sin_theta;
    wb = primitives::math::sinf(s * theta) / sin_theta;
  }
  const Quat mixed{wa * p.w + wb * q.w, wa * p.x + wb * q.x, wa * p.y + wb * q.y,
                   wa * p.z + wb * q.z};
  const float len =
      std::sqrt(((mixed.w * mixed.w + mixed.x * mixed.x) + mixed.y * mixed.y) + mixed.z * mixed.z);
  result.rotation = Quat{mixed.w / len, mixed.x / len, mixed.y / len, mixed.z / len};
  return result;
}

}  // namespace ostrel::animation
