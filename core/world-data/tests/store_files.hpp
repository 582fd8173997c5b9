#pragma once

// Data stores written by the tests: containers with the records a test gives, opened as the
// client opens a data set.

#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/motion.hpp>
#include <ostrel/dat/store.hpp>

#include "dat_builder.hpp"
#include "payload_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>

namespace ostrel::world_data::test {

using Records = std::map<std::uint32_t, std::vector<std::uint8_t>>;
using assets::test::Payload;

inline void write_container(const std::filesystem::path& path, dattest::Era era,
                            std::uint32_t block, const Records& records) {
  dattest::RawDat dat(era, block);
  for (const auto& [id, bytes] : records) {
    dat.add(id, bytes);
  }
  dat.finish();
  dat.save(path);
}

// A folder per store; the store keeps its containers open after the folder is gone.
class StoreFiles {
 public:
  // A modern data set whose portal holds `portal` and whose cell holds `cell`.
  std::shared_ptr<const dat::RetailDatStore> modern(const Records& portal,
                                                    const Records& cell = {}) {
    const auto folder = root_.sub("modern" + std::to_string(++count_));
    write_modern(folder, portal, cell);
    auto store = dat::RetailDatStore::open_dir(folder);
    EXPECT_TRUE(store.has_value()) << store.error().message();
    return std::make_shared<const dat::RetailDatStore>(std::move(store).value());
  }

  // A classic data set with a modern companion folder.
  std::shared_ptr<const dat::RetailDatStore> classic_with_modern(const Records& classic_portal,
                                                                 const Records& modern_portal) {
    const auto classic = root_.sub("classic" + std::to_string(++count_));
    const auto modern = root_.sub("companion" + std::to_string(count_));
    write_container(classic / "portal.dat", dattest::Era::Classic, 1024, classic_portal);
    write_container(classic / "cell.dat", dattest::Era::Classic, 256, {});
    write_modern(modern, modern_portal, {});
    auto store = dat::RetailDatStore::open_classic_with_modern(classic, modern);
    EXPECT_TRUE(store.has_value()) << store.error().message();
    return std::make_shared<const dat::RetailDatStore>(std::move(store).value());
  }

 private:
  static void write_modern(const std::filesystem::path& folder, const Records& portal,
                           const Records& cell) {
    write_container(folder / "client_portal.dat", dattest::Era::Modern, 1024, portal);
    write_container(folder / "client_cell_1.dat", dattest::Era::Modern, 256, cell);
    write_container(folder / "client_local_English.dat", dattest::Era::Modern, 1024, {});
  }

