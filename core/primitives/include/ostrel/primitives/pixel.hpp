#pragma once

// Picture formats: the game's pixel format codes with the size of a picture in each, and
// the format of a ready-made GPU picture (the overlay pictures).

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::primitives {

// The format of a picture that arrives ready for the GPU. The last two block formats carry
// premultiplied alpha.
enum class TextureFormat : std::uint8_t {
  Bgra8 = 0,  // 8 bits per channel, blue first
  Bc1 = 1,
  Bc2 = 2,
  Bc3 = 3,
  Bc2Premultiplied = 4,
  Bc3Premultiplied = 5,
};

// Diagnostic form: the variant name ("Bc3Premultiplied").
void write_form(std::string& out, TextureFormat format);

namespace pixel {

// The game's pixel format codes: Direct3D 9 format numbers, the game's custom codes, and
// four-character codes (read as little-endian u32) for the block formats.
inline constexpr std::uint32_t kR8G8B8 = 20;
inline constexpr std::uint32_t kA8R8G8B8 = 21;
inline constexpr std::uint32_t kX8R8G8B8 = 22;
inline constexpr std::uint32_t kR5G6B5 = 23;
inline constexpr std::uint32_t kX1R5G5B5 = 24;
inline constexpr std::uint32_t kA1R5G5B5 = 25;
inline constexpr std::uint32_t kA4R4G4B4 = 26;
inline constexpr std::uint32_t kA8 = 28;
inline constexpr std::uint32_t kX4R4G4B4 = 30;
inline constexpr std::uint32_t kA2B10G10R10 = 31;
inline constexpr std::uint32_t kA8B8G8R8 = 32;
inline constexpr std::uint32_t kX8B8G8R8 = 33;
inline constexpr std::uint32_t kA2R10G10B10 = 35;
inline constexpr std::uint32_t kP8 = 41;
inline constexpr std::uint32_t kV8U8 = 60;
inline constexpr std::uint32_t kD16Lockable = 70;
inline constexpr std::uint32_t kD32 = 71;
inline constexpr std::uint32_t kD15S1 = 73;
inline constexpr std::uint32_t kD24S8 = 75;
inline constexpr std::uint32_t kD24X8 = 77;
inline constexpr std::uint32_t kD24X4S4 = 79;
inline constexpr std::uint32_t kD16 = 80;
inline constexpr std::uint32_t kIndex16 = 101;
inline constexpr std::uint32_t kCustomRawJpeg = 500;
inline constexpr std::uint32_t kCustomR8G8B8A8 = 240;
inline constexpr std::uint32_t kCustomA8B8G8R8 = 241;
inline constexpr std::uint32_t kCustomB8G8R8 = 242;
inline constexpr std::uint32_t kCustomLscapeR8G8B8 = 243;
inline constexpr std::uint32_t kCustomLscapeAlpha = 244;
inline constexpr std::uint32_t kDxt1 = 0x31545844;  // "DXT1"
inline constexpr std::uint32_t kDxt2 = 0x32545844;
inline constexpr std::uint32_t kDxt3 = 0x33545844;
inline constexpr std::uint32_t kDxt4 = 0x34545844;
inline constexpr std::uint32_t kDxt5 = 0x35545844;

// The bytes of one width x height picture in the given format; none for JPEG pictures
// (whose size does not follow from the extent), for codes not known, and for sizes that do
// not fit in 64 bits (width and height come from data files and server patches). Every
// code from DXT2 to DXT5 inclusive, numbers in between included, counts as a 16-byte block
// format.
std::optional<std::uint64_t> image_bytes(std::uint32_t format, std::uint32_t width,
                                         std::uint32_t height);

}  // namespace pixel

}  // namespace ostrel::primitives
