#include <ostrel/data-sets/patcher.hpp>

#include <ostrel/data-sets/world_overlay.hpp>

namespace ostrel::data_sets::world_overlay {

DddPatcher patcher(const dat::RetailDatStore& store, const client_config::Config& config,
                   UnixClock clock) {
  std::optional<OverlayTarget> target;
  if (auto dir = folder(config)) {
    const std::string address = address_key(config);
    target = OverlayTarget::make(std::move(*dir), store, address);
    if (auto root = address_folder(config)) {
      target->for_each_world_in(*root, address, last_world(*root).value_or(address));
    }
  }
  DddPatcher made(std::move(target), std::move(clock));
  made.set_blocklist(blocklist(config));
  return made;
}

}  // namespace ostrel::data_sets::world_overlay
