// Builds the "classic-portal" client layer with the data store's own container writer and
// writes the container image to the file named on the command line. Run by
// tools/gen_classic_portal_layer.py, which turns the image into a compiled-in table.
//
// The layer holds seven plain pictures of the classic layout (an id, a width, a height,
// then three bytes a pixel in blue, green, red order, rows from the top) for the classic
// interface, and its container manifest. The container is made at its final size of
// 163 blocks of 256 bytes and never grows: every record fits in the blocks it starts with.

#include <ostrel/dat/client_layer.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/manifest.hpp>
#include <ostrel/dat/storage.hpp>
#include <ostrel/dat/writer.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using ostrel::dat::DataId;

constexpr std::uint32_t kBlockSize = 256;
constexpr std::uint32_t kFileSize = 42752;

struct Picture {
  std::uint32_t id;
  std::uint32_t width;
  std::uint32_t height;
  // The face colour, blue, green, red.
  std::array<std::uint8_t, 3> colour;
};

// 34 x 27 pictures take 2,766 bytes, 32 x 32 pictures 3,084.
constexpr std::array<Picture, 7> kPictures{{
    {0x060069AE, 34, 27, {0x9C, 0x7A, 0x4E}},
    {0x060069AF, 34, 27, {0x4E, 0x7A, 0x9C}},
    {0x06006A6C, 32, 32, {0x5A, 0x8C, 0x5A}},
    {0x06006BEF, 32, 32, {0x8C, 0x5A, 0x5A}},
    {0x06006BF0, 32, 32, {0x5A, 0x5A, 0x8C}},
    {0x06006BF1, 32, 32, {0x70, 0x70, 0x70}},
    {0x0600708F, 32, 32, {0x3C, 0x9C, 0xB4}},
}};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// A bevelled tile: lighter towards the top, a one-pixel dark rim.
std::vector<std::uint8_t> picture_record(const Picture& picture) {
  std::vector<std::uint8_t> out;
  put_u32(out, picture.id);
  put_u32(out, picture.width);
  put_u32(out, picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const bool rim = x == 0 || y == 0 || x + 1 == picture.width || y + 1 == picture.height;
      for (std::uint8_t channel : picture.colour) {
        const std::uint32_t lit = channel + (picture.height - y) * 64 / picture.height;
        out.push_back(rim ? static_cast<std::uint8_t>(channel / 3)
                          : static_cast<std::uint8_t>(lit > 255 ? 255 : lit));
      }
    }
  }
  return out;
}

int fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "classic_portal_layer: %s: %s\n", what, why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: classic_portal_layer OUTPUT\n");
    return 2;
  }
  namespace dat = ostrel::dat;
  dat::MemoryFile image;
  {
    dat::DiskFileInfo header;
    header.magic = dat::kMagic;
    header.block_size = kBlockSize;
    header.file_size = kFileSize;
    header.data_set = 1;
    auto writer = dat::DatWriter::create_in_as(
        "classic-portal", std::make_unique<dat::MemoryFile>(image), dat::MODERN, header);
    if (!writer) {
      return fail("the container cannot be made", writer.error().message());
    }
    dat::ContainerManifest manifest;
    manifest.world_key = std::string(dat::kClientWorldKey);
    manifest.base_name = "portal.dat";
    for (const Picture& picture : kPictures) {
      const std::vector<std::uint8_t> record = picture_record(picture);
      if (auto saved = writer->save(DataId{picture.id}, record, 1, 0, 0); !saved) {
        return fail("a picture cannot be stored", saved.error().message());
      }
      manifest.hashes[picture.id] = dat::overlay::record_hash(record);
    }
    auto encoded = manifest.encode();
    if (!encoded) {
      return fail("the manifest cannot be encoded", encoded.error().message());
    }
    if (auto saved = writer->save(dat::kManifestId, *encoded, 1, 0, 0); !saved) {
      return fail("the manifest cannot be stored", saved.error().message());
    }
    if (writer->header().file_size != kFileSize) {
      return fail("the container grew", std::to_string(writer->header().file_size));
    }
    if (auto closed = writer->close(); !closed) {
      return fail("the container cannot be closed", closed.error().message());
    }
  }
  const std::vector<std::uint8_t> bytes = image.snapshot();
  if (bytes.size() != kFileSize) {
    return fail("the image has the wrong size", std::to_string(bytes.size()));
  }
  if (auto layer = dat::ClientLayer::from_static("classic-portal", bytes);
      !layer || layer->era != dat::ContainerEra::Classic) {
    return fail("the image does not open as a client layer",
                layer ? "not a classic layer" : layer.error().message());
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : fail("the image cannot be written", argv[1]);
}
