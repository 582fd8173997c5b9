#pragma once

// The texture formats the renderer uses, named as WebGPU names them, and what the layer
// needs to know of each: its block size and bytes, its aspect and how shaders sample it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::gpu {

enum class TextureFormat : std::uint8_t {
  R8Unorm,
  R16Float,
  R32Float,
  R32Uint,
  Rg16Float,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  Rgba32Uint,
  Rgba32Float,
  Depth32Float,
  Bc1RgbaUnorm,
  Bc1RgbaUnormSrgb,
  Bc2RgbaUnorm,
  Bc2RgbaUnormSrgb,
  Bc3RgbaUnorm,
  Bc3RgbaUnormSrgb,
  Bc4RUnorm,
  Bc5RgUnorm,
  Bc7RgbaUnorm,
  Bc7RgbaUnormSrgb,
};

// How a shader reads texels of the format, as WebGPU's texture sample types.
enum class TextureSampleType : std::uint8_t { Float, UnfilterableFloat, Depth, Sint, Uint };

struct FormatInfo {
  std::string_view name;          // WebGPU's name, "rgba16float"
  std::uint32_t block_width = 1;  // 4 for the block-compressed formats
  std::uint32_t block_height = 1;
  std::uint32_t block_bytes = 4;  // bytes of one block (one texel when not compressed)
  bool depth = false;
  bool srgb = false;
  bool compressed = false;
  bool renderable = false;  // may be a colour or depth attachment
  bool storage = false;     // may be a storage texture
  bool blendable = false;
  TextureSampleType sample_type = TextureSampleType::Float;
};

const FormatInfo& format_info(TextureFormat format);
std::string_view format_name(TextureFormat format);
std::optional<TextureFormat> format_from_name(std::string_view name);

}  // namespace ostrel::gpu
