#pragma once

// A raw writer of data containers for the tests, written from the file format alone and
// independent of the library's own code, so that it can also make the damaged files a real
// writer never would: loops, free blocks inside chains, nodes at bad offsets, over-full
// nodes, huge sizes and cross-linked chains.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dattest {

enum class Era { Classic, Modern };

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A payload of `size` bytes whose content depends on `seed`, so that a mixed-up read shows.
inline Bytes pattern(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  std::uint32_t state = seed * 2654435761U + 1;
  for (auto& byte : out) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return out;
}

struct RawEntry {
  std::uint32_t id = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t bits = 0;
  std::uint32_t date = 0;
  std::uint32_t iteration = 0;
};

class RawDat {
 public:
  RawDat(Era era, std::uint32_t block_size) : era_(era), block_size_(block_size) {
    bytes.assign(1024, 0);
  }

  Era era() const { return era_; }
  std::uint32_t block_size() const { return block_size_; }
  std::uint32_t payload() const { return block_size_ - 4; }
  std::uint32_t header_at() const { return era_ == Era::Modern ? 0x140 : 0x12C; }
  std::uint32_t entry_bytes() const { return era_ == Era::Modern ? 24 : 12; }
  std::uint32_t node_bytes() const { return 252 + 61 * entry_bytes(); }

  std::uint32_t get(std::uint32_t at) const {
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  }
  void put(std::uint32_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) {
      bytes.resize(at + 4, 0);
    }
    for (int i = 0; i < 4; ++i) {
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  }

  std::uint32_t new_block() {
    const auto offset = static_cast<std::uint32_t>(bytes.size());
    bytes.resize(bytes.size() + block_size_, 0);
    return offset;
  }

