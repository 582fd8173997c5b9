#pragma once

// The renderer's one error, in which every failure of the render core reaches its owner, and
// the frame graph's failed check that it may carry.

#include <cstdint>
#include <string>
#include <variant>

namespace ostrel::engine {

// A declaration of the frame that does not hold together.
struct GraphError {
  enum class Kind : std::uint8_t { DuplicatePass, UnmetRead, UnusedWrite };
  Kind kind = Kind::DuplicatePass;
  // DuplicatePass and UnmetRead: the pass.
  std::string pass;
  // UnmetRead and UnusedWrite: the resource.
  std::string resource;

  static GraphError duplicate_pass(std::string pass) {
    return {Kind::DuplicatePass, std::move(pass), {}};
  }
  static GraphError unmet_read(std::string pass, std::string resource) {
    return {Kind::UnmetRead, std::move(pass), std::move(resource)};
  }
  static GraphError unused_write(std::string resource) {
    return {Kind::UnusedWrite, {}, std::move(resource)};
  }

  // "two passes are named {}", "pass {} reads {}, which nothing before it writes and nothing
  // imports", "{} is written but never read and not exported".
  std::string display() const;
  friend bool operator==(const GraphError&, const GraphError&) = default;
};

struct EngineError {
  // A refusal of the graphics device, or a construction failure, with its sentence.
  struct Device {
    std::string text;
    friend bool operator==(const Device&, const Device&) = default;
  };
  // A pool or table with no room left, and how many more entries were wanted.
  struct Full {
    std::string name;
    std::uint64_t wanted = 0;
    friend bool operator==(const Full&, const Full&) = default;
  };
  enum class Kind : std::uint8_t { Device, Full, Graph };

  std::variant<Device, Full, GraphError> value;

  static EngineError device(std::string text) { return {Device{std::move(text)}}; }
  static EngineError full(std::string name, std::uint64_t wanted) {
    return {Full{std::move(name), wanted}};
  }
  static EngineError graph(GraphError error) { return {std::move(error)}; }

  Kind kind() const { return static_cast<Kind>(value.index()); }
  // "graphics device: {}", "the {} is full ({} more wanted)", "frame graph: {}".
  std::string display() const;
  friend bool operator==(const EngineError&, const EngineError&) = default;
};

}  // namespace ostrel::engine
