#include <ostrel/animation/motion_table.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::animation {

namespace {

constexpr std::uint32_t kStyle = MotionCommand::kStyle;
constexpr std::uint32_t kSubState = MotionCommand::kSubState;
constexpr std::uint32_t kModifier = MotionCommand::kModifier;
constexpr std::uint32_t kAction = MotionCommand::kAction;

// The number of animations of a motion, 0 when absent, saturated to 32 bits.
std::uint32_t count_of(const MotionData* motion) {
  if (motion == nullptr) {
    return 0;
  }
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(motion->anims.size(), std::numeric_limits<std::uint32_t>::max()));
}

// The answer of a change that appended n animations: the number that must finish.
std::uint32_t to_finish(std::uint32_t n) {
  return n == 0 ? 0 : n - 1;
}

void stop_moving(Sequence& sequence) {
  sequence.velocity = Vec3{};
  sequence.omega = Vec3{};
}

bool same_sign(float a, float b) {
  return (a >= 0.0F) == (b >= 0.0F);
}

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, std::uint32_t key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// A change step either handles the motion (with its answer) or lets it fall through to the
// next kind of change.
struct MotionTable::Step {
  bool handled = false;
  std::optional<std::uint32_t> answer;

  static Step fall_through() { return Step{}; }
  static Step done(std::optional<std::uint32_t> answer) { return Step{true, answer}; }
};

void MotionState::add_action(std::uint32_t motion, float speed) {
  actions.push_back(MotionEntry{motion, speed});
}

bool MotionState::add_modifier(std::uint32_t motion, float speed) {
  if (motion == substate ||
      std::ranges::any_of(modifiers, [&](const MotionEntry& m) { return m.motion == motion; })) {
    return false;
  }
  modifiers.insert(modifiers.begin(), MotionEntry{motion, speed});
  return true;
}

void add_motion(Sequence& sequence, const MotionData* motion, float speed,
                const AnimAssets& assets) {
  if (motion == nullptr) {
    return;
  }
  sequence.velocity = motion->velocity.value_or(Vec3{}) * speed;
  sequence.omega = motion->omega.value_or(Vec3{}) * speed;
  for (const AnimData& anim : motion->anims) {
    AnimData scaled = anim;
    scaled.framerate = anim.framerate * speed;
    sequence.append_animation(scaled, assets);
  }
}

void combine_motion(Sequence& sequence, const MotionData& motion, float speed) {
  sequence.velocity = sequence.velocity + motion.velocity.value_or(Vec3{}) * speed;
  sequence.omega = sequence.omega + motion.omega.value_or(Vec3{}) * speed;
}

void subtract_motion(Sequence& sequence, const MotionData& motion, float speed) {
  sequence.velocity = sequence.velocity - motion.velocity.value_or(Vec3{}) * speed;
  sequence.omega = sequence.omega - motion.omega.value_or(Vec3{}) * speed;
}

std::optional<std::uint32_t> MotionTable::style_default(std::uint32_t style) const {
  const auto* d = find_in(data_->style_defaults, style);
  return d == nullptr ? std::nullopt : std::optional<std::uint32_t>{d->value};
}

const MotionData* MotionTable::cycle(std::uint32_t style, std::uint32_t substate) const {
  return find_in(data_->cycles, motion_key(style, substate));
}

const MotionData* MotionTable::modifier(std::uint32_t style, std::uint32_t motion) const {
  if (const auto* m = find_in(data_->modifiers, motion_key(style, motion))) {
    return m;
  }
  return find_in(data_->modifiers, style_less_key(motion));
}

const MotionData* MotionTable::get_link(std::uint32_t style, std::uint32_t from, std::uint32_t to,
                                        float from_speed, float to_speed) const {
  const auto link = [&](std::uint32_t key, std::uint32_t motion) -> const MotionData* {
    const auto* inner = find_in(data_->links, key);
    return inner == nullptr ? nullptr : find_in(*inner, motion);
  };
  if (from_speed < 0.0F || to_speed < 0.0F) {
    if (const auto* l = link(motion_key(style, to), from)) {
      return l;
    }
    const auto d = style_default(style);
    return d ? link(motion_key(style, from), *d) : nullptr;
  }
  if (const auto* l = link(motion_key(style, from), to)) {
    return l;
  }
  return link(style << 16, to);
}

std::optional<std::uint32_t> MotionTable::set_default_state(MotionState& state, Sequence& sequence,
                                                            const AnimAssets& assets) const {
  const std::uint32_t style = data_->default_style.value;
  const auto d = style_default(style);
  if (!d) {
    return std::nullopt;
  }
  state.modifiers.clear();
  state.actions.clear();
  const MotionData* c = cycle(style, *d);
  if (c == nullptr) {
    return std::nullopt;
  }
  state.style = style;
  state.substate = *d;
  state.substate_speed = 1.0F;
  stop_moving(sequence);
  sequence.clear_animations();
  add_motion(sequence, c, 1.0F, assets);
  return to_finish(count_of(c));
}

