#pragma once

// Where a world's patches are written: the world's overlay folder, the world it is kept for,
// the per-server root it lies under (when it does), and the base containers the store has
// open, one per slot.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/slots.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel::data_sets {

// A base container an overlay lies over: the container without its layers (the description
// an overlay records), and its file name.
struct BaseFile {
  dat::DatFile file;
  std::string name;
};

// By slot, in slot order; none where the store has no container for the slot.
using BaseFiles = std::array<std::optional<BaseFile>, 4>;

BaseFiles base_files_of(const dat::RetailDatStore& store);

inline const std::optional<BaseFile>& base_for(const BaseFiles& bases, Slot slot) {
  return bases[static_cast<std::size_t>(slot)];
}

// The per-server root an overlay folder lies in, with the server's address key.
struct ServerRoot {
  std::filesystem::path path;
  std::string address_key;
};

struct OverlayTarget {
  dat::OverlayDir folder;
  std::string world_key;
  std::optional<ServerRoot> root;
  BaseFiles bases;

  // The folder's recorded world key, else the address key.
  static OverlayTarget make(dat::OverlayDir folder, const dat::RetailDatStore& store,
                            std::string address_key);

  void set_bases(const dat::RetailDatStore& store);
  // The folder lies under `root`; a folder that records no world is kept for `world_key`.
  void for_each_world_in(std::filesystem::path root, std::string address_key,
                         std::string world_key);
};

}  // namespace ostrel::data_sets
