#include <ostrel/animation/motion_driver.hpp>

#include <algorithm>

namespace ostrel::animation {

namespace {

constexpr float kEpsilon = 0.0002F;
// "Translucent", "Alpha", "InvAlpha" and "Additive".
constexpr std::uint32_t kSeeThroughSurfaces = 0x10310;

bool has_value(const AnimHook& hook) {
  return std::holds_alternative<HookValue>(hook.payload);
}
std::uint32_t value_of(const AnimHook& hook) {
  const auto* v = std::get_if<HookValue>(&hook.payload);
  return v != nullptr ? v->value : 0;
}

// Writes one field of a part's material, dropping the material when it is back at the
// defaults.
void set_material(PhysicsPart& part, float Material::* field, float value) {
  Material m = part.material.value_or(Material{});
  m.*field = value;
  if (m == Material{}) {
    part.material.reset();
  } else {
    part.material = m;
  }
}

void apply_translucency(PhysicsPart& part, float value) {
  if (value == 1.0F) {
    part.draw_flags |= kPartNoDraw;
    return;
  }
  part.draw_flags &= ~kPartNoDraw;
  set_material(part, &Material::translucency, value);
}

}  // namespace

void MotionDriver::add_ramp(std::uint8_t kind, std::uint32_t part, float from, float to,
                            float duration) {
  fp_hooks.insert(fp_hooks.begin(),
                  FpHook{time, static_cast<double>(duration), part, from, to, kind});
}

const Frame& MotionDriver::parent_frame() const {
  return drawn_frame ? *drawn_frame : env.position.frame;
}

void MotionDriver::execute_hook(const AnimHook& hook) {
  const HookPayload& p = hook.payload;
  switch (hook.kind) {
    case hook_kind::kSound:
      events.emplace_back(event::Sound{DataId{value_of(hook)}, 1.0F, 0.9F, 1.0F});
      break;
    case hook_kind::kSoundTable:
      events.emplace_back(event::SoundTable{value_of(hook)});
      break;
    case hook_kind::kAttack:
      if (const auto* cone = std::get_if<AttackCone>(&p)) {
        events.emplace_back(event::Attack{*cone});
      }
      break;
    case hook_kind::kAnimationDone: {
      TargetedEffects sink(target, effects);
      MotionContext ctx = context(sink);
      movement.owner(ctx).drain_animation_done(true);
      break;
    }
    case hook_kind::kReplaceObject:
      if (const auto* r = std::get_if<HookReplaceObject>(&p)) {
        events.emplace_back(event::ReplaceObject{r->part_index, r->part_id});
      }
      break;
    case hook_kind::kEthereal:
      events.emplace_back(event::Ethereal{value_of(hook) != 0});
      break;
    case hook_kind::kTransparentPart:
      if (const auto* r = std::get_if<HookPartRamp>(&p)) {
        if (r->time < kEpsilon) {
          static_cast<void>(parts.set_part_translucency_internal(r->part, false, r->end));
        } else {
          add_ramp(ramp_kind::kPartTranslucency, r->part, r->start, r->end, r->time);
        }
      }
      break;
    case hook_kind::kLuminous:
    case hook_kind::kDiffuse:
      if (const auto* r = std::get_if<HookRamp>(&p)) {
        const std::uint8_t kind =
            hook.kind == hook_kind::kLuminous ? ramp_kind::kLuminosity : ramp_kind::kDiffuse;
        if (r->time < kEpsilon) {
          process_fp_hook(kind, 0, r->end);
        } else {
          add_ramp(kind, 0, r->start, r->end, r->time);
        }
      }
      break;
    case hook_kind::kLuminousPart:
    case hook_kind::kDiffusePart:
      if (const auto* r = std::get_if<HookPartRamp>(&p)) {
        const std::uint8_t kind = hook.kind == hook_kind::kLuminousPart ? ramp_kind::kPartLuminosity
                                                                        : ramp_kind::kPartDiffuse;
        if (r->time < kEpsilon) {
          process_fp_hook(kind, r->part, r->end);
        } else {
          add_ramp(kind, r->part, r->start, r->end, r->time);
        }
      }
      break;
    case hook_kind::kScale:
      if (const auto* s = std::get_if<HookScale>(&p)) {
        if (s->time < kEpsilon) {
          scale = s->end;
          parts.set_scale_internal(Vec3{s->end, s->end, s->end});
        } else {
          add_ramp(ramp_kind::kScale, 0, scale, s->end, s->time);
        }
      }
      break;
    case hook_kind::kCreateParticle:
    case hook_kind::kCreateBlockingParticle:
      if (const auto* c = std::get_if<HookCreateParticle>(&p)) {
        create_emitter(c->emitter_info_id, c->part_index, c->offset, c->emitter_id,
                       hook.kind == hook_kind::kCreateBlockingParticle);
      }
      break;
    case hook_kind::kDestroyParticle:
      static_cast<void>(emitters.destroy_particle_emitter(value_of(hook)));
      events.emplace_back(event::DestroyParticle{value_of(hook)});
      break;
    case hook_kind::kStopParticle: {
      const auto it = emitters.emitters.find(value_of(hook));
      if (it != emitters.emitters.end()) {
        it->second.stopped = true;
      }
      events.emplace_back(event::StopParticle{value_of(hook)});
      break;
    }
    case hook_kind::kNoDraw: {
      const bool on = value_of(hook) != 0;
      if (parts.setup) {
        for (PhysicsPart& part : parts.parts) {
          part.draw_flags = on ? (part.draw_flags | kPartNoDraw) : (part.draw_flags & ~kPartNoDraw);
        }
      }
      events.emplace_back(event::NoDraw{on});
      break;
    }
    case hook_kind::kDefaultScript:
      events.emplace_back(event::DefaultScript{std::nullopt});
      static_cast<void>(play_script_type(default_script, default_script_intensity));
      break;
    case hook_kind::kDefaultScriptPart:
      events.emplace_back(event::DefaultScript{
          has_value(hook) ? std::optional<std::uint32_t>(value_of(hook)) : std::nullopt});
      break;
    case hook_kind::kCallPes:
      if (const auto* c = std::get_if<HookCallPes>(&p)) {
        if (c->pause >= kEpsilon) {
          const float delay = static_cast<float>(primitives::draw(rng) * c->pause);
          add_ramp(ramp_kind::kDelayedScript, c->pes.value, 0.0F, 1.0F, delay);
          events.emplace_back(event::CallPes{c->pes, delay});
        } else {
          if (env.has_position) {
            static_cast<void>(scripts.add_script(c->pes, *assets, time));
          }
          events.emplace_back(event::CallPes{c->pes, 0.0F});
        }
      }
      break;
    case hook_kind::kTransparent:
      if (const auto* r = std::get_if<HookRamp>(&p)) {
        if (r->time < kEpsilon) {
          set_translucency(r->end);
        } else {
          add_ramp(ramp_kind::kTranslucency, 0, r->start, r->end, r->time);
        }
      }
      break;
    case hook_kind::kSoundTweaked:
      if (const auto* s = std::get_if<HookSoundTweaked>(&p)) {
        events.emplace_back(event::Sound{s->sound_id, s->volume, s->priority, s->probability});
      }
      break;
    case hook_kind::kSetOmega:
      if (const auto* o = std::get_if<HookSetOmega>(&p)) {
        events.emplace_back(event::SetOmega{o->axis});
      }
      break;
    case hook_kind::kTextureVelocity:
      if (const auto* t = std::get_if<HookTextureVelocity>(&p)) {
        events.emplace_back(event::TextureVelocity{t->u_speed, t->v_speed, std::nullopt});
      }
      break;
    case hook_kind::kTextureVelocityPart:
      if (const auto* t = std::get_if<HookTextureVelocityPart>(&p)) {
        events.emplace_back(event::TextureVelocity{t->u_speed, t->v_speed, t->part_index});
      }
      break;
    case hook_kind::kSetLight:
      events.emplace_back(event::SetLight{value_of(hook) != 0});
      break;
    default:
      break;
  }
}

void MotionDriver::process_fp_hook(std::uint8_t kind, std::uint32_t part, float value) {
  switch (kind) {
    case ramp_kind::kScale: {
      scale = value;
      parts.set_scale_internal(Vec3{value, value, value});
      events.emplace_back(event::Scale{value});
      break;
    }
    case ramp_kind::kTranslucency:
      set_translucency(value);
      break;
    case ramp_kind::kPartTranslucency:
      if (part < parts.parts.size()) {
        apply_translucency(parts.parts[part], value);
      }
      break;
    case ramp_kind::kLuminosity:
    case ramp_kind::kDiffuse:
      if (parts.setup) {
        for (PhysicsPart& p : parts.parts) {
          set_material(p,
                       kind == ramp_kind::kLuminosity ? &Material::luminosity : &Material::diffuse,
                       value);
        }
      }
      break;
    case ramp_kind::kPartLuminosity:
    case ramp_kind::kPartDiffuse:
      if (part < parts.parts.size()) {
        set_material(
            parts.parts[part],
            kind == ramp_kind::kPartLuminosity ? &Material::luminosity : &Material::diffuse, value);
      }
      break;
    case ramp_kind::kDelayedScript:
      if (value >= 1.0F && env.has_position && part != 0) {
        static_cast<void>(scripts.add_script(DataId{part}, *assets, time));
      }
      break;
    default:
      break;
  }
}

void MotionDriver::update_fp_hooks() {
  ramp_scratch_.clear();
  ramp_scratch_.swap(fp_hooks);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ramp_scratch_.size(); ++i) {
    const FpHook ramp = ramp_scratch_[i];
    const double elapsed = time.value - ramp.start.value;
    float progress = 0.0F;
    if (elapsed <= 0.0) {
      progress = 0.0F;
    } else if (elapsed >= ramp.duration) {
      progress = 1.0F;
    } else {
      progress = static_cast<float>(elapsed / ramp.duration);
    }
    const float value = ramp.from + progress * (ramp.to - ramp.from);
    process_fp_hook(ramp.kind, ramp.part, value);
    if (progress < 1.0F) {
      ramp_scratch_[kept++] = ramp;
    }
  }
  ramp_scratch_.resize(kept);
  if (fp_hooks.empty()) {
    fp_hooks.swap(ramp_scratch_);
  } else {
    // Ramps started by the steps come first.
    fp_hooks.insert(fp_hooks.end(), ramp_scratch_.begin(), ramp_scratch_.end());
    ramp_scratch_.clear();
  }
}

