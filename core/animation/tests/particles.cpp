#include <ostrel/animation/particles.hpp>

#include "emitter_info.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::animation {
namespace {

using primitives::Quat;

EmitterPlacement at(double time, Vec3 position = Vec3{}, bool active = true) {
  EmitterPlacement p;
  p.time = LocalTime{time};
  p.parent_frame = Frame{position, Quat{0.9238795F, 0.0F, 0.0F, 0.3826834F}};
  p.position = position;
  p.active = active;
  return p;
}

// Every particle's frame, scale and translucency as bits, slot by slot.
std::vector<std::uint32_t> bits_of(const ParticleManager& manager) {
  std::vector<std::uint32_t> out;
  const auto put = [&](float f) { out.push_back(std::bit_cast<std::uint32_t>(f)); };
  for (const auto& [id, e] : manager.emitters) {
    out.push_back(id);
    for (const auto& slot : e.particles) {
      if (!slot) {
        out.push_back(0xDEAD);
        continue;
      }
      const Frame& f = slot->frame;
      for (const float v : {f.origin.x, f.origin.y, f.origin.z, f.rotation.w, f.rotation.x,
                            f.rotation.y, f.rotation.z, slot->scale, slot->trans}) {
        put(v);
      }
    }
  }
  return out;
}

std::vector<std::uint32_t> run(std::uint32_t seed) {
  Ran2 rng = Ran2::from_seed(seed);
  ParticleManager m;
  for (std::int32_t type = 0; type <= 12; ++type) {
    auto info = smoke(type);
    info->initial_particles = 3;
    (void)m.create_particle_emitter(info, -1, Frame{Vec3{0.1F, 0.2F, 0.3F}, Quat{}}, 0, at(0.0),
                                    rng);
  }
  std::vector<std::uint32_t> all;
  for (int step = 1; step <= 60; ++step) {
    const double t = step / 30.0 * 4.0;
    m.update_particles_with_part_frames(at(t, Vec3{static_cast<float>(step) * 0.1F, 0, 0}), {},
                                        rng);
    const auto bits = bits_of(m);
    all.insert(all.end(), bits.begin(), bits.end());
  }
  return all;
}

TEST(Particles, TheSameSeedGivesTheSameParticlesToTheBit) {
  const auto first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));
  EXPECT_GT(first.size(), 13U * 60U);
}

TEST(Particles, AnOffsetAlongItsDirectionTakesThreeDrawsNotFour) {
  Ran2 rng = Ran2::from_seed(3);
  Ran2 ahead = rng;
  const float u1 = primitives::roll_f32(ahead, -1.0F, 1.0F);
  const float u2 = primitives::roll_f32(ahead, -1.0F, 1.0F);
  const float u3 = primitives::roll_f32(ahead, -1.0F, 1.0F);
  const float len = std::sqrt((u3 * u3 + u2 * u2) + u1 * u1);
  ParticleEmitterInfo info = *smoke();
  info.offset_dir = Vec3{u3 / len, u2 / len, u1 / len};
  EXPECT_EQ(get_random_offset(info, rng), Vec3{});
  EXPECT_EQ(rng, ahead);

  // Otherwise a fourth draw sets the length within the offset range.
  info.offset_dir = Vec3{0.0F, 0.0F, 1.0F};
  Ran2 four = Ran2::from_seed(3);
  const Vec3 v = get_random_offset(info, four);
  Ran2 counted = Ran2::from_seed(3);
  for (int i = 0; i < 4; ++i) {
    (void)primitives::draw(counted);
  }
  EXPECT_EQ(four, counted);
  EXPECT_EQ(v.z, 0.0F);
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  EXPECT_GE(l, info.min_offset - 1e-6F);
  EXPECT_LE(l, info.max_offset + 1e-6F);
}

TEST(Particles, BirthParamsAreClamped) {
  ParticleEmitterInfo info = *smoke();
  info.lifespan = 0.2;
  info.lifespan_rand = 5.0;
  info.scale_rand = 50.0F;
  info.trans_rand = 3.0F;
  Ran2 rng = Ran2::from_seed(11);
  bool saw_zero_life = false;
  for (int i = 0; i < 200; ++i) {
    const BirthParams p = draw_birth_params(info, rng);
    EXPECT_GE(p.lifespan, 0.0);
    saw_zero_life = saw_zero_life || p.lifespan == 0.0;
    for (const float s : {p.start_scale, p.final_scale}) {
      EXPECT_GE(s, 0.1F);
      EXPECT_LE(s, 10.0F);
    }
    for (const float t : {p.start_trans, p.final_trans}) {
      EXPECT_GE(t, 0.0F);
      EXPECT_LE(t, 1.0F);
    }
  }
  EXPECT_TRUE(saw_zero_life);
}

