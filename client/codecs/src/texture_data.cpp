#include <ostrel/codecs/texture_data.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::codecs {

void write_form(std::string& out, const TextureData& texture) {
  std::vector<std::size_t> sizes;
  sizes.reserve(texture.levels.size());
  for (const auto& level : texture.levels) {
    sizes.push_back(level.size());
  }
  primitives::RecordForm(out, "TextureData")
      .field("levels", sizes)
      .field("width", texture.width)
      .field("height", texture.height)
      .field("format", texture.format)
      .end();
}

}  // namespace ostrel::codecs
