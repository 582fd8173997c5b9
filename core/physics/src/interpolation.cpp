#include <ostrel/physics/interpolation.hpp>
#include <ostrel/physics/position_math.hpp>

#include <cmath>

namespace ostrel::physics {

namespace {

// The rotation that turns `from` into `to`: from's conjugate times to.
Quat rotation_step(const Quat& from, const Quat& to) {
  const Quat p{from.w, -from.x, -from.y, -from.z};
  const Quat& q = to;
  return Quat{
      ((p.w * q.w - p.x * q.x) - p.y * q.y) - p.z * q.z,
      ((p.x * q.w + p.w * q.x) + p.y * q.z) - p.z * q.y,
      ((p.y * q.w + p.w * q.y) + p.z * q.x) - p.x * q.z,
      ((p.z * q.w + p.w * q.z) + p.x * q.y) - p.y * q.x,
  };
}

}  // namespace

std::uint32_t InterpolationManager::interpolate_to(const Position& current, const Position& target,
                                                   bool keep, float blip_distance) {
  const Position& reference = nodes.empty() ? current : nodes.back().position;
  if (math::distance(reference, target) > blip_distance) {
    nodes.push_back(InterpolationNode{target, InterpolationNode::Kind::Position});
    fail_counter = 4;
    return kBlipNow;
  }
  if (math::distance(current, target) < kArrived) {
    nodes.clear();
    frame_counter = 0;
    progress_time = 0.0;
    start_distance = kNoDistance;
    fail_counter = 0;
    return kAlreadyThere;
  }
  while (!nodes.empty() && math::distance(nodes.back().position, target) < kArrived) {
    nodes.pop_back();
  }
  if (nodes.size() >= kMaxNodes) {
    nodes.erase(nodes.begin(), nodes.begin() + static_cast<long>(nodes.size() - (kMaxNodes - 1)));
  }
  Position node = target;
  if (keep) {
    node.frame.rotation = current.frame.rotation;
  }
  nodes.push_back(InterpolationNode{node, InterpolationNode::Kind::Position});
  keep_heading = keep;
  return kQueued;
}

void InterpolationManager::drop_head(const Position& current) {
  frame_counter = 0;
  progress_time = 0.0;
  nodes.erase(nodes.begin());
  if (nodes.empty()) {
    start_distance = kNoDistance;
    fail_counter = 0;
  } else {
    start_distance = math::distance(current, nodes.front().position);
  }
}

void InterpolationManager::adjust_offset(const Position& current, bool in_contact, Frame& offset,
                                         bool sticky, double quantum) {
  if (nodes.empty() || !in_contact || nodes.front().kind != InterpolationNode::Kind::Position) {
    return;
  }
  const Position head = nodes.front().position;
  const float d = math::distance(current, head);
  if (d < kArrived) {
    drop_head(current);
    return;
  }
  const double limit =
      max_speed && *max_speed >= kEpsilon ? 2.0 * static_cast<double>(*max_speed) : 7.5;
  ++frame_counter;
  progress_time += quantum;
  if (frame_counter >= 5) {
    const float progress = start_distance - d;
    const bool failed = progress_time <= 0.0 ||
                        static_cast<double>(progress) / progress_time / limit < 0.3 ||
                        progress < kEpsilon;
    if (!sticky && failed) {
      if (d >= 0.2F) {
        ++fail_counter;
        node_completed(current, false);
      } else {
        node_completed(current, true);
      }
      return;
    }
    frame_counter = 0;
    progress_time = 0.0;
    start_distance = d;
  }
  const Vec3 global = head.frame.origin + landblock_offset(head.cell, current.cell);
  Vec3 local = primitives::globaltolocal(current.frame, global);
  const Quat step = rotation_step(current.frame.rotation, head.frame.rotation);
  const float length = primitives::length(local);
  if (length < kArrived) {
    drop_head(current);
  }
  const auto reach = static_cast<float>(limit * quantum);
  if (length > reach) {
    local = local * (reach / length);
  }
  offset.rotation = keep_heading ? Quat{} : step;
  offset.origin = local;
}

void InterpolationManager::node_completed(const Position& current, bool success) {
  frame_counter = 0;
  progress_time = 0.0;
  if (nodes.size() >= 2) {
    if (nodes[1].kind == InterpolationNode::Kind::Position) {
      start_distance = math::distance(current, nodes[1].position);
    }
    nodes.erase(nodes.begin());
    return;
  }
  start_distance = kNoDistance;
  if (nodes.size() == 1) {
    if (!success) {
      blip_position = nodes.front().position;
      nodes.clear();
    } else {
      nodes.clear();
      fail_counter = 0;
    }
    return;
  }
  if (success) {
    fail_counter = 0;
  }
}

std::optional<Position> InterpolationManager::use_time(const Position&) const {
  if (fail_counter <= 3 && !(nodes.empty() && fail_counter != 0)) {
    return std::nullopt;
  }
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (it->kind == InterpolationNode::Kind::Position) {
      return it->position;
    }
  }
  return blip_position;
}

}  // namespace ostrel::physics
