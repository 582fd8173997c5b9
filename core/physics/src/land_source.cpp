#include <ostrel/physics/land_source.hpp>

namespace ostrel::physics {

std::shared_ptr<const HostedCell> LandSource::host_cell(CellId) const {
  return nullptr;
}

HostCellListAnswer LandSource::host_cell_list(const Position&, std::span<const Sphere>, CellArray&,
                                              bool, bool&) const {
  return std::nullopt;
}

std::optional<TransitionState> LandSource::object_collisions(Transition&) const {
  return std::nullopt;
}

bool LandSource::adjust_to_outside(CellId& cell, float& x, float& y) const {
  return landdefs::adjust_to_outside(cell, x, y);
}

bool LandSource::add_outside_cells(const Position&, std::span<const Sphere>, CellArray&) const {
  return false;
}

void write_form(std::string& out, TransitionState state) {
  switch (state) {
    case TransitionState::Invalid:
      out += "Invalid";
      return;
    case TransitionState::Ok:
      out += "Ok";
      return;
    case TransitionState::Collided:
      out += "Collided";
      return;
    case TransitionState::Adjusted:
      out += "Adjusted";
      return;
    case TransitionState::Slid:
      out += "Slid";
      return;
  }
}

}  // namespace ostrel::physics
