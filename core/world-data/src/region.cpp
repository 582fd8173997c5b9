#include <ostrel/assets/dispatch.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/world-data/region.hpp>

#include <fmt/format.h>

namespace ostrel::world_data::landblock {

WorldResult<assets::Region> load_region(const dat::RetailDatStore& store) {
  DataId id{kRegionId};
  auto bytes = store.read_typed(dat::DbType::Region, id);
  if (!bytes) {
    // The first read's error is dropped: the fallback's is the one that says what is missing.
    id = DataId{kFallbackRegionId};
    bytes = store.read_typed(dat::DbType::Region, id);
    if (!bytes) {
      return std::unexpected(WorldError::region(id, bytes.error().message()));
    }
  }
  auto decoded = assets::decode_any_in(store.era_of(id), dat::DbType::Region, id, *bytes);
  if (!decoded) {
    return std::unexpected(WorldError::region(id, decoded.error().message()));
  }
  if (auto* region = std::get_if<assets::Region>(&decoded->value)) {
    return std::move(*region);
  }
  std::string form;
  assets::write_form(form, *decoded);
  return std::unexpected(WorldError::region(id, fmt::format("decoded as {}", form)));
}

}  // namespace ostrel::world_data::landblock
