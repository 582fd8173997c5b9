#include <ostrel/engine/engine.hpp>

#include <ostrel/engine/render/frame_values.hpp>
#include <ostrel/engine/render/frame_work.hpp>
#include <ostrel/engine/render/read_texture.hpp>

#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

namespace ostrel::engine {

namespace {

using primitives::Vec3;

float distance(Vec3 a, Vec3 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec3 moved(Vec3 p, Vec3 shift) {
  return {p.x + shift.x, p.y + shift.y, p.z + shift.z};
}

void put_word(std::array<std::byte, kLampRecordBytes>& out, std::size_t word, std::uint32_t v) {
  for (std::size_t k = 0; k < 4; ++k) {
    out[word * 4 + k] = static_cast<std::byte>(v >> (8 * k));
  }
}

void put_float(std::array<std::byte, kLampRecordBytes>& out, std::size_t word, float v) {
  put_word(out, word, std::bit_cast<std::uint32_t>(v));
}

// The thing's squared distance to the box.
float box_distance_squared(const RoomBox& box, Vec3 p) {
  const auto axis = [](float v, float lo, float hi) {
    const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0F);
    return d * d;
  };
  return axis(p.x, box.min.x, box.max.x) + axis(p.y, box.min.y, box.max.y) +
         axis(p.z, box.min.z, box.max.z);
}

constexpr float kReferenceHalfFov = 0.5122541F;
constexpr float kAboveHalfView = 0.2617994F;
constexpr float kAbovePitch = -1.569051F;
constexpr float kAboveFov = 0.5235988F;
constexpr float kAboveDepth = 250.0F;
constexpr std::uint32_t kAboveBytesPerPixel = 4;

}  // namespace

PoolCounts bridge_pool_counts(GpuClass gpu) {
  const bool integrated = gpu == GpuClass::Integrated;
  PoolCounts counts;
  counts.vertices = integrated ? 5242880 : 8388608;
  counts.indices = integrated ? 20971520 : 33554432;
  counts.instances = 262144;
  counts.visible_entries = integrated ? 1048576 : 2097152;
  counts.buckets = 65536;
  counts.mesh_entries = 65536;
  counts.terrain_cells = 65536;
  counts.cut_volumes = 262144;
  counts.cut_lists = 262144;
  counts.cell_rectangles = 65536;
  counts.dynamic_instances = 32768;
  return counts;
}

// --- the graph without interiors --------------------------------------------------------------

CellWalk CellGraph::visibility(std::optional<std::uint32_t> /*cell*/, Vec3 /*position*/,
                               float /*far*/, const glm::mat4& /*view_proj*/,
                               float /*size_factor*/) const {
  return {{kFullScreen}, std::uint32_t{0}};
}

std::uint32_t CellGraph::cell_near(std::uint32_t /*hint*/, Vec3 /*position*/) const {
  return 0;
}

std::vector<std::uint32_t> CellGraph::lamp_rooms(std::uint32_t /*slot*/, Vec3 /*position*/,
                                                 float /*reach*/) const {
  return {0};
}

std::optional<RoomBox> CellGraph::room_box(std::uint32_t /*slot*/) const {
  return std::nullopt;
}

bool CellGraph::sees_outside(std::uint32_t /*slot*/) const {
  return true;
}

void CellGraph::translate(Vec3 /*shift*/) {}

// --- lamps -------------------------------------------------------------------------------------

float Lamp::reach() const {
  return radius + std::sqrt(spread.x * spread.x + spread.y * spread.y + spread.z * spread.z);
}

namespace lamps {

std::uint32_t identity(Vec3 drawn) {
  // lround rounds halves away from zero.
  const auto tenth = [](float v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 10.0F)));
  };
  std::uint32_t v = (tenth(drawn.x) * 0x9E3779B1u) ^ (tenth(drawn.y) * 0x85EBCA77u) ^
                    (tenth(drawn.z) * 0xC2B2AE3Du);
  v = (v ^ (v >> 15)) * 0x27D4EB2Fu;
  return (v & 0xFFFFFFu) ^ (v >> 13);
}

