#include <ostrel/codecs/jpeg.hpp>
#include <ostrel/codecs/texture.hpp>

#include <turbojpeg.h>

#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::codecs {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { Colour, Grey, Progressive };

// A JPEG stream made with the library's own encoder: a smooth picture whose pixel (x, y)
// has blue x, green y and red 200 (in grey: x).
Bytes make_jpeg(int width, int height, Kind kind) {
  const bool grey = kind == Kind::Grey;
  const int channels = grey ? 1 : 3;
  Bytes pixels(static_cast<std::size_t>(width * height * channels));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = pixels.data() + (y * width + x) * channels;
      p[0] = static_cast<std::uint8_t>(x * 4);
      if (!grey) {
        p[1] = static_cast<std::uint8_t>(y * 4);
        p[2] = 200;
      }
    }
  }
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int flags = (kind == Kind::Progressive ? TJFLAG_PROGRESSIVE : 0) | TJFLAG_ACCURATEDCT;
  const int result =
      tjCompress2(handle, pixels.data(), width, 0, height, grey ? TJPF_GRAY : TJPF_BGR, &out, &size,
                  grey ? TJSAMP_GRAY : TJSAMP_444, 95, flags);
  EXPECT_EQ(result, 0) << tjGetErrorStr2(handle);
  Bytes stream(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return stream;
}

void expect_close_to_source(const Bytes& bgr, int width, int height, std::size_t stride) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = bgr.data() + (static_cast<std::size_t>(y * width + x)) * stride;
      ASSERT_NEAR(p[0], x * 4, 6) << x << "," << y;
      ASSERT_NEAR(p[1], y * 4, 6) << x << "," << y;
      ASSERT_NEAR(p[2], 200, 6) << x << "," << y;
    }
  }
}

TEST(Jpeg, DecodesBaselineAndProgressiveToBlueGreenRed) {
  for (const Kind kind : {Kind::Colour, Kind::Progressive}) {
    const Bytes stream = make_jpeg(40, 24, kind);
    const auto picture = jpeg::decode(stream);
    ASSERT_TRUE(picture) << picture.error().message();
    EXPECT_EQ(picture->width, 40u);
    EXPECT_EQ(picture->height, 24u);
    ASSERT_EQ(picture->pixels.size(), 40u * 24 * 3);
    expect_close_to_source(picture->pixels, 40, 24, 3);
  }
}

TEST(Jpeg, RefusesGreyStreams) {
  const auto picture = jpeg::decode(make_jpeg(16, 16, Kind::Grey));
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().message(),
            "jpeg decode failed: JPGChannels == 1; the client accepts only 3");
}

TEST(Jpeg, RefusesOversizedStreamsInTheHeader) {
  const auto wide = jpeg::decode(make_jpeg(5000, 8, Kind::Colour));
  ASSERT_FALSE(wide);
  const auto& text = std::get<RenderError::Jpeg>(wide.error().value).text;
  EXPECT_EQ(text.rfind("header: ", 0), 0u) << text;
  EXPECT_TRUE(jpeg::decode(make_jpeg(4096, 8, Kind::Colour)));
  EXPECT_FALSE(jpeg::decode(make_jpeg(8, 4097, Kind::Colour)));
}

TEST(Jpeg, BrokenStreamsAreErrors) {
  const Bytes garbage = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto junk = jpeg::decode(garbage);
  ASSERT_FALSE(junk);
  EXPECT_EQ(std::get<RenderError::Jpeg>(junk.error().value).text.rfind("header: ", 0), 0u);
  EXPECT_FALSE(jpeg::decode({}));

  // A stream cut after its header but before its scan data.
  const Bytes stream = make_jpeg(64, 64, Kind::Colour);
  const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 8));
  const auto truncated = jpeg::decode(cut);
  // The library may report a cut scan as a fatal error or pad it with a warning; either way
  // nothing is read past the data and no input stops the program.
  if (truncated) {
    EXPECT_EQ(truncated->pixels.size(), 64u * 64 * 3);
  }
}

// A progressive stream with one scan per component and coefficient: 1 DC scan and 3 x 63
// AC scans, each legal on its own.
Bytes make_many_scan_jpeg() {
  constexpr int kSide = 16;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  std::vector<jpeg_scan_info> scans;
  scans.push_back(jpeg_scan_info{3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int component = 0; component < 3; ++component) {
    for (int k = 1; k < 64; ++k) {
      scans.push_back(jpeg_scan_info{1, {component, 0, 0, 0}, k, k, 0, 0});
    }
  }
  info.scan_info = scans.data();
  info.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(kSide * 3, 128);
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes stream(out, out + size);
  std::free(out);
  return stream;
}

TEST(Jpeg, RefusesStreamsWithTooManyScans) {
  const auto picture = jpeg::decode(make_many_scan_jpeg());
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().message(), "jpeg decode failed: stream has more than 100 scans");
}

TEST(Jpeg, SurfaceTakesTheStreamSizeUnlessTheHeaderDisagrees) {
  const Bytes stream = make_jpeg(64, 64, Kind::Colour);
  const auto any = texture::decode_surface(surface::Jpeg{stream}, 0, 0);
  ASSERT_TRUE(any);
  EXPECT_EQ(any->width, 64u);
  EXPECT_EQ(any->height, 64u);
  EXPECT_EQ(any->format, TextureFormat::Bgra8);
  ASSERT_EQ(any->levels.size(), 1u);
  const Bytes& pixels = any->levels[0];
  ASSERT_EQ(pixels.size(), 64u * 64 * 4);
  for (std::size_t k = 0; k < 64 * 64; ++k) {
    ASSERT_EQ(pixels[4 * k + 3], 255);
  }
  const auto matching = texture::decode_surface(surface::Jpeg{stream}, 64, 64);
  ASSERT_TRUE(matching);
  EXPECT_EQ(matching->levels, any->levels);

  const auto mismatch = texture::decode_surface(surface::Jpeg{stream}, 64, 32);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(),
            "jpeg decode failed: stream is 64x64; the surface header says 64x32");

  const auto through_dat = texture::decode_dat_picture(
      DatPicture{PixelFormatId::CustomRawJpeg, stream, 0, 0}, std::nullopt, false);
  ASSERT_TRUE(through_dat && *through_dat);
  EXPECT_EQ((*through_dat)->levels, any->levels);
}

}  // namespace
}  // namespace ostrel::codecs
