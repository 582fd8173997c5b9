#pragma once

// The records of the independent model's fixture (terrain_golden.inc) as the decoders would
// give them: the merge and palette-shift records, the height table, and the region, scenes
// and shapes of the scenery blocks with lookups over them.

#include <ostrel/assets/region.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include "terrain_fixtures.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace ostrel::terrain::test {

namespace golden {
#include "terrain_golden.inc"
}  // namespace golden

inline assets::TexMerge merge_of(const golden::MergeFixture& f) {
  assets::TexMerge merge;
  auto maps = [](std::span<const golden::CodeTex> rows) {
    std::vector<assets::CodeTexture> out;
    for (const auto& r : rows) {
      out.push_back(assets::CodeTexture{r.code, primitives::DataId{r.tex}});
    }
    return out;
  };
  merge.corner_terrain_maps = maps(f.corner);
  merge.side_terrain_maps = maps(f.side);
  merge.road_maps = maps(f.road);
  for (const std::uint32_t type : f.descs) {
    assets::TerrainDesc desc;
    desc.terrain_type = type;
    desc.tex_gid = primitives::DataId{0x05002000 + type};
    merge.terrain_desc.push_back(desc);
  }
  return merge;
}

inline assets::PalShift pal_shift_of(std::span<const golden::PalTexture> textures) {
  assets::PalShift shift;
  for (const auto& t : textures) {
    assets::PalShiftTexture texture;
    texture.tex_gid = primitives::DataId{t.tex};
    for (const auto& r : t.sub_palettes) {
      texture.sub_palettes.emplace_back(r.first, r.count);
    }
    for (const auto& road : t.roads) {
      texture.road_maps.push_back(
          assets::PalShiftRoad{road.code, {road.slots.begin(), road.slots.end()}});
    }
    for (const auto& p : t.palettes) {
      texture.terrain_palettes.emplace_back(p.type, primitives::DataId{p.palette});
    }
    shift.textures.push_back(texture);
  }
  return shift;
}

inline HeightTable table_of(std::span<const std::uint32_t, 256> table_bits) {
  HeightTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = from_bits(table_bits[i]);
  }
  return table;
}

inline primitives::Frame frame_of(const std::uint32_t (&b)[7]) {
  primitives::Frame frame;
  frame.origin = {from_bits(b[0]), from_bits(b[1]), from_bits(b[2])};
  frame.rotation = {from_bits(b[3]), from_bits(b[4]), from_bits(b[5]), from_bits(b[6])};
  return frame;
}

// The region, scenes and shapes of the scenery model.
struct SceneryWorld {
  assets::Region region;
  std::map<std::uint32_t, std::shared_ptr<const assets::Scene>> scenes;
  std::map<std::uint32_t, std::shared_ptr<const WithinBlockShape>> shapes;

  SceneryWorld() {
    for (const auto& types : golden::kTerrainTypes) {
      assets::TerrainType type;
      type.scene_types.assign(types.begin(), types.end());
      region.terrain_types.push_back(type);
    }
    region.scene_info.emplace();
    for (const auto& ids : golden::kSceneDescs) {
      assets::SceneDesc desc;
      for (const std::uint32_t id : ids) {
        desc.scenes.push_back(primitives::DataId{id});
      }
      region.scene_info->push_back(desc);
    }
    for (const auto& s : golden::kScenes) {
      auto scene = std::make_shared<assets::Scene>();
      scene->id = primitives::DataId{s.id};
      for (const auto& o : s.objects) {
        assets::ObjectDesc desc;
        desc.obj_id = primitives::DataId{o.obj_id};
        desc.base_loc = frame_of(o.frame);
        desc.freq = from_bits(o.freq);
        desc.displace_x = from_bits(o.displace_x);
        desc.displace_y = from_bits(o.displace_y);
        desc.min_scale = from_bits(o.min_scale);
        desc.max_scale = from_bits(o.max_scale);
        desc.max_rot = from_bits(o.max_rot);
        desc.min_slope = from_bits(o.min_slope);
        desc.max_slope = from_bits(o.max_slope);
        desc.align = o.align;
        desc.orient = o.orient;
        desc.weenie_obj = o.weenie;
        scene->objects.push_back(desc);
      }
      scenes[s.id] = scene;
    }
    auto sphere = [](const golden::SphereFixture& f) {
      return primitives::Sphere{
          {from_bits(f.centre[0]), from_bits(f.centre[1]), from_bits(f.centre[2])},
          from_bits(f.radius)};
    };
    for (const auto& s : golden::kShapes) {
      auto shape = std::make_shared<WithinBlockShape>();
      for (const auto& f : s.spheres) {
        shape->spheres.push_back(sphere(f));
      }
      shape->bounding = sphere(s.bounding);
      shape->bounding_first = s.bounding_first;
      shape->has_bounding = s.has_bounding;
      shapes[s.obj_id] = shape;
    }
  }

  SceneryLookups lookups(std::set<std::uint16_t> buildings) const {
    return SceneryLookups{
        [this](DataId id) -> std::shared_ptr<const assets::Scene> {
          const auto found = scenes.find(id.value);
          return found == scenes.end() ? nullptr : found->second;
        },
        [buildings = std::move(buildings)](std::uint16_t cell) { return buildings.contains(cell); },
        [this](DataId id) -> std::shared_ptr<const WithinBlockShape> {
          const auto found = shapes.find(id.value);
          return found == shapes.end() ? nullptr : found->second;
        }};
  }
};

}  // namespace ostrel::terrain::test
