#include <ostrel/animation/anim_event.hpp>
#include <ostrel/animation/motion_effect.hpp>
#include <ostrel/primitives/frame.hpp>

#include <fmt/format.h>

#include <limits>

namespace ostrel::animation {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

void write_form(std::string& out, const MotionEffect& effect) {
  std::visit(
      Overload{
          [&](const effect::CancelMoveTo&) { out += "CancelMoveTo"; },
          [&](const effect::SetOnWalkable& e) {
            out += fmt::format("SetOnWalkable({})", e.on_walkable);
          },
          [&](const effect::SetLocalVelocity& e) {
            out += "SetLocalVelocity(";
            primitives::write_form(out, e.velocity);
            out += ")";
          },
          [&](const effect::UnstickFromObject&) { out += "UnstickFromObject"; },
          [&](const effect::StickTo& e) {
            out += fmt::format("StickTo({:#010x}, {}, {})", e.id.value, e.radius, e.height);
          },
          [&](const effect::SetHeading& e) { out += fmt::format("SetHeading({})", e.heading); },
          [&](const effect::SetTarget& e) {
            out += fmt::format("SetTarget({:#010x}, {}, {})", e.id.value, e.radius, e.quantum);
          },
          [&](const effect::ClearTarget&) { out += "ClearTarget"; },
          [&](const effect::SetTargetQuantum& e) {
            out += fmt::format("SetTargetQuantum({})", e.quantum);
          },
          [&](const effect::MoveToFailed& e) { out += fmt::format("MoveToFailed({})", e.status); },
      },
      effect);
}

void write_form(std::string& out, const MotionTarget& target) {
  out += fmt::format("MotionTarget {{ id: {:#010x}, radius: {}, quantum: {}, last_update: {}, ",
                     target.id.value, target.radius, target.quantum, target.last_update.value);
  out += "last_sent: ";
  if (target.last_sent) {
    primitives::write_form(out, *target.last_sent);
  } else {
    out += "None";
  }
  out += fmt::format(", tick_time: {} }}", target.tick_time.value);
}

std::string TargetedEffects::form() const {
  std::string out = "TargetedEffects { target: ";
  if (target_) {
    write_form(out, *target_);
  } else {
    out += "None";
  }
  out += fmt::format(", pending: {} }}", pending_.size());
  return out;
}

void TargetedEffects::push(const MotionEffect& effect) {
  if (const auto* set = std::get_if<effect::SetTarget>(&effect)) {
    const LocalTime never{-std::numeric_limits<double>::infinity()};
    target_ = MotionTarget{set->id, set->radius, set->quantum, never, std::nullopt, never};
  } else if (std::holds_alternative<effect::ClearTarget>(effect)) {
    target_.reset();
  } else if (const auto* quantum = std::get_if<effect::SetTargetQuantum>(&effect)) {
    if (target_) {
      target_->quantum = quantum->quantum;
    }
  } else {
    pending_.push_back(effect);
  }
}

void write_form(std::string& out, const AnimEvent& event) {
  static constexpr std::string_view kNames[] = {
      "Sound",          "SoundTable",      "Attack",       "Ethereal",
      "NoDraw",         "SetLight",        "SetOmega",     "Scale",
      "CreateParticle", "DestroyParticle", "StopParticle", "TextureVelocity",
      "DefaultScript",  "CallPes",         "MotionDone",   "ReplaceObject"};
  out += kNames[event.index()];
  std::visit(
      Overload{
          [&](const event::Sound& e) {
            out += fmt::format("({:#010x}, {}, {}, {})", e.sound_id.value, e.volume, e.priority,
                               e.probability);
          },
          [&](const event::SoundTable& e) { out += fmt::format("({})", e.sound_type); },
          [&](const event::Attack& e) { out += fmt::format("(part {})", e.cone.part_index); },
          [&](const event::Ethereal& e) { out += fmt::format("({})", e.on); },
          [&](const event::NoDraw& e) { out += fmt::format("({})", e.on); },
          [&](const event::SetLight& e) { out += fmt::format("({})", e.on); },
          [&](const event::SetOmega& e) {
            out += "(";
            primitives::write_form(out, e.omega);
            out += ")";
          },
          [&](const event::Scale& e) { out += fmt::format("({})", e.scale); },
          [&](const event::CreateParticle& e) {
            out += fmt::format("({}, {:#010x}, {}, {})", e.blocking, e.emitter_info_id.value,
                               e.part_index, e.emitter_id);
          },
          [&](const event::DestroyParticle& e) { out += fmt::format("({})", e.emitter_id); },
          [&](const event::StopParticle& e) { out += fmt::format("({})", e.emitter_id); },
          [&](const event::TextureVelocity& e) {
            out += fmt::format("({}, {}, {})", e.u_speed, e.v_speed,
                               e.part_index ? static_cast<std::int64_t>(*e.part_index) : -1);
          },
          [&](const event::DefaultScript& e) {
            out +=
                fmt::format("({})", e.part_index ? static_cast<std::int64_t>(*e.part_index) : -1);
          },
          [&](const event::CallPes& e) {
            out += fmt::format("({:#010x}, {})", e.pes.value, e.delay);
          },
          [&](const event::MotionDone& e) {
            out += fmt::format("({}, {:#010x})", e.success, e.motion);
          },
          [&](const event::ReplaceObject& e) {
            out += fmt::format("({}, {:#010x})", e.part_index, e.part_id.value);
          },
      },
      event);
}

}  // namespace ostrel::animation
