#include <ostrel/dat/client_layer.hpp>

#include <algorithm>

namespace ostrel::dat {

namespace {

bool same_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

OverlayResult<ClientLayer> ClientLayer::from_static(std::string name,
                                                    std::span<const std::uint8_t> bytes) {
  auto file = DatFile::header_only(std::move(name), std::make_shared<SliceStorage>(bytes));
  if (!file) {
    return std::unexpected(OverlayError::from(file.error()));
  }
  if (auto loaded = file->load_directory(); !loaded) {
    return std::unexpected(OverlayError::from(loaded.error()));
  }
  return from_file(std::move(*file));
}

OverlayResult<ClientLayer> ClientLayer::from_file(DatFile file) {
  const auto refuse = [&] { return std::unexpected(OverlayError::not_overlay(file.path())); };
  auto bytes = file.base().read(kManifestId);
  if (!bytes) {
    return refuse();
  }
  auto manifest = ContainerManifest::decode(*bytes);
  if (!manifest || manifest->world_key != kClientWorldKey) {
    return refuse();
  }
  if (file.dir().contains(kIterationListId) || file.dir().contains(kTombstonesId)) {
    return refuse();
  }
  ContainerEra era;
  if (same_ascii_case(manifest->base_name, "client_portal.dat")) {
    era = ContainerEra::Modern;
  } else if (same_ascii_case(manifest->base_name, "portal.dat")) {
    era = ContainerEra::Classic;
  } else {
    return refuse();
  }
  return ClientLayer{Layer::client(std::move(file), std::move(*manifest)), era};
}

}  // namespace ostrel::dat
