// One physics-driven step of 1,000 motion drivers (the body's state handed over, the
// animation advanced, the sticky offset asked for, the hooks run and the movement ticked),
// walking and running with footstep hooks, next to the sequences of the same 1,000 drivers
// advanced alone, measured in the same run; the driver step should stay within three times
// the bare sequences.
//
// The animation's steady state: 1,000 looping sequences each stepped by 1/30 s, next to a
// plain slerp of the same number of part frames; 100 particle emitters at their particle
// limit each updated by 1/30 s, next to a plain integration of the same number of particle
// positions, in the same run. Goals: within three and four times their plain loops.
//
// The allocations counters count every operator new inside the measured loops; the steady
// state takes nothing from the heap.

#include "../core/animation/tests/creature.hpp"
#include "../core/animation/tests/emitter_info.hpp"
#include "../core/animation/tests/walk_script.hpp"

#include <ostrel/animation/motion_driver.hpp>
#include <ostrel/animation/particles.hpp>
#include <ostrel/animation/sequence.hpp>
#include <ostrel/primitives/rng.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

// Counts every allocation the measured loops make.
#include "counting_allocator.hpp"

namespace {

using namespace ostrel::animation;

constexpr int kDrivers = 1000;
constexpr double kQuantum = 1.0 / 30.0;

struct Crowd {
  testing::Creature creature;
  std::vector<std::unique_ptr<MotionDriver>> drivers;
  std::vector<testing::Body> bodies;

