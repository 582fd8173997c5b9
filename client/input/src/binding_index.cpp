#include <ostrel/input/manager.hpp>

#include <algorithm>
#include <tuple>

namespace ostrel::input::fire {

BindingIndex::BindingIndex(const MasterInputMap& master) {
  struct Place {
    ControlCode control;
    InputMapId id;
    std::uint32_t map_position;
    std::uint32_t binding;
  };
  std::vector<Place> places;
  std::vector<InputMapId> seen;
  for (std::size_t m = 0; m < master.input_maps.size(); ++m) {
    const InputMap& input_map = master.input_maps[m];
    shape_.push_back(Shape{input_map.id, input_map.bindings.data(), input_map.bindings.size()});
    // A later map of an id is one `section` never finds.
    if (std::ranges::find(seen, input_map.id) != seen.end()) {
      continue;
    }
    seen.push_back(input_map.id);
    for (std::size_t b = 0; b < input_map.bindings.size(); ++b) {
      places.push_back(Place{input_map.bindings[b].chord.control, input_map.id,
                             static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(b)});
    }
  }
  std::ranges::sort(places, {},
                    [](const Place& p) { return std::tuple(p.control, p.id, p.binding); });
  places_.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    const bool new_control = i == 0 || p.control != places[i - 1].control;
    if (new_control) {
      controls_.push_back(p.control);
      control_runs_.push_back(static_cast<std::uint32_t>(runs_.size()));
    }
    if (new_control || p.id != places[i - 1].id) {
      const auto at = static_cast<std::uint32_t>(places_.size());
      runs_.push_back(Run{p.id, p.map_position, at, at});
    }
    places_.push_back(p.binding);
    runs_.back().end = static_cast<std::uint32_t>(places_.size());
  }
  control_runs_.push_back(static_cast<std::uint32_t>(runs_.size()));
}

bool BindingIndex::built_from(const MasterInputMap& master) const {
  if (master.input_maps.size() != shape_.size()) {
    return false;
  }
  for (std::size_t m = 0; m < shape_.size(); ++m) {
    const InputMap& input_map = master.input_maps[m];
    if (shape_[m] != Shape{input_map.id, input_map.bindings.data(), input_map.bindings.size()}) {
      return false;
    }
  }
  return true;
}

std::optional<BindingIndex::ControlBindings> BindingIndex::control_bindings(
    ControlCode control) const {
  const auto found = std::ranges::lower_bound(controls_, control);
  if (found == controls_.end() || *found != control) {
    return std::nullopt;
  }
  const auto i = static_cast<std::size_t>(found - controls_.begin());
  return ControlBindings{control_runs_[i], control_runs_[i + 1]};
}

std::optional<BindingIndex::InMap> BindingIndex::bindings_in(const ControlBindings& control,
                                                             InputMapId id) const {
  // A control has bindings in a few maps at most: a short search.
  for (std::size_t r = control.first_run; r < control.end_run; ++r) {
    const Run& run = runs_[r];
    if (run.id == id) {
      return InMap{run.map_position,
                   std::span<const std::uint32_t>(places_).subspan(run.first, run.end - run.first)};
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::input::fire
