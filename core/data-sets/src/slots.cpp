#include <ostrel/data-sets/slots.hpp>

#include <ostrel/dat/divine.hpp>
#include <ostrel/dat/layout.hpp>

namespace ostrel::data_sets {

namespace {

constexpr std::uint32_t kHighResType = dat::kHighResSubset;

}  // namespace

WireSlot wire_of(Slot slot) {
  switch (slot) {
    case Slot::Portal:
      return {0, 1};
    case Slot::Cell:
      return {1, 2};
    case Slot::Local:
      return {1, 3};
    case Slot::HighRes:
      return {kHighResType, 1};
  }
  return {0, 1};
}

std::optional<Slot> slot_of(std::uint32_t dat_file_type, std::uint32_t dat_file_id) {
  for (Slot slot : kSlots) {
    if (wire_of(slot) == WireSlot{dat_file_type, dat_file_id}) {
      return slot;
    }
  }
  return std::nullopt;
}

namespace ddd {

std::optional<Slot> id_home(bool modern, primitives::DataId id) {
  const auto kind = static_cast<std::uint32_t>(dat::divine::divine_type_in(
      modern ? primitives::ContainerEra::Modern : primitives::ContainerEra::Classic, id));
  switch (kind) {
    case 35:
    case 37:
    case 47:
    case 48:
      return Slot::Local;
    case 1:
    case 2:
    case 3:
      return Slot::Cell;
    // No kind, and the kinds that live on the server only: what the id's low bits say.
    case 0:
    case 4:
    case 5:
    case 9:
    case 0x10000001:
    case 0x10000007:
    case 0x10000008:
    case 0x1000000B:
    case 0x1000000E: {
      if (id == dat::kIterationListId) {
        return std::nullopt;
      }
      const std::uint32_t low = id.value & 0xFFFF;
      if (low == 0xFFFE || low == 0xFFFF || low >= 0x100) {
        return Slot::Cell;
      }
      return std::nullopt;
    }
    default:
      return Slot::Portal;
  }
}

}  // namespace ddd

}  // namespace ostrel::data_sets
