#pragma once

// Data stores the store's tests write: modern containers made with the data store's own writer
// into a fresh folder, opened as the client opens a data set, and the game records they hold
// written byte by byte (surfaces, surface textures, pictures, palettes, meshes, setups and
// degrade tables).

#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/storage.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/dat/writer.hpp>

#include "engine_test.hpp"
#include "payload_builder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::engine::testing {

using assets::test::Payload;
using Records = std::map<std::uint32_t, std::vector<std::uint8_t>>;

inline std::vector<std::uint8_t> container(const Records& records, std::uint32_t block_size) {
  dat::MemoryFile file;
  dat::DiskFileInfo info;
  info.block_size = block_size;
  info.file_size = 1024 + 64 * block_size;
  auto writer = dat::DatWriter::create_in_as("test.dat", std::make_unique<dat::MemoryFile>(file),
                                             dat::MODERN, info);
  EXPECT_TRUE(writer.has_value()) << (writer ? "" : writer.error().message());
  if (writer) {
    for (const auto& [id, bytes] : records) {
      const auto saved = writer->save(primitives::DataId{id}, bytes, 1, 1, 0);
      EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().message());
    }
    EXPECT_TRUE(writer->close().has_value());
  }
  return file.snapshot();
}

// A modern data set of one portal holding the records, and an empty cell and local file.
class StoreFiles {
 public:
  std::shared_ptr<const dat::RetailDatStore> modern(const Records& portal) {
    const std::filesystem::path folder = root_.path() / ("set" + std::to_string(++count_));
    std::filesystem::create_directories(folder);
    write(folder / "client_portal.dat", container(portal, 1024));
    write(folder / "client_cell_1.dat", container({}, 256));
    write(folder / "client_local_English.dat", container({}, 1024));
    auto store = dat::RetailDatStore::open_dir(folder);
    EXPECT_TRUE(store.has_value()) << (store ? "" : store.error().message());
    if (!store) {
      return nullptr;
    }
    return std::make_shared<const dat::RetailDatStore>(std::move(store).value());
  }

 private:
  static void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }

  TempFolder root_;
  int count_ = 0;
};

// Little-endian words appended one by one, for layouts written out in a test.
struct RecordWords {
  std::vector<std::byte> bytes;

  RecordWords& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::byte>(value >> (8 * i)));
    }
    return *this;
  }
  RecordWords& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
};

// --- records ------------------------------------------------------------------------------

// A Surface: with a picture (type bit 0x2 or 0x4) its surface texture and palette, else its
// colour; then translucency, luminosity and diffuse.
inline std::vector<std::uint8_t> surface_record(std::uint32_t type, std::uint32_t texture_or_colour,
                                                std::uint32_t palette = 0,
                                                float translucency = 0.0f,
                                                float luminosity = 0.0f) {
  Payload p;
  p.u32(type).u32(texture_or_colour);
  if ((type & 0x6) != 0) {
    p.u32(palette);
  }
  return p.f32s({translucency, luminosity, 1.0f}).bytes;
}

inline std::vector<std::uint8_t> surface_texture_record(std::uint32_t self, std::uint32_t picture) {
  Payload p;
  return p.u32(self).u32(0).u8(0).u32(1).u32(picture).bytes;
}

// A picture record: id, category, width, height, format, byte count, the bytes, and for the
// indexed formats the palette id.
inline std::vector<std::uint8_t> picture_record(std::uint32_t self, std::uint32_t format,
                                                std::uint32_t width, std::uint32_t height,
                                                const std::vector<std::uint8_t>& bytes,
                                                std::uint32_t palette = 0) {
  Payload p;
  p.u32(self).u32(0).u32(width).u32(height).u32(format).u32(
      static_cast<std::uint32_t>(bytes.size()));
  p.bytes.insert(p.bytes.end(), bytes.begin(), bytes.end());
  if (format == 41 || format == 101) {
    p.u32(palette);
  }
  return p.bytes;
}

inline std::vector<std::uint8_t> palette_record(std::uint32_t self,
                                                const std::vector<std::uint32_t>& colours) {
  Payload p;
  p.u32(self).u32(static_cast<std::uint32_t>(colours.size()));
  for (const std::uint32_t colour : colours) {
    p.u32(colour);
  }
  return p.bytes;
}

}  // namespace ostrel::engine::testing
