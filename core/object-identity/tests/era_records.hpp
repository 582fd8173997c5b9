#pragma once

// Records of both eras written as each era's data files store them, from the decoded record
// types, and containers of either era made of them: the comparison's tests and the two-era
// data-file sets are built from these.

#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/dat/container.hpp>
#include <ostrel/object-identity/pace.hpp>
#include <ostrel/primitives/pixel.hpp>

#include "dat_builder.hpp"
#include "payload_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::object_identity::test {

using assets::test::Payload;
using primitives::ContainerEra;
using primitives::DataId;
using primitives::Vec3;
using Bytes = std::vector<std::uint8_t>;
using Records = std::map<std::uint32_t, Bytes>;

inline constexpr std::uint32_t kCharGen = 0x0E000002;

inline bool modern(ContainerEra era) {
  return era == ContainerEra::Modern;
}

// Modern counts are packed; classic ones take four bytes.
inline void count(Payload& p, ContainerEra era, std::size_t n) {
  if (modern(era)) {
    p.compressed(static_cast<std::uint32_t>(n));
  } else {
    p.u32(static_cast<std::uint32_t>(n));
  }
}

inline void put_vec(Payload& p, const Vec3& v) {
  p.f32s({v.x, v.y, v.z});
}

inline void put_vertices(Payload& p, ContainerEra era, const assets::VertexArray& array) {
  p.u32(array.vertex_type).u32(static_cast<std::uint32_t>(array.vertices.size()));
  for (const auto& vertex : array.vertices) {
    p.i16(vertex.id).u16(static_cast<std::uint16_t>(vertex.uvs.size()));
    put_vec(p, vertex.position);
    put_vec(p, vertex.normal);
    for (const auto& [u, v] : vertex.uvs) {
      p.f32(u).f32(v);
    }
    if (!modern(era)) {
      p.align4();
    }
  }
}

inline void put_polygon(Payload& p, ContainerEra era, const assets::Polygon& polygon) {
  p.i16(polygon.poly_id).u8(polygon.num_pts).u8(polygon.stippling).i32(polygon.sides_type);
  p.u16(polygon.pos_surface).u16(polygon.neg_surface);
  for (const auto vertex : polygon.vertex_ids) {
    p.u16(vertex);
  }
  if ((polygon.stippling & assets::kNoPosUvs) == 0) {
    for (std::size_t i = 0; i < polygon.num_pts; ++i) {
      p.u8(polygon.pos_uv_indices ? polygon.pos_uv_indices->at(i) : 0);
    }
  }
  if (polygon.sides_type == 2 && (polygon.stippling & assets::kNoNegUvs) == 0) {
    for (std::size_t i = 0; i < polygon.num_pts; ++i) {
      p.u8(polygon.neg_uv_indices ? polygon.neg_uv_indices->at(i) : 0);
    }
  }
  if (!modern(era)) {
    p.align4();
  }
}

inline void leaf(Payload& p) {
  p.u32(assets::bsp_tag::kLeaf).u32(0);
}

// A mesh of its surfaces, vertices and drawn polygons (a one-leaf drawing tree).
inline Bytes gfxobj_bytes(ContainerEra era, const assets::GfxObj& mesh) {
  Payload p;
  p.u32(mesh.id.value).u32(assets::kGfxObjHasDrawing);
  count(p, era, mesh.surfaces.size());
  for (const DataId surface : mesh.surfaces) {
    p.u32(surface.value);
  }
  put_vertices(p, era, mesh.vertex_array);
  put_vec(p, mesh.sort_center);
  count(p, era, mesh.polygons.size());
  for (const auto& polygon : mesh.polygons) {
    put_polygon(p, era, polygon);
  }
  leaf(p);
  if (!modern(era)) {
    p.align4();
  }
  return p.bytes;
}

inline assets::Polygon triangle(std::int16_t id, std::uint16_t a, std::uint16_t b,
                                std::uint16_t c) {
  assets::Polygon polygon;
  polygon.poly_id = id;
  polygon.num_pts = 3;
  polygon.vertex_ids = {a, b, c};
  polygon.pos_uv_indices = std::vector<std::uint8_t>{0, 0, 0};
  return polygon;
}