  Crowd() {
    for (int i = 0; i < kDrivers; ++i) {
      auto d = creature.driver();
      MovementParameters params;
      if (i % 2 == 1) {
        params.hold_key = hold_key::kRun;
        params.flags |= move_flag::kSetHoldKey;
      }
      static_cast<void>(
          d->with_movement_scoped_effects([&](MovementManager& m, MotionContext& ctx) {
            static_cast<void>(m.do_motion(command::kWalkForward, params, ctx));
          }));
      drivers.push_back(std::move(d));
      bodies.emplace_back();
    }
  }
};

void BM_DriverStep(benchmark::State& state) {
  Crowd crowd;
  double now = 0.0;
  auto step = [&] {
    now += kQuantum;
    for (int i = 0; i < kDrivers; ++i) {
      MotionDriver& d = *crowd.drivers[i];
      d.sync_physics_state(crowd.bodies[i].snapshot({}));
      ostrel::primitives::Frame moved = d.advance(kQuantum);
      d.adjust_position_offset(moved, kQuantum);
      d.process_hooks();
      d.tick_movement(now);
      d.events.clear();
      d.effects.clear();
      benchmark::DoNotOptimize(moved);
    }
  };
  // Settle past the links so every driver plays its cycle.
  for (int i = 0; i < 60; ++i) {
    step();
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    step();
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.counters["drivers"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrivers,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverStep);

void BM_SequencesAlone(benchmark::State& state) {
  Crowd crowd;
  std::vector<AnimHook> hooks;
  hooks.reserve(16);
  auto step = [&] {
    for (int i = 0; i < kDrivers; ++i) {
      ostrel::primitives::Frame moved;
      crowd.drivers[i]->sequence.update(kQuantum, &moved, hooks);
      hooks.clear();
      benchmark::DoNotOptimize(moved);
    }
  };
  for (int i = 0; i < 60; ++i) {
    step();
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    step();
  }
  state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  state.counters["drivers"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDrivers,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequencesAlone);

using ostrel::primitives::Quat;
using ostrel::primitives::Ran2;
using ostrel::primitives::roll_f32;

constexpr int kSequences = 1000;
constexpr int kEmitters = 100;
constexpr std::int32_t kParticlesEach = 32;
constexpr double kStep = 1.0 / 30.0;

// Every sequence walks the table's walk cycle, started at a drawn frame.
struct Walkers {
  testing::WalkTable table;
  std::vector<Sequence> sequences;
  std::vector<Frame> roots;
  std::vector<AnimHook> hooks;

  Walkers() {
    const AnimData& walk =
        table.data->cycles.at(motion_key(table.non_combat, table.walk)).anims.front();
    Ran2 rng = Ran2::from_seed(3);
    for (int i = 0; i < kSequences; ++i) {
      Sequence seq;
      seq.append_animation(walk, table.assets);
      seq.frame_number = roll_f32(rng, 0.0F, 20.0F);
      seq.velocity = Vec3{0.0F, 3.12F, 0.0F};
      sequences.push_back(std::move(seq));
    }
    roots.resize(sequences.size());
    hooks.reserve(4096);
  }
};

void BM_SequenceUpdate1000(benchmark::State& state) {
  Walkers w;
  // Once round, so that every hook list has seen its longest step.
  for (int i = 0; i < 60; ++i) {
    for (std::size_t k = 0; k < w.sequences.size(); ++k) {
      w.sequences[k].update(kStep, &w.roots[k], w.hooks);
    }
    w.hooks.clear();
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    for (std::size_t k = 0; k < w.sequences.size(); ++k) {
      w.sequences[k].update(kStep, &w.roots[k], w.hooks);
    }
    w.hooks.clear();
    benchmark::DoNotOptimize(w.roots.data());
  }
  const std::uint64_t after = allocations.load();
  state.counters["allocations"] = static_cast<double>(after - before);
  state.counters["parts"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 3 * kSequences, benchmark::Counter::kIsRate);
}

Quat plain_slerp(const Quat& a, const Quat& b, float t) {
  float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  const float s = d < 0.0F ? -1.0F : 1.0F;
  d *= s;
  float ka = 1.0F - t;
  float kb = t;
  if (d < 0.995F) {
    const float angle = std::acos(d);
    const float sin_angle = std::sin(angle);
    ka = std::sin(ka * angle) / sin_angle;
    kb = std::sin(kb * angle) / sin_angle;
  }
  kb *= s;
  return Quat{ka * a.w + kb * b.w, ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
}

// The same number of part frames (three parts a sequence) blended between two frames.
void BM_PlainSlerpOfAsManyPartFrames(benchmark::State& state) {
  Walkers w;
  const auto& frames = w.table.assets.animations.begin()->second->part_frames;
  std::vector<Quat> from;
  std::vector<Quat> to;
  for (int i = 0; i < kSequences * 3; ++i) {
    const auto& a = frames[static_cast<std::size_t>(i) % frames.size()].frames;
    const auto& b = frames[static_cast<std::size_t>(i + 1) % frames.size()].frames;
    from.push_back(a[static_cast<std::size_t>(i) % a.size()].rotation);
    to.push_back(b[static_cast<std::size_t>(i) % b.size()].rotation);
  }
  std::vector<Quat> out(from.size());
  float t = 0.25F;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    for (std::size_t k = 0; k < from.size(); ++k) {
      out[k] = plain_slerp(from[k], to[k], t);
    }
    t = t > 0.9F ? 0.1F : t + 0.01F;
    benchmark::DoNotOptimize(out.data());
  }
  const std::uint64_t after = allocations.load();
  state.counters["allocations"] = static_cast<double>(after - before);
}

std::shared_ptr<ParticleEmitterInfo> sparks() {
  // The tests' smoke, long-lived and at its limit from the start.
  auto info = smoke();
  info->birthrate = 0.01;
  info->max_particles = kParticlesEach;
  info->initial_particles = kParticlesEach;
  info->lifespan = 1.0e6;
  info->lifespan_rand = 0.0;
  return info;
}

EmitterPlacement placement(double time) {
  EmitterPlacement p;
  p.time = LocalTime{time};
  p.parent_frame = Frame{Vec3{10.0F, 10.0F, 0.0F}, Quat{}};
  p.position = p.parent_frame.origin;
  return p;
}

void BM_EmitterUpdate100AtTheirLimit(benchmark::State& state) {
  Ran2 rng = Ran2::from_seed(11);
  const auto info = sparks();
  std::vector<ParticleEmitter> emitters;
  double now = 1.0;
  for (int i = 0; i < kEmitters; ++i) {
    auto e = ParticleEmitter::create(static_cast<std::uint32_t>(i + 1), info, -1, Frame{},
                                     placement(now), rng);
    if (!e) {
      state.SkipWithError("the emitter could not be made");
      return;
    }
    emitters.push_back(std::move(*e));
  }
  std::int32_t alive = 0;
  for (const auto& e : emitters) {
    alive += e.num_particles;
  }
  if (alive != kEmitters * kParticlesEach) {
    state.SkipWithError("the emitters are not at their limit");
    return;
  }
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    now += kStep;
    const EmitterPlacement p = placement(now);
    for (auto& e : emitters) {
      benchmark::DoNotOptimize(e.update_particles(p, rng));
    }
  }
  const std::uint64_t after = allocations.load();
  state.counters["allocations"] = static_cast<double>(after - before);
  state.counters["particles"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kEmitters * kParticlesEach,
                         benchmark::Counter::kIsRate);
}

// As many positions moved by a velocity and a constant acceleration.
void BM_PlainIntegrationOfAsManyParticles(benchmark::State& state) {
  Ran2 rng = Ran2::from_seed(11);
  const std::size_t n = static_cast<std::size_t>(kEmitters) * kParticlesEach;
  std::vector<Vec3> position(n);
  std::vector<Vec3> velocity(n);
  for (std::size_t i = 0; i < n; ++i) {
    velocity[i] = Vec3{roll_f32(rng, -1, 1), roll_f32(rng, -1, 1), roll_f32(rng, 0, 2)};
  }
  const Vec3 gravity{0.0F, 0.0F, -9.8F};
  const auto dt = static_cast<float>(kStep);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      velocity[i] = velocity[i] + gravity * dt;
      position[i] = position[i] + velocity[i] * dt;
    }
    benchmark::DoNotOptimize(position.data());
  }
  const std::uint64_t after = allocations.load();
  state.counters["allocations"] = static_cast<double>(after - before);
}

BENCHMARK(BM_SequenceUpdate1000);
BENCHMARK(BM_PlainSlerpOfAsManyPartFrames);
BENCHMARK(BM_EmitterUpdate100AtTheirLimit);
BENCHMARK(BM_PlainIntegrationOfAsManyParticles);

}  // namespace

BENCHMARK_MAIN();
