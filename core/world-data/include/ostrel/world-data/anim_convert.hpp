#pragma once

// The one place where the decoded records of the data files become the animation's own
// records: what the driver needs is kept, zero ids become absent, lists keyed by command
// become ordered maps, and hooks whose data does not fit their type are dropped. Pure
// conversions over values.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/records.hpp>
#include <ostrel/animation/script.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/hook.hpp>
#include <ostrel/assets/motion.hpp>
#include <ostrel/assets/world.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::world_data::anim_convert {

using primitives::DataId;

// An emitter never keeps more particle slots than this. The game's own emitters stay far
// below it; a damaged or patched record asking for up to 2^31 - 1 would otherwise make the
// particle code allocate that many slots and loop that many births on the main thread.
inline constexpr std::int32_t kMaxParticles = 10'000;

animation::SetupData setup(const assets::Setup& setup);
// The table must be in the final numbering already (command_numbering::motion_table).
animation::MotionTableData motion_table(const assets::MotionTable& table);
animation::AnimationData animation(const assets::Animation& animation);

// None for type 4 (the sequence adds its own animation-done hooks), for a type above 26 and
// for a hook whose data is not the kind its type carries.
std::optional<animation::AnimHook> hook_from_decoded(const assets::AnimHook& hook);
// The hooks that convert, in order.
std::vector<animation::AnimHook> hooks_from_decoded(const std::vector<assets::AnimHook>& hooks);
// The steps whose hook converts, with their start times, in order.
std::vector<animation::ScriptStep> script_steps(const std::vector<assets::ScriptStep>& steps);
// The converted steps sorted, with the script's length.
animation::PhysicsScriptData physics_script(const assets::PhysicsScript& script);

animation::PhysicsScriptTableData script_table(const assets::PhysicsScriptTable& table);
animation::DegradeInfo degrade_info(const assets::GfxObjDegradeInfo& info);
// The particle type checked, the counts bounded by kMaxParticles and the reach added.
animation::ParticleEmitterInfo emitter_info(const assets::ParticleEmitterInfo& info);

}  // namespace ostrel::world_data::anim_convert
