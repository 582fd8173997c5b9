#pragma once

// The art pack's values the store reads: the identity of a game picture or model by its
// content (`Fingerprint`), and the matter of a pack material (`Matter`). The pack itself, and
// where fingerprints come from, live with the art packs; the store takes a fingerprint source
// as a callback.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace ostrel::engine {

struct Fingerprint {
  enum class Kind : std::uint8_t { Picture, Model };
  Kind kind = Kind::Picture;
  // A picture's size; 0 for a model.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t hash = 0;

  // "picture 128x128 0c1966a006f9ffae" or "model 0c1966a006f9ffae": the kind, the picture's
  // decimal width and height, and exactly 16 hexadecimal digits; none for anything else.
  static std::optional<Fingerprint> parse(std::string_view text);
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

// The fingerprint of a game picture, asked for only when needed; none when it has none.
using FingerprintSource = std::function<std::optional<Fingerprint>(std::uint32_t picture)>;

// The matter of a pack material, in the pack's order.
struct Matter {
  std::optional<float> metal;
  std::optional<float> gloss;
  std::optional<float> clear;
  std::optional<float> wet;
  std::optional<float> glow;
  std::optional<float> night_glow;
  float refraction = 0.0f;
  std::optional<std::uint8_t> water_terrain;
  friend bool operator==(const Matter&, const Matter&) = default;
};

}  // namespace ostrel::engine
