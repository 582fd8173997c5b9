#pragma once

// The 2048-entry palette that the data files' paletted pictures index.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ostrel::codecs {

// 2048 colours, each 0xAARRGGBB; stored little-endian its bytes are blue, green, red,
// alpha, one BGRA pixel. An 8-bit palette of 256 colours fills it eight entries per colour.
struct ExpandedPalette {
  static constexpr std::size_t kEntries = 2048;

  std::array<std::uint32_t, kEntries> colours{};

  // 2048 colours as they are; 256 colours each filling entries 8i to 8i + 7; any other
  // count gives none.
  static std::optional<ExpandedPalette> from_dat(std::span<const std::uint32_t> colours);

  // Replaces the run of 8 x count entries (2048 when count is 0) from entry 8 x offset with
  // the first entries of `replacement`. A list shorter than the run, or a run that passes
  // the last entry, changes nothing and answers false.
  bool apply_subpalette(std::uint16_t offset, std::uint16_t count,
                        std::span<const std::uint32_t> replacement);

  friend bool operator==(const ExpandedPalette&, const ExpandedPalette&) = default;
};

// Diagnostic form: each run of equal colours once, with the entry it starts at:
// ExpandedPalette [0: 0xFF000000, 8: 0xFFFFFFFF, ...].
void write_form(std::string& out, const ExpandedPalette& palette);

}  // namespace ostrel::codecs
