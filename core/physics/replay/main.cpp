// Prints the digest of the crowd replay, for the check that compares builds.
#include "replay_scene.hpp"

#include <cinttypes>
#include <cstdio>

int main() {
  const auto first = ostrel::physics::replay::run();
  const auto second = ostrel::physics::replay::run();
  std::printf("%016" PRIx64 " %016" PRIx64 " %" PRIu64 "\n", first.digest, second.digest,
              first.notices);
  return first.digest == second.digest ? 0 : 1;
}
