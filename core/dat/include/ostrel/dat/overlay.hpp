#pragma once

// Per-world overlay folders: one modern-layout container per base container kind, holding
// the records a game server added, replaced or deleted for one world, laid over the base
// containers so that reads fall through to the base while deletion markers hide records.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/error.hpp>
#include <ostrel/dat/folder.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/dat/manifest.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::dat {

class OverlayWriter;

struct OverlayError {
  enum class Kind : std::uint8_t { Dat, MadeAgainst, OtherWorld, BaseFolder, NotOverlay };

  Kind kind = Kind::Dat;
  // Dat: the container's failure, kept whole because the store hands it on as its own.
  DatError dat;
  // The other kinds: the plain sentence, made with the error.
  std::string text;
  // OtherWorld: the container and the world key its manifest records, which the refusal the
  // player sees names.
  std::filesystem::path container;
  std::string held_key;

  static OverlayError from(DatError error);
  static OverlayError made_against(std::filesystem::path path, std::string base_name,
                                   std::string recorded, std::string present);
  static OverlayError other_world(std::filesystem::path path, std::string manifest_key,
                                  std::string wanted_key);
  static OverlayError base_folder(std::filesystem::path path);
  static OverlayError not_overlay(std::filesystem::path path);

  std::string message() const;
  friend bool operator==(const OverlayError&, const OverlayError&) = default;
};

void write_form(std::string& out, const OverlayError& error);

template <class T>
using OverlayResult = std::expected<T, OverlayError>;

// "overlay_portal.dat", "overlay_cell.dat", "overlay_local.dat", "overlay_highres.dat".
std::string_view overlay_file_name(ModernDat kind);

class OverlayDir {
 public:
  // A folder on disk.
  static OverlayResult<OverlayDir> at(const std::filesystem::path& path);
  // Refuses a folder that holds base data files.
  static OverlayResult<OverlayDir> in_folder(SharedFolder folder);

  const std::filesystem::path& dir() const { return dir_; }
  const SharedFolder& folder() const { return folder_; }

  std::filesystem::path container(ModernDat kind) const;
  bool holds(ModernDat kind) const;
  IoResult<void> remove(ModernDat kind) const;
  std::vector<std::filesystem::path> containers() const;
  DatResult<DatFile> open(ModernDat kind) const;
  std::optional<ContainerManifest> manifest_of(ModernDat kind) const;
  std::optional<std::string> world_key() const;
  std::optional<ContainerEra> base_era() const;
  std::optional<bool> made_against(ModernDat kind, const DatFile& base) const;
  // No layer when the folder holds no overlay file for the kind (or only an abandoned one,
  // which is removed).
  OverlayResult<std::optional<std::shared_ptr<Layer>>> layer_over(
      ModernDat kind, const DatFile& base, const std::optional<std::string>& world_key) const;
  // Opens or creates the kind's overlay container for writing over `base`.
  OverlayResult<OverlayWriter> writer(ModernDat kind, const DatFile& base,
                                      std::string_view base_name, std::string_view world_key,
                                      std::uint32_t date) const;

 private:
  OverlayDir(std::filesystem::path dir, SharedFolder folder)
      : dir_(std::move(dir)), folder_(std::move(folder)) {}
  std::filesystem::path dir_;
  SharedFolder folder_;
};

namespace overlay {

// Whether the folder's file is what a writer leaves when it created a container and stopped
// before its first manifest: nothing but an empty iteration list.
bool abandoned(const DatFolder& folder, std::string_view name);

// The identity test: the base's layout digest, else its records digest, against the
// manifest.
bool matches_base(const DatFile& base, const ContainerManifest& manifest);

}  // namespace overlay

}  // namespace ostrel::dat
