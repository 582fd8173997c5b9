#include <ostrel/input/key_map.hpp>

#include "record_read.hpp"

#include <ostrel/assets/interface_tables.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <bit>

namespace ostrel::input {

void InputMap::add_mapping(const ControlChord& chord, ActionId action) {
  for (Binding& binding : bindings) {
    if (binding.chord == chord) {
      binding.action = action;
      return;
    }
  }
  bindings.push_back(Binding{chord, action});
}

void InputMap::unbind_by_key(const ControlChord& chord) {
  std::erase_if(bindings, [&](const Binding& b) { return b.chord == chord; });
}

std::vector<ControlChord> InputMap::keys_for_action(ActionId action) const {
  std::vector<ControlChord> out;
  for (const Binding& binding : bindings) {
    if (binding.action == action) {
      out.push_back(binding.chord);
    }
  }
  return out;
}

bool InputMap::has_chord(const ControlChord& chord) const {
  return std::ranges::any_of(bindings, [&](const Binding& b) { return b.chord == chord; });
}

InputResult<MasterInputMap> MasterInputMap::read(std::span<const std::uint8_t> bytes) {
  const auto record = OSTREL_TRY(detail::decode_whole<assets::MasterInputMap>(bytes));
  return from_record(record);
}

InputResult<MasterInputMap> MasterInputMap::from_record(const assets::MasterInputMap& record) {
  MasterInputMap map;
  for (const auto& [type, guid] : record.devices) {
    const auto device = device_type_from(type);
    if (!device) {
      return std::unexpected(InputError::malformed("keymap device table: unknown DeviceType"));
    }
    map.devices.push_back(DeviceKeyMapEntry{*device, guid});
  }
  for (const auto& [control, flag] : record.meta_keys) {
    map.meta_keys.push_back(MetaKey{control, flag});
    map.meta_mask |= flag;
  }
  for (const auto& [id, bindings] : record.input_maps) {
    InputMap input_map{id, {}};
    input_map.bindings.reserve(bindings.size());
    for (const auto& b : bindings) {
      input_map.bindings.push_back(
          Binding{ControlChord{b.key, b.metamode, b.activation}, b.action});
    }
    map.input_maps.push_back(std::move(input_map));
  }
  map.record_id = record.id.value;
  map.name = record.name;
  map.guid = record.map_guid;
  return map;
}

const InputMap* MasterInputMap::section(InputMapId id) const {
  const auto found = std::ranges::find(input_maps, id, &InputMap::id);
  return found == input_maps.end() ? nullptr : &*found;
}

InputMap* MasterInputMap::section(InputMapId id) {
  const auto found = std::ranges::find(input_maps, id, &InputMap::id);
  return found == input_maps.end() ? nullptr : &*found;
}

InputMap& MasterInputMap::create_input_map(InputMapId id) {
  if (InputMap* found = section(id)) {
    return *found;
  }
  return input_maps.emplace_back(InputMap{id, {}});
}

std::optional<ControlCode> MasterInputMap::key_from_meta_mode(std::uint32_t flag) const {
  for (const MetaKey& key : meta_keys) {
    if (key.flag == flag) {
      return key.control;
    }
  }
  return std::nullopt;
}

std::optional<DeviceType> MasterInputMap::device_of(ControlCode control) const {
  const std::size_t index = control::device_index(control);
  if (index >= devices.size()) {
    return std::nullopt;
  }
  return devices[index].type;
}

std::uint32_t MasterInputMap::meta_flag_of(ControlCode control) const {
  for (const MetaKey& key : meta_keys) {
    if (key.control == control) {
      return key.flag;
    }
  }
  return 0;
}

void MasterInputMap::merge(const MasterInputMap& other) {
  // The other's device indices in this map: a device is found by its GUID alone.
  std::vector<std::uint8_t> device_index;
  device_index.reserve(other.devices.size());
  for (const DeviceKeyMapEntry& device : other.devices) {
    const auto found = std::ranges::find(devices, device.guid, &DeviceKeyMapEntry::guid);
    if (found != devices.end()) {
      device_index.push_back(static_cast<std::uint8_t>(found - devices.begin()));
    } else {
      device_index.push_back(static_cast<std::uint8_t>(devices.size()));
      devices.push_back(device);
    }
  }
  const auto translate = [&](ControlCode c) {
    const std::size_t index = control::device_index(c);
    if (index >= device_index.size()) {
      return c;
    }
    return (c & ~ControlCode{0xFF}) | device_index[index];
  };

  struct Renumbered {
    std::uint32_t old_flag;
    std::uint32_t new_flag;
  };
  std::vector<Renumbered> renumbered;
  for (const MetaKey& key : other.meta_keys) {
    const ControlCode c = translate(key.control);
    std::uint32_t flag = key.flag;
    if (const auto mine = std::ranges::find(meta_keys, c, &MetaKey::control);
        mine != meta_keys.end()) {
      flag = mine->flag;
    } else {
      const auto earlier = std::ranges::find(renumbered, key.flag, &Renumbered::old_flag);
      if (earlier != renumbered.end()) {
        flag = earlier->new_flag;
      } else {
        std::uint32_t mask = meta_mask;
        for (const MetaKey& m : meta_keys) {
          mask |= m.flag;
        }
        if ((flag & mask) != 0) {
          // The next free meta key after the unbroken run of used ones from meta key 1.
          const int used = std::countl_one(mask);
          if (used < 32) {
            flag = std::uint32_t{1} << (31 - used);
          }
        }
      }
      meta_keys.push_back(MetaKey{c, flag});
      meta_mask |= flag;
    }
    if (std::ranges::find(renumbered, key.flag, &Renumbered::old_flag) == renumbered.end()) {
      renumbered.push_back(Renumbered{key.flag, flag});
    }
  }

  const auto translate_meta = [&](std::uint32_t meta_mode) {
    std::uint32_t out = meta_mode;
    for (const Renumbered& r : renumbered) {
      if (r.old_flag != 0 && (meta_mode & r.old_flag) == r.old_flag) {
        out = (out & ~r.old_flag) | r.new_flag;
      }
    }
    return out;
  };
  for (const InputMap& theirs : other.input_maps) {
    std::vector<Binding> translated;
    translated.reserve(theirs.bindings.size());
    for (const Binding& b : theirs.bindings) {
      translated.push_back(
          Binding{ControlChord{translate(b.chord.control), translate_meta(b.chord.meta_mode),
                               b.chord.activation},
                  b.action});
    }
    InputMap& mine = create_input_map(theirs.id);
    for (const Binding& b : translated) {
      if (!mine.has_chord(b.chord)) {
        mine.bindings.push_back(b);
      }
    }
  }
}

void write_form(std::string& out, const MasterInputMap& map) {
  out += "MasterInputMap { name: ";
  primitives::write_form(out, map.name);
  out += ", devices: ";
  primitives::write_form(out, map.devices.size());
  out += ", meta_keys: ";
  primitives::write_form(out, map.meta_keys.size());
  out += ", input_maps: ";
  primitives::write_form(out, map.input_maps.size());
  out += ", record_id: ";
  primitives::write_hex(out, map.record_id, 8);
  out += " }";
}

}  // namespace ostrel::input
