#include <ostrel/input/keymap_text.hpp>

#include "flat_nodes.hpp"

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

namespace {

using detail::FlatName;
using detail::FlatTree;
using detail::NumberText;

std::string quoted_text_of(const FlatTree& tree, std::uint32_t node) {
  NumberText buffer;
  return quoted(tree.text_of(node, buffer));
}

// The control of a node's children: the device index, the control's name and the optional
// sub-control's.
InputResult<ControlCode> control_of(const FlatTree& tree, std::uint32_t parent) {
  const std::uint32_t count = tree[parent].child_count;
  if (count != 2 && count != 3) {
    return std::unexpected(
        refusal(fmt::format("ERROR - Must have 2 or 3 sub nodes, has {} instead.", count)));
  }
  const std::uint32_t device_node = tree.first_child(parent);
  const std::uint32_t code_node = tree.next_sibling(device_node);
  const auto index = tree.name(device_node).numeric();
  if (!index || *index >= 256) {
    return std::unexpected(
        refusal("ERROR - invalid device index " + quoted_text_of(tree, device_node)));
  }
  std::uint32_t code = 0;
  NumberText buffer;
  const FlatName code_name = tree.name(code_node);
  if (const auto named = ControlNames::semantic_by_name(name_text(code_name, buffer))) {
    code = named->second;
  } else if (code_name.kind == NodeName::Kind::Hex && code_name.value <= 0xFFFF) {
    // A code no table names, as the writer writes it: "0x" and four hexadecimal digits.
    code = code_name.value;
  } else {
    return std::unexpected(
        refusal("ERROR - invalid device constant name " + quoted_text_of(tree, code_node)));
  }
  std::uint8_t sub = control::kNone;
  if (count == 3) {
    const std::uint32_t sub_node = tree.next_sibling(code_node);
    const auto named = control::sub_control_for_name(tree.text_of(sub_node, buffer));
    if (!named) {
      return std::unexpected(
          refusal("ERROR - invalid sub control index " + quoted_text_of(tree, sub_node)));
    }
    sub = *named;
  }
  return control::make(static_cast<std::uint16_t>(code), sub, static_cast<std::uint8_t>(*index));
}

// The bindings of one input map as they are read, each chord once: a later binding of a
// chord replaces the action of the first in place, as InputMap::add_mapping does, found
// through a table of the chords instead of a search of the list.
class MappingBuilder {
 public:
  void start(InputMap& input_map) {
    map_ = &input_map;
    slots_.assign(16, 0);
    for (std::size_t i = 0; i < map_->bindings.size(); ++i) {
      place(i);
    }
  }

  void add(const ControlChord& chord, ActionId action) {
    std::vector<Binding>& bindings = map_->bindings;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash(chord) & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) {
        bindings.push_back(Binding{chord, action});
        if (2 * bindings.size() > slots_.size()) {
          grow();
        } else {
          slots_[at] = static_cast<std::uint32_t>(bindings.size());
        }
        return;
      }
      if (bindings[slot - 1].chord == chord) {
        bindings[slot - 1].action = action;
        return;
      }
    }
  }

 private:
  static std::size_t hash(const ControlChord& chord) {
    std::uint64_t h = chord.control;
    h = h * 0x9E3779B97F4A7C15ULL ^ chord.meta_mode;
    h = h * 0x9E3779B97F4A7C15ULL ^ chord.activation;
    h *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 32);
  }

  void place(std::size_t binding) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash(map_->bindings[binding].chord) & mask;
    while (slots_[at] != 0) {
      at = (at + 1) & mask;
    }
    slots_[at] = static_cast<std::uint32_t>(binding + 1);
  }

  void grow() {
    slots_.assign(2 * slots_.size(), 0);
    for (std::size_t i = 0; i < map_->bindings.size(); ++i) {
      place(i);
    }
  }

  InputMap* map_ = nullptr;
  // 1 + the index of the binding of a chord, 0 for a free slot; at most half are taken.
  std::vector<std::uint32_t> slots_;
};

// The key map of a tree, built as its nodes are read: the name and GUID, the devices, the
// meta keys, then the input maps binding by binding, each binding dropped from the tree once
// it is in the map. The first refusal stands; a tree without exactly four top-level nodes
// is refused for that alone.
class KeyMapReader final : public detail::NodeSink {
 public:
  bool take(const FlatTree& tree, std::uint32_t node, std::size_t depth, std::uint32_t top,
            std::uint32_t parent) override {
    constexpr std::uint32_t kHead = 1;
    constexpr std::uint32_t kDevices = 2;
    constexpr std::uint32_t kMetaKeys = 3;
    constexpr std::uint32_t kBindings = 4;
    if (top > kBindings) {
      // Past the fourth part the tree is refused whatever it holds.
      return depth == 3;
    }
    if (failure_) {
      return top == kBindings && depth == 3;
    }
    InputResult<void> done;
    if (depth == 1 && top == kHead) {
      head(tree, node);
    } else if (depth == 2 && top == kDevices) {
      done = device(tree, node);
    } else if (depth == 2 && top == kMetaKeys) {
      done = meta_key(tree, node);
    } else if (depth == 2 && top == kBindings) {
      if (map_node_ != node) {
        done = start_map(tree, node);
      }
      map_node_ = kNoMap;
    } else if (depth == 3 && top == kBindings) {
      if (map_node_ != parent) {
        done = start_map(tree, parent);
      }
      if (done) {
        done = binding(tree, node, parent);
      }
    }
    if (!done) {
      failure_ = std::move(done.error());
    }
    return top == kBindings && depth == 3;
  }

