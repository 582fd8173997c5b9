#pragma once

// The game's key map: the devices it names, its meta keys, and its input maps, each an
// ordered list of bindings from a control chord to an action. It is read from the data
// files' key-map record or from the key-map text, merged with other key maps, and written
// back as text.

#include <ostrel/input/error.hpp>
#include <ostrel/input/vocabulary.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::assets {
struct MasterInputMap;
}

namespace ostrel::input {

struct FileNode;

using Guid = std::array<std::uint8_t, 16>;

struct DeviceKeyMapEntry {
  DeviceType type = DeviceType::Keyboard;
  Guid guid{};
  friend bool operator==(const DeviceKeyMapEntry&, const DeviceKeyMapEntry&) = default;
};

// A control that acts as a meta key and the meta-mode bit it sets.
struct MetaKey {
  ControlCode control = 0;
  std::uint32_t flag = 0;
  friend bool operator==(const MetaKey&, const MetaKey&) = default;
};

struct Binding {
  ControlChord chord;
  ActionId action = 0;
  friend bool operator==(const Binding&, const Binding&) = default;
};

// One input map's bindings, in the order of the file and of the key settings page.
struct InputMap {
  InputMapId id = 0;
  std::vector<Binding> bindings;

  // Replaces the action of the binding with this chord in place, else appends the pair.
  void add_mapping(const ControlChord& chord, ActionId action);
  // Removes every binding with exactly this chord; the rest keep their order.
  void unbind_by_key(const ControlChord& chord);
  // The chords bound to the action, in binding order.
  std::vector<ControlChord> keys_for_action(ActionId action) const;
  bool has_chord(const ControlChord& chord) const;

  friend bool operator==(const InputMap&, const InputMap&) = default;
};

struct MasterInputMap {
  inline static constexpr std::string_view kUserDefinedName = "User Defined Keymap";

  std::string name{kUserDefinedName};
  std::vector<DeviceKeyMapEntry> devices;
  std::vector<MetaKey> meta_keys;
  // At most one per id.
  std::vector<InputMap> input_maps;
  Guid guid{};
  // The data record's own id; 0 for maps read from text or built by the program.
  std::uint32_t record_id = 0;
  // The OR of every meta key's flag.
  std::uint32_t meta_mask = 0;

  // The key map of a data record's bytes; the record must end where the decoder stops.
  static InputResult<MasterInputMap> read(std::span<const std::uint8_t> bytes);
  // The key map of a record the decoder has read.
  static InputResult<MasterInputMap> from_record(const assets::MasterInputMap& record);

  // Lays `other` under this map: this map loses nothing, the other only fills in.
  void merge(const MasterInputMap& other);

  const InputMap* section(InputMapId id) const;
  InputMap* section(InputMapId id);
  // The input map with this id, appended empty at the end when missing.
  InputMap& create_input_map(InputMapId id);
  // The control of the first meta key with exactly this flag.
  std::optional<ControlCode> key_from_meta_mode(std::uint32_t flag) const;
  // The type of the device at a control's index; none past the device list.
  std::optional<DeviceType> device_of(ControlCode control) const;
  // The flag of the meta key on this control, 0 when it is none.
  std::uint32_t meta_flag_of(ControlCode control) const;

  // The key-map text (see keymap_text.hpp).
  FileNode to_file_node() const;
  static InputResult<MasterInputMap> from_file_node(const FileNode& root);
  std::string to_keymap_text() const;
  static InputResult<MasterInputMap> from_keymap_text(std::string_view text);

  friend bool operator==(const MasterInputMap&, const MasterInputMap&) = default;
};

void write_form(std::string& out, const MasterInputMap& map);

}  // namespace ostrel::input
