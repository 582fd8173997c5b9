#pragma once

// The container's directory: a B-tree of nodes, each up to 61 entries in ascending id order
// with 62 branches to child nodes.

#include <ostrel/dat/error.hpp>
#include <ostrel/dat/layout.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::dat {

inline constexpr std::size_t kNodeEntries = 61;
inline constexpr std::size_t kNodeBranches = 62;

struct BtEntry {
  std::uint32_t bits = 0;  // bit 0: stored compressed
  DataId id;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t date = 0;
  std::uint32_t iteration = 0;

  bool compressed() const { return (bits & 1) != 0; }

  // `bytes` holds at least the layout's entry length.
  static BtEntry parse_as(std::span<const std::uint8_t> bytes, const EntryLayout& layout);
  void write_as(std::span<std::uint8_t> bytes, const EntryLayout& layout) const;

  friend bool operator==(const BtEntry&, const BtEntry&) = default;
};

void write_form(std::string& out, const BtEntry& entry);

struct BtNode {
  std::array<std::uint32_t, kNodeBranches> branches{};
  std::vector<BtEntry> entries;

  bool is_leaf() const { return branches[0] == 0; }

  // A node's bytes (the layout's node length); a count above 61 is NodeOverfull naming
  // `node_offset`.
  static DatResult<BtNode> parse_as(std::span<const std::uint8_t> bytes, const EntryLayout& layout,
                                    std::uint32_t node_offset);
  // The node's bytes, 252 + 61 entries long, unused entries zero.
  std::vector<std::uint8_t> write_as(const EntryLayout& layout) const;

  friend bool operator==(const BtNode&, const BtNode&) = default;
};

}  // namespace ostrel::dat
