#pragma once

// The water's GPU state as the render core reaches it when the land changes. The ripple
// simulation, its buffers and pipelines belong to the environment; this stand-in keeps what it
// was handed, so that the land's setter can be followed.

#include <ostrel/engine/environment/land_field.hpp>

#include <cstddef>
#include <optional>

namespace ostrel::engine {

class WaterGpu {
 public:
  // Takes the new land field.
  void set_field(const LandField& field) {
    ++fields_set_;
    field_ = field;
  }

  std::size_t fields_set() const { return fields_set_; }
  const std::optional<LandField>& field() const { return field_; }

 private:
  std::size_t fields_set_ = 0;
  std::optional<LandField> field_;
};

}  // namespace ostrel::engine