  InputResult<MasterInputMap> finish(const FlatTree& tree) {
    if (tree[FlatTree::kRoot].child_count != 4) {
      return std::unexpected(
          refusal("ERROR - must have exactly 4 parts (Name, Devices, MetaKeys, Bindings)"));
    }
    if (failure_) {
      return std::unexpected(std::move(*failure_));
    }
    map_.record_id = 0;
    return std::move(map_);
  }

 private:
  static constexpr std::uint32_t kNoMap = 0xFFFFFFFF;

  void head(const FlatTree& tree, std::uint32_t node) {
    NumberText buffer;
    map_.name = std::string(tree.text_of(node, buffer));
    map_.guid = tree[node].child_count == 0
                    ? Guid{}
                    : guid_from_name(tree.text_of(tree.first_child(node), buffer)).value_or(Guid{});
  }

  InputResult<void> device(const FlatTree& tree, std::uint32_t node) {
    NumberText buffer;
    const auto type = device_type_for_name(tree.text_of(node, buffer));
    if (!type) {
      return std::unexpected(refusal("ERROR - not a valid device " + quoted_text_of(tree, node)));
    }
    const auto guid = tree[node].child_count == 0
                          ? std::nullopt
                          : guid_from_name(tree.text_of(tree.first_child(node), buffer));
    if (!guid) {
      return std::unexpected(refusal("ERROR - not a valid device"));
    }
    map_.devices.push_back(DeviceKeyMapEntry{*type, *guid});
    return {};
  }

  InputResult<void> meta_key(const FlatTree& tree, std::uint32_t node) {
    const auto index = tree.name(node).numeric();
    if (!index || *index < 1 || *index > 32) {
      NumberText buffer;
      return std::unexpected(
          refusal(fmt::format("ERROR - Invalid index {} , index must be between 1 and 32",
                              tree.text_of(node, buffer))));
    }
    const auto control = control_of(tree, node);
    if (!control) {
      return std::unexpected(refusal("ERROR - Invalid device."));
    }
    const std::uint32_t flag = meta_flag(*index);
    map_.meta_keys.push_back(MetaKey{*control, flag});
    map_.meta_mask |= flag;
    return {};
  }

  InputResult<void> start_map(const FlatTree& tree, std::uint32_t node) {
    NumberText buffer;
    const std::string_view map_text = tree.text_of(node, buffer);
    const auto id = names::input_map_for_enum_name(map_text);
    if (!id) {
      return std::unexpected(
          refusal("ERROR - invalid input map name " + quoted(map_text) + " found."));
    }
    if (map_.section(*id) != nullptr) {
      return std::unexpected(
          refusal("ERROR - duplicate input map name " + quoted(map_text) + " found."));
    }
    mappings_.start(map_.input_maps.emplace_back(InputMap{*id, {}}));
    map_node_ = node;
    return {};
  }

  InputResult<void> binding(const FlatTree& tree, std::uint32_t node, std::uint32_t map_node) {
    NumberText buffer;
    const std::string_view action_text = tree.text_of(node, buffer);
    const auto action = client_contract::action_for_enum_name(action_text);
    if (!action) {
      NumberText map_buffer;
      return std::unexpected(
          refusal(fmt::format("Control '{}' is not allowed in this InputMap ('{}')", action_text,
                              tree.text_of(map_node, map_buffer))));
    }
    const std::uint32_t count = tree[node].child_count;
    if (count == 0) {
      return std::unexpected(refusal("ERROR - invalid Control Specification"));
    }
    const std::uint32_t control_node = tree.first_child(node);
    const ControlCode control = OSTREL_TRY(control_of(tree, control_node));
    ControlChord chord{control, 0, activation::kClick};
    if (count >= 2) {
      const std::uint32_t meta_node = tree.next_sibling(control_node);
      const auto meta = tree.name(meta_node).numeric();
      if (!meta) {
        return std::unexpected(refusal("ERROR - invalid MetaKey flags"));
      }
      chord.meta_mode = meta_mode_file_form(*meta);
      if (count >= 3) {
        const std::uint32_t range_node = tree.next_sibling(meta_node);
        const std::string_view range = tree.text_of(range_node, buffer);
        const auto named = activation::from_name(range);
        if (!named) {
          return std::unexpected(refusal("ERROR - invalid control range " + quoted(range)));
        }
        chord.activation = *named;
      }
    }
    mappings_.add(chord, *action);
    return {};
  }

  MasterInputMap map_;
  std::optional<InputError> failure_;
  // The input map whose bindings are being read.
  std::uint32_t map_node_ = kNoMap;
  MappingBuilder mappings_;
};

}  // namespace

InputResult<ControlCode> control_from_file_node(const std::vector<FileNode>& nodes) {
  FlatTree tree;
  tree.copy_children(nodes);
  return control_of(tree, FlatTree::kRoot);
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
  FlatTree tree;
  tree.copy(root);
  KeyMapReader reader;
  tree.replay(reader);
  return reader.finish(tree);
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
  FlatTree tree;
  KeyMapReader reader;
  OSTREL_TRY_VOID(tree.read(text, &reader));
  return reader.finish(tree);
}

}  // namespace ostrel::input
