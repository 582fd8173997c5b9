#pragma once

// The ground cover as the render core reaches it when the land changes: it takes the land
// field's building footprints. The cover's placement and drawing belong to the environment;
// this stand-in keeps what it was handed.

#include <ostrel/engine/environment/land_field.hpp>

#include <cstddef>
#include <optional>

namespace ostrel::engine {

struct Gpu;

class Cover {
 public:
  void set_footprints(const Gpu& /*gpu*/, const LandField& field) {
    ++footprints_set_;
    field_ = field;
  }

  std::size_t footprints_set() const { return footprints_set_; }
  const std::optional<LandField>& field() const { return field_; }

 private:
  std::size_t footprints_set_ = 0;
  std::optional<LandField> field_;
};

}  // namespace ostrel::engine
