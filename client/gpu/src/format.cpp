#include <ostrel/gpu/format.hpp>

#include <array>

namespace ostrel::gpu {

namespace {

using T = TextureSampleType;

// Name, block width and height, block bytes, depth, sRGB, compressed, renderable, storage,
// blendable, sample type; in the enumeration's order.
constexpr std::array<FormatInfo, 23> kFormats{{
    {"r8unorm", 1, 1, 1, false, false, false, true, false, true, T::Float},
    {"r16float", 1, 1, 2, false, false, false, true, false, true, T::Float},
    {"r32float", 1, 1, 4, false, false, false, true, true, false, T::UnfilterableFloat},
    {"r32uint", 1, 1, 4, false, false, false, true, true, false, T::Uint},
    {"rg16float", 1, 1, 4, false, false, false, true, false, true, T::Float},
    {"rgba8unorm", 1, 1, 4, false, false, false, true, true, true, T::Float},
    {"rgba8unorm-srgb", 1, 1, 4, false, true, false, true, false, true, T::Float},
    {"bgra8unorm", 1, 1, 4, false, false, false, true, false, true, T::Float},
    {"bgra8unorm-srgb", 1, 1, 4, false, true, false, true, false, true, T::Float},
    {"rgba16float", 1, 1, 8, false, false, false, true, true, true, T::Float},
    {"rgba32uint", 1, 1, 16, false, false, false, true, true, false, T::Uint},
    {"rgba32float", 1, 1, 16, false, false, false, true, true, false, T::UnfilterableFloat},
    {"depth32float", 1, 1, 4, true, false, false, true, false, false, T::Depth},
    {"bc1-rgba-unorm", 4, 4, 8, false, false, true, false, false, false, T::Float},
    {"bc1-rgba-unorm-srgb", 4, 4, 8, false, true, true, false, false, false, T::Float},
    {"bc2-rgba-unorm", 4, 4, 16, false, false, true, false, false, false, T::Float},
    {"bc2-rgba-unorm-srgb", 4, 4, 16, false, true, true, false, false, false, T::Float},
    {"bc3-rgba-unorm", 4, 4, 16, false, false, true, false, false, false, T::Float},
    {"bc3-rgba-unorm-srgb", 4, 4, 16, false, true, true, false, false, false, T::Float},
    {"bc4-r-unorm", 4, 4, 8, false, false, true, false, false, false, T::Float},
    {"bc5-rg-unorm", 4, 4, 16, false, false, true, false, false, false, T::Float},
    {"bc7-rgba-unorm", 4, 4, 16, false, false, true, false, false, false, T::Float},
    {"bc7-rgba-unorm-srgb", 4, 4, 16, false, true, true, false, false, false, T::Float},
}};

static_assert(kFormats.size() == static_cast<std::size_t>(TextureFormat::Bc7RgbaUnormSrgb) + 1);

}  // namespace

const FormatInfo& format_info(TextureFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

std::string_view format_name(TextureFormat format) {
  return format_info(format).name;
}

std::optional<TextureFormat> format_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (kFormats[i].name == name) {
      return static_cast<TextureFormat>(i);
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::gpu
