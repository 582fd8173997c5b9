#include <ostrel/object-identity/side.hpp>

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/material.hpp>

namespace ostrel::object_identity {

namespace {

using dat::DbType;
using dat::divine::divine_type_in;

// Listing ids reads no records, so it yields only once per this many.
constexpr std::size_t kIdsPerTick = 1024;

struct SurfaceLinks {
  std::optional<DataId> texture;
  std::optional<DataId> palette;
};

void add_use(std::map<DataId, std::set<Use>>& uses, DataId id, Use use) {
  uses[id].insert(use);
}

std::uint32_t body_user(std::uint32_t heritage, std::uint32_t sex) {
  return (heritage << 8) | sex;
}

void add_description(Side& graph, std::uint32_t user, std::uint32_t place,
                     const assets::tables::ObjDesc& desc) {
  for (const auto& change : desc.texture_changes) {
    add_use(graph.texture_uses, change.new_texture,
            Use{UseKind::BodyNewTexture, user, place, change.part_index});
    add_use(graph.texture_uses, change.old_texture,
            Use{UseKind::BodyOldTexture, user, place, change.part_index});
  }
  for (const auto& [part, model] : desc.anim_part_changes) {
    graph.model_users[model].insert(DataId{kCharGenId});
  }
}

void add_bodies(Side& graph, const assets::CharGen& table) {
  for (const auto& [heritage, group] : table.heritage_groups) {
    for (const auto& [sex_key, sex] : group.sexes) {
      const std::uint32_t user = body_user(heritage, sex_key);
      add_use(graph.palette_uses, sex.base_palette, Use{UseKind::BodyBasePalette, user, 0, 0});
      add_description(graph, user, kBaseDescription, sex.base_objdesc);
      for (std::size_t i = 0; i < sex.hair_styles.size(); ++i) {
        add_description(graph, user, kHairStylePlace + static_cast<std::uint32_t>(i),
                        sex.hair_styles[i].objdesc);
      }
      for (std::size_t i = 0; i < sex.eye_strips.size(); ++i) {
        add_description(graph, user, kEyeStripPlace + static_cast<std::uint32_t>(i),
                        sex.eye_strips[i].objdesc);
      }
      for (std::size_t i = 0; i < sex.nose_strips.size(); ++i) {
        add_description(graph, user, kNoseStripPlace + static_cast<std::uint32_t>(i),
                        sex.nose_strips[i].second);
      }
      for (std::size_t i = 0; i < sex.mouth_strips.size(); ++i) {
        add_description(graph, user, kMouthStripPlace + static_cast<std::uint32_t>(i),
                        sex.mouth_strips[i].second);
      }
    }
  }
}

void add_clothing(Side& graph, DataId table_id, const assets::ClothingTable& table) {
  for (const auto& [setup, effects] : table.clothing_bases) {
    for (const auto& effect : effects) {
      graph.model_users[effect.object_id].insert(table_id);
      for (const auto& texture : effect.texture_effects) {
        add_use(graph.texture_uses, texture.new_texture,
                Use{UseKind::ClothingNewTexture, table_id.value, setup.value, effect.part_num});
        add_use(graph.texture_uses, texture.old_texture,
                Use{UseKind::ClothingOldTexture, table_id.value, setup.value, effect.part_num});
      }
    }
  }
  for (const auto& [key, entry] : table.palette_templates) {
    for (std::size_t j = 0; j < entry.subpalette_effects.size(); ++j) {
      add_use(graph.palette_uses, entry.subpalette_effects[j].palette_set,
              Use{UseKind::ClothingPaletteSet, table_id.value, key, static_cast<std::uint32_t>(j)});
    }
  }
}

std::optional<assets::ClothingTable> read_clothing(const dat::DatFile& file, DataId id) {
  auto bytes = file.read(id);
  if (!bytes) {
    return std::nullopt;
  }
  auto table = assets::ClothingTable::decode_payload_in(file.era(), id, *bytes);
  if (!table) {
    return std::nullopt;
  }
  return std::move(table).value();
}

}  // namespace

std::optional<DataId> texture_palette(const dat::DatFile& file, DataId texture) {
  auto bytes = file.read(texture);
  if (!bytes) {
    return std::nullopt;
  }
  if (file.era() == primitives::ContainerEra::Classic) {
    auto picture = assets::RenderSurface::from_classic_texture(texture, *bytes);
    if (!picture) {
      return std::nullopt;
    }
    return picture->default_palette_id;
  }
  dat::Cursor cursor(*bytes);
  auto record = assets::RenderTexture::decode(cursor);
  if (!record || cursor.pos != bytes->size() || record->id != texture ||
      record->source_levels.empty()) {
    return std::nullopt;
  }
  const DataId level = record->source_levels.back();
  auto level_bytes = file.read(level);
  if (!level_bytes) {
    return std::nullopt;
  }
  auto picture = assets::RenderSurface::decode_payload(level, *level_bytes);
  if (!picture) {
    return std::nullopt;
  }
  return picture->default_palette_id;
}

Paced<std::vector<DataId>> ids(const dat::DatFile& file, DbType kind, Pace& pace) {
  std::vector<DataId> out;
  std::size_t examined = 0;
  for (const DataId id : file.ids()) {
    if (examined % kIdsPerTick == 0) {
      co_await Tick{pace};
    }
    ++examined;
    if (divine_type_in(file.era(), id) == kind) {
      out.push_back(id);
    }
  }
  co_return out;
}

Paced<Side> side(const dat::DatFile& file, Pace& pace) {
  Side graph;

  for (const DataId id : co_await ids(file, DbType::Setup, pace)) {
    co_await Tick{pace};
    if (auto setup = get<assets::Setup>(file, id.value)) {
      for (const DataId part : setup->parts) {
        graph.model_users[part].insert(id);
      }
      graph.setup_parts[id] = setup->parts;
    }
  }

  std::map<DataId, SurfaceLinks> surfaces;
  for (const DataId id : co_await ids(file, DbType::Surface, pace)) {
    co_await Tick{pace};
    if (auto surface = get<assets::Surface>(file, id.value)) {
      surfaces[id] = SurfaceLinks{surface->orig_texture_id, surface->orig_palette_id};
    }
  }

  for (const DataId id : co_await ids(file, DbType::GfxObj, pace)) {
    co_await Tick{pace};
    auto mesh = get<assets::GfxObj>(file, id.value);
    if (!mesh) {
      continue;
    }
    for (std::size_t i = 0; i < mesh->surfaces.size(); ++i) {
      const DataId surface = mesh->surfaces[i];
      graph.surface_users[surface].insert(id);
      auto links = surfaces.find(surface);
      if (links == surfaces.end()) {
        continue;
      }
      const Use use{UseKind::SurfaceOfMesh, id.value, static_cast<std::uint32_t>(i), 0};
      if (links->second.texture) {
        add_use(graph.texture_uses, *links->second.texture, use);
      }
      if (links->second.palette) {
        add_use(graph.palette_uses, *links->second.palette, use);
      }
    }
  }
  surfaces.clear();

  for (const DataId id : co_await ids(file, DbType::Clothing, pace)) {
    co_await Tick{pace};
    if (auto table = read_clothing(file, id)) {
      add_clothing(graph, id, *table);
    }
  }

  for (const DataId id : co_await ids(file, DbType::PalSet, pace)) {
    co_await Tick{pace};
    if (auto set = get<assets::PaletteSet>(file, id.value)) {
      for (std::size_t j = 0; j < set->palette_ids.size(); ++j) {
        add_use(graph.palette_uses, set->palette_ids[j],
                Use{UseKind::PaletteOfSet, id.value, static_cast<std::uint32_t>(j), 0});
      }
    }
  }

  for (const DataId id : co_await ids(file, DbType::SurfaceTexture, pace)) {
    co_await Tick{pace};
    if (auto palette = texture_palette(file, id)) {
      add_use(graph.palette_uses, *palette, Use{UseKind::PaletteOfTexture, id.value, 0, 0});
    }
  }

  co_await Tick{pace};
  if (auto table = get<assets::CharGen>(file, kCharGenId)) {
    add_bodies(graph, *table);
  }
  co_return graph;
}

}  // namespace ostrel::object_identity
