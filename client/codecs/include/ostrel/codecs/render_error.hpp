#pragma once

// The error of every picture codec: data-file pictures, JPEG, DXT, the block codecs and cursors.

#include <ostrel/codecs/pixel_format.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace ostrel::codecs {

enum class BlockFormat : std::uint8_t;  // block_bc.hpp

struct RenderError {
  // "unsupported pixel format {format}"
  struct UnsupportedPixelFormat {
    PixelFormatId format;
    friend bool operator==(const UnsupportedPixelFormat&, const UnsupportedPixelFormat&) = default;
  };
  // "source data is {have} bytes; {needed} are needed for {width}x{height} {format}"
  struct ShortSource {
    PixelFormatId format;
    std::uint64_t needed;
    std::uint64_t have;
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const ShortSource&, const ShortSource&) = default;
  };
  // "bad dimensions {width}x{height}: {reason}"
  struct BadDimensions {
    std::string reason;
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const BadDimensions&, const BadDimensions&) = default;
  };
  // "jpeg decode failed: {text}"
  struct Jpeg {
    std::string text;
    friend bool operator==(const Jpeg&, const Jpeg&) = default;
  };
  // "unsupported: {text}"
  struct UnsupportedTexture {
    std::string text;
    friend bool operator==(const UnsupportedTexture&, const UnsupportedTexture&) = default;
  };

  // "a picture of {width}x{height} needs {needed} bytes": too few pixel bytes to encode
  struct ShortPixels {
    BlockFormat format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t needed;
    std::uint64_t given;
    friend bool operator==(const ShortPixels&, const ShortPixels&) = default;
  };
  // "{format} {width}x{height} needs {needed} bytes": too few block bytes to decode
  struct ShortBlocks {
    BlockFormat format;
    std::uint32_t width;
    std::uint32_t height;
    std::uint64_t needed;
    std::uint64_t given;
    friend bool operator==(const ShortBlocks&, const ShortBlocks&) = default;
  };
  // "a cursor cannot be {width}x{height}: the largest is 32x32"
  struct CursorTooLarge {
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const CursorTooLarge&, const CursorTooLarge&) = default;
  };
  // "a cursor of {width}x{height} needs {width * height} pixels; {have} given"
  struct CursorTooFewPixels {
    std::uint32_t width;
    std::uint32_t height;
    std::size_t have;
    friend bool operator==(const CursorTooFewPixels&, const CursorTooFewPixels&) = default;
  };

  std::variant<UnsupportedPixelFormat, ShortSource, BadDimensions, Jpeg, UnsupportedTexture,
               ShortPixels, ShortBlocks, CursorTooLarge, CursorTooFewPixels>
      value;

  static RenderError unsupported_pixel_format(PixelFormatId format) {
    return {UnsupportedPixelFormat{format}};
  }
  static RenderError short_source(PixelFormatId format, std::uint64_t needed, std::uint64_t have,
                                  std::uint32_t width, std::uint32_t height) {
    return {ShortSource{format, needed, have, width, height}};
  }
  static RenderError bad_dimensions(std::string reason, std::uint32_t width, std::uint32_t height) {
    return {BadDimensions{std::move(reason), width, height}};
  }
  static RenderError jpeg(std::string text) { return {Jpeg{std::move(text)}}; }
  static RenderError unsupported_texture(std::string text) {
    return {UnsupportedTexture{std::move(text)}};
  }

  // The plain-sentence display text.
  std::string message() const;

  friend bool operator==(const RenderError&, const RenderError&) = default;
};

// Diagnostic form, e.g. ShortSource { format: Dxt1, needed: 32, have: 31, width: 5, ... }.
void write_form(std::string& out, const RenderError& error);

}  // namespace ostrel::codecs
