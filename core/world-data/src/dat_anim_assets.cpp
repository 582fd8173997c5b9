#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/assets/motion.hpp>
#include <ostrel/assets/texture_lookup.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/pixel.hpp>
#include <ostrel/world-data/anim_convert.hpp>
#include <ostrel/world-data/dat_anim_assets.hpp>

namespace ostrel::world_data {

namespace {

namespace an = animation;

template <class T>
an::Shared<T> share(T value) {
  return std::make_shared<const T>(std::move(value));
}

}  // namespace

DatAnimAssets::DatAnimAssets(std::shared_ptr<const dat::RetailDatStore> store)
    : store_(std::move(store)) {}

template <class T>
std::optional<T> DatAnimAssets::read_decoded(dat::DbType kind, DataId id) const {
  store_reads_.fetch_add(1);
  const auto bytes = store_->read_typed(kind, id);
  if (!bytes) {
    return std::nullopt;
  }
  auto decoded = T::decode_payload_in(store_->era_of(id), id, *bytes);
  if (!decoded) {
    return std::nullopt;
  }
  return std::move(decoded).value();
}

const StoreNumbering& DatAnimAssets::numbering() const {
  std::call_once(numbering_once_, [&] { numbering_ = StoreNumbering::of(*store_); });
  return *numbering_;
}

an::Shared<an::MotionTableData> DatAnimAssets::motion_table(DataId id) const {
  return lookup_or_build(motion_tables_, id.value, [&]() -> an::Shared<an::MotionTableData> {
    const StoreNumbering& numbers = numbering();
    auto table = read_decoded<assets::MotionTable>(dat::DbType::MTable, id);
    if (!table) {
      return nullptr;
    }
    // A classic store reads the tables its own portal lacks from the modern companion,
    // which numbers its commands its own way.
    const CommandNumbering numbering =
        !numbers.companion || store_->portal()->contains(id) ? numbers.own : *numbers.companion;
    command_numbering::motion_table(*table, numbering);
    return share(anim_convert::motion_table(*table));
  });
}

an::Shared<an::AnimationData> DatAnimAssets::animation(DataId id) const {
  return lookup_or_build(animations_, id.value, [&]() -> an::Shared<an::AnimationData> {
    const auto decoded = read_decoded<assets::Animation>(dat::DbType::Anim, id);
    return decoded ? share(anim_convert::animation(*decoded)) : nullptr;
  });
}

an::Shared<an::SetupData> DatAnimAssets::setup(DataId id) const {
  return lookup_or_build(setups_, id.value, [&]() -> an::Shared<an::SetupData> {
    const auto decoded = read_decoded<assets::Setup>(dat::DbType::Setup, id);
    return decoded ? share(anim_convert::setup(*decoded)) : nullptr;
  });
}

an::Shared<an::PhysicsScriptData> DatAnimAssets::script(DataId id) const {
  return lookup_or_build(scripts_, id.value, [&]() -> an::Shared<an::PhysicsScriptData> {
    const auto decoded = read_decoded<assets::PhysicsScript>(dat::DbType::PhysicsScript, id);
    return decoded ? share(anim_convert::physics_script(*decoded)) : nullptr;
  });
}

an::Shared<an::PhysicsScriptTableData> DatAnimAssets::script_table(DataId id) const {
  return lookup_or_build(script_tables_, id.value, [&]() -> an::Shared<an::PhysicsScriptTableData> {
    const auto decoded =
        read_decoded<assets::PhysicsScriptTable>(dat::DbType::PhysicsScriptTable, id);
    return decoded ? share(anim_convert::script_table(*decoded)) : nullptr;
  });
}

an::Shared<an::ParticleEmitterInfo> DatAnimAssets::emitter_info(DataId id) const {
  return lookup_or_build(emitter_infos_, id.value, [&]() -> an::Shared<an::ParticleEmitterInfo> {
    const auto decoded =
        read_decoded<assets::ParticleEmitterInfo>(dat::DbType::ParticleEmitter, id);
    return decoded ? share(anim_convert::emitter_info(*decoded)) : nullptr;
  });
}

an::Shared<an::DegradeInfo> DatAnimAssets::degrade_info(DataId id) const {
  return lookup_or_build(degrade_infos_, id.value, [&]() -> an::Shared<an::DegradeInfo> {
    const auto decoded = read_decoded<assets::GfxObjDegradeInfo>(dat::DbType::DegradeInfo, id);
    return decoded ? share(anim_convert::degrade_info(*decoded)) : nullptr;
  });
}

std::optional<DataId> DatAnimAssets::surface_palette(DataId surface) const {
  return lookup_or_build(surface_palettes_, surface.value, [&]() -> std::optional<DataId> {
    store_reads_.fetch_add(1);
    const assets::StoreTextureSource source(*store_);
    const assets::TextureLookup lookup(source, assets::HighRes::Forbidden);
    return lookup.surface_palette(surface);
  });
}

an::GfxObjLookup DatAnimAssets::gfxobj(DataId id) const {
  // The mesh's own lock is let go before the surface palettes' is taken, and that before
  // the store is read.
  return lookup_or_build(gfxobjs_, id.value, [&]() -> an::GfxObjLookup {
    const auto decoded = read_decoded<assets::GfxObj>(dat::DbType::GfxObj, id);
    if (!decoded) {
      return an::GfxObjLookup::missing();
    }
    std::optional<DataId> palette;
    for (const DataId surface : decoded->surfaces) {
      palette = surface_palette(surface);
      if (palette) {
        break;
      }
    }
    return an::GfxObjLookup::found(decoded->did_degrade, palette);
  });
}

an::Shared<std::vector<an::SurfaceFacts>> DatAnimAssets::gfxobj_surfaces(DataId id) const {
  return lookup_or_build(
      gfxobj_surfaces_, id.value, [&]() -> an::Shared<std::vector<an::SurfaceFacts>> {
        const auto decoded = read_decoded<assets::GfxObj>(dat::DbType::GfxObj, id);
        if (!decoded) {
          return nullptr;
        }
        std::vector<an::SurfaceFacts> facts;
        facts.reserve(decoded->surfaces.size());
        for (const DataId surface : decoded->surfaces) {
          const auto record = read_decoded<assets::Surface>(dat::DbType::Surface, surface);
          if (record) {
            facts.push_back({record->orig_texture_id, surface, record->surface_type});
          } else {
            facts.push_back({std::nullopt, surface, 0});
          }
        }
        return share(std::move(facts));
      });
}

std::optional<bool> DatAnimAssets::picture_indexed(DataId id) const {
  return lookup_or_build(picture_indexed_, id.value, [&]() -> std::optional<bool> {
    store_reads_.fetch_add(1);
    const assets::StoreTextureSource source(*store_);
    const assets::TextureLookup lookup(source, assets::HighRes::Forbidden);
    const auto resolved = lookup.resolve_within(id, assets::kLookupDepth);
    if (!resolved) {
      return std::nullopt;
    }
    const std::uint32_t format = resolved->picture.format;
    return format == primitives::pixel::kP8 || format == primitives::pixel::kIndex16;
  });
}

}  // namespace ostrel::world_data
