#include <ostrel/object-identity/pace.hpp>

namespace ostrel::object_identity {

Pace::Pace(NowFn now)
    : now_(now ? std::move(now) : NowFn([] { return std::chrono::steady_clock::now(); })) {}

void Pace::start_slice(Budget budget) {
  const Instant end = now_() + budget;
  const std::lock_guard guard(lock_);
  state_.deadline = end;
}

std::uint64_t Pace::units() const {
  const std::lock_guard guard(lock_);
  return state_.units_done;
}

PaceState Pace::state() const {
  const std::lock_guard guard(lock_);
  return state_;
}

bool Pace::count_unit() {
  std::optional<Instant> deadline;
  {
    const std::lock_guard guard(lock_);
    ++state_.units_done;
    deadline = state_.deadline;
  }
  return deadline && now_() >= *deadline;
}

}  // namespace ostrel::object_identity
