#include <ostrel/animation/part_array.hpp>

#include <algorithm>
#include <cmath>

namespace ostrel::animation {

namespace {

Vec3 scaled(const Vec3& v, const Vec3& s) {
  return Vec3{v.x * s.x, v.y * s.y, v.z * s.z};
}

GfxObjOutcome found(Shared<DegradeInfo> table, std::optional<DataId> palette) {
  return GfxObjOutcome{GfxObjOutcome::Kind::Found, std::move(table), palette};
}

GfxObjOutcome missing() {
  return GfxObjOutcome{GfxObjOutcome::Kind::Missing, nullptr, std::nullopt};
}

// The part frames of frame j of a node, when j is a frame of it.
const AnimFrame* node_frame(const Sequence& sequence, std::size_t node, std::int32_t j) {
  if (node >= sequence.animations.size() || j < 0) {
    return nullptr;
  }
  const AnimationData& anim = *sequence.animations[node].anim;
  const auto index = static_cast<std::uint32_t>(j);
  if (index >= anim.num_frames || index >= anim.part_frames.size()) {
    return nullptr;
  }
  return &anim.part_frames[index];
}

}  // namespace

GfxObjOutcome PhysicsPart::load_gfxobj_array(DataId id, const AnimAssets& assets) {
  const GfxObjLookup l = assets.gfxobj(id);
  if (l.outcome == GfxObjLookup::Outcome::Missing) {
    return missing();
  }
  if (l.outcome == GfxObjLookup::Outcome::NoAnswer) {
    return GfxObjOutcome{};
  }
  if (!l.did_degrade) {
    return found(nullptr, l.palette);
  }
  auto table = assets.degrade_info(*l.did_degrade);
  if (!table) {
    return found(nullptr, l.palette);
  }
  if (table->degrades.empty() || table->degrades.front().gfxobj_id.value == 0) {
    return missing();
  }
  const GfxObjLookup first = assets.gfxobj(table->degrades.front().gfxobj_id);
  switch (first.outcome) {
    case GfxObjLookup::Outcome::Missing:
      return missing();
    case GfxObjLookup::Outcome::Found:
      return found(std::move(table), first.palette);
    case GfxObjLookup::Outcome::NoAnswer:
      break;
  }
  return found(std::move(table), l.palette);
}

void PhysicsPart::set_gfxobj_array(DataId id, const GfxObjOutcome& outcome) {
  gfxobj_id = id;
  if (outcome.kind == GfxObjOutcome::Kind::Found) {
    degrade = outcome.degrade;
    palette_key = outcome.palette ? outcome.palette->value : 0;
  }
  if (overrides) {
    if (overrides->has_palette) {
      overrides->texture_changes.clear();
    } else {
      overrides.reset();
    }
  }
}

std::optional<PartArray> PartArray::create_setup(Shared<SetupData> setup, bool init,
                                                 Sequence& sequence, const AnimAssets& assets) {
  PartArray array;
  array.has_physics_bsp = setup && setup->has_physics_bsp;
  array.setup = std::move(setup);
  if (init && !array.init_parts(assets)) {
    return std::nullopt;
  }
  (void)array.set_placement_frame(kCreationPlacement, sequence);
  return array;
}

bool PartArray::init_parts(const AnimAssets& assets) {
  if (!setup) {
    return false;
  }
  std::vector<PhysicsPart> built;
  built.reserve(setup->parts.size());
  for (std::size_t i = 0; i < setup->parts.size(); ++i) {
    const DataId id = setup->parts[i];
    if (id.value == 0) {
      return false;
    }
    PhysicsPart part;
    part.index = i;
    const GfxObjOutcome outcome = PhysicsPart::load_gfxobj_array(id, assets);
    if (outcome.kind == GfxObjOutcome::Kind::Missing) {
      return false;
    }
    part.set_gfxobj_array(id, outcome);
    built.push_back(std::move(part));
  }
  parts = std::move(built);
  if (setup->default_scale) {
    const std::size_t n = std::min(setup->default_scale->size(), parts.size());
    for (std::size_t i = 0; i < n; ++i) {
      parts[i].gfx_scale = (*setup->default_scale)[i];
    }
  }
  return true;
}

bool PartArray::do_obj_desc_changes_with(const ObjDesc& desc, const AnimAssets& assets) {
  bool ok = true;
  for (const AnimPartChange& change : desc.anim_part_changes) {
    if (change.part_index >= parts.size() || change.part_id.value == 0) {
      ok = false;
      continue;
    }
    const GfxObjOutcome outcome = PhysicsPart::load_gfxobj_array(change.part_id, assets);
    if (outcome.kind == GfxObjOutcome::Kind::Missing) {
      ok = false;
      continue;
    }
    parts[change.part_index].set_gfxobj_array(change.part_id, outcome);
  }
  for (const TextureMapChange& change : desc.texture_changes) {
    if (change.part_index >= parts.size()) {
      ok = false;
      continue;
    }
    PhysicsPart& part = parts[change.part_index];
    if (!part.overrides) {
      part.overrides.emplace();
    }
    auto& changes = part.overrides->texture_changes;
    const auto it = std::ranges::find_if(
        changes, [&](const TextureChange& t) { return t.old_texture == change.old_tex_id; });
    if (it != changes.end()) {
      it->new_texture = change.new_tex_id;
    } else {
      changes.push_back(TextureChange{change.old_tex_id, change.new_tex_id});
    }
  }
  if (!desc.subpalettes.empty()) {
    if (parts.empty() || desc.palette_id == 0) {
      ok = false;
    } else {
      for (PhysicsPart& part : parts) {
        if (part.palette_key != desc.palette_id) {
          continue;
        }
        if (!part.overrides) {
          part.overrides.emplace();
        }
        part.overrides->has_palette = true;
        part.overrides->palette_id = desc.palette_id;
        part.overrides->palette_ranges = desc.subpalettes;
      }
    }
  }
  return ok;
}

bool PartArray::do_obj_desc_changes_from_default_with(const ObjDesc& desc,
                                                      const AnimAssets& assets) {
  for (PhysicsPart& part : parts) {
    if (!part.overrides) {
      continue;
    }
    part.overrides->has_palette = false;
    part.overrides->palette_ranges.clear();
    if (part.overrides->texture_changes.empty()) {
      part.overrides.reset();
    }
  }
  return do_obj_desc_changes_with(desc, assets);
}

void PartArray::update_parts(const Frame& object_frame, const Sequence& sequence) {
  const AnimFrame* frame = sequence.get_curr_animframe();
  if (frame == nullptr) {
    return;
  }
  const std::size_t n = std::min(frame->frames.size(), parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    Frame f = frame->frames[i];
    f.origin = scaled(f.origin, scale);
    parts[i].frame = primitives::combine(object_frame, f);
  }
}

void PartArray::update_parts_between(const Frame& object_frame, const Sequence& sequence,
                                     double dt) {
  const auto b = sequence.between(dt);
  const AnimFrame* from = b ? node_frame(sequence, b->from_node, b->from_frame) : nullptr;
  const AnimFrame* to = b ? node_frame(sequence, b->to_node, b->to_frame) : nullptr;
  if (from == nullptr || to == nullptr) {
    update_parts(object_frame, sequence);
    return;
  }
  const std::size_t n = std::min(from->frames.size(), parts.size());
  for (std::size_t i = 0; i < n; ++i) {
    Frame f = from->frames[i];
    if (i < to->frames.size()) {
      f = seq::between::blend(f, to->frames[i], b->t);
    }
    f.origin = scaled(f.origin, scale);
    parts[i].frame = primitives::combine(object_frame, f);
  }
}

bool PartArray::set_placement_frame(std::uint32_t id, Sequence& sequence) const {
  if (setup) {
    const auto& frames = setup->placement_frames;
    if (const auto it = frames.find(id); it != frames.end()) {
      sequence.placement_frame = it->second;
      sequence.placement_id = id;
      return true;
    }
    if (!frames.empty() && frames.begin()->first == 0) {
      sequence.placement_frame = frames.begin()->second;
      sequence.placement_id = 0;
      return true;
    }
  }
  sequence.placement_frame.reset();
  sequence.placement_id = 0;
  return false;
}

void PartArray::set_scale_internal(const Vec3& new_scale) {
  scale = new_scale;
  const std::vector<Vec3>* defaults =
      setup && setup->default_scale ? &*setup->default_scale : nullptr;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].gfx_scale =
        defaults != nullptr && i < defaults->size() ? scaled(scale, (*defaults)[i]) : scale;
  }
}

