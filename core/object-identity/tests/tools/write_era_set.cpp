// Writes the tests' synthetic two-era data-file set to a folder, for running the client over
// it by hand: `write_era_set FOLDER modern|classic [SCALE]` writes FOLDER/modern and
// FOLDER/classic, the first being the world's own set, each container carrying the iteration
// of a set the client plays, and prints the options that open it.

#include "../era_sets.hpp"

#include <fmt/core.h>

#include <charconv>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  using namespace ostrel::object_identity::test;
  if (argc < 3 || argc > 4) {
    std::fputs("usage: write_era_set FOLDER modern|classic [SCALE]\n", stderr);
    return 2;
  }
  const std::string_view era_name = argv[2];
  if (era_name != "modern" && era_name != "classic") {
    std::fputs("the world's era is modern or classic\n", stderr);
    return 2;
  }
  std::uint32_t scale = 1;
  if (argc == 4) {
    const std::string_view text = argv[3];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (error != std::errc{} || end != text.data() + text.size() || scale == 0 || scale > 4096) {
      std::fputs("the scale is a whole number from 1 to 4096\n", stderr);
      return 2;
    }
  }
  const auto era = era_name == "modern" ? ContainerEra::Modern : ContainerEra::Classic;
  const auto folders = write_pair(argv[1], era, synthetic_eras(era, scale), true);
  if (!open_pair(folders)) {
    std::fputs("the written set does not open\n", stderr);
    return 1;
  }
  const auto& modern_dir = modern(era) ? folders.world : folders.other;
  const auto& classic_dir = modern(era) ? folders.other : folders.world;
  fmt::print("--dat-dir '{}' --classic-dat-dir '{}'\n", modern_dir.string(), classic_dir.string());
  return 0;
}
