#include <ostrel/engine/render/error.hpp>

#include <fmt/format.h>

namespace ostrel::engine {

std::string GraphError::display() const {
  switch (kind) {
    case Kind::DuplicatePass:
      return fmt::format("two passes are named {}", pass);
    case Kind::UnmetRead:
      return fmt::format("pass {} reads {}, which nothing before it writes and nothing imports",
                         pass, resource);
    case Kind::UnusedWrite:
      return fmt::format("{} is written but never read and not exported", resource);
  }
  return {};
}

std::string EngineError::display() const {
  struct Show {
    std::string operator()(const Device& device) const {
      return fmt::format("graphics device: {}", device.text);
    }
    std::string operator()(const Full& full) const {
      return fmt::format("the {} is full ({} more wanted)", full.name, full.wanted);
    }
    std::string operator()(const GraphError& graph) const {
      return fmt::format("frame graph: {}", graph.display());
    }
  };
  return std::visit(Show{}, value);
}

}  // namespace ostrel::engine