  dattest::TempFolder root_;
  int count_ = 0;
};

// Decoded motion records written back as payloads.
inline void put_motion(Payload& p, const assets::MotionData& data) {
  p.u32(data.key).u8(static_cast<std::uint8_t>(data.anims.size())).u8(data.bitfield);
  std::uint8_t flags = 0;
  if (data.velocity) {
    flags |= assets::kMotionHasVelocity;
  }
  if (data.omega) {
    flags |= assets::kMotionHasOmega;
  }
  p.u8(flags).align4();
  for (const auto& anim : data.anims) {
    p.u32(anim.anim_id.value).i32(anim.low_frame).i32(anim.high_frame).f32(anim.framerate);
  }
  if (data.velocity) {
    p.f32s({data.velocity->x, data.velocity->y, data.velocity->z});
  }
  if (data.omega) {
    p.f32s({data.omega->x, data.omega->y, data.omega->z});
  }
}

inline void put_motions(Payload& p, const std::vector<assets::MotionData>& list) {
  p.u32(static_cast<std::uint32_t>(list.size()));
  for (const auto& data : list) {
    put_motion(p, data);
  }
}

// Style defaults and links are written as listed, so repeated keys can be written too.
struct MotionTableRows {
  std::uint32_t id = 0;
  std::uint32_t default_style = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> style_defaults;
  std::vector<assets::MotionData> cycles;
  std::vector<assets::MotionData> modifiers;
  std::vector<std::pair<std::uint32_t, std::vector<assets::MotionData>>> links;
};

inline std::vector<std::uint8_t> motion_table_bytes(const MotionTableRows& rows) {
  Payload p;
  p.u32(rows.id)
      .u32(rows.default_style)
      .u32(static_cast<std::uint32_t>(rows.style_defaults.size()));
  for (const auto& [style, motion] : rows.style_defaults) {
    p.u32(style).u32(motion);
  }
  put_motions(p, rows.cycles);
  put_motions(p, rows.modifiers);
  p.u32(static_cast<std::uint32_t>(rows.links.size()));
  for (const auto& [key, list] : rows.links) {
    p.u32(key);
    put_motions(p, list);
  }
  return p.bytes;
}

inline assets::MotionData motion(std::uint32_t key, std::uint32_t anim_id = 0x03000001) {
  assets::MotionData data;
  data.key = key;
  data.anims.push_back({primitives::DataId{anim_id}, 0, -1, 30.0F});
  return data;
}

// A modern mesh with no vertices: its surfaces and, when given, its degrade table.
inline std::vector<std::uint8_t> gfxobj_bytes(std::uint32_t id, std::vector<std::uint32_t> surfaces,
                                              std::optional<std::uint32_t> degrade = std::nullopt) {
  Payload p;
  p.u32(id).u32(degrade ? assets::kGfxObjHasDegrade : 0);
  p.compressed(static_cast<std::uint32_t>(surfaces.size()));
  for (auto surface : surfaces) {
    p.u32(surface);
  }
  p.u32(1).u32(0);    // vertex array: type 1, no vertices
  p.f32s({0, 0, 0});  // sort centre
  if (degrade) {
    p.u32(*degrade);
  }
  return p.bytes;
}

inline std::vector<std::uint8_t> degrade_bytes(std::uint32_t id,
                                               std::vector<std::uint32_t> meshes) {
  Payload p;
  p.u32(id).u32(static_cast<std::uint32_t>(meshes.size()));
  for (auto mesh : meshes) {
    p.u32(mesh).i32(1).f32s({0, 10, 20});
  }
  return p.bytes;
}

// A setup of the given parts with holding locations under the given keys.
inline std::vector<std::uint8_t> setup_bytes(std::uint32_t id, std::vector<std::uint32_t> parts,
                                             std::vector<std::uint32_t> holding = {}) {
  Payload p;
  p.u32(id).u32(0).u32(static_cast<std::uint32_t>(parts.size()));
  for (auto part : parts) {
    p.u32(part);
  }
  p.u32(static_cast<std::uint32_t>(holding.size()));
  for (auto key : holding) {
    p.u32(key).u32(0).identity_frame();
  }
  p.u32(0).u32(0).u32(0).u32(0);  // connection points, placements, cylinders, spheres
  p.f32s({1.5F, 0.5F, 0.25F, 0.125F});
  p.f32s({0, 0, 0, 1}).f32s({0, 0, 1, 2});
  p.u32(0);  // lights
  p.u32(0).u32(0).u32(0).u32(0).u32(0);
  return p.bytes;
}

// A textured surface: its type, texture and palette.
inline std::vector<std::uint8_t> surface_bytes(std::uint32_t type, std::uint32_t texture,
                                               std::uint32_t palette) {
  Payload p;
  p.u32(type).u32(texture).u32(palette).f32s({0, 1, 1});
  return p.bytes;
}

inline std::vector<std::uint8_t> solid_surface_bytes() {
  Payload p;
  p.u32(0x1).u32(0xFF00FF00).f32s({0, 1, 1});
  return p.bytes;
}

// An animation of one part, each frame with a sound hook naming the frame.
inline std::vector<std::uint8_t> animation_bytes(std::uint32_t id, std::uint32_t frames) {
  Payload p;
  p.u32(id).u32(0).u32(1).u32(frames);
  for (std::uint32_t f = 0; f < frames; ++f) {
    p.identity_frame(static_cast<float>(f), 0, 0);
    p.u32(1).u32(1).i32(0).u32(0x0A000000 + f);  // a sound hook
  }
  return p.bytes;
}

}  // namespace ostrel::world_data::test
