#pragma once

// What a data container's header says it holds, and the roles the containers of a data-file
// set play.

#include <ostrel/dat/container.hpp>
#include <ostrel/primitives/log.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::launch {

inline constexpr primitives::log::Target kDatLogTarget{"ostrel::launch::dat"};

// The containers of a set, in the order a set lists its files.
enum class DatRole : std::uint8_t { Portal, Cell, Local, HighRes };

// "portal", "cell", "local", "highres".
std::string_view role_name(DatRole role);
std::optional<DatRole> parse_role(std::string_view text);

struct DatKind {
  struct Portal {
    friend bool operator==(Portal, Portal) = default;
  };
  struct HighRes {
    friend bool operator==(HighRes, HighRes) = default;
  };
  struct Cell {
    std::uint32_t region = 0;
    friend bool operator==(Cell, Cell) = default;
  };
  struct Local {
    std::uint32_t language = 0;
    friend bool operator==(Local, Local) = default;
  };
  struct Other {
    std::uint32_t data_set = 0;
    std::uint32_t subset = 0;
    friend bool operator==(Other, Other) = default;
  };

  std::variant<Portal, HighRes, Cell, Local, Other> value;

  // From the header's data-set and subset words.
  static DatKind of(std::uint32_t data_set, std::uint32_t subset);

  // Whether a container of this kind may fill the role.
  bool fits(DatRole role) const;

  // "Portal", "Cell { region: 1 }", "Other { data_set: 4, subset: 0 }".
  std::string text() const;

  friend bool operator==(const DatKind&, const DatKind&) = default;
};

// The iteration number of a container read for a role, or why it cannot fill the role: the
// container error's text, the wrong kind of file, or a file of the other layout.
std::expected<std::uint32_t, std::string> reading(
    DatRole role, primitives::ContainerEra expected,
    const dat::DatResult<dat::IterationSummary>& outcome);

}  // namespace ostrel::launch