bool PartArray::set_part_translucency_internal(std::uint32_t index, bool skip, float translucency) {
  if (index >= parts.size()) {
    return false;
  }
  if (skip) {
    return true;
  }
  PhysicsPart& part = parts[index];
  if (translucency == 1.0F) {
    part.draw_flags |= kPartNoDraw;
    return true;
  }
  part.draw_flags &= ~kPartNoDraw;
  const float d = part.material ? part.material->diffuse : 1.0F;
  const float l = part.material ? part.material->luminosity : 0.0F;
  if (l != 0.0F || translucency != 0.0F || d != 1.0F) {
    part.material = Material{translucency, d, l};
  } else {
    part.material.reset();
  }
  return true;
}

void PartArray::apply_lighting(std::uint8_t mode) {
  if (mode == 0) {
    for (PhysicsPart& part : parts) {
      if (part.material && part.material->translucency != 0.0F) {
        part.material = Material{part.material->translucency, 1.0F, 0.0F};
      } else {
        part.material.reset();
      }
    }
    return;
  }
  if (!setup) {
    return;
  }
  const float diffuse = mode == 1 ? 0.35F : 1.0F;
  const float luminosity = mode == 1 ? 0.0F : 0.99F;
  for (PhysicsPart& part : parts) {
    const float t = part.material ? part.material->translucency : 0.0F;
    part.material = Material{t, diffuse, luminosity};
  }
}

