#include <ostrel/navigation/agent.hpp>

namespace ostrel::navigation {

TestHeights Agent::test_heights(float base) const {
  const float a = base + low_probe;
  if (a >= head_height - 0.001F) {
    return TestHeights{{a, 0.0F}, 1};
  }
  return TestHeights{{a, head_height}, 2};
}

}  // namespace ostrel::navigation
