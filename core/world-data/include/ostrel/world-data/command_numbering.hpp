#pragma once

// The motion-command numbering of a data store, and the rewriting of a decoded motion table
// into the final numbering so that everything downstream sees final commands only.

#include <ostrel/animation/command.hpp>
#include <ostrel/assets/motion.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::world_data {

using animation::CommandNumbering;
using primitives::DataId;

// The numbering of one store and of its modern companion (absent when it has none).
struct StoreNumbering {
  CommandNumbering own;
  std::optional<CommandNumbering> companion;

  static StoreNumbering of(const dat::RetailDatStore& store);

  friend bool operator==(const StoreNumbering&, const StoreNumbering&) = default;
};

namespace command_numbering {

// The human motion table; its commands tell which numbering a data set uses.
inline constexpr std::uint32_t kHumanMotionTable = 0x09000001;

// The commands `of_store` passes to the inference, in order: the default style, the key and
// value of every style default in key order, the key of every motion of every link in
// link-key order; zeros left out.
std::vector<std::uint32_t> table_commands(const assets::MotionTable& table);

// Final when the human motion table cannot be read or decoded.
CommandNumbering of_store(const dat::RetailDatStore& store);

// Rewrites the table in place into the final numbering; nothing happens under Final. What
// has no final counterpart is removed.
void motion_table(assets::MotionTable& table, CommandNumbering numbering);

}  // namespace command_numbering

}  // namespace ostrel::world_data
