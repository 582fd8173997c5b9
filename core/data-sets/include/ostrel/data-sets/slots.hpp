#pragma once

// The four containers a world's data patches name, and how the messages name them: two
// 32-bit numbers per container.

#include <ostrel/dat/locate.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::data_sets {

// A patched container: its slot among the four, named by its base file
// ("client_portal.dat", "client_cell_1.dat", "client_local_English.dat",
// "client_highres.dat").
using Slot = dat::ModernDat;

inline constexpr Slot kSlots[] = {Slot::Portal, Slot::Cell, Slot::Local, Slot::HighRes};

struct WireSlot {
  std::uint32_t dat_file_type = 0;
  std::uint32_t dat_file_id = 0;
  friend bool operator==(const WireSlot&, const WireSlot&) = default;
};

// portal (0, 1), cell (1, 2), local language (1, 3), high resolution (0x69466948, 1).
WireSlot wire_of(Slot slot);
// None for a pair that names no container of this client.
std::optional<Slot> slot_of(std::uint32_t dat_file_type, std::uint32_t dat_file_id);

inline std::string_view base_name_of(Slot slot) {
  return dat::file_name(slot);
}

namespace ddd {

// The container a record id belongs in, by its kind in the given layout's numbering: the
// local-language kinds, the cell kinds, the landblock and interior-cell ids of the
// server-side kinds; the portal for everything else; none for the iteration list and the
// outdoor cells' low numbers.
std::optional<Slot> id_home(bool modern, primitives::DataId id);

}  // namespace ddd

}  // namespace ostrel::data_sets
