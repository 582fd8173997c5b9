#include <ostrel/engine/render/frame_work.hpp>

namespace ostrel::engine::frame_work {

namespace {
thread_local FrameWork tally;
}  // namespace

FrameWork& current() {
  return tally;
}

FrameWork take() {
  FrameWork taken = tally;
  tally = FrameWork{};
  return taken;
}

float ms_between(Clock::time_point start, Clock::time_point end) {
  const auto span = end - start;
  if (span.count() <= 0) {
    return 0.0f;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
  return (static_cast<float>(seconds.count()) + static_cast<float>(nanoseconds.count()) / 1e9f) *
         1000.0f;
}

float ms_since(Clock::time_point start) {
  return ms_between(start, Clock::now());
}

}  // namespace ostrel::engine::frame_work
