#pragma once

// The far terrain as the frame's bindings see it: its water records (four u32 a texel) and its
// parameter uniform. The far terrain itself (its fields, patches and pipelines) is the world
// streamer's; the frame holds the one it draws by identity, and binds the renderer's own
// stand-ins ("no far terrain", a 1 × 1 zero water texture) while there is none.

#include <ostrel/gpu/objects.hpp>

namespace ostrel::engine {

struct FarTerrain {
  gpu::TextureView water;
  gpu::Buffer params;
};

}  // namespace ostrel::engine