// A mesh whose vertices stand at the given positions, each with one texture coordinate, and
// one triangle over the first three.
inline assets::GfxObj mesh_at(std::uint32_t id, const std::vector<Vec3>& positions,
                              std::vector<DataId> surfaces = {}) {
  assets::GfxObj mesh;
  mesh.id = DataId{id};
  mesh.surfaces = std::move(surfaces);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    assets::SwVertex vertex;
    vertex.id = static_cast<std::int16_t>(i);
    vertex.position = positions[i];
    vertex.normal = Vec3{0, 0, 1};
    vertex.uvs = {{0.5F, 0.5F}};
    mesh.vertex_array.vertices.push_back(vertex);
  }
  if (positions.size() >= 3) {
    mesh.polygons.push_back(triangle(0, 0, 1, 2));
  }
  return mesh;
}

// A unit cube's corners moved by `offset` and scaled by `size`.
inline std::vector<Vec3> cube(float size = 1.0F, Vec3 offset = {}) {
  std::vector<Vec3> out;
  for (int corner = 0; corner < 8; ++corner) {
    out.push_back(Vec3{offset.x + ((corner & 1) != 0 ? size : 0.0F),
                       offset.y + ((corner & 2) != 0 ? size : 0.0F),
                       offset.z + ((corner & 4) != 0 ? size : 0.0F)});
  }
  return out;
}

// A setup of its parts and placements; both eras store setups alike.
inline Bytes setup_bytes(const assets::Setup& setup) {
  Payload p;
  p.u32(setup.id.value).u32(0).u32(static_cast<std::uint32_t>(setup.parts.size()));
  for (const DataId part : setup.parts) {
    p.u32(part.value);
  }
  p.u32(0).u32(0);  // holding locations, connection points
  p.u32(static_cast<std::uint32_t>(setup.placement_frames.size()));
  for (const auto& [key, placement] : setup.placement_frames) {
    p.u32(key);
    for (std::size_t i = 0; i < setup.parts.size(); ++i) {
      const auto frame =
          i < placement.frames.size() ? placement.frames[i] : primitives::Frame::identity();
      p.frame(frame.origin.x, frame.origin.y, frame.origin.z, frame.rotation.w, frame.rotation.x,
              frame.rotation.y, frame.rotation.z);
    }
    p.u32(0);  // hooks
  }
  p.u32(0).u32(0);  // cylinders, spheres
  p.f32s({1, 1, 0, 0});
  p.f32s({0, 0, 0, 1}).f32s({0, 0, 0, 1});
  p.u32(0);  // lights
  p.u32(0).u32(0).u32(0).u32(0).u32(0);
  return p.bytes;
}

inline assets::Setup setup_of(
    std::uint32_t id, std::vector<std::uint32_t> parts,
    std::map<std::uint32_t, std::vector<primitives::Frame>> placements = {}) {
  assets::Setup setup;
  setup.id = DataId{id};
  for (const auto part : parts) {
    setup.parts.push_back(DataId{part});
  }
  for (auto& [key, frames] : placements) {
    setup.placement_frames[key].frames = std::move(frames);
  }
  return setup;
}

inline primitives::Frame frame_at(Vec3 origin, primitives::Quat rotation = {}) {
  primitives::Frame frame;
  frame.origin = origin;
  frame.rotation = rotation;
  return frame;
}

// A textured surface naming its texture and palette.
inline Bytes surface_bytes(ContainerEra era, std::uint32_t texture, std::uint32_t palette) {
  Payload p;
  if (!modern(era)) {
    p.u32(0);
  }
  p.u32(0x2).u32(texture).u32(palette).f32s({0, 1, 1});
  return p.bytes;
}

// A modern texture record of its picture levels.
inline Bytes texture_bytes(std::uint32_t id, const std::vector<std::uint32_t>& levels) {
  Payload p;
  p.u32(id).u32(0).u8(0).u32(static_cast<std::uint32_t>(levels.size()));
  for (const auto level : levels) {
    p.u32(level);
  }
  return p.bytes;
}

// A modern 2x2 picture: paletted (8-bit indices) when it names a palette, else 32-bit.
inline Bytes picture_bytes(std::uint32_t id, std::optional<std::uint32_t> palette) {
  Payload p;
  p.u32(id).u32(0).u32(2).u32(2);
  if (palette) {
    p.u32(primitives::pixel::kP8).u32(4).zeros(4).u32(*palette);
  } else {
    p.u32(primitives::pixel::kA8R8G8B8).u32(16).zeros(16);
  }
  return p.bytes;
}