  // Stores `data` as a chain of new blocks. Scattered chains link their blocks in reverse
  // order of position, so that no two consecutive blocks are contiguous.
  std::uint32_t chain(std::span<const std::uint8_t> data, bool scattered = false) {
    std::vector<std::size_t> order(block_count(data.size()));
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = scattered ? order.size() - 1 - i : i;
    }
    return chain(data, order);
  }

  // Stores `data` as a chain of new blocks where the chain's i-th block is the order[i]-th
  // of the new blocks by position; `order` is a permutation of 0 to block_count - 1.
  std::uint32_t chain(std::span<const std::uint8_t> data, std::span<const std::size_t> order) {
    const std::size_t count = block_count(data.size());
    std::vector<std::uint32_t> placed;
    for (std::size_t i = 0; i < count; ++i) {
      placed.push_back(new_block());
    }
    std::vector<std::uint32_t> blocks;
    for (std::size_t i = 0; i < count; ++i) {
      blocks.push_back(placed.at(order[i]));
    }
    for (std::size_t i = 0; i < count; ++i) {
      put(blocks[i], i + 1 < count ? blocks[i + 1] : 0);
      const std::size_t from = i * payload();
      const std::size_t take =
          std::min<std::size_t>(payload(), data.size() - std::min(from, data.size()));
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), take,
                  bytes.begin() + blocks[i] + 4);
    }
    return blocks[0];
  }

  std::size_t block_count(std::size_t size) const {
    return std::max<std::size_t>(1, (size + payload() - 1) / payload());
  }

  // The block after `block` in its chain.
  std::uint32_t next_of(std::uint32_t block) const { return get(block); }

  Bytes node_payload(const std::vector<RawEntry>& entries,
                     const std::vector<std::uint32_t>& branches,
                     std::optional<std::uint32_t> declared_count = std::nullopt) const {
    Bytes node(node_bytes(), 0);
    auto put_at = [&](std::size_t at, std::uint32_t value) {
      for (int i = 0; i < 4; ++i) {
        node[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
      }
    };
    for (std::size_t i = 0; i < branches.size() && i < 62; ++i) {
      put_at(i * 4, branches[i]);
    }
    put_at(248, declared_count.value_or(static_cast<std::uint32_t>(entries.size())));
    for (std::size_t i = 0; i < entries.size() && i < 61; ++i) {
      const std::size_t at = 252 + i * entry_bytes();
      const auto& e = entries[i];
      if (era_ == Era::Modern) {
        put_at(at, e.bits);
        put_at(at + 4, e.id);
        put_at(at + 8, e.offset);
        put_at(at + 12, e.size);
        put_at(at + 16, e.date);
        put_at(at + 20, e.iteration);
      } else {
        put_at(at, e.id);
        put_at(at + 4, e.offset);
        put_at(at + 8, e.size);
      }
    }
    return node;
  }

  std::uint32_t node(const std::vector<RawEntry>& entries,
                     const std::vector<std::uint32_t>& branches = {},
                     std::optional<std::uint32_t> declared_count = std::nullopt) {
    return chain(node_payload(entries, branches, declared_count));
  }

  // Rewrites the node stored at `offset` (its chain already exists).
  void rewrite_node(std::uint32_t offset, const std::vector<RawEntry>& entries,
                    const std::vector<std::uint32_t>& branches,
                    std::optional<std::uint32_t> declared_count = std::nullopt) {
    const Bytes data = node_payload(entries, branches, declared_count);
    std::uint32_t block = offset;
    for (std::size_t from = 0; from < data.size() && block != 0; from += payload()) {
      const std::size_t take = std::min<std::size_t>(payload(), data.size() - from);
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), take,
                  bytes.begin() + block + 4);
      block = get(block);
    }
  }

  // A balanced tree over entries sorted by id; returns the root's offset.
  std::uint32_t tree(std::span<const RawEntry> entries) {
    if (entries.size() <= 61) {
      return node(std::vector<RawEntry>(entries.begin(), entries.end()));
    }
    const std::size_t n = entries.size();
    const std::size_t children = std::min<std::size_t>(62, std::max<std::size_t>(2, (n + 62) / 62));
    const std::size_t per_child = (n - (children - 1)) / children;
    std::size_t extra = (n - (children - 1)) % children;
    std::vector<RawEntry> separators;
    std::vector<std::uint32_t> branches;
    std::size_t at = 0;
    for (std::size_t c = 0; c < children; ++c) {
      std::size_t take = per_child + (extra > 0 ? 1 : 0);
      if (extra > 0) {
        --extra;
      }
      branches.push_back(tree(entries.subspan(at, take)));
      at += take;
      if (c + 1 < children) {
        separators.push_back(entries[at]);
        ++at;
      }
    }
    return node(separators, branches);
  }

  // Adds a record stored as a new chain; it joins the directory at `finish`.
  RawEntry& add(std::uint32_t id, std::span<const std::uint8_t> data, bool scattered = false) {
    RawEntry entry;
    entry.id = id;
    entry.size = static_cast<std::uint32_t>(data.size());
    entry.offset = data.empty() ? 0 : chain(data, scattered);
    entry.iteration = 1;
    records.push_back(entry);
    return records.back();
  }

  // Adds a record stored as a chain in the given order of positions (see chain).
  RawEntry& add(std::uint32_t id, std::span<const std::uint8_t> data,
                std::span<const std::size_t> order) {
    RawEntry entry;
    entry.id = id;
    entry.size = static_cast<std::uint32_t>(data.size());
    entry.offset = chain(data, order);
    entry.iteration = 1;
    records.push_back(entry);
    return records.back();
  }

  // Builds the directory of the added records and writes the header.
  Bytes& finish() {
    std::sort(records.begin(), records.end(),
              [](const RawEntry& a, const RawEntry& b) { return a.id < b.id; });
    root = tree(records);
    write_header();
    return bytes;
  }

  // Writes the header with the current file length and root (header fields may be changed
  // afterwards with put to damage them).
  void write_header() {
    const std::uint32_t h = header_at();
    put(h, 0x5442);
    put(h + 4, block_size_);
    put(h + 8, static_cast<std::uint32_t>(bytes.size()));
    if (era_ == Era::Modern) {
      put(h + 12, data_set);
      put(h + 16, data_subset);
      put(h + 32, root);
    } else {
      put(h + 12, classic_iteration);
      put(h + 28, root);
    }
  }

  std::uint32_t root_field() const { return header_at() + (era_ == Era::Modern ? 32 : 28); }
  std::uint32_t file_size_field() const { return header_at() + 8; }

  void save(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  Bytes bytes;
  std::vector<RawEntry> records;
  std::uint32_t root = 0;
  std::uint32_t data_set = 1;
  std::uint32_t data_subset = 0;
  std::uint32_t classic_iteration = 0;

 private:
  Era era_;
  std::uint32_t block_size_;
};

// The iteration list record: count, then single words and runs.
inline Bytes iteration_record(std::int32_t count, const std::vector<std::uint32_t>& words) {
  Bytes out;
  auto push = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  };
  push(static_cast<std::uint32_t>(count));
  for (auto w : words) {
    push(w);
  }
  return out;
}

}  // namespace dattest
