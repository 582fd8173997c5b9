#pragma once

// The ambience the eye stands in, as the frame block reads it. The ambience areas and their
// weighing belong to the environment; this stand-in carries no look of its own, and its frame
// words are 64 zero bytes. Without any ambience the frame block writes its neutral words
// instead (see the frame block's builder).

#include <array>
#include <cstddef>

namespace ostrel::engine::ambience {

struct Now {
  // The four vec4 fields of the frame block in this order: zenith, horizon, grade, clouds.
  std::array<std::byte, 64> frame_words() const { return {}; }
};

}  // namespace ostrel::engine::ambience