// A classic texture record: its own 2x2 picture, paletted (type 2) when it names a palette,
// else 24-bit (type 10).
inline Bytes classic_texture_bytes(std::uint32_t id, std::optional<std::uint32_t> palette) {
  Payload p;
  p.u32(id).u32(palette ? 2 : 10).u32(2).u32(2);
  if (palette) {
    p.zeros(4).u32(*palette);
  } else {
    p.zeros(12);
  }
  return p.align4().bytes;
}

inline Bytes palette_bytes(std::uint32_t id) {
  Payload p;
  p.u32(id).u32(2).u32(0xFF000000).u32(0xFFFFFFFF);
  return p.bytes;
}

inline Bytes palette_set_bytes(std::uint32_t id, const std::vector<std::uint32_t>& palettes) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(palettes.size()));
  for (const auto palette : palettes) {
    p.u32(palette);
  }
  return p.bytes;
}

// Both eras store clothing tables alike (the classic reading scales the ranges).
inline Bytes clothing_bytes(const assets::ClothingTable& table) {
  Payload p;
  auto header = [&](std::size_t n) {
    p.u32(static_cast<std::uint32_t>(n) | (n != 0 ? 0x10000 : 0));
  };
  p.u32(table.id.value);
  header(table.clothing_bases.size());
  for (const auto& [setup, effects] : table.clothing_bases) {
    p.u32(setup.value).u32(static_cast<std::uint32_t>(effects.size()));
    for (const auto& effect : effects) {
      p.u32(effect.part_num).u32(effect.object_id.value);
      p.u32(static_cast<std::uint32_t>(effect.texture_effects.size()));
      for (const auto& texture : effect.texture_effects) {
        p.u32(texture.old_texture.value).u32(texture.new_texture.value);
      }
    }
  }
  header(table.palette_templates.size());
  for (const auto& [key, entry] : table.palette_templates) {
    p.u32(key)
        .u32(entry.icon.value)
        .u32(static_cast<std::uint32_t>(entry.subpalette_effects.size()));
    for (const auto& effect : entry.subpalette_effects) {
      p.u32(0).u32(effect.palette_set.value);
    }
  }
  return p.bytes;
}

// An id stored relative to its kind's first id: one u16 below 0x8000, else two.
inline void known_id(Payload& p, std::uint32_t id, std::uint32_t base) {
  const std::uint32_t delta = id - base;
  if (delta < 0x8000) {
    p.u16(static_cast<std::uint16_t>(delta));
  } else {
    p.u16(static_cast<std::uint16_t>(0x8000 | (delta >> 16))).u16(delta & 0xFFFF);
  }
}

inline void put_objdesc(Payload& p, const assets::tables::ObjDesc& desc) {
  p.align4();
  p.u8(0x11).u8(0).u8(static_cast<std::uint8_t>(desc.texture_changes.size()));
  p.u8(static_cast<std::uint8_t>(desc.anim_part_changes.size()));
  for (const auto& change : desc.texture_changes) {
    p.u8(change.part_index);
    known_id(p, change.old_texture.value, 0x05000000);
    known_id(p, change.new_texture.value, 0x05000000);
  }
  for (const auto& [part, model] : desc.anim_part_changes) {
    p.u8(part);
    known_id(p, model.value, 0x01000000);
  }
  p.align4();
}

inline void put_ids(Payload& p, ContainerEra era, const std::vector<std::uint32_t>& list) {
  count(p, era, list.size());
  for (const auto value : list) {
    p.u32(value);
  }
}

inline void put_modern_string(Payload& p, std::string_view text) {
  p.compressed(static_cast<std::uint32_t>(text.size()));
  for (char c : text) {
    p.u8(static_cast<std::uint8_t>(c));
  }
}

inline void put_classic_string(Payload& p, std::string_view text) {
  p.u32(static_cast<std::uint32_t>(text.size()));
  for (char c : text) {
    p.u8(static_cast<std::uint8_t>(c));
  }
  p.align4();
}