std::array<std::byte, kLampRecordBytes> lamp_bytes(const Lamp& lamp, std::uint32_t rooms_first,
                                                   std::uint32_t rooms_count) {
  std::array<std::byte, kLampRecordBytes> out{};
  put_float(out, 0, lamp.drawn.x);
  put_float(out, 1, lamp.drawn.y);
  put_float(out, 2, lamp.drawn.z);
  put_float(out, 3, lamp.reach());
  put_float(out, 4, lamp.colour[0] * lamp.intensity);
  put_float(out, 5, lamp.colour[1] * lamp.intensity);
  put_float(out, 6, lamp.colour[2] * lamp.intensity);
  put_float(out, 7, lamp.intensity);
  put_float(out, 8, lamp.spread.x);
  put_float(out, 9, lamp.spread.y);
  put_float(out, 10, lamp.spread.z);
  put_float(out, 11, lamp.strength);
  // No shadow slot (255) until the lamp shadows exist; the identity seeds the flicker.
  put_word(out, 12, 255u | ((lamp.id & 0xFFFFFFu) << 8));
  put_word(out, 13, rooms_first);
  put_word(out, 14, rooms_count);
  put_word(out, 15, lamp.kind | (lamp.shadowed ? 0x100u : 0u));
  return out;
}

std::vector<Lamp> keep_nearest(std::vector<Lamp> near, Vec3 eye) {
  std::stable_sort(near.begin(), near.end(), [&](const Lamp& a, const Lamp& b) {
    return distance(a.drawn, eye) < distance(b.drawn, eye);
  });
  if (near.size() <= kMostNear) {
    return near;
  }
  const float d33 = distance(near[kMostNear].drawn, eye);
  const float f = std::max(d33 * 0.25F, 0.001F);
  near.resize(kMostNear);
  for (Lamp& lamp : near) {
    const float scale = std::clamp((d33 - distance(lamp.drawn, eye)) / f, 0.0F, 1.0F);
    for (float& c : lamp.colour) {
      c *= scale;
    }
    lamp.intensity *= scale;
    if (lamp.kind == 7) {
      lamp.strength *= scale;
    }
  }
  return near;
}

std::array<std::byte, kLampRecordBytes> room_box_bytes(const RoomBox& box) {
  std::array<std::byte, kLampRecordBytes> out{};
  put_float(out, 0, box.min.x);
  put_float(out, 1, box.min.y);
  put_float(out, 2, box.min.z);
  put_float(out, 4, box.max.x);
  put_float(out, 5, box.max.y);
  put_float(out, 6, box.max.z);
  return out;
}

}  // namespace lamps

namespace ambience {

SkyLight weighed_sky(SkyLight sky, const AmbienceWeighing& weighing) {
  // The tint is given in the data's colour, whose brightness this constant takes back out.
  constexpr float kTintBrightness = 0.2158605F;
  const float w = weighing.weight;
  if (weighing.tint) {
    const Rgb s = sky.sun_colour;
    const float luminance = 0.2126F * s[0] + 0.7152F * s[1] + 0.0722F * s[2];
    for (std::size_t c = 0; c < 3; ++c) {
      sky.sun_colour[c] =
          (1.0F - w) * s[c] + w * ((*weighing.tint)[c] / kTintBrightness) * luminance;
    }
  }
  if (weighing.darkening) {
    const float a = weighing.darkening_amount;
    for (Rgb* colour : {&sky.ambient_colour, &sky.sky_colour, &sky.fog_colour, &sky.sky_light}) {
      for (std::size_t c = 0; c < 3; ++c) {
        (*colour)[c] *= (1.0F - w) + w * (1.0F - a) * (*weighing.darkening)[c];
      }
    }
  }
  return sky;
}

std::uint32_t flame_word(Rgb c, float w) {
  const std::array<float, 3> t{(1.0F - w) + w * c[0], (1.0F - w) * 0.42F + w * c[1],
                               (1.0F - w) * 0.1F + w * c[2]};
  const float most = std::max({t[0], t[1], t[2], 1e-6F});
  std::uint32_t word = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const float v = std::clamp(t[k] / most, 0.0F, 1.0F);
    word |= static_cast<std::uint32_t>(std::lround(v * 255.0F)) << (8 * k);
  }
  return std::max(word, 1u);
}

}  // namespace ambience

bool Seen::sees(Vec3 position, float reach, std::uint32_t slot) const {
  if (slot < rects.size() && !empty_rect(rects[slot])) {
    return true;
  }
  if (cells == nullptr) {
    return false;
  }
  for (std::uint32_t c = 1; c < rects.size(); ++c) {
    if (empty_rect(rects[c])) {
      continue;
    }
    const std::optional<RoomBox> box = cells->room_box(c);
    if (box && box_distance_squared(*box, position) < reach * reach) {
      return true;
    }
  }
  return false;
}

