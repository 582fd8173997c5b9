#pragma once

// Why a world's overlay or its data update is refused, with the sentence the player reads
// when the runtime ends the session over it.

#include <ostrel/dat/overlay.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace ostrel::data_sets {

struct Refusal {
  enum class Kind : std::uint8_t {
    Blocked,
    OtherWorld,
    OtherFiles,
    NoFolder,
    BadRecord,
    Unreadable,
    WorldChanged,
    NotSaved,
    RecordTooLarge,
    UnreadableRecord,
  };

  Kind kind = Kind::Unreadable;
  // Blocked: the blocked world; OtherWorld: the world the folder holds.
  std::string world_key;
  // OtherWorld: the folder holding the other world's overlay.
  std::filesystem::path folder;
  // NotSaved: the disk is full.
  bool disk_full = false;

  static Refusal blocked(std::string world_key);
  static Refusal other_world(std::filesystem::path folder, std::string world_key);
  static Refusal not_saved(bool disk_full);
  static Refusal of(Kind kind);

  // Made against other base files: OtherFiles; a container of another world: OtherWorld
  // with the container's folder and the world it holds; anything else: Unreadable.
  static Refusal from_error(const dat::OverlayError& error);

  // The player's sentence.
  std::string message() const;

  friend bool operator==(const Refusal&, const Refusal&) = default;
};

void write_form(std::string& out, Refusal::Kind kind);
void write_form(std::string& out, const Refusal& refusal);

}  // namespace ostrel::data_sets
