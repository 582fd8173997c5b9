#include "picture.hpp"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ostrel::gpu::testing {

std::uint64_t digest(const Image& image) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  const auto mix = [&](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
  };
  mix(&image.width, sizeof(image.width));
  mix(&image.height, sizeof(image.height));
  const auto format = static_cast<std::uint8_t>(image.format);
  mix(&format, 1);
  mix(image.bytes.data(), image.bytes.size());
  return hash;
}

namespace {

struct File {
  std::FILE* file = nullptr;
  ~File() {
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

int bit_depth(TextureFormat format) {
  return format_info(format).block_bytes == 8 ? 16 : 8;
}

}  // namespace

std::expected<void, std::string> write_png(const std::string& path, const Image& image) {
  if (format_info(image.format).block_bytes != 4 && format_info(image.format).block_bytes != 8) {
    return std::unexpected("only 4- and 8-byte texel formats are written as PNG");
  }
  File out{std::fopen(path.c_str(), "wb")};
  if (out.file == nullptr) {
    return std::unexpected("cannot open " + path);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::unexpected("libpng failed to write " + path);
  }
  png_init_io(png, out.file);
  const int depth = bit_depth(image.format);
  png_set_IHDR(png, info, image.width, image.height, depth, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row = image.bytes.size() / image.height;
  std::vector<unsigned char> line(row);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::memcpy(line.data(), image.bytes.data() + row * y, row);
    if (depth == 16) {
      // PNG keeps 16-bit samples big-endian.
      for (std::size_t i = 0; i + 1 < row; i += 2) {
        std::swap(line[i], line[i + 1]);
      }
    }
    png_write_row(png, line.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

std::expected<Image, std::string> read_png(const std::string& path, TextureFormat format) {
  File in{std::fopen(path.c_str(), "rb")};
  if (in.file == nullptr) {
    return std::unexpected("cannot open " + path);
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Image image;
  image.format = format;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected("libpng failed to read " + path);
  }
  png_init_io(png, in.file);
  png_read_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGBA || depth != bit_depth(format)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::unexpected(path + " is not an RGBA picture of the format's depth");
  }
  const std::size_t row = png_get_rowbytes(png, info);
  image.bytes.resize(row * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    auto* line = reinterpret_cast<unsigned char*>(image.bytes.data() + row * y);
    png_read_row(png, line, nullptr);
    if (depth == 16) {
      for (std::size_t i = 0; i + 1 < row; i += 2) {
        std::swap(line[i], line[i + 1]);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

}  // namespace ostrel::gpu::testing