// --- water -------------------------------------------------------------------------------------

std::array<double, 2> wave_phases(primitives::ServerTime clock) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  const auto wrap = [&](double v) {
    const double r = std::fmod(v, kTurn);
    return r < 0.0 ? r + kTurn : r;
  };
  return {wrap(-0.9813566949386707 * clock.value + 0.7),
          wrap(-2.6928674387642397 * clock.value + 2.1)};
}

WaterSimulation water_simulation(std::uint32_t level) {
  const std::uint32_t size = level == 0 ? 384u : (level == 1 ? 192u : 0u);
  return {size, 0.75F * static_cast<float>(1u << std::min(level, 5u))};
}

// --- the facade --------------------------------------------------------------------------------

float falls_strength(const SkyLight& sky, std::array<float, 2> precipitation) {
  const auto smooth = [](float x) { return x * x * (3.0F - 2.0F * x); };
  const float wet = std::clamp(std::max(precipitation[0], precipitation[1]), 0.0F, 1.0F);
  const float settled = sky.cloud_kind <= 1 ? 1.0F : 0.0F;
  const float high = smooth(std::clamp((sky.toward_sun[2] - 0.5F) / 0.4F, 0.0F, 1.0F));
  const float lit = smooth(std::clamp((sky.daylight - 0.02F) / 0.1F, 0.0F, 1.0F));
  return (1.0F - wet) * settled * high * lit;
}

float flame_reach(float view_distance) {
  return view_distance > 0.0F ? 150.0F * std::max(view_distance, 1.0F) : 600.0F;
}

float particle_view_factor(float view_distance) {
  return view_distance > 0.0F ? std::max(view_distance, 1.0F) : 4.0F;
}

std::array<float, 2> particle_wind(float day_share) {
  const float angle = day_share * 2.0F * std::numbers::pi_v<float>;
  const float strength = 0.55F + 0.25F * primitives::math::sinf(3.0F * angle);
  return {primitives::math::cosf(angle) * strength, primitives::math::sinf(angle) * strength};
}

Engine::Engine(Gpu gpu_in, Scene scene_in, MaterialTable materials_in, Renderer renderer_in)
    : gpu(std::move(gpu_in)),
      scene(std::move(scene_in)),
      materials(std::move(materials_in)),
      renderer(std::move(renderer_in)) {}

std::expected<Engine, EngineError> Engine::create(Gpu gpu, const PoolCounts& counts,
                                                  gpu::TextureFormat output_format,
                                                  RendererOptions options) {
  Scene scene = OSTREL_TRY(Scene::create(gpu, counts));
  MaterialTable materials = OSTREL_TRY(MaterialTable::create(gpu));
  Renderer renderer = OSTREL_TRY(Renderer::create(gpu, scene, materials, output_format, options));
  return Engine(std::move(gpu), std::move(scene), std::move(materials), std::move(renderer));
}

std::expected<void, EngineError> Engine::upload() {
  // The table counts its own uploads in the frame's tally.
  OSTREL_TRY_VOID(materials.upload(gpu));
  gpu::Queue queue = gpu.queue;
  return scene.upload(queue);
}

void Engine::gather_lamps(const Camera& camera, float frame_aspect,
                          std::span<const Lamp> fire_lamps) {
  const Seen seen{walk.rects, cells.get()};
  const std::array<Vec4, 6> planes = camera.frustum(frame_aspect);
  const float reach_limit = renderer.values.lamp_distance;
  frame_lamps.clear();
  std::vector<Lamp> near;
  std::vector<Lamp> all = lamps;
  all.insert(all.end(), particles.extra_lamps.begin(), particles.extra_lamps.end());
  particles.extra_lamps.clear();
  all.insert(all.end(), fire_lamps.begin(), fire_lamps.end());
  for (Lamp lamp : all) {
    if (lamp.slot_hint != 0 && lamp.placed) {
      lamp.placed = false;
      if (lamp.id == 0) {
        lamp.id = lamps::identity(lamp.position);
      }
      lamp.drawn = lamp.position;
      lamp.slot = cells->cell_near(lamp.slot_hint, lamp.position);
    }
    if (lamp.id == 0) {
      lamp.id = lamps::identity(lamp.drawn);
    }
    const float reach = lamp.reach();
    if (distance(lamp.drawn, camera.position) - reach >= reach_limit ||
        !seen.sees(lamp.drawn, reach, lamp.slot)) {
      continue;
    }
    near.push_back(lamp);
    const bool inside = std::all_of(planes.begin(), planes.end(), [&](const Vec4& p) {
      return p[0] * lamp.drawn.x + p[1] * lamp.drawn.y + p[2] * lamp.drawn.z + p[3] >= -reach;
    });
    if (inside) {
      if (!renderer.values.switches.lamp_shadows) {
        lamp.shadowed = false;
      }
      frame_lamps.push_back(lamp);
    }
  }
  near_lamps = lamps::keep_nearest(std::move(near), camera.position);
}