inline void put_sex(Payload& p, ContainerEra era, std::uint32_t key, const assets::SexCg& sex) {
  const std::string name = key == 1 ? "Male" : key == 2 ? "Female" : "Sex" + std::to_string(key);
  if (modern(era)) {
    put_modern_string(p, name);
    p.u32(0).u32(sex.setup.value).u32(0).u32(0).u32(sex.base_palette.value);
    p.u32(sex.skin_palset.value).u32(0).u32(0).u32(0);
  } else {
    put_classic_string(p, name);
    p.u32(sex.setup.value).u32(0).u32(0).u32(0);
  }
  put_objdesc(p, sex.base_objdesc);
  if (!modern(era)) {
    p.zeros(8);
    p.u32(0).u32(0);           // skipped string lists
    p.u32(0).zeros(4).u32(0);  // credits
    p.u32(0).u32(0).u32(0);    // a skipped list, skills, templates
    p.u32(0);                  // skipped blocks
    p.u32(sex.base_palette.value).u32(sex.skin_palset.value);
  }
  put_ids(p, era, sex.hair_colors);
  count(p, era, sex.hair_styles.size());
  for (const auto& style : sex.hair_styles) {
    p.u32(0);
    if (modern(era)) {
      p.u8(style.bald).u32(0);
    } else {
      p.u32(style.bald);
    }
    put_objdesc(p, style.objdesc);
  }
  put_ids(p, era, sex.eye_colors);
  count(p, era, sex.eye_strips.size());
  for (const auto& strip : sex.eye_strips) {
    p.u32(0).u32(0);
    put_objdesc(p, strip.objdesc);
    put_objdesc(p, strip.objdesc_bald);
  }
  for (const auto* strips : {&sex.nose_strips, &sex.mouth_strips}) {
    count(p, era, strips->size());
    for (const auto& strip : *strips) {
      p.u32(strip.first);
      put_objdesc(p, strip.second);
    }
  }
  for (int gear = 0; gear < 4; ++gear) {
    count(p, era, 0);
  }
  count(p, era, 0);  // clothing colours
}

// The character generation table of its heritages and sexes. The classic data number
// heritages by position, so a classic table's heritages must be 1, 2, 3 ...; sexes 1 and 2
// are named Male and Female, which is how the classic reading keys them.
inline Bytes char_gen_bytes(ContainerEra era, const assets::CharGen& table) {
  Payload p;
  p.u32(kCharGen);
  if (modern(era)) {
    p.u32(0).compressed(0).u8(0).compressed(
        static_cast<std::uint32_t>(table.heritage_groups.size()));
  } else {
    for (int i = 0; i < 8; ++i) {
      p.u32(0);
    }
    p.u32(0).u32(static_cast<std::uint32_t>(table.heritage_groups.size()));
  }
  std::uint32_t position = 0;
  for (const auto& [key, group] : table.heritage_groups) {
    ++position;
    if (modern(era)) {
      p.u32(key);
      put_modern_string(p, "Heritage");
      p.u32(0).u32(0).u32(0).u32(0).u32(0);
      p.compressed(0).compressed(0).compressed(0).compressed(0);
      p.u8(0).compressed(static_cast<std::uint32_t>(group.sexes.size()));
    } else {
      EXPECT_EQ(key, position) << "classic heritages are numbered by position";
      put_classic_string(p, "Heritage");
      p.u32(0).u32(0).u32(0).u32(0);
      p.u32(0).u32(0);
      p.u32(static_cast<std::uint32_t>(group.sexes.size()));
    }
    for (const auto& [sex_key, sex] : group.sexes) {
      if (modern(era)) {
        p.u32(sex_key);
      }
      put_sex(p, era, sex_key, sex);
    }
  }
  return p.bytes;
}

inline assets::tables::ObjDesc objdesc(std::vector<std::pair<std::uint8_t, std::uint32_t>> parts,
                                       std::vector<assets::tables::TextureChange> textures = {}) {
  assets::tables::ObjDesc desc;
  for (const auto& [index, model] : parts) {
    desc.anim_part_changes.emplace_back(index, DataId{model});
  }
  desc.texture_changes = std::move(textures);
  return desc;
}

inline assets::tables::TextureChange texture_change(std::uint8_t part, std::uint32_t old_texture,
                                                    std::uint32_t new_texture) {
  assets::tables::TextureChange change;
  change.part_index = part;
  change.old_texture = DataId{old_texture};
  change.new_texture = DataId{new_texture};
  return change;
}

