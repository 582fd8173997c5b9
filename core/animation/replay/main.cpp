// Prints the digest of the thousand-step walk, for the check that compares builds.
#include "walk_script.hpp"

#include <cinttypes>
#include <cstdio>

int main() {
  const auto first = ostrel::animation::testing::walk_script();
  const auto second = ostrel::animation::testing::walk_script();
  std::printf("%016" PRIx64 " %016" PRIx64 " %" PRIu64 "\n", first.digest, second.digest,
              first.hooks);
  return first.digest == second.digest ? 0 : 1;
}