void Engine::gather_rooms() {
  // Only the lamps whose light reaches a seen room stay; a lamp that lights only rooms is held
  // to their boxes, one that lights the outdoors lights everywhere.
  std::vector<Lamp> kept;
  frame_lamp_rooms.clear();
  room_boxes.clear();
  for (const Lamp& lamp : frame_lamps) {
    if (kept.size() == renderer::kMostLamps) {
      break;
    }
    const std::vector<std::uint32_t> rooms = cells->lamp_rooms(lamp.slot, lamp.drawn, lamp.reach());
    const bool reaches_seen = std::any_of(rooms.begin(), rooms.end(), [&](std::uint32_t room) {
      return room < walk.rects.size() && !empty_rect(walk.rects[room]);
    });
    if (!reaches_seen) {
      continue;
    }
    kept.push_back(lamp);
    const bool outdoors = std::find(rooms.begin(), rooms.end(), 0u) != rooms.end();
    const auto first = static_cast<std::uint32_t>(room_boxes.size());
    if (!outdoors) {
      for (std::uint32_t room : rooms) {
        const std::optional<RoomBox> box = cells->room_box(room);
        if (box && room_boxes.size() < kMostRoomBoxes) {
          room_boxes.push_back(*box);
        }
      }
    }
    const auto count = static_cast<std::uint32_t>(room_boxes.size()) - first;
    frame_lamp_rooms.push_back({count == 0 ? 0u : first, count});
  }
  frame_lamps = std::move(kept);
  // The boxes follow the lamps in the same array.
  for (auto& [first, count] : frame_lamp_rooms) {
    if (count != 0) {
      first += static_cast<std::uint32_t>(frame_lamps.size());
    }
  }
}

void Engine::gather_flames(const Camera& camera, std::span<const Flame> fire_cards) {
  const Seen seen{walk.rects, cells.get()};
  const std::size_t room = kMostFlames - std::min(fire_cards.size(), kMostFlames);
  frame_flames = flames::frame_flames(
      flames, camera.position, flame_reach(renderer.values.view_distance),
      [&](Vec3 p, float reach, std::uint32_t slot) { return seen.sees(p, reach, slot); }, room);
  frame_flames.insert(
      frame_flames.end(), fire_cards.begin(),
      fire_cards.begin() + static_cast<std::ptrdiff_t>(std::min(fire_cards.size(), kMostFlames)));
}

void Engine::tint_by_ambience() {
  if (!ambience_now) {
    return;
  }
  for (std::vector<Lamp>* list : {&frame_lamps, &near_lamps}) {
    for (Lamp& lamp : *list) {
      if (!lamp.no_tint) {
        world->tint_lamp(*ambience_now, lamp);
      }
    }
  }
  if (ambience_now->flame_colour && ambience_now->weight > 0.0F) {
    const std::uint32_t word =
        ambience::flame_word(*ambience_now->flame_colour, ambience_now->weight);
    for (Flame& flame : frame_flames) {
      if (flame.colour == 0 && flame.kind < 2) {
        flame.colour = word;
      }
    }
  }
}

void Engine::refresh_caches(const Camera& camera) {
  // The ground grid, kept while the eye stays within 16 units across the ground of where it was
  // built from as many triangles.
  const Vec3 eye = camera.position;
  const float moved_across = std::hypot(eye.x - ground_grid.eye.x, eye.y - ground_grid.eye.y);
  if (!ground_grid.valid || ground_grid.triangles != ground_tris.size() ||
      moved_across > kGridMove) {
    ground_grid.grid = world->ground_grid(eye.x, eye.y, ground_tris);
    ground_grid.valid = true;
    ground_grid.eye = eye;
    ground_grid.triangles = ground_tris.size();
    ++ground_grid.generation;
  }
  // The snow share, with precipitation over land.
  if (!renderer.values.weather || !land) {
    renderer.values.snow_share = 0.0F;
    return;
  }
  if (!snow_share || distance(eye, snow_share->eye) >= kSnowMove ||
      snow_share->frames >= kSnowFrames) {
    snow_share = SnowShareCache{eye, 0, world->snow_share(eye)};
  } else {
    ++snow_share->frames;
  }
  renderer.values.snow_share = snow_share->value;
}

