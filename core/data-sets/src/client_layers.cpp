#include <ostrel/data-sets/client_layers.hpp>

#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <array>
#include <string>

namespace ostrel::data_sets {

std::span<const CompiledLayer> compiled_layers() {
  static const std::array<CompiledLayer, 1> kLayers{{{"classic-portal", classic_portal_image()}}};
  return kLayers;
}

std::vector<dat::ClientLayer> open_client_layers(std::span<const CompiledLayer> images) {
  std::vector<dat::ClientLayer> layers;
  for (const CompiledLayer& image : images) {
    auto layer = dat::ClientLayer::from_static(std::string(image.name), image.bytes);
    if (!layer) {
      primitives::log::warn(log_targets::kAssets, "the client's {} layer will not open: {}",
                            image.name, layer.error().message());
      continue;
    }
    layers.push_back(std::move(*layer));
  }
  return layers;
}

const std::vector<dat::ClientLayer>& client_layers() {
  // Opened once, by whichever thread asks first; every store shares the list afterwards.
  static const std::vector<dat::ClientLayer> kOpened = open_client_layers(compiled_layers());
  return kOpened;
}

}  // namespace ostrel::data_sets