TEST(Particles, BirthsByTimeAreStrictlyLaterThanTheRate) {
  auto info = smoke();
  Ran2 rng = Ran2::from_seed(1);
  auto e = ParticleEmitter::create(1, info, -1, Frame{}, at(0.0), rng);
  ASSERT_TRUE(e.has_value());
  std::vector<std::int32_t> counts;
  for (int k = 1; k <= 4; ++k) {
    ASSERT_TRUE(e->update_particles(at(0.2 * k), rng));
    counts.push_back(e->num_particles);
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(e->last_emit_time, LocalTime{0.2 * 3});
  // Equal to the rate never births.
  auto again = ParticleEmitter::create(2, info, -1, Frame{}, at(1.0), rng);
  ASSERT_TRUE(again->update_particles(at(1.5), rng));
  EXPECT_EQ(again->num_particles, 0);
}

TEST(Particles, BirthsByDistanceOnePerUpdate) {
  auto info = smoke();
  info->emitter_type = 2;
  info->birthrate = 1.0;
  Ran2 rng = Ran2::from_seed(1);
  auto e = ParticleEmitter::create(1, info, -1, Frame{}, at(0.0), rng);
  const std::vector<float> xs{0.5F, 0.9F, 1.2F, 1.5F, 10.0F, 10.5F};
  std::vector<std::int32_t> counts;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    ASSERT_TRUE(e->update_particles(at(0.01 * static_cast<double>(i + 1), Vec3{xs[i], 0, 0}), rng));
    counts.push_back(e->num_particles);
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(e->last_emit_position, (Vec3{10.0F, 0.0F, 0.0F}));
}

TEST(Particles, LimitsStopTheEmitter) {
  Ran2 rng = Ran2::from_seed(5);
  auto counted = smoke();
  counted->total_particles = 5;
  counted->initial_particles = 5;
  counted->lifespan = 1.0;
  counted->lifespan_rand = 0.0;
  auto e = ParticleEmitter::create(1, counted, -1, Frame{}, at(0.0), rng);
  ASSERT_EQ(e->num_particles, 5);
  EXPECT_TRUE(e->update_particles(at(0.1), rng));
  EXPECT_TRUE(e->stopped);
  EXPECT_EQ(e->num_particles, 5);
  EXPECT_TRUE(e->update_particles(at(0.9), rng));
  EXPECT_FALSE(e->update_particles(at(1.0), rng));  // all five have died

  auto timed = smoke();
  timed->total_seconds = 2.0;
  auto t = ParticleEmitter::create(2, timed, -1, Frame{}, at(10.0), rng);
  EXPECT_TRUE(t->update_particles(at(12.0), rng));
  EXPECT_FALSE(t->stopped);
  EXPECT_TRUE(t->update_particles(at(12.01), rng));
  EXPECT_TRUE(t->stopped);
}

TEST(Particles, InitialBirthsStopAtTheSlotCount) {
  auto info = smoke();
  info->initial_particles = 50;
  info->max_particles = 4;
  Ran2 rng = Ran2::from_seed(9);
  Ran2 expected = rng;
  auto e = ParticleEmitter::create(1, info, -1, Frame{}, at(0.0), rng);
  EXPECT_EQ(e->num_particles, 4);
  EXPECT_EQ(e->total_emitted, 4);
  for (int i = 0; i < 4; ++i) {
    (void)draw_birth_params(*info, expected);
  }
  EXPECT_EQ(rng, expected);
}

TEST(Particles, PausingFreezesEndlessEmittersAndAgesLimitedOnes) {
  Ran2 rng = Ran2::from_seed(2);
  auto endless = smoke();
  endless->initial_particles = 2;
  endless->lifespan = 100.0;
  auto e = ParticleEmitter::create(1, endless, -1, Frame{}, at(0.0), rng);
  ASSERT_TRUE(e->update_particles(at(1.0), rng));
  const double age_before = e->particles[0]->age;
  ASSERT_TRUE(e->update_particles(at(6.0, Vec3{}, false), rng));
  ASSERT_TRUE(e->update_particles(at(11.0, Vec3{}, false), rng));
  EXPECT_TRUE(e->paused);
  ASSERT_TRUE(e->update_particles(at(11.5), rng));
  EXPECT_FALSE(e->paused);
  EXPECT_NEAR(e->particles[0]->age, age_before + 0.5, 1e-9);

  auto limited = smoke();
  limited->initial_particles = 2;
  limited->lifespan = 100.0;
  limited->total_particles = 100;
  auto l = ParticleEmitter::create(2, limited, -1, Frame{}, at(0.0), rng);
  ASSERT_TRUE(l->update_particles(at(1.0), rng));
  const std::int32_t emitted = l->total_emitted;
  const std::int32_t alive = l->num_particles;
  ASSERT_TRUE(l->update_particles(at(11.0, Vec3{}, false), rng));
  EXPECT_NEAR(l->particles[0]->age, 11.0, 1e-9);
  EXPECT_EQ(l->total_emitted, emitted + 1);  // counted while paused
  EXPECT_EQ(l->num_particles, alive);        // but not made
}

TEST(Particles, ALifespanOfZeroDiesAtTheFirstUpdate) {
  auto info = smoke();
  info->lifespan = 0.0;
  info->lifespan_rand = 0.0;
  info->initial_particles = 1;
  Ran2 rng = Ran2::from_seed(4);
  auto e = ParticleEmitter::create(1, info, -1, Frame{}, at(0.0), rng);
  ASSERT_EQ(e->num_particles, 1);
  EXPECT_EQ(e->particles[0]->scale, e->particles[0]->final_scale);  // frac 1 past the lifespan
  EXPECT_TRUE(e->update_particles(at(0.01), rng));
  EXPECT_EQ(e->num_particles, 0);
}

TEST(Particles, ExplodeAndImplodeBirthRules) {
  Ran2 rng = Ran2::from_seed(6);
  BirthParams params;
  params.offset = Vec3{1.0F, 2.0F, 3.0F};
  params.c = Vec3{};
  const Particle explode = Particle::init(Frame{}, Frame{}, params, 6, rng, LocalTime{0.0});
  EXPECT_EQ(explode.c, Vec3{});
  params.c = Vec3{2.0F, 0.5F, -1.0F};
  const Particle implode = Particle::init(Frame{}, Frame{}, params, 7, rng, LocalTime{0.0});
  EXPECT_EQ(implode.offset, implode.c);
  EXPECT_EQ(implode.offset, (Vec3{1.0F * 2.0F, 2.0F * 0.5F, 3.0F * -1.0F}));
  const Particle exploding = Particle::init(Frame{}, Frame{}, params, 6, rng, LocalTime{0.0});
  EXPECT_NEAR(std::sqrt(primitives::dot(exploding.c, exploding.c)), 1.0F, 1e-5F);
}

TEST(Particles, PathsMoveFromTheBirthPoint) {
  BirthParams params;
  params.a = Vec3{1.0F, 0.0F, 0.0F};
  params.b = Vec3{0.0F, 0.0F, -2.0F};
  params.lifespan = 10.0;
  const Frame parent{Vec3{5.0F, 5.0F, 0.0F}, Quat{0.70710677F, 0.0F, 0.0F, 0.70710677F}};
  Ran2 rng = Ran2::from_seed(1);
  struct Case {
    std::int32_t type;
    Vec3 expected;
  };
  const float t = 2.0F;
  const std::vector<Case> cases{
      {1, Vec3{5.0F, 5.0F, 0.0F}},
      {12, Vec3{5.0F + t, 5.0F, 0.0F}},  // global velocity
      {2, Vec3{5.0F, 5.0F + t, 0.0F}},   // turned into the parent's axes
      {10, Vec3{5.0F + t, 5.0F, -2.0F * 0.5F * t * t}},
  };
  for (const auto& c : cases) {
    Particle p = Particle::init(parent, Frame{}, params, c.type, rng, LocalTime{1.0});
    p.update(c.type, false, parent, LocalTime{1.0 + t});
    EXPECT_NEAR(p.frame.origin.x, c.expected.x, 1e-5F) << c.type;
    EXPECT_NEAR(p.frame.origin.y, c.expected.y, 1e-5F) << c.type;
    EXPECT_NEAR(p.frame.origin.z, c.expected.z, 1e-5F) << c.type;
  }
}

TEST(ParticleManager, IdsReplacementDestructionAndTranslation) {
  Ran2 rng = Ran2::from_seed(1);
  ParticleManager m;
  auto info = smoke();
  info->initial_particles = 2;
  const auto a = m.create_particle_emitter(info, -1, Frame{}, 0, at(0.0), rng);
  const auto b = m.create_particle_emitter(info, -1, Frame{}, 0, at(0.0), rng);
  EXPECT_EQ(a, (CreatedEmitter{true, ParticleManager::kFirstAutomaticId}));
  EXPECT_EQ(b, (CreatedEmitter{true, ParticleManager::kFirstAutomaticId + 1}));
  EXPECT_TRUE(m.create_particle_emitter(info, -1, Frame{}, 7, at(0.0), rng).created);
  auto no_mesh = smoke();
  no_mesh->hw_gfxobj_id = DataId{0};
  EXPECT_EQ(m.create_particle_emitter(no_mesh, -1, Frame{}, 7, at(0.0), rng),
            (CreatedEmitter{false, 7}));
  EXPECT_EQ(m.emitters.count(7), 0U);  // the old one is gone all the same
  EXPECT_FALSE(m.destroy_particle_emitter(0));
  EXPECT_EQ(m.emitters.size(), 2U);
  EXPECT_TRUE(m.destroy_particle_emitter(a.id));
  EXPECT_FALSE(m.destroy_particle_emitter(a.id));

  const ParticleEmitter& e = m.emitters.at(b.id);
  const Vec3 before = e.particles[0]->frame.origin;
  const Vec3 position = e.position;
  const Vec3 delta{192.0F, -192.0F, 0.0F};
  m.translate(delta);
  EXPECT_EQ(e.particles[0]->frame.origin, before + delta);
  EXPECT_EQ(e.position, position + delta);

  m.stop_all();
  EXPECT_TRUE(m.emitters.at(b.id).stopped);
}

TEST(ParticleManager, EmittersRideTheirPartsAndFinishedOnesAreRemoved) {
  Ran2 rng = Ran2::from_seed(1);
  ParticleManager m;
  auto info = smoke();
  info->initial_particles = 1;
  info->lifespan = 1.0;
  info->lifespan_rand = 0.0;
  const Frame offset{Vec3{0.0F, 1.0F, 0.0F}, Quat{}};
  const auto on_part = m.create_particle_emitter(info, 1, offset, 0, at(0.0), rng);
  const auto on_object = m.create_particle_emitter(info, 5, offset, 0, at(0.0), rng);
  std::vector<PhysicsPart> parts(2);
  parts[1].frame = Frame{Vec3{3.0F, 4.0F, 5.0F}, Quat{}};
  const EmitterPlacement place = at(0.5, Vec3{}, true);
  m.update_particles_with_part_frames(place, parts, rng);
  EXPECT_EQ(m.emitters.at(on_part.id).position, (Vec3{3.0F, 5.0F, 5.0F}));
  const Frame& object = place.parent_frame;
  const Vec3 expected =
      object.origin + primitives::localtoglobal(Frame{Vec3{}, object.rotation}, offset.origin);
  EXPECT_EQ(m.emitters.at(on_object.id).position, expected);
  m.stop_all();
  m.update_particles_with_part_frames(at(2.0), parts, rng);
  EXPECT_TRUE(m.emitters.empty());
}

TEST(ParticleTypes, NamesAsTheGameGivesThem) {
  EXPECT_EQ(particle_type_name(ParticleType::ParabolicLVGAGR), "ParabolicLVGAGR");
  EXPECT_EQ(particle_type_name(ParticleType::NumParticleType), "NumParticleType");
  EXPECT_EQ(particle_type_name(ParticleType::GlobalVelocity), "GlobalVelocity");
  EXPECT_EQ(emitter_type_name(EmitterType::BirthratePerMeter), "BirthratePerMeter");
}

}  // namespace
}  // namespace ostrel::animation