std::optional<std::uint32_t> MotionTable::get_object_sequence(std::uint32_t motion,
                                                              MotionState& state,
                                                              Sequence& sequence, bool stopping,
                                                              const AnimAssets& assets,
                                                              float speed) const {
  if (state.style == 0 || state.substate == 0) {
    return std::nullopt;
  }
  const auto d = style_default(state.style);
  if (d && (state.substate & kModifier) != 0 && !stopping && motion == *d) {
    return 0;
  }
  if ((motion & kStyle) != 0) {
    if (const Step s = change_style(motion, state, sequence, assets, speed); s.handled) {
      return s.answer;
    }
  }
  if ((motion & kSubState) != 0) {
    if (const Step s = change_substate(motion, state, sequence, assets, speed); s.handled) {
      return s.answer;
    }
  }
  if ((motion & kAction) != 0) {
    if (const Step s = do_action(motion, state, sequence, assets, speed); s.handled) {
      return s.answer;
    }
  }
  if ((motion & kModifier) != 0) {
    return do_modifier(motion, state, sequence, assets, speed);
  }
  return std::nullopt;
}

MotionTable::Step MotionTable::change_style(std::uint32_t motion, MotionState& state,
                                            Sequence& sequence, const AnimAssets& assets,
                                            float speed) const {
  const std::uint32_t s = state.style;
  const std::uint32_t sub = state.substate;
  const float sub_speed = state.substate_speed;
  if (motion == s) {
    return Step::done(0);
  }
  const auto d = style_default(s);
  const auto nd = style_default(motion);
  if (!nd || !d) {
    return Step::fall_through();
  }
  const MotionData* nc = cycle(motion, *nd);
  if (nc == nullptr) {
    return Step::fall_through();
  }
  const MotionData* out = sub == *d ? nullptr : get_link(s, sub, *d, sub_speed, speed);
  if ((nc->bitfield & kMotionNoModifiers) != 0) {
    state.modifiers.clear();
  }
  const std::uint32_t default_style = data_->default_style.value;
  const MotionData* in1 = get_link(s, *d, motion, sub_speed, speed);
  const MotionData* in2 = nullptr;
  if (in1 == nullptr) {
    in1 = get_link(s, *d, default_style, 1.0F, 1.0F);
    if (const auto dd = style_default(default_style)) {
      in2 = get_link(default_style, *dd, motion, 1.0F, 1.0F);
    }
  }
  const std::uint32_t n = count_of(out) + count_of(in1) + count_of(in2) + count_of(nc);
  stop_moving(sequence);
  sequence.remove_cyclic_anims();
  add_motion(sequence, out, speed, assets);
  add_motion(sequence, in1, speed, assets);
  add_motion(sequence, in2, speed, assets);
  add_motion(sequence, nc, speed, assets);
  state.style = motion;
  state.substate = *nd;
  state.substate_speed = speed;
  re_modify(state, sequence, assets);
  return Step::done(to_finish(n));
}

MotionTable::Step MotionTable::change_substate(std::uint32_t motion, MotionState& state,
                                               Sequence& sequence, const AnimAssets& assets,
                                               float speed) const {
  const std::uint32_t s = state.style;
  const std::uint32_t sub = state.substate;
  const float sub_speed = state.substate_speed;
  const MotionData* c = cycle(s, motion);
  if (c == nullptr) {
    c = cycle(data_->default_style.value, motion);
  }
  if (c == nullptr) {
    return Step::fall_through();
  }
  const auto d = style_default(s);
  if ((c->bitfield & kMotionFromDefaultOnly) != 0 && motion != sub && (!d || *d != sub)) {
    return Step::fall_through();
  }
  if (motion == sub && same_sign(speed, sub_speed) && !sequence.animations.empty()) {
    std::optional<float> factor;
    if (std::fabs(sub_speed) > kAnimEpsilon) {
      factor = speed / sub_speed;
    } else if (std::fabs(speed) < kAnimEpsilon) {
      factor = 0.0F;
    }
    if (factor) {
      sequence.multiply_cyclic_animation_fr(*factor);
    }
    subtract_motion(sequence, *c, sub_speed);
    combine_motion(sequence, *c, speed);
    state.substate_speed = speed;
    return Step::done(0);
  }
  if ((c->bitfield & kMotionNoModifiers) != 0) {
    state.modifiers.clear();
  }
  const MotionData* first = nullptr;
  const MotionData* second = nullptr;
  const MotionData* direct = get_link(s, sub, motion, sub_speed, speed);
  if (direct != nullptr && same_sign(speed, sub_speed)) {
    first = direct;
  } else if (d) {
    first = get_link(s, sub, *d, sub_speed, 1.0F);
    second = get_link(s, *d, motion, 1.0F, speed);
  }
  const std::uint32_t n = count_of(first) + count_of(second) + count_of(c);
  stop_moving(sequence);
  sequence.remove_cyclic_anims();
  if (second != nullptr) {
    add_motion(sequence, first, sub_speed, assets);
    add_motion(sequence, second, speed, assets);
  } else {
    add_motion(sequence, first, sub_speed < 0.0F && speed > 0.0F ? -speed : speed, assets);
  }
  add_motion(sequence, c, speed, assets);
  // A substate that was a turn or a side-step goes on as a modifier.
  if (motion != sub && (sub & kModifier) != 0 && (!d || *d != motion)) {
    state.modifiers.insert(state.modifiers.begin(), MotionEntry{sub, sub_speed});
  }
  state.substate_speed = speed;
  state.substate = motion;
  re_modify(state, sequence, assets);
  return Step::done(to_finish(n));
}