primitives::Sphere PartArray::selection_sphere() const {
  if (!setup) {
    return primitives::Sphere{};
  }
  return primitives::Sphere{scaled(setup->selection_sphere.center, scale),
                            setup->selection_sphere.radius * scale.z};
}

float PartArray::height() const {
  return setup ? scale.z * setup->height : 0.0F;
}

degrade::Level degrade::get_degrade(const DegradeInfo& table, const DegradeParams& params,
                                    float distance) {
  const auto& entries = table.degrades;
  if (entries.empty()) {
    return Level{0, 1};
  }
  if (params.use_first) {
    return Level{0, entries.front().degrade_mode};
  }
  if (params.forced_level != -1) {
    const auto last =
        static_cast<std::int32_t>(std::min<std::size_t>(entries.size() - 1, 0x7FFFFFFF));
    const auto level = static_cast<std::uint32_t>(std::min(std::max(params.forced_level, 0), last));
    return Level{level, entries[level].degrade_mode};
  }
  const float d = std::max(std::fabs(distance) - params.distance_bias, 0.0F);
  const float b = params.threshold_blend;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GfxObjInfo& e = entries[i];
    const float threshold = b < 0.0F ? e.ideal_dist + b * (e.ideal_dist - e.min_dist)
                                     : e.ideal_dist - b * (e.ideal_dist - e.max_dist);
    if (d < threshold) {
      return Level{static_cast<std::uint32_t>(i), e.degrade_mode};
    }
  }
  return Level{static_cast<std::uint32_t>(entries.size() - 1), entries.back().degrade_mode};
}

}  // namespace ostrel::animation
