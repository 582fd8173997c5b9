#pragma once

// A creature's motion table and a thousand-step script over it: walk, run, turn, side-step,
// wave, stop, each request followed by steps of 1/30 s. The digest folds every step's
// posed parts (the current frame and the blend toward the next), the root motion, the
// sequence's frame number, velocity and turn rate, and the hooks passed, as bits.

#include "memory_assets.hpp"

#include <ostrel/animation/motion_table.hpp>
#include <ostrel/animation/sequence.hpp>
#include <ostrel/primitives/rng.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ostrel::animation::testing {

using primitives::Quat;

inline std::uint32_t command_named(std::string_view name) {
  return MotionCommand::from_name(name).value_or(0);
}

// Animations of `frames` frames of three parts each, drawn from the generator: positions in
// a unit box and rotations about a drawn axis; root motion on some.
class WalkTable {
 public:
  MemoryAssets assets;
  std::shared_ptr<MotionTableData> data = std::make_shared<MotionTableData>();
  std::uint32_t non_combat = command_named("NonCombat");
  std::uint32_t ready = command_named("Ready");
  std::uint32_t walk = command_named("WalkForward");
  std::uint32_t run = command_named("RunForward");
  std::uint32_t turn = command_named("TurnRight");
  std::uint32_t step_right = command_named("SideStepRight");
  std::uint32_t wave = command_named("Wave");

  WalkTable() {
    primitives::Ran2 rng = primitives::Ran2::from_seed(1414);
    data->default_style = MotionCommand{non_combat};
    data->style_defaults[non_combat] = MotionCommand{ready};
    data->cycles[motion_key(non_combat, ready)] = motion(rng, 1, 12);
    data->cycles[motion_key(non_combat, walk)] = motion(rng, 1, 24, Vec3{0.0F, 3.12F, 0.0F});
    data->cycles[motion_key(non_combat, run)] = motion(rng, 1, 16, Vec3{0.0F, 11.7F, 0.0F});
    data->cycles[motion_key(non_combat, turn)] =
        motion(rng, 1, 20, std::nullopt, Vec3{0, 0, -1.5F}, kMotionFromDefaultOnly);
    data->modifiers[motion_key(non_combat, turn)] =
        motion(rng, 0, 1, std::nullopt, Vec3{0, 0, -1.5F});
    data->modifiers[style_less_key(step_right)] = motion(rng, 0, 1, Vec3{1.25F, 0, 0});
    data->links[motion_key(non_combat, ready)][walk] = motion(rng, 2, 8);
    data->links[motion_key(non_combat, ready)][run] = motion(rng, 2, 8);
    data->links[motion_key(non_combat, ready)][wave] = motion(rng, 1, 30);
    data->links[motion_key(non_combat, ready)][turn] = motion(rng, 1, 6);
    data->links[motion_key(non_combat, walk)][run] = motion(rng, 2, 6);
    data->links[motion_key(non_combat, walk)][ready] = motion(rng, 1, 10);
    data->links[motion_key(non_combat, run)][walk] = motion(rng, 2, 6);
    data->links[motion_key(non_combat, run)][ready] = motion(rng, 1, 10);
    data->links[motion_key(non_combat, turn)][ready] = motion(rng, 1, 6);
  }

  MotionTableManager manager(Sequence& seq) const {
    MotionTableManager m;
    m.table.emplace(data);
    m.initialize_state(seq, assets);
    return m;
  }

 private:
  std::uint32_t next_anim_ = 0x03000001;

  MotionData motion(primitives::Ran2& rng, std::size_t n, std::uint32_t frames,
                    std::optional<Vec3> velocity = std::nullopt,
                    std::optional<Vec3> omega = std::nullopt, std::uint8_t bits = 0) {
    MotionData m;
    for (std::size_t i = 0; i < n; ++i) {
      auto anim = std::make_shared<AnimationData>();
      anim->num_frames = frames;
      anim->num_parts = 3;
      anim->has_hooks = true;
      const bool root = primitives::roll_f32(rng, 0.0F, 1.0F) < 0.5F;
      if (root) {
        anim->pos_frames.emplace();
      }
      for (std::uint32_t j = 0; j < frames; ++j) {
        AnimFrame f;
        for (int p = 0; p < 3; ++p) {
          const float a = primitives::roll_f32(rng, -0.6F, 0.6F);
          const float s = primitives::roll_f32(rng, -1.0F, 1.0F);
          // A unit quaternion about a tilted axis, normalised by its own length.
          Quat q{1.0F, a * s, a * 0.5F, a};
          const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
          q = Quat{q.w / len, q.x / len, q.y / len, q.z / len};
          f.frames.push_back(Frame{
              Vec3{primitives::roll_f32(rng, -1.0F, 1.0F), primitives::roll_f32(rng, -1.0F, 1.0F),
                   primitives::roll_f32(rng, 0.0F, 2.0F)},
              q});
        }
        if (j % 5 == 0) {
          f.hooks.push_back(AnimHook{hook_kind::kSound, HookValue{next_anim_ * 64 + j}, 0});
        }
        anim->part_frames.push_back(f);
        if (root) {
          anim->pos_frames->push_back(
              Frame{Vec3{0.0F, primitives::roll_f32(rng, 0.0F, 0.2F), 0.0F}, Quat{}});
        }
      }
      assets.animations[next_anim_] = anim;
      m.anims.push_back(AnimData{DataId{next_anim_}, 0, -1, 30.0F});
      ++next_anim_;
    }
    m.velocity = velocity;
    m.omega = omega;
    m.bitfield = bits;
    return m;
  }
};