MotionTable::Step MotionTable::do_action(std::uint32_t motion, MotionState& state,
                                         Sequence& sequence, const AnimAssets& assets,
                                         float speed) const {
  const std::uint32_t s = state.style;
  const std::uint32_t sub = state.substate;
  const float sub_speed = state.substate_speed;
  const MotionData* cur = cycle(s, sub);
  if (cur == nullptr) {
    return Step::fall_through();
  }
  if (const MotionData* link = get_link(s, sub, motion, sub_speed, speed)) {
    state.add_action(motion, speed);
    stop_moving(sequence);
    sequence.remove_cyclic_anims();
    add_motion(sequence, link, speed, assets);
    add_motion(sequence, cur, sub_speed, assets);
    re_modify(state, sequence, assets);
    return Step::done(count_of(link));
  }
  const auto d = style_default(s);
  if (!d) {
    return Step::fall_through();
  }
  const MotionData* a = get_link(s, sub, *d, sub_speed, 1.0F);
  const MotionData* b = get_link(s, *d, motion, 1.0F, speed);
  if (a == nullptr || b == nullptr) {
    return Step::fall_through();
  }
  const MotionData* r = get_link(s, *d, sub, 1.0F, sub_speed);
  state.add_action(motion, speed);
  stop_moving(sequence);
  sequence.remove_cyclic_anims();
  add_motion(sequence, a, 1.0F, assets);
  add_motion(sequence, b, speed, assets);
  add_motion(sequence, r, 1.0F, assets);
  add_motion(sequence, cur, sub_speed, assets);
  re_modify(state, sequence, assets);
  return Step::done(count_of(a) + count_of(b) + count_of(r));
}

std::optional<std::uint32_t> MotionTable::do_modifier(std::uint32_t motion, MotionState& state,
                                                      Sequence& sequence, const AnimAssets& assets,
                                                      float speed) const {
  const MotionData* cur = cycle(state.style, state.substate);
  if (cur == nullptr || (cur->bitfield & kMotionNoModifiers) != 0) {
    return std::nullopt;
  }
  const MotionData* mod = modifier(state.style, motion);
  if (mod == nullptr) {
    return std::nullopt;
  }
  if (!state.add_modifier(motion, speed)) {
    std::uint32_t ignored = 0;
    (void)stop_sequence_motion(motion, state, sequence, ignored, assets);
    if (!state.add_modifier(motion, speed)) {
      return std::nullopt;
    }
  }
  combine_motion(sequence, *mod, speed);
  return 0;
}

void MotionTable::re_modify(MotionState& state, Sequence& sequence,
                            const AnimAssets& assets) const {
  // Each listed modifier once, oldest first: re-applying one puts it back at the front, so
  // after k passes every modifier has been applied once and the list keeps its order.
  const std::size_t k = state.modifiers.size();
  for (std::size_t pass = 0; pass < k && !state.modifiers.empty(); ++pass) {
    const MotionEntry entry = state.modifiers.back();
    state.modifiers.pop_back();
    (void)get_object_sequence(entry.motion, state, sequence, false, assets, entry.speed);
  }
}

