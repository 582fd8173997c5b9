#pragma once

// The tally of the processor work the render core does in a frame, kept per thread: each part
// adds its own counters where it does the work, and the renderer's owner takes the tally of
// its own thread once a frame for the performance display. Work done on another thread (a
// pipeline job) counts on that thread's tally and is never seen by a take on the owner's.

#include <chrono>
#include <cstdint>

namespace ostrel::engine {

struct FrameWork {
  // Bytes and count of textures put into the material table.
  std::uint64_t texture_bytes = 0;
  std::uint32_t textures = 0;
  // Meshes added to the scene store.
  std::uint32_t meshes = 0;
  // Render and compute pipelines made, shader modules made, and the milliseconds spent making
  // both.
  std::uint32_t pipelines = 0;
  std::uint32_t shaders = 0;
  float compile_ms = 0.0f;
  // Bottom-level structures built and ray-scene updates, and their milliseconds.
  std::uint32_t blas_built = 0;
  std::uint32_t ray_updates = 0;
  float ray_ms = 0.0f;
  // Material table uploads.
  std::uint32_t material_uploads = 0;
  // The milliseconds of the frame's uploads.
  float upload_ms = 0.0f;

  friend bool operator==(const FrameWork&, const FrameWork&) = default;
};

namespace frame_work {

using Clock = std::chrono::steady_clock;

// The calling thread's tally, for the parts that add to it.
FrameWork& current();

// The calling thread's tally, which starts again at zeros.
FrameWork take();

// A span in milliseconds as the tally keeps them: (whole seconds + nanoseconds / 1e9) × 1000,
// in single precision.
float ms_between(Clock::time_point start, Clock::time_point end);

// The milliseconds since `start`.
float ms_since(Clock::time_point start);

}  // namespace frame_work
}  // namespace ostrel::engine
