#include <ostrel/client-platform/present.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::client_platform {

void write_form(std::string& out, const SceneCensus& census) {
  primitives::RecordForm(out, "SceneCensus")
      .field("blocks", census.blocks)
      .field("terrain_surfaces", census.terrain_surfaces)
      .field("scenery", census.scenery)
      .field("buildings", census.buildings)
      .field("statics", census.statics)
      .field("triangles", census.triangles)
      .field("animated", census.animated)
      .field("held", census.held)
      .field("setups", census.setups)
      .field("object_triangles", census.object_triangles)
      .end();
}

PresentResult Presentation::overlay_upload(std::uint64_t key, std::uint32_t /*kind*/,
                                           const OverlaySheet& /*sheet*/) {
  return std::unexpected(PresentError{
      fmt::format("this renderer draws no overlays, so sheet {:#X} was not kept", key)});
}

PresentResult Presentation::draw_overlay(const std::vector<OverlayItem>& /*items*/) {
  return std::unexpected(PresentError{"this renderer draws no overlays"});
}

PresentResult NullPresentation::capture_png(const std::filesystem::path& path) {
  return std::unexpected(PresentError{
      fmt::format("nothing is drawn without a renderer, so {} was not written", path.string())});
}

}  // namespace ostrel::client_platform
