#include <ostrel/input/keymap_text.hpp>

#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/primitives/hex_digit.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <bit>

namespace ostrel::input {

namespace {

// Every text of the key-map layer ends with one line feed.
InputError refusal(std::string text) {
  text += '\n';
  return InputError::message_of(std::move(text));
}

std::string quoted(std::string_view text) {
  return fmt::format("\"{}\"", text);
}

// A value of 1 to 8 hexadecimal digits with an optional leading "+".
std::optional<std::uint32_t> hex_field(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (char c : text) {
    const auto digit = primitives::hex_digit(c);
    if (!digit) {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(*digit);
  }
  return value;
}

FileNode text_node(std::string text, std::vector<FileNode> children = {}) {
  return FileNode{NodeName::of_text(std::move(text)), std::move(children)};
}

// The value of a name read as a number in either form.
std::optional<std::uint32_t> numeric(const NodeName& name) {
  if (name.is_numeric()) {
    return name.value;
  }
  return std::nullopt;
}

}  // namespace

std::string guid_name(const Guid& guid) {
  if (guid == kGuidSysKeyboard) {
    return "GUID_SysKeyboard";
  }
  if (guid == kGuidSysMouse) {
    return "GUID_SysMouse";
  }
  if (guid == kGuidVirtual) {
    return "GUID_Virtual";
  }
  const std::uint32_t first = std::uint32_t{guid[0]} | std::uint32_t{guid[1]} << 8 |
                              std::uint32_t{guid[2]} << 16 | std::uint32_t{guid[3]} << 24;
  const unsigned second = guid[4] | guid[5] << 8;
  const unsigned third = guid[6] | guid[7] << 8;
  return fmt::format("{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
                     first, second, third, guid[8], guid[9], guid[10], guid[11], guid[12], guid[13],
                     guid[14], guid[15]);
}

std::optional<Guid> guid_from_name(std::string_view text) {
  if (text == "GUID_SysKeyboard") {
    return kGuidSysKeyboard;
  }
  if (text == "GUID_SysMouse") {
    return kGuidSysMouse;
  }
  if (text == "GUID_Virtual") {
    return kGuidVirtual;
  }
  // The text's hexadecimal digits two at a time (a last one alone) must make 16 bytes.
  std::vector<std::uint8_t> bytes;
  int pending = -1;
  for (char c : text) {
    const auto digit = primitives::hex_digit(c);
    if (!digit) {
      continue;
    }
    if (pending < 0) {
      pending = *digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(pending << 4 | *digit));
      pending = -1;
    }
    if (bytes.size() > 16) {
      return std::nullopt;
    }
  }
  if (pending >= 0) {
    bytes.push_back(static_cast<std::uint8_t>(pending));
  }
  if (bytes.size() != 16 || text.size() < 18) {
    return std::nullopt;
  }
  const auto first = hex_field(text.substr(0, 8));
  const auto second = hex_field(text.substr(9, 4));
  const auto third = hex_field(text.substr(14, 4));
  if (!first || !second || !third) {
    return std::nullopt;
  }
  Guid guid{};
  for (int i = 0; i < 4; ++i) {
    guid[i] = static_cast<std::uint8_t>(*first >> (8 * i));
  }
  for (int i = 0; i < 2; ++i) {
    guid[4 + i] = static_cast<std::uint8_t>(*second >> (8 * i));
    guid[6 + i] = static_cast<std::uint8_t>(*third >> (8 * i));
  }
  for (int i = 8; i < 16; ++i) {
    guid[i] = bytes[i];
  }
  return guid;
}

std::vector<FileNode> control_to_file_node(const MasterInputMap& map, ControlCode c) {
  const DeviceType device = map.device_of(c).value_or(DeviceType::Keyboard);
  const std::uint16_t code = control::code(c);
  std::vector<FileNode> nodes;
  nodes.push_back(FileNode{NodeName::number(control::device_index(c)), {}});
  if (const auto name = ControlNames::name_by_semantic(device, code)) {
    nodes.push_back(text_node(std::string(*name)));
  } else {
    nodes.push_back(text_node(fmt::format("0x{:04X}", code)));
  }
  if (const auto sub = control::sub_control_name(control::sub_control(c))) {
    nodes.push_back(text_node(std::string(*sub)));
  }
  return nodes;
}

InputResult<ControlCode> control_from_file_node(const std::vector<FileNode>& nodes) {
  if (nodes.size() != 2 && nodes.size() != 3) {
    return std::unexpected(
        refusal(fmt::format("ERROR - Must have 2 or 3 sub nodes, has {} instead.", nodes.size())));
  }
  const auto index = numeric(nodes[0].name);
  if (!index || *index >= 256) {
    return std::unexpected(
        refusal("ERROR - invalid device index " + quoted(nodes[0].name.as_text())));
  }
  std::uint32_t code = 0;
  if (const auto named = ControlNames::semantic_by_name(nodes[1].name.as_text())) {
    code = named->second;
  } else if (nodes[1].name.kind == NodeName::Kind::Hex && nodes[1].name.value <= 0xFFFF) {
    // A code no table names, as the writer writes it: "0x" and four hexadecimal digits.
    code = nodes[1].name.value;
  } else {
    return std::unexpected(
        refusal("ERROR - invalid device constant name " + quoted(nodes[1].name.as_text())));
  }
  std::uint8_t sub = control::kNone;
  if (nodes.size() == 3) {
    const auto named = control::sub_control_for_name(nodes[2].name.as_text());
    if (!named) {
      return std::unexpected(
          refusal("ERROR - invalid sub control index " + quoted(nodes[2].name.as_text())));
    }
    sub = *named;
  }
  return control::make(static_cast<std::uint16_t>(code), sub, static_cast<std::uint8_t>(*index));
}

FileNode MasterInputMap::to_file_node() const {
  FileNode root;
  root.children.push_back(text_node(name, {text_node(guid_name(guid))}));

  FileNode device_list = text_node("Devices");
  for (const DeviceKeyMapEntry& device : devices) {
    device_list.children.push_back(
        text_node(std::string(device_type_name(device.type)), {text_node(guid_name(device.guid))}));
  }
  root.children.push_back(std::move(device_list));

  FileNode meta_list = text_node("MetaKeys");
  for (const MetaKey& key : meta_keys) {
    const auto index = static_cast<std::uint32_t>(32 - std::countr_zero(key.flag));
    meta_list.children.push_back(
        FileNode{NodeName::number(index), control_to_file_node(*this, key.control)});
  }
  root.children.push_back(std::move(meta_list));

  FileNode binding_list = text_node("Bindings");
  for (const InputMap& input_map : input_maps) {
    FileNode map_node = text_node(names::enum_name_for_input_map(input_map.id));
    for (const Binding& binding : input_map.bindings) {
      FileNode node = text_node(client_contract::enum_name_for_action(binding.action));
      node.children.push_back(text_node("", control_to_file_node(*this, binding.chord.control)));
      if (binding.chord.meta_mode != 0 || binding.chord.activation != activation::kClick) {
        node.children.push_back(
            FileNode{NodeName::hex(meta_mode_file_form(binding.chord.meta_mode)), {}});
        const auto named = activation::name_of(binding.chord.activation);
        if (named && binding.chord.activation != activation::kClick) {
          node.children.push_back(text_node(std::string(*named)));
        }
      }
      map_node.children.push_back(std::move(node));
    }
    binding_list.children.push_back(std::move(map_node));
  }
  root.children.push_back(std::move(binding_list));
  return root;
}

InputResult<MasterInputMap> MasterInputMap::from_file_node(const FileNode& root) {
  if (root.children.size() != 4) {
    return std::unexpected(
        refusal("ERROR - must have exactly 4 parts (Name, Devices, MetaKeys, Bindings)"));
  }
  MasterInputMap map;
  const FileNode& head = root.children[0];
  map.name = head.name.as_text();
  map.guid = head.children.empty()
                 ? Guid{}
                 : guid_from_name(head.children[0].name.as_text()).value_or(Guid{});

  for (const FileNode& device : root.children[1].children) {
    const std::string text = device.name.as_text();
    const auto type = device_type_for_name(text);
    if (!type) {
      return std::unexpected(refusal("ERROR - not a valid device " + quoted(text)));
    }
    const auto guid =
        device.children.empty() ? std::nullopt : guid_from_name(device.children[0].name.as_text());
    if (!guid) {
      return std::unexpected(refusal("ERROR - not a valid device"));
    }
    map.devices.push_back(DeviceKeyMapEntry{*type, *guid});
  }

  for (const FileNode& key : root.children[2].children) {
    const auto index = numeric(key.name);
    if (!index || *index < 1 || *index > 32) {
      return std::unexpected(refusal(fmt::format(
          "ERROR - Invalid index {} , index must be between 1 and 32", key.name.as_text())));
    }
    const auto control = control_from_file_node(key.children);
    if (!control) {
      return std::unexpected(refusal("ERROR - Invalid device."));
    }
    const std::uint32_t flag = meta_flag(*index);
    map.meta_keys.push_back(MetaKey{*control, flag});
    map.meta_mask |= flag;
  }

  for (const FileNode& map_node : root.children[3].children) {
    const std::string map_text = map_node.name.as_text();
    const auto id = names::input_map_for_enum_name(map_text);
    if (!id) {
      return std::unexpected(
          refusal("ERROR - invalid input map name " + quoted(map_text) + " found."));
    }
    if (map.section(*id) != nullptr) {
      return std::unexpected(
          refusal("ERROR - duplicate input map name " + quoted(map_text) + " found."));
    }
    InputMap input_map{*id, {}};
    for (const FileNode& node : map_node.children) {
      const std::string action_text = node.name.as_text();
      const auto action = client_contract::action_for_enum_name(action_text);
      if (!action) {
        return std::unexpected(refusal(fmt::format(
            "Control '{}' is not allowed in this InputMap ('{}')", action_text, map_text)));
      }
      if (node.children.empty()) {
        return std::unexpected(refusal("ERROR - invalid Control Specification"));
      }
      const ControlCode control = OSTREL_TRY(control_from_file_node(node.children[0].children));
      ControlChord chord{control, 0, activation::kClick};
      if (node.children.size() >= 2) {
        const auto meta = numeric(node.children[1].name);
        if (!meta) {
          return std::unexpected(refusal("ERROR - invalid MetaKey flags"));
        }
        chord.meta_mode = meta_mode_file_form(*meta);
      }
      if (node.children.size() >= 3) {
        const std::string range = node.children[2].name.as_text();
        const auto named = activation::from_name(range);
        if (!named) {
          return std::unexpected(refusal("ERROR - invalid control range " + quoted(range)));
        }
        chord.activation = *named;
      }
      input_map.add_mapping(chord, *action);
    }
    map.input_maps.push_back(std::move(input_map));
  }
  map.record_id = 0;
  return map;
}

std::string MasterInputMap::to_keymap_text() const {
  Formatter formatter;
  formatter.format_subnodes(to_file_node());
  return formatter.take();
}

InputResult<MasterInputMap> MasterInputMap::from_keymap_text(std::string_view text) {
  if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  const FileNode root = OSTREL_TRY(read_file_nodes(text));
  return from_file_node(root);
}

}  // namespace ostrel::input