class Digest {
 public:
  void add(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      value_ ^= (v >> (8 * i)) & 0xFFu;
      value_ *= 0x100000001B3ULL;
    }
  }
  void add(float f) { add(std::bit_cast<std::uint32_t>(f)); }
  void add(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    add(static_cast<std::uint32_t>(bits));
    add(static_cast<std::uint32_t>(bits >> 32));
  }
  void add(const Vec3& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(const Frame& f) {
    add(f.origin);
    add(f.rotation.w);
    add(f.rotation.x);
    add(f.rotation.y);
    add(f.rotation.z);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

struct WalkRun {
  std::uint64_t digest = 0;
  std::uint64_t hooks = 0;
  std::uint64_t refused = 0;
};

inline constexpr int kWalkSteps = 1000;

// `speed_of_run` is the speed of the run requests, for the tests that show the digest sees it.
inline WalkRun walk_script(float speed_of_run = 1.0F) {
  const WalkTable table;
  Sequence seq;
  MotionTableManager m = table.manager(seq);
  const std::vector<MotionRequest> script = {
      {table.walk, 1.0F, MotionRequest::kDoMotion},
      {table.run, speed_of_run, MotionRequest::kDoMotion},
      {table.step_right, 1.0F, MotionRequest::kDoMotion},
      {table.step_right, 1.0F, MotionRequest::kStopMotion},
      {table.walk, 0.8F, MotionRequest::kDoMotion},
      {table.walk, 1.0F, MotionRequest::kStopMotion},
      {table.turn, 1.2F, MotionRequest::kDoMotion},
      {table.turn, 1.0F, MotionRequest::kStopMotion},
      {table.wave, 1.0F, MotionRequest::kDoMotion},
      {table.run, -0.5F, MotionRequest::kDoMotion},
      {table.run, 1.0F, MotionRequest::kStopCompletely},
  };
  Digest d;
  WalkRun out;
  Frame root;
  std::vector<AnimHook> hooks;
  for (int i = 0; i < kWalkSteps; ++i) {
    if (i % 40 == 0) {
      const MotionRequest& r = script[static_cast<std::size_t>(i / 40) % script.size()];
      if (!m.perform_movement(r, seq, table.assets)) {
        ++out.refused;
      }
    }
    hooks.clear();
    seq.update(1.0 / 30.0, &root, hooks);
    d.add(root);
    d.add(seq.frame_number);
    d.add(seq.velocity);
    d.add(seq.omega);
    d.add(static_cast<std::uint32_t>(seq.animations.size()));
    for (const AnimHook& h : hooks) {
      d.add(static_cast<std::uint32_t>(h.kind));
      ++out.hooks;
    }
    if (const AnimFrame* f = seq.get_curr_animframe()) {
      for (const Frame& part : f->frames) {
        d.add(part);
      }
    }
    if (const auto b = seq.between(1.0 / 60.0)) {
      d.add(b->t);
      const auto& from = seq.animations[b->from_node].anim->part_frames;
      const auto& to = seq.animations[b->to_node].anim->part_frames;
      if (static_cast<std::size_t>(b->from_frame) < from.size() &&
          static_cast<std::size_t>(b->to_frame) < to.size()) {
        const auto& fa = from[static_cast<std::size_t>(b->from_frame)].frames;
        const auto& fb = to[static_cast<std::size_t>(b->to_frame)].frames;
        for (std::size_t p = 0; p < fa.size() && p < fb.size(); ++p) {
          d.add(seq::between::blend(fa[p], fb[p], b->t));
        }
      }
    }
  }
  out.digest = d.value();
  return out;
}

}  // namespace ostrel::animation::testing
