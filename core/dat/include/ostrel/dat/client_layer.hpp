#pragma once

// Records the client supplies itself (pictures a data set lacks, for example), kept in a
// container of the game's own format and laid over the portal container of one era. Not
// part of the world's data and never part of the base files' identity.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/overlay.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ostrel::dat {

// The manifest's world key of every client layer.
inline constexpr std::string_view kClientWorldKey = "(the client's own records)";

struct ClientLayer {
  std::shared_ptr<const Layer> layer;
  ContainerEra era = ContainerEra::Modern;

  // A container built into the program: `bytes` must live as long as the program.
  static OverlayResult<ClientLayer> from_static(std::string name,
                                                std::span<const std::uint8_t> bytes);
  // A container opened without layers.
  static OverlayResult<ClientLayer> from_file(DatFile file);
};

}  // namespace ostrel::dat