std::expected<FrameGathering, EngineError> Engine::gather(const Camera& camera, const SkyLight& sky,
                                                          std::uint32_t width,
                                                          std::uint32_t height) {
  // 2 and 3. The view and the portal walk.
  aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1u));
  const glm::mat4 view_proj = renderer::to_glm(camera.view_projection(aspect));
  const float size_factor = renderer.values.view_distance > 0.0F
                                ? std::tan(camera.fov / 2.0F) / std::tan(kReferenceHalfFov) * 0.25F
                                : 0.0F;
  walk = cells->visibility(camera.cell, camera.position, camera.far, view_proj, size_factor);
  gpu::Queue queue = gpu.queue;
  OSTREL_TRY_VOID(scene.write_cell_rects(queue, walk.rects));
  outside_seen = !walk.rects.empty() && !empty_rect(walk.rects[0]);
  // 4. The far terrain draws in the view, or nowhere when the outdoors is not seen.
  if (far) {
    if (outside_seen) {
      std::array<glm::vec4, 6> planes;
      const std::array<Vec4, 6> frustum = camera.frustum(aspect);
      for (std::size_t i = 0; i < planes.size(); ++i) {
        planes[i] = {frustum[i][0], frustum[i][1], frustum[i][2], frustum[i][3]};
      }
      world->far_update(planes);
    } else {
      const std::array<glm::vec4, 1> nowhere{glm::vec4{0.0F, 0.0F, 0.0F, -1.0F}};
      world->far_update(nowhere);
    }
  }
  // 5. The cut reaches for this view.
  world->write_cut_reaches({cells.get(), walk.rects, camera.position});
  // 6. Whether the eye sees the sky, and the ambience it stands in.
  const bool sees_sky =
      !walk.eye_slot || *walk.eye_slot == 0 || cells->sees_outside(*walk.eye_slot);
  ambience_now.reset();
  if (sees_sky && land) {
    ambience_now = world->weigh_ambience(*land, camera.position);
  }
  const SkyLight frame_sky = ambience_now ? ambience::weighed_sky(sky, *ambience_now) : sky;
  // 7. The ground under the eye, without the land's height.
  renderer.values.ground_under_eye = camera.position.z - 2.0F;
  // 8. The bodies of fire: the effects' taken, the world's copied.
  const Seen seen{walk.rects, cells.get()};
  const SeenTest sees = [&](Vec3 p, float reach, std::uint32_t slot) {
    return seen.sees(p, reach, slot);
  };
  std::vector<BodyOfFire> bodies = std::move(particles.bodies_of_fire);
  particles.bodies_of_fire.clear();
  bodies.insert(bodies.end(), bodies_of_fire.begin(), bodies_of_fire.end());
  const std::array<Vec4, 6> frustum = camera.frustum(aspect);
  const BodiesOfFire fire =
      body_fire::frame(bodies, frustum, camera.position, sees, body_fire::kMostBodies);
  // 9 to 11. The lamps.
  gather_lamps(camera, aspect, fire.lamps);
  // 12. The flames, the bodies' cards last.
  gather_flames(camera, fire.cards);
  // 13. The particles' wind and switches.
  const primitives::ServerTime clock = renderer.values.clock;
  const bool weather = renderer.values.weather;
  particles.wind = particle_wind(sky.day_share);
  particles.gust = renderer::gust(clock, 0.0F);
  particles.precipitation = weather ? world->precipitation() : std::array<float, 2>{};
  particles.snow_share = renderer.values.snow_share;
  particles.view_factor = particle_view_factor(renderer.values.view_distance);
  particles.flames_gathered = true;
  particles.fountains_run = true;
  FrameGathering out;
  // 15. The particles round the eye, and their lamps.
  if (particles.on) {
    particles.step(clock, camera.position);
    particles.collect(camera.position, frustum, sees);
    for (const Lamp& lamp : particles.particle_lamps) {
      if (frame_lamps.size() == renderer::kMostLamps) {
        break;
      }
      frame_lamps.push_back(lamp);
    }
    // 16. The falls, as strong as the weather and the daylight let them.
    const float strength = falls_strength(frame_sky, particles.precipitation);
    out.falls = world->frame_falls(strength, land ? &*land : nullptr, camera.position);
  } else {
    particles.drawn = 0;
  }
  // 17. The jets; what was spilt is gathered with them.
  const std::span<const std::byte> jets =
      fountains::frame_jets(clock, particles, camera.position, frustum, sees);
  out.jets.assign(jets.begin(), jets.end());
  particles.spills.clear();
  // 18. The lamps that light a seen room, with the boxes of the rooms they light.
  gather_rooms();
  // 19. The ambience's tint of lamps and flames.
  tint_by_ambience();
  std::vector<std::byte>& lamp_bytes = out.lamps;
  lamp_bytes.reserve((frame_lamps.size() + room_boxes.size()) * kLampRecordBytes);
  for (std::size_t i = 0; i < frame_lamps.size(); ++i) {
    const auto bytes =
        lamps::lamp_bytes(frame_lamps[i], frame_lamp_rooms[i][0], frame_lamp_rooms[i][1]);
    lamp_bytes.insert(lamp_bytes.end(), bytes.begin(), bytes.end());
  }
  for (const RoomBox& box : room_boxes) {
    const auto bytes = lamps::room_box_bytes(box);
    lamp_bytes.insert(lamp_bytes.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::byte>& flame_bytes = out.flames;
  flame_bytes.reserve(frame_flames.size() * kFlameRecordBytes);
  for (const Flame& flame : frame_flames) {
    const auto bytes = engine::flame_bytes(flame);
    flame_bytes.insert(flame_bytes.end(), bytes.begin(), bytes.end());
  }
  // 20. The water lifts of the feet.
  frame_water_lifts = water_lifts(camera.position);
  // 21 and 22. The ground grid and the snow share.
  refresh_caches(camera);
  // 23. The snow trails under the feet.
  world->step_trails(clock, feet, land ? &*land : nullptr);
  // 24 and 25. The ambient and the frame.
  RenderInputs& inputs = out.inputs;
  inputs.cell_rects = walk.rects;
  inputs.lamps = lamp_bytes;
  inputs.lamp_count = frame_lamps.size();
  inputs.room_box_count = room_boxes.size();
  inputs.ambience = ambience_now ? std::optional<AmbienceState>(ambience_now->state) : std::nullopt;
  inputs.flames = flame_bytes;
  inputs.falls = out.falls;
  inputs.jets = out.jets;
  inputs.particles = particles.bytes;
  inputs.far = far;
  inputs.feet = feet;
  inputs.camera = camera;
  inputs.sky = frame_sky;
  inputs.indoor = renderer::indoor_physical(frame_sky, sees_sky, !frame_lamps.empty());
  if (sees_sky) {
    for (std::size_t c = 0; c < 3; ++c) {
      inputs.ambient[c] = frame_sky.ambient_colour[c] + 0.2F * frame_sky.ambient_boost;
    }
  } else {
    inputs.ambient.fill(frame_lamps.empty() ? 0.6F : 0.2F);
  }
  inputs.outside_seen = outside_seen;
  inputs.sealed = !sees_sky;
  return out;
}

std::expected<void, EngineError> Engine::render_with(const Camera& camera, const SkyLight& sky,
                                                     const gpu::TextureView& output,
                                                     std::uint32_t width, std::uint32_t height) {
  // 1. The uploads, timed.
  const auto start = frame_work::Clock::now();
  OSTREL_TRY_VOID(upload());
  frame_work::current().upload_ms += frame_work::ms_since(start);
  const FrameGathering gathered = OSTREL_TRY(gather(camera, sky, width, height));
  OSTREL_TRY_VOID(renderer.render(gpu, scene, materials, gathered.inputs, output, width, height));
  scene.settle();
  return {};
}

std::optional<float> Engine::water_surface_at(Vec3 eye, float x, float y) {
  if (!land) {
    return std::nullopt;
  }
  const WaterSimulation simulation = water_simulation(water_level);
  return world->water_height_at(*land, wave_phases(renderer.values.clock), eye, x, y,
                                simulation.size, simulation.cell);
}

std::vector<float> Engine::water_lifts(Vec3 eye) {
  std::vector<float> lifts(feet.size(), 0.0F);
  if (!land) {
    return lifts;
  }
  for (std::size_t i = 0; i < feet.size(); ++i) {
    const Vec3 foot = feet[i];
    if (std::hypot(foot.x - eye.x, foot.y - eye.y) > kLiftReach) {
      continue;
    }
    const std::optional<float> still = world->still_water_at(*land, foot.x, foot.y);
    if (!still) {
      continue;
    }
    const std::optional<float> surface = water_surface_at(eye, foot.x, foot.y);
    lifts[i] = surface ? std::max(*surface - *still, 0.0F) : 0.0F;
  }
  return lifts;
}

void Engine::clear_world() {
  scene.clear_world();
  cells = std::make_unique<CellGraph>();
  walk = {{kFullScreen}, std::nullopt};
  lamps.clear();
  feet.clear();
  frame_lamps.clear();
  flames.clear();
  frame_flames.clear();
  bodies_of_fire.clear();
  frame_lamp_rooms.clear();
  room_boxes.clear();
  ambience_now.reset();
  particles = Particles{};
  ground_tris.clear();
  ground_grid = GroundGridCache{};
  snow_share.reset();
  far.reset();
  world = std::make_unique<FrameWorld>();
  near_lamps.clear();
  land.reset();
  renderer.reset_position_caches();
}

std::expected<void, EngineError> Engine::translate(Vec3 shift) {
  cells->translate(shift);
  world->translate_cuts(shift);
  for (Lamp& lamp : lamps) {
    // The identity stays with the lamp's place before the move.
    if (lamp.id == 0) {
      lamp.id = lamps::identity(lamp.placed ? lamp.position : lamp.drawn);
    }
    lamp.position = moved(lamp.position, shift);
    lamp.drawn = moved(lamp.drawn, shift);
  }
  for (Vec3& foot : feet) {
    foot = moved(foot, shift);
  }
  for (Flame& flame : flames) {
    flame.base = moved(flame.base, shift);
  }
  for (BodyOfFire& body : bodies_of_fire) {
    body.centre = moved(body.centre, shift);
    for (Flame& card : body.cards) {
      card.base = moved(card.base, shift);
    }
    for (Lamp& lamp : body.lamps) {
      lamp.position = moved(lamp.position, shift);
      lamp.drawn = moved(lamp.drawn, shift);
    }
  }
  for (GroundTriangle& triangle : ground_tris) {
    for (Vec3& corner : triangle.corners) {
      corner = moved(corner, shift);
    }
  }
  ground_grid.valid = false;
  snow_share.reset();
  world->far_translate(shift);
  if (land) {
    land->origin[0] += shift.x;
    land->origin[1] += shift.y;
    OSTREL_TRY_VOID(renderer.set_land(gpu, *land));
    ++land_generation;
  }
  renderer.reset_position_caches();
  return {};
}

// --- the picture from above --------------------------------------------------------------------

Camera above_camera(const AboveRequest& request) {
  const float h = (request.extent * 0.5F) / std::tan(kAboveHalfView);
  Camera camera;
  camera.cell = std::nullopt;
  camera.position = {request.x, request.y, request.ground + h};
  camera.yaw = 0.0F;
  camera.pitch = kAbovePitch;
  camera.fov = kAboveFov;
  camera.near = std::max(h - kAboveDepth, 1.0F);
  camera.far = h + kAboveDepth;
  return camera;
}

std::expected<bool, EngineError> Engine::draw_above(const AboveRequest& request,
                                                    const SkyLight& sky) {
  // 1. One picture at a time, and none of no size.
  if ((above_ && above_->pending) || request.size == 0) {
    return false;
  }
  // 2 and 3. The uploads, and the second renderer when there is none.
  OSTREL_TRY_VOID(upload());
  if (!above_) {
    Renderer second =
        OSTREL_TRY(Renderer::create(gpu, scene, materials, gpu::TextureFormat::Rgba8UnormSrgb));
    above_.emplace(Above{std::move(second), std::nullopt, {}, {}, std::nullopt});
  }
  Above& above = *above_;
  // 4. The main renderer's settings, with the weather and lamps off at a fixed scale of 1.
  const Camera camera = above_camera(request);
  above.renderer.values = renderer.values;
  above.renderer.values.weather = false;
  above.renderer.values.switches.lamps = false;
  above.renderer.values.fixed_scale = 1.0F;
  above.renderer.values.view_distance = 0.0F;
  above.renderer.values.far_distance = camera.far;
  // 5. The land of this generation, once.
  if (land && above.land_generation != land_generation) {
    OSTREL_TRY_VOID(above.renderer.set_land(gpu, *land));
    above.land_generation = land_generation;
  }
  // 7. The picture, kept while its size holds.
  if (!above.picture || above.picture.size().width != request.size) {
    gpu::TextureDescriptor picture;
    picture.label = "above";
    picture.size = {request.size, request.size, 1};
    picture.format = gpu::TextureFormat::Rgba8UnormSrgb;
    picture.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    above.picture = OSTREL_TRY(device_result(gpu.device.create_texture(picture)));
    above.picture_view = OSTREL_TRY(device_result(above.picture.create_view()));
  }
  // 8. The walk for this camera, square and without the size factor.
  const glm::mat4 view_proj = renderer::to_glm(camera.view_projection(1.0F));
  CellWalk above_walk =
      cells->visibility(camera.cell, camera.position, camera.far, view_proj, 0.0F);
  gpu::Queue queue = gpu.queue;
  OSTREL_TRY_VOID(scene.write_cell_rects(queue, above_walk.rects));
  // 9. An empty frame record under the caller's light.
  RenderInputs inputs;
  inputs.cell_rects = above_walk.rects;
  inputs.camera = camera;
  inputs.sky = sky;
  inputs.indoor = renderer::indoor_physical(sky, true, false);
  inputs.ambient = sky.ambient_colour;
  inputs.outside_seen = above_walk.rects.empty() || !empty_rect(above_walk.rects[0]);
  OSTREL_TRY_VOID(above.renderer.render(gpu, scene, materials, inputs, above.picture_view,
                                        request.size, request.size));
  // 10. The read-back, mapped when the GPU is done.
  AbovePending pending;
  pending.request = request;
  pending.padded_row = padded_row_bytes(std::uint64_t{request.size} * kAboveBytesPerPixel);
  pending.buffer = OSTREL_TRY(device_result(
      gpu.device.create_buffer({"above readback", pending.padded_row * request.size,
                                gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst, false})));
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("above readback");
  encoder.copy_texture_to_buffer(
      {above.picture, 0, {}},
      {pending.buffer, {0, static_cast<std::uint32_t>(pending.padded_row), request.size}},
      {request.size, request.size, 1});
  const gpu::CommandBuffer commands =
      OSTREL_TRY(device_result("recording the picture's read-back", encoder.finish()));
  OSTREL_TRY(device_result("submitting the picture's read-back", queue.submit(commands)));
  pending.buffer.map_async(
      gpu::MapMode::Read, 0, 0,
      [done = pending.done, failed = pending.failed](std::expected<void, gpu::GpuError> result) {
        // A failed mapping is recorded too, so that the picture is given
        // up instead of waited for without end.
        if (!result) {
          failed->store(true, std::memory_order_release);
        }
        done->store(true, std::memory_order_release);
      });
  above.pending = std::move(pending);
  return true;
}

void Engine::complete_above_for_testing(bool mapped) {
  if (above_ && above_->pending) {
    if (!mapped) {
      above_->pending->failed->store(true, std::memory_order_release);
    }
    above_->pending->done->store(true, std::memory_order_release);
  }
}

std::optional<AbovePixels> Engine::take_above() {
  if (!above_ || !above_->pending) {
    return std::nullopt;
  }
  AbovePending& pending = *above_->pending;
  if (!pending.done->load(std::memory_order_acquire)) {
    // One poll that does not wait; a device that cannot be polled has nothing ready either.
    const auto polled = gpu.device.poll(gpu::PollType::Poll);
    if (!polled || !pending.done->load(std::memory_order_acquire)) {
      return std::nullopt;
    }
  }
  AbovePending taken = std::move(*above_->pending);
  above_->pending.reset();
  if (taken.failed->load(std::memory_order_acquire)) {
    return std::nullopt;
  }
  const std::uint32_t size = taken.request.size;
  AbovePixels out{
      taken.request.x, taken.request.y, taken.request.ground, taken.request.extent, size, {}};
  if (auto range = taken.buffer.mapped_range()) {
    out.pixels =
        unpad_rows(*range, taken.padded_row, std::uint64_t{size} * kAboveBytesPerPixel, size);
    taken.buffer.unmap();
  }
  return out;
}

}  // namespace ostrel::engine