// An environment of cell structures, each of its vertices (no polygons).
inline Bytes environment_bytes(ContainerEra era, std::uint32_t id,
                               const std::vector<std::vector<Vec3>>& structures) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(structures.size()));
  for (std::size_t i = 0; i < structures.size(); ++i) {
    p.u32(static_cast<std::uint32_t>(i)).u32(0).u32(0).u32(0);
    assets::VertexArray array;
    for (std::size_t v = 0; v < structures[i].size(); ++v) {
      assets::SwVertex vertex;
      vertex.id = static_cast<std::int16_t>(v);
      vertex.position = structures[i][v];
      array.vertices.push_back(vertex);
    }
    put_vertices(p, era, array);
    p.align4();
    leaf(p);                                                                // cell tree
    p.u32(assets::bsp_tag::kLeaf).u32(0).i32(0).f32s({0, 0, 0, 1}).u32(0);  // physics tree
    p.u32(0);                                                               // no drawing tree
    p.align4();
  }
  return p.bytes;
}

// An interior cell; surfaces and environment are stored as their offsets from their kinds'
// first ids.
inline Bytes env_cell_bytes(ContainerEra era, const assets::EnvCell& cell) {
  Payload p;
  if (modern(era)) {
    p.u32(cell.id.value).u32(cell.flags).u32(cell.id.value);
  } else {
    p.u32(cell.flags).u32(cell.id.value);
  }
  p.u8(static_cast<std::uint8_t>(cell.surfaces.size()))
      .u8(static_cast<std::uint8_t>(cell.portals.size()))
      .u16(static_cast<std::uint16_t>(cell.visible_cells.size()));
  for (const DataId surface : cell.surfaces) {
    p.u16(static_cast<std::uint16_t>(surface.value - 0x08000000));
  }
  if (!modern(era)) {
    p.align4();
  }
  p.u16(static_cast<std::uint16_t>(cell.environment.value - 0x0D000000)).u16(cell.cell_struct);
  const auto& f = cell.frame;
  p.frame(f.origin.x, f.origin.y, f.origin.z, f.rotation.w, f.rotation.x, f.rotation.y,
          f.rotation.z);
  for (const auto& portal : cell.portals) {
    p.u16(portal.flags)
        .u16(portal.polygon_id)
        .u16(static_cast<std::uint16_t>(portal.other_cell_id));
    p.i16(portal.other_portal_id);
  }
  for (const auto visible : cell.visible_cells) {
    p.u16(visible);
  }
  if (!modern(era)) {
    p.align4();
  }
  if ((cell.flags & assets::kEnvCellHasRestriction) != 0) {
    p.u32(cell.restriction_obj.value_or(0));
  }
  return p.bytes;
}

// A clock that never moves: a slice of any budget above zero never ends, one of zero ends
// at its first tick.
inline NowFn still_clock() {
  return [] { return Instant{}; };
}

// Runs a paced operation in one slice.
template <class T>
T run_whole(Paced<T> task, Pace& pace) {
  EXPECT_TRUE(run_slice(task, pace, std::chrono::hours(1)));
  return task.take();
}

// Runs a paced operation one unit of work a slice; the number of slices is counted.
template <class T>
T run_tick_by_tick(Paced<T> task, Pace& pace, std::uint64_t& slices) {
  slices = 0;
  while (!run_slice(task, pace, Budget{0})) {
    ++slices;
  }
  return task.take();
}

// Containers written to a temporary folder and opened as the client opens them.
class Containers {
 public:
  std::shared_ptr<const dat::DatFile> open(ContainerEra era, const Records& records,
                                           std::uint32_t block = 1024) {
    const auto path = folder_ / ("container" + std::to_string(++count_) + ".dat");
    write(path, era, records, block);
    auto file = dat::DatFile::open(path);
    EXPECT_TRUE(file.has_value()) << file.error().message();
    return std::make_shared<const dat::DatFile>(std::move(file).value());
  }

  // A classic container's iteration is a field of its header.
  static void write(const std::filesystem::path& path, ContainerEra era, const Records& records,
                    std::uint32_t block = 1024, std::uint32_t classic_iteration = 0) {
    dattest::RawDat dat(modern(era) ? dattest::Era::Modern : dattest::Era::Classic, block);
    dat.classic_iteration = classic_iteration;
    for (const auto& [id, bytes] : records) {
      dat.add(id, bytes);
    }
    dat.finish();
    dat.save(path);
  }

  const dattest::TempFolder& folder() const { return folder_; }

 private:
  dattest::TempFolder folder_;
  int count_ = 0;
};

}  // namespace ostrel::object_identity::test
