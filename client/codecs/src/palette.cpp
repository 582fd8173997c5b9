#include <ostrel/codecs/palette.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <algorithm>

namespace ostrel::codecs {

std::optional<ExpandedPalette> ExpandedPalette::from_dat(std::span<const std::uint32_t> colours) {
  ExpandedPalette palette;
  if (colours.size() == kEntries) {
    std::copy(colours.begin(), colours.end(), palette.colours.begin());
    return palette;
  }
  if (colours.size() == 256) {
    for (std::size_t i = 0; i < 256; ++i) {
      std::fill_n(palette.colours.begin() + static_cast<std::ptrdiff_t>(8 * i), 8, colours[i]);
    }
    return palette;
  }
  return std::nullopt;
}

bool ExpandedPalette::apply_subpalette(std::uint16_t offset, std::uint16_t count,
                                       std::span<const std::uint32_t> replacement) {
  const std::size_t start = std::size_t{8} * offset;
  const std::size_t run = count == 0 ? kEntries : std::size_t{8} * count;
  if (replacement.size() < run || start + run > kEntries) {
    return false;
  }
  std::copy_n(replacement.begin(), run, colours.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

void write_form(std::string& out, const ExpandedPalette& palette) {
  // Runs of equal colours (an expanded 8-bit palette is all runs of eight) print once each
  // with the entry they start at, which keeps the one-line form readable.
  out += "ExpandedPalette [";
  bool first = true;
  for (std::size_t i = 0; i < ExpandedPalette::kEntries; ++i) {
    if (i > 0 && palette.colours[i] == palette.colours[i - 1]) {
      continue;
    }
    if (!first) {
      out += ", ";
    }
    first = false;
    primitives::write_unsigned(out, i);
    out += ": ";
    primitives::write_hex(out, palette.colours[i], 8);
  }
  out += ']';
}

}  // namespace ostrel::codecs
