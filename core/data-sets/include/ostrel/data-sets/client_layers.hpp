#pragma once

// The client's own small layers, compiled into the program and laid over every store it
// opens: records a data set lacks that the client's interface and looks still need.

#include <ostrel/dat/client_layer.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ostrel::data_sets {

// A container image built into the program, with the name its warnings give it.
struct CompiledLayer {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

// The "classic-portal" image: seven pictures for the classic interface, laid over the
// classic portal container (written by tools/gen_classic_portal_layer.py).
std::span<const std::uint8_t> classic_portal_image();

// Every layer compiled into the program, in the order they are laid.
std::span<const CompiledLayer> compiled_layers();

// Opens each image in order; one that will not open is left out with a warning.
std::vector<dat::ClientLayer> open_client_layers(std::span<const CompiledLayer> images);

// The process-wide list, opened on first use (once, whichever thread comes first) and then
// shared read-only by every store opened in the process.
const std::vector<dat::ClientLayer>& client_layers();

}  // namespace ostrel::data_sets