void MotionDriver::update_scripts() {
  hook_scratch_.clear();
  std::vector<AnimHook> due;
  due.swap(hook_scratch_);
  scripts.update_scripts(due, time);
  for (const AnimHook& hook : due) {
    execute_hook(hook);
  }
  due.clear();
  if (hook_scratch_.empty()) {
    hook_scratch_.swap(due);
  }
}

void MotionDriver::update_particles(bool active) {
  EmitterPlacement placement;
  placement.time = time;
  placement.parent_frame = parent_frame();
  placement.position = placement.parent_frame.origin;
  placement.active = active;
  emitters.update_particles_with_part_frames(placement, parts.parts, rng);
}

void MotionDriver::create_emitter(DataId info_id, std::uint32_t part_index, const Frame& offset,
                                  std::uint32_t emitter_id, bool blocking) {
  events.emplace_back(event::CreateParticle{blocking, info_id, part_index, offset, emitter_id});
  auto info = assets->emitter_info(info_id);
  if (!info) {
    return;
  }
  EmitterPlacement placement;
  placement.parent_frame = parent_frame();
  placement.position = placement.parent_frame.origin;
  placement.time = time;
  if (part_index != 0xFFFFFFFF && part_index < parts.parts.size()) {
    placement.has_part = true;
    placement.part_frame = parts.parts[part_index].frame;
  }
  if (blocking && emitter_id != 0 && emitters.emitters.contains(emitter_id)) {
    return;
  }
  static_cast<void>(emitters.create_particle_emitter(
      std::move(info), static_cast<std::int32_t>(part_index), offset, emitter_id, placement, rng));
}