bool MotionTable::stop_sequence_motion(std::uint32_t motion, MotionState& state, Sequence& sequence,
                                       std::uint32_t& count, const AnimAssets& assets) const {
  count = 0;
  if ((motion & kSubState) != 0 && motion == state.substate) {
    const auto d = style_default(state.style);
    if (!d) {
      return false;
    }
    if (const auto n = get_object_sequence(*d, state, sequence, true, assets, 1.0F)) {
      count = *n;
    }
    return true;
  }
  if ((motion & kModifier) != 0) {
    const auto it = std::ranges::find_if(state.modifiers,
                                         [&](const MotionEntry& m) { return m.motion == motion; });
    if (it == state.modifiers.end()) {
      return false;
    }
    const MotionData* mod = modifier(state.style, motion);
    if (mod == nullptr) {
      return false;
    }
    subtract_motion(sequence, *mod, it->speed);
    state.modifiers.erase(it);
    return true;
  }
  return false;
}

std::string_view describe(MovementStatus status) {
  switch (status) {
    case MovementStatus::NoAnimationTable:
      return "The object has no motion table.";
    case MovementStatus::NoMtableData:
      return "The motion table has no way to do or stop that motion.";
    case MovementStatus::GeneralMovementFailure:
      return "That kind of movement request is not understood.";
  }
  return "The movement failed.";
}

void MotionTableManager::append_pending(std::uint32_t count, std::uint32_t motion) {
  pending.push_back(PendingAnimation{std::make_shared<std::uint32_t>(count), motion});
}

void MotionTableManager::initialize_state(Sequence& sequence, const AnimAssets& assets) {
  std::uint32_t n = 0;
  if (table) {
    n = table->set_default_state(state, sequence, assets).value_or(0);
  }
  append_pending(n, kReady);
  remove_redundant_links(sequence);
}

std::expected<void, MovementStatus> MotionTableManager::perform_movement(
    const MotionRequest& request, Sequence& sequence, const AnimAssets& assets) {
  if (!table) {
    return std::unexpected(MovementStatus::NoAnimationTable);
  }
  switch (request.kind) {
    case MotionRequest::kDoMotion: {
      const auto n =
          table->get_object_sequence(request.motion, state, sequence, false, assets, request.speed);
      if (!n) {
        return std::unexpected(MovementStatus::NoMtableData);
      }
      append_pending(*n, request.motion);
      break;
    }
    case MotionRequest::kStopMotion: {
      std::uint32_t n = 0;
      if (!table->stop_sequence_motion(request.motion, state, sequence, n, assets)) {
        return std::unexpected(MovementStatus::NoMtableData);
      }
      append_pending(n, kReady);
      break;
    }
    case MotionRequest::kStopCompletely: {
      std::uint32_t total = 0;
      // Stopping a modifier removes it; the bound only guards against a table whose stops
      // keep putting modifiers back.
      const std::size_t bound = 2 * state.modifiers.size() + 16;
      for (std::size_t pass = 0; pass < bound && !state.modifiers.empty(); ++pass) {
        std::uint32_t n = 0;
        const std::uint32_t front = state.modifiers.front().motion;
        if (!table->stop_sequence_motion(front, state, sequence, n, assets) &&
            !state.modifiers.empty() && state.modifiers.front().motion == front) {
          state.modifiers.erase(state.modifiers.begin());
        }
        total += n;
      }
      std::uint32_t n = 0;
      (void)table->stop_sequence_motion(state.substate, state, sequence, n, assets);
      total += n;
      append_pending(total, kReady);
      break;
    }
    default:
      return std::unexpected(MovementStatus::GeneralMovementFailure);
  }
  remove_redundant_links(sequence);
  return {};
}

void MotionTableManager::remove_redundant_links(Sequence& sequence) {
  std::size_t e = pending.size();
  while (e > 0 && *pending[e - 1].count == 0) {
    --e;
  }
  if (e == 0) {
    return;
  }
  --e;
  const std::uint32_t m = pending[e].motion;
  std::optional<std::size_t> match;
  if ((m & (kSubState | kModifier)) == kSubState) {
    for (std::size_t p = e; p-- > 0;) {
      const PendingAnimation& older = pending[p];
      if (older.motion == m && *older.count != 0) {
        match = p;
        break;
      }
      if ((older.motion & (kStyle | kModifier | kAction)) != 0 && *older.count != 0) {
        break;
      }
    }
  } else if ((m & kStyle) != 0) {
    for (std::size_t p = e; p-- > 0;) {
      const PendingAnimation& older = pending[p];
      if (older.motion == m) {
        match = p;
        break;
      }
      if ((older.motion & (kSubState | kModifier | kAction)) != 0 && *older.count != 0) {
        break;
      }
    }
  }
  if (!match) {
    return;
  }
  std::uint32_t total = 0;
  for (std::size_t p = *match + 1; p < pending.size(); ++p) {
    total += *pending[p].count;
    *pending[p].count = 0;
  }
  for (std::uint32_t i = 0; i < total; ++i) {
    if (!sequence.remove_one_link_animation()) {
      break;
    }
  }
}

}  // namespace ostrel::animation
