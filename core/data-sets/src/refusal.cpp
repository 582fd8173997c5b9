#include <ostrel/data-sets/refusal.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::data_sets {

Refusal Refusal::blocked(std::string world_key) {
  Refusal refusal = of(Kind::Blocked);
  refusal.world_key = std::move(world_key);
  return refusal;
}

Refusal Refusal::other_world(std::filesystem::path folder, std::string world_key) {
  Refusal refusal = of(Kind::OtherWorld);
  refusal.folder = std::move(folder);
  refusal.world_key = std::move(world_key);
  return refusal;
}

Refusal Refusal::not_saved(bool disk_full) {
  Refusal refusal = of(Kind::NotSaved);
  refusal.disk_full = disk_full;
  return refusal;
}

Refusal Refusal::of(Kind kind) {
  Refusal refusal;
  refusal.kind = kind;
  return refusal;
}

Refusal Refusal::from_error(const dat::OverlayError& error) {
  switch (error.kind) {
    case dat::OverlayError::Kind::MadeAgainst:
      return of(Kind::OtherFiles);
    case dat::OverlayError::Kind::OtherWorld: {
      const std::filesystem::path parent = error.container.parent_path();
      return other_world(parent.empty() ? error.container : parent, error.held_key);
    }
    case dat::OverlayError::Kind::Dat:
    case dat::OverlayError::Kind::BaseFolder:
    case dat::OverlayError::Kind::NotOverlay:
      return of(Kind::Unreadable);
  }
  return of(Kind::Unreadable);
}

std::string Refusal::message() const {
  const auto refused = [](std::string_view why) {
    return fmt::format("This world's data was refused: {}.", why);
  };
  switch (kind) {
    case Kind::Blocked:
      return refused(fmt::format("\"{}\" is on your overlay blocklist", world_key));
    case Kind::OtherWorld:
      return refused(fmt::format("its folder holds another world's data (\"{}\")", world_key));
    case Kind::OtherFiles:
      return refused("it was made for other game files than yours");
    case Kind::NoFolder:
      return refused("there is no folder to keep it in");
    case Kind::BadRecord:
      return refused("the server sent data that does not match it");
    case Kind::Unreadable:
      return refused("its folder could not be read");
    case Kind::WorldChanged:
      return "This server now hosts another world. Connect again to update its data.";
    case Kind::NotSaved:
      return disk_full ? "This world's data update could not be saved: the disk is full."
                       : "This world's data update could not be saved.";
    case Kind::RecordTooLarge:
      return "A record in this world's data update is too large.";
    case Kind::UnreadableRecord:
      return "A record in this world's data update could not be read.";
  }
  return refused("its folder could not be read");
}

void write_form(std::string& out, Refusal::Kind kind) {
  switch (kind) {
    case Refusal::Kind::Blocked:
      out += "Blocked";
      return;
    case Refusal::Kind::OtherWorld:
      out += "OtherWorld";
      return;
    case Refusal::Kind::OtherFiles:
      out += "OtherFiles";
      return;
    case Refusal::Kind::NoFolder:
      out += "NoFolder";
      return;
    case Refusal::Kind::BadRecord:
      out += "BadRecord";
      return;
    case Refusal::Kind::Unreadable:
      out += "Unreadable";
      return;
    case Refusal::Kind::WorldChanged:
      out += "WorldChanged";
      return;
    case Refusal::Kind::NotSaved:
      out += "NotSaved";
      return;
    case Refusal::Kind::RecordTooLarge:
      out += "RecordTooLarge";
      return;
    case Refusal::Kind::UnreadableRecord:
      out += "UnreadableRecord";
      return;
  }
}

void write_form(std::string& out, const Refusal& refusal) {
  switch (refusal.kind) {
    case Refusal::Kind::Blocked:
      primitives::write_wrapped(out, "Blocked", refusal.world_key);
      return;
    case Refusal::Kind::OtherWorld:
      primitives::RecordForm(out, "OtherWorld")
          .field("folder", refusal.folder.string())
          .field("world_key", refusal.world_key)
          .end();
      return;
    case Refusal::Kind::NotSaved:
      primitives::RecordForm(out, "NotSaved").field("disk_full", refusal.disk_full).end();
      return;
    default:
      write_form(out, refusal.kind);
      return;
  }
}

}  // namespace ostrel::data_sets