bool MotionDriver::play_script_id(DataId id) {
  if (!env.has_position) {
    return true;
  }
  if (id.value == 0) {
    return false;
  }
  return scripts.add_script(id, *assets, time);
}

bool MotionDriver::play_script_type(std::uint32_t type, float intensity) {
  if (!env.has_position) {
    return true;
  }
  if (!physics_script_table) {
    return false;
  }
  const auto table_data = assets->script_table(*physics_script_table);
  if (!table_data) {
    return false;
  }
  const auto it = table_data->script_table.find(type);
  if (it == table_data->script_table.end()) {
    return false;
  }
  for (const ScriptAndMod& entry : it->second) {
    if (entry.modifier >= intensity) {
      if (entry.script_id.value == 0) {
        return false;
      }
      return scripts.add_script(entry.script_id, *assets, time);
    }
  }
  return false;
}

bool MotionDriver::play_default_script(std::optional<std::uint32_t> part) {
  events.emplace_back(event::DefaultScript{part});
  if (!part) {
    return play_script_type(default_script, default_script_intensity);
  }
  return true;
}

void MotionDriver::set_described_translucency(float value) {
  described_translucency = value;
  set_translucency(0.0F);
}

std::vector<Shared<std::vector<SurfaceFacts>>> MotionDriver::default_surfaces() const {
  std::vector<Shared<std::vector<SurfaceFacts>>> out;
  if (!parts.setup) {
    return out;
  }
  for (const DataId id : parts.setup->parts) {
    if (auto facts = assets->gfxobj_surfaces(id)) {
      out.push_back(std::move(facts));
    }
  }
  return out;
}

