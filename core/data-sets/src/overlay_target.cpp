#include <ostrel/data-sets/overlay_target.hpp>

namespace ostrel::data_sets {

BaseFiles base_files_of(const dat::RetailDatStore& store) {
  BaseFiles bases;
  for (Slot slot : kSlots) {
    if (dat::SharedDat file = store.target_file(slot)) {
      bases[static_cast<std::size_t>(slot)] =
          BaseFile{file->base(), file->path().filename().string()};
    }
  }
  return bases;
}

OverlayTarget OverlayTarget::make(dat::OverlayDir folder, const dat::RetailDatStore& store,
                                  std::string address_key) {
  std::string world_key = folder.world_key().value_or(std::move(address_key));
  return OverlayTarget{std::move(folder), std::move(world_key), std::nullopt, base_files_of(store)};
}

void OverlayTarget::set_bases(const dat::RetailDatStore& store) {
  bases = base_files_of(store);
}

void OverlayTarget::for_each_world_in(std::filesystem::path root_path, std::string address_key,
                                      std::string key) {
  root = ServerRoot{std::move(root_path), std::move(address_key)};
  if (!folder.world_key()) {
    world_key = std::move(key);
  }
}

}  // namespace ostrel::data_sets
