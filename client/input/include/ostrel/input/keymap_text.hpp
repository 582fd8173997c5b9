#pragma once

// The key-map layer of the key-map text: the tree of a master input map and back. The
// entry points are MasterInputMap::to_keymap_text and MasterInputMap::from_keymap_text
// (key_map.hpp); the pieces here are what they are built of.

#include <ostrel/input/key_map.hpp>
#include <ostrel/input/node_text.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::input {

// "GUID_SysKeyboard", "GUID_SysMouse" and "GUID_Virtual" for the three named GUIDs, else the
// registry form without braces, upper-case.
std::string guid_name(const Guid& guid);
std::optional<Guid> guid_from_name(std::string_view text);

inline constexpr Guid kGuidSysKeyboard{0x61, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                       0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
inline constexpr Guid kGuidSysMouse{0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                    0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
inline constexpr Guid kGuidVirtual{};

// A binding's meta mode as the file writes it: the 32 bits reversed, so meta key k is file
// bit k - 1.
constexpr std::uint32_t meta_mode_file_form(std::uint32_t meta_mode) {
  // Halves, quarters, bytes, nibbles, pairs and single bits swapped in turn.
  std::uint32_t v = meta_mode;
  v = v >> 16 | v << 16;
  v = (v >> 8 & 0x00FF00FFU) | (v & 0x00FF00FFU) << 8;
  v = (v >> 4 & 0x0F0F0F0FU) | (v & 0x0F0F0F0FU) << 4;
  v = (v >> 2 & 0x33333333U) | (v & 0x33333333U) << 2;
  v = (v >> 1 & 0x55555555U) | (v & 0x55555555U) << 1;
  return v;
}

// The device index, the control's name on its device (or "0x" and four hexadecimal digits
// when its device's table names none), and the sub-control's name when it has one.
std::vector<FileNode> control_to_file_node(const MasterInputMap& map, ControlCode control);
InputResult<ControlCode> control_from_file_node(const std::vector<FileNode>& nodes);

}  // namespace ostrel::input