void MotionDriver::set_translucency(float value) {
  if (!parts.setup || parts.parts.empty()) {
    return;
  }
  if (value < described_translucency) {
    const auto defaults = default_surfaces();
    for (std::uint32_t i = 0; i < parts.parts.size(); ++i) {
      const float v = fades_as_described_in(i, defaults) ? described_translucency : value;
      apply_translucency(parts.parts[i], v);
    }
    return;
  }
  for (PhysicsPart& part : parts.parts) {
    apply_translucency(part, value);
  }
}

bool MotionDriver::fades_as_described(std::uint32_t part_index) const {
  return fades_as_described_in(part_index, default_surfaces());
}

bool MotionDriver::fades_as_described_in(
    std::uint32_t part_index, std::span<const Shared<std::vector<SurfaceFacts>>> defaults) const {
  if (!parts.setup || part_index >= parts.parts.size()) {
    return false;
  }
  const PhysicsPart& part = parts.parts[part_index];
  const std::vector<TextureChange>* changes =
      part.overrides && !part.overrides->texture_changes.empty() ? &part.overrides->texture_changes
                                                                 : nullptr;
  const bool shows_default =
      part_index < parts.setup->parts.size() && part.gfxobj_id == parts.setup->parts[part_index];
  if (!shows_default) {
    const auto replacement = assets->gfxobj_surfaces(part.gfxobj_id);
    if (!replacement) {
      return false;
    }
    std::size_t matches = 0;
    for (const SurfaceFacts& s : *replacement) {
      if (changes != nullptr && s.orig_texture_id) {
        const std::uint32_t tex = s.orig_texture_id->value;
        const bool swapped = std::any_of(
            changes->begin(), changes->end(),
            [&](const TextureChange& c) { return c.old_texture == tex && c.new_texture != tex; });
        if (swapped) {
          continue;
        }
      }
      const bool found = std::any_of(defaults.begin(), defaults.end(), [&](const auto& list) {
        return list && std::any_of(list->begin(), list->end(), [&](const SurfaceFacts& d) {
                 return d.surface_id == s.surface_id;
               });
      });
      if (found) {
        ++matches;
      }
    }
    if (!(2 * matches > replacement->size())) {
      return false;
    }
  }
  const auto shown = assets->gfxobj_surfaces(part.gfxobj_id);
  if (!shown) {
    return true;
  }
  std::size_t opaque = 0;
  std::size_t unpaletted = 0;
  for (const SurfaceFacts& s : *shown) {
    if ((s.surface_type & kSeeThroughSurfaces) != 0) {
      continue;
    }
    ++opaque;
    if (!s.orig_texture_id) {
      continue;
    }
    std::uint32_t tex = s.orig_texture_id->value;
    if (changes != nullptr) {
      for (const TextureChange& c : *changes) {
        if (c.old_texture == tex) {
          tex = c.new_texture;
          break;
        }
      }
    }
    const auto indexed = assets->picture_indexed(DataId{tex});
    if (indexed && !*indexed) {
      ++unpaletted;
    }
  }
  if (opaque == 0) {
    opaque = 1;
  }
  return 2 * unpaletted < opaque;
}

}  // namespace ostrel::animation
