#pragma once

// Two-era data-file sets written to folders: a modern world set with a classic companion,
// or a classic world set with a modern one, opened as the client opens them, and a world
// overlay laid over the world's own containers. The synthetic pair holds records of every
// kind the comparison reads, alike and unlike between the eras, in families that repeat
// `scale` times so that a build over them can be made as long as a test or a benchmark
// needs.

#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/dat/store.hpp>

#include "era_records.hpp"

#include <filesystem>
#include <string>
#include <utility>

namespace ostrel::object_identity::test {

struct EraSet {
  Records portal;
  Records cell;
};

struct EraPair {
  EraSet world;
  EraSet other;
};

inline ContainerEra other_era(ContainerEra era) {
  return modern(era) ? ContainerEra::Classic : ContainerEra::Modern;
}

// Ids of one family of the synthetic pair.
struct Family {
  std::uint32_t k = 0;
  std::uint32_t mesh(std::uint32_t n) const { return 0x01000000 + k * 0x10 + n; }
  std::uint32_t setup(std::uint32_t n) const { return 0x02000000 + k * 0x10 + n; }
  std::uint32_t surface(std::uint32_t n) const { return 0x08000000 + k * 0x10 + n; }
  std::uint32_t texture(std::uint32_t n) const { return 0x05000000 + k * 0x10 + n; }
  std::uint32_t picture(std::uint32_t n) const { return 0x06000000 + k * 0x10 + n; }
  std::uint32_t palette(std::uint32_t n) const { return 0x04000000 + k * 0x20 + n; }
  std::uint32_t palette_set(std::uint32_t n) const { return 0x0F000000 + k * 0x10 + n; }
  std::uint32_t clothing() const { return 0x10000000 + k; }
  std::uint32_t environment() const { return 0x0D000000 + k; }
  // Rooms of landblock k + 1.
  std::uint32_t room(std::uint32_t n) const { return ((k + 1) << 16) | (0x0100 + n); }
};

inline Bytes texture_of(ContainerEra era, Family f, std::uint32_t n,
                        std::optional<std::uint32_t> palette, Records& records) {
  if (!modern(era)) {
    return classic_texture_bytes(f.texture(n), palette);
  }
  records[f.picture(n)] = picture_bytes(f.picture(n), palette);
  return texture_bytes(f.texture(n), {f.picture(n)});
}

// One family's records of one era.
inline void add_family(EraSet& set, ContainerEra era, bool world, Family f) {
  auto& p = set.portal;
  const float shift = world ? 0.0F : 1.0F;
  // Meshes: 0 alike, 1 other texture coordinates, 2 near, 3 rough, 4 far apart, 5 of the
  // world only, 6 of the other era only, 7 without vertices in the world.
  auto uvs = mesh_at(f.mesh(1), cube(), {DataId{f.surface(0)}});
  if (!world) {
    uvs.vertex_array.vertices[0].uvs[0] = {0.0F, 1.0F};
  }
  p[f.mesh(0)] = gfxobj_bytes(era, mesh_at(f.mesh(0), cube(), {DataId{f.surface(0)}}));
  p[f.mesh(1)] = gfxobj_bytes(era, uvs);
  p[f.mesh(2)] = gfxobj_bytes(era, mesh_at(f.mesh(2), cube(1.0F, {0.2F * shift, 0, 0}),
                                           {DataId{f.surface(world ? 1 : 2)}}));
  p[f.mesh(3)] = gfxobj_bytes(era, mesh_at(f.mesh(3), cube(1.0F, {0.5F * shift, 0, 0})));
  p[f.mesh(4)] = gfxobj_bytes(era, mesh_at(f.mesh(4), cube(1.0F, {3.0F * shift, 0, 0})));
  p[world ? f.mesh(5) : f.mesh(6)] =
      gfxobj_bytes(era, mesh_at(world ? f.mesh(5) : f.mesh(6), cube()));
  p[f.mesh(7)] = gfxobj_bytes(era, mesh_at(f.mesh(7), world ? std::vector<Vec3>{} : cube()));
  // Setups: 0 alike, 1 sharing a part, 2 rough with parts resting alike, 3 far apart.
  p[f.setup(0)] = setup_bytes(setup_of(f.setup(0), {f.mesh(0), f.mesh(1)}));
  p[f.setup(1)] = setup_bytes(setup_of(
      f.setup(1), world ? std::vector{f.mesh(2), f.mesh(5)} : std::vector{f.mesh(6), f.mesh(2)}));
  p[f.setup(2)] = setup_bytes(setup_of(f.setup(2), {world ? f.mesh(5) : f.mesh(3)}));
  p[f.setup(3)] = setup_bytes(setup_of(f.setup(3), {world ? f.mesh(5) : f.mesh(4)}));
  // Surfaces and textures, with and without palettes.
  p[f.surface(0)] = surface_bytes(era, f.texture(0), f.palette(0));
  p[f.surface(world ? 1 : 2)] = surface_bytes(era, f.texture(1), f.palette(1));
  p[f.texture(0)] = texture_of(era, f, 0, f.palette(2), p);
  p[f.texture(1)] = texture_of(era, f, 1, std::nullopt, p);
  p[f.texture(2)] = texture_of(era, f, 2, std::nullopt, p);
  // Palettes: the world's skin set of 8 over the other era's 4, a hair set of 1 over 5, a
  // set both hold; the other era lacks the world's own skin and hair palettes.
  std::vector<std::uint32_t> skin;
  for (std::uint32_t i = 0; i < (world ? 8U : 4U); ++i) {
    skin.push_back(f.palette(world ? 8 + i : 16 + i));
  }
  std::vector<std::uint32_t> hair;
  for (std::uint32_t i = 0; i < (world ? 1U : 5U); ++i) {
    hair.push_back(f.palette(world ? 3 : 24 + i));
  }
  p[f.palette_set(world ? 0 : 1)] = palette_set_bytes(f.palette_set(world ? 0 : 1), skin);
  p[f.palette_set(world ? 2 : 3)] = palette_set_bytes(f.palette_set(world ? 2 : 3), hair);
  p[f.palette_set(4)] = palette_set_bytes(f.palette_set(4), {f.palette(0), f.palette(1)});
  for (const auto palette : {f.palette(0), f.palette(1), f.palette(2)}) {
    p[palette] = palette_bytes(palette);
  }
  for (const auto palette : skin) {
    p[palette] = palette_bytes(palette);
  }
  for (const auto palette : hair) {
    p[palette] = palette_bytes(palette);
  }
  // A clothing table that puts mesh 0 on setup 0 with a texture swap.
  assets::ClothingTable clothing;
  clothing.id = DataId{f.clothing()};
  assets::ObjectEffect effect;
  effect.part_num = 0;
  effect.object_id = DataId{f.mesh(0)};
  effect.texture_effects = {{DataId{f.texture(0)}, DataId{f.texture(2)}}};
  clothing.clothing_bases[DataId{f.setup(0)}] = {effect};
  p[f.clothing()] = clothing_bytes(clothing);
  // An environment whose second shell differs between the eras, and rooms on both.
  auto moved = cube();
  moved[6].z += shift;
  p[f.environment()] = environment_bytes(era, f.environment(), {cube(), moved});
  for (std::uint32_t n = 0; n < 3; ++n) {
    assets::EnvCell cell;
    cell.id = DataId{f.room(n)};
    cell.environment = DataId{f.environment()};
    cell.cell_struct = n == 1 ? 1 : 0;
    cell.surfaces = {DataId{f.surface(0)}};
    cell.frame = frame_at({static_cast<float>(n), 0, 0});
    // Room 2 turns in the other era.
    if (n == 2 && !world) {
      cell.frame.rotation = primitives::Quat{0, 0, 0, 1};
    }
    set.cell[f.room(n)] = env_cell_bytes(era, cell);
  }
}

// The character table of the pair: two heritages of two sexes on body setups made of the
// first family's meshes, with hair styles, skin and hair palette sets and eye colours.
inline void add_characters(EraSet& set, ContainerEra era, bool world) {
  const Family f{0};
  assets::CharGen table;
  for (std::uint32_t heritage = 1; heritage <= 2; ++heritage) {
    for (std::uint32_t sex = 1; sex <= 2; ++sex) {
      assets::SexCg body;
      body.setup = DataId{0x02000F00 + heritage * 4 + sex};
      body.base_palette = DataId{f.palette(0)};
      body.skin_palset = DataId{f.palette_set(world ? 0 : 1)};
      body.hair_colors = {f.palette_set(world ? 2 : 3)};
      body.eye_colors = {world ? f.palette(4) : f.palette(1)};
      body.base_objdesc = objdesc({}, {texture_change(1, f.texture(0), f.texture(world ? 1 : 2))});
      assets::HairStyle style;
      style.objdesc = objdesc({{1, world ? f.mesh(5) : f.mesh(6)}});
      body.hair_styles = {style};
      table.heritage_groups[heritage].sexes[sex] = body;
      set.portal[body.setup.value] =
          setup_bytes(setup_of(body.setup.value, {f.mesh(0), world ? f.mesh(5) : f.mesh(6)}));
    }
  }
  set.portal[kCharGen] = char_gen_bytes(era, table);
}

inline EraPair synthetic_eras(ContainerEra world_era, std::uint32_t scale = 1) {
  EraPair pair;
  for (std::uint32_t k = 0; k < scale; ++k) {
    add_family(pair.world, world_era, true, Family{k});
    add_family(pair.other, other_era(world_era), false, Family{k});
  }
  add_characters(pair.world, world_era, true);
  add_characters(pair.other, other_era(world_era), false);
  return pair;
}

// A data folder of one era: the modern set's three files, or the classic portal and cell.
// The iteration each container of a played set carries: the end of retail files for the
// modern names, the 1999 launch files for the classic ones.
struct PlayedIterations {
  std::uint32_t portal;
  std::uint32_t cell;
  std::uint32_t local;
};
inline constexpr PlayedIterations kPlayedModern{2072, 982, 994};
inline constexpr PlayedIterations kPlayedClassic{102, 67, 0};

// With `played`, each container also carries the iteration of a set the client plays, so
// that the program itself opens the folder.
inline void write_set_folder(const std::filesystem::path& folder, ContainerEra era,
                             const EraSet& set, bool played = false) {
  std::filesystem::create_directories(folder);
  const PlayedIterations& iterations = modern(era) ? kPlayedModern : kPlayedClassic;
  // A modern container's iteration is its iteration list record.
  const auto with_iteration = [played](Records records, std::uint32_t iteration) {
    if (played) {
      records[dat::kIterationListId.value] = dattest::iteration_record(1, {iteration});
    }
    return records;
  };
  if (modern(era)) {
    Containers::write(folder / "client_portal.dat", era,
                      with_iteration(set.portal, iterations.portal));
    Containers::write(folder / "client_cell_1.dat", era, with_iteration(set.cell, iterations.cell),
                      256);
    Containers::write(folder / "client_local_English.dat", era,
                      with_iteration({}, iterations.local));
  } else {
    Containers::write(folder / "portal.dat", era, set.portal, 1024, played ? iterations.portal : 0);
    Containers::write(folder / "cell.dat", era, set.cell, 256, played ? iterations.cell : 0);
  }
}

// The folders of a pair: the world's data folder and the other era's.
struct PairFolders {
  ContainerEra world_era = ContainerEra::Modern;
  std::filesystem::path world;
  std::filesystem::path other;
};

inline PairFolders write_pair(const std::filesystem::path& root, ContainerEra world_era,
                              const EraPair& pair, bool played = false) {
  PairFolders folders{world_era, root / (modern(world_era) ? "modern" : "classic"),
                      root / (modern(world_era) ? "classic" : "modern")};
  write_set_folder(folders.world, world_era, pair.world, played);
  write_set_folder(folders.other, other_era(world_era), pair.other, played);
  return folders;
}

// The world's store with the other era's companions, as the client opens such a set.
inline dat::DatResult<dat::RetailDatStore> open_pair(const PairFolders& folders) {
  if (modern(folders.world_era)) {
    auto store = dat::RetailDatStore::open_dir(folders.world);
    if (!store) {
      return store;
    }
    return std::move(*store).with_classic_portal(folders.other);
  }
  return dat::RetailDatStore::open_classic_with_modern(folders.world, folders.other);
}

// Writes a world overlay of the given portal and cell records over the store's own
// containers and lays it over the store.
inline dat::OverlayResult<dat::RetailDatStore> with_overlay(dat::RetailDatStore store,
                                                            const std::filesystem::path& folder,
                                                            const std::string& world_key,
                                                            const Records& portal,
                                                            const Records& cell) {
  auto dir = dat::OverlayDir::at(folder);
  if (!dir) {
    return std::unexpected(dir.error());
  }
  const bool classic = store.portal()->era() == ContainerEra::Classic;
  const std::pair<dat::ModernDat, const Records*> slots[] = {{dat::ModernDat::Portal, &portal},
                                                             {dat::ModernDat::Cell, &cell}};
  for (const auto& [kind, records] : slots) {
    if (records->empty()) {
      continue;
    }
    const auto& base = kind == dat::ModernDat::Portal ? store.portal() : store.cell();
    const char* name = kind == dat::ModernDat::Portal
                           ? (classic ? "portal.dat" : "client_portal.dat")
                           : (classic ? "cell.dat" : "client_cell_1.dat");
    auto writer = dir->writer(kind, *base, name, world_key, 1);
    if (!writer) {
      return std::unexpected(writer.error());
    }
    for (const auto& [id, bytes] : *records) {
      auto put = writer->put(DataId{id}, bytes, 1, 0, 1);
      if (!put) {
        return std::unexpected(dat::OverlayError::from(put.error()));
      }
    }
    auto flushed = writer->flush(1);
    if (!flushed) {
      return std::unexpected(dat::OverlayError::from(flushed.error()));
    }
  }
  return std::move(store).with_overlay(*dir, world_key);
}

}  // namespace ostrel::object_identity::test
