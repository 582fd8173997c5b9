#pragma once

// The pixel format codes of the game's data-file pictures and how each format lays out its
// pixels.

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::codecs {

// A picture's format code as the data files store it (a u32). The named codes below 0x100
// and the depth and index codes follow Direct3D 9's numbering, 240 to 244 and 500 are the
// game's own, and the DXT codes are the four-character codes read as little-endian u32.
// Every other u32 is kept as it is (the "Other" formats), so a code is never lost: the
// enumeration's underlying type holds any u32.
enum class PixelFormatId : std::uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  A8 = 28,
  X4R4G4B4 = 30,
  A2B10G10R10 = 31,
  A8B8G8R8 = 32,
  X8B8G8R8 = 33,
  A2R10G10B10 = 35,
  P8 = 41,
  V8U8 = 60,
  D16Lockable = 70,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
  Index16 = 101,
  CustomR8G8B8A8 = 240,
  CustomA8B8G8R8 = 241,
  CustomB8G8R8 = 242,
  CustomLscapeR8G8B8 = 243,
  CustomLscapeAlpha = 244,
  CustomRawJpeg = 500,
  Dxt1 = 0x31545844,  // "DXT1"
  Dxt2 = 0x32545844,
  Dxt3 = 0x33545844,
  Dxt4 = 0x34545844,
  Dxt5 = 0x35545844,
};

// The format of a stored code; never fails (an unnamed code stays as it is).
constexpr PixelFormatId pixel_format_from_raw(std::uint32_t code) {
  return static_cast<PixelFormatId>(code);
}

constexpr std::uint32_t raw_code(PixelFormatId format) {
  return static_cast<std::uint32_t>(format);
}

// True for codes that are none of the named formats.
bool is_other(PixelFormatId format);

// The display name: the variant's name ("Dxt1"), or "Other(7)" for an unnamed code.
std::string display(PixelFormatId format);

// Diagnostic form: the same text as display.
void write_form(std::string& out, PixelFormatId format);

// How a format lays out its pixels.
struct PixelFormatDesc {
  static constexpr std::uint32_t FLAG_COLOUR = 0x01;
  static constexpr std::uint32_t FLAG_ALPHA = 0x02;  // also the depth bits of depth formats
  static constexpr std::uint32_t FLAG_BLOCKS = 0x04;
  static constexpr std::uint32_t FLAG_UV = 0x08;
  static constexpr std::uint32_t FLAG_STREAM = 0x10;
  static constexpr std::uint32_t FLAG_INDEXED = 0x40;

  PixelFormatId format = PixelFormatId::Unknown;
  std::uint32_t flags = 0;
  std::uint32_t bits_per_pixel = 0;  // block formats: 4 or 8
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  std::uint32_t alpha_mask = 0;

  // The layout of a named format; none for Unknown and for unnamed codes.
  static std::optional<PixelFormatDesc> for_format(PixelFormatId format);

  // The bytes one level of width x height occupies: whole 4 x 4 blocks for block formats
  // (8 bytes each at 4 bits per pixel, 16 otherwise), else whole bytes per row, rows
  // packed. Computed in 64 bits.
  std::uint64_t image_bytes(std::uint32_t width, std::uint32_t height) const;

  friend bool operator==(const PixelFormatDesc&, const PixelFormatDesc&) = default;
};

void write_form(std::string& out, const PixelFormatDesc& desc);

}  // namespace ostrel::codecs
