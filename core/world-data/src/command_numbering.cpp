#include <ostrel/dat/store.hpp>
#include <ostrel/world-data/command_numbering.hpp>

#include <map>
#include <utility>

namespace ostrel::world_data {

namespace {

// A full command: zero stays zero.
std::optional<std::uint32_t> full_to_final(CommandNumbering numbering, std::uint32_t command) {
  if (command == 0) {
    return 0;
  }
  return numbering.to_final(command);
}

// A key of two 16-bit indexes, each non-zero half converted on its own.
std::optional<std::uint32_t> key_to_final(CommandNumbering numbering, std::uint32_t key) {
  const auto high = static_cast<std::uint16_t>(key >> 16);
  const auto low = static_cast<std::uint16_t>(key & 0xFFFF);
  std::uint16_t final_high = 0;
  std::uint16_t final_low = 0;
  if (high != 0) {
    const auto converted = numbering.to_final_index(high);
    if (!converted) {
      return std::nullopt;
    }
    final_high = *converted;
  }
  if (low != 0) {
    const auto converted = numbering.to_final_index(low);
    if (!converted) {
      return std::nullopt;
    }
    final_low = *converted;
  }
  return (static_cast<std::uint32_t>(final_high) << 16) | final_low;
}

void renumber_keys(std::vector<assets::MotionData>& list, CommandNumbering numbering) {
  std::erase_if(list, [&](assets::MotionData& data) {
    const auto key = key_to_final(numbering, data.key);
    if (!key) {
      return true;
    }
    data.key = *key;
    return false;
  });
}

}  // namespace

std::vector<std::uint32_t> command_numbering::table_commands(const assets::MotionTable& table) {
  std::vector<std::uint32_t> commands;
  auto add = [&](std::uint32_t command) {
    if (command != 0) {
      commands.push_back(command);
    }
  };
  add(table.default_style);
  for (const auto& [style, motion] : table.style_defaults) {
    add(style);
    add(motion);
  }
  for (const auto& [key, list] : table.links) {
    for (const auto& data : list) {
      add(data.key);
    }
  }
  return commands;
}

CommandNumbering command_numbering::of_store(const dat::RetailDatStore& store) {
  const DataId id{kHumanMotionTable};
  const auto bytes = store.read_typed(dat::DbType::MTable, id);
  if (!bytes) {
    return CommandNumbering::Final;
  }
  const auto table = assets::MotionTable::decode_payload_in(store.era_of(id), id, *bytes);
  if (!table) {
    return CommandNumbering::Final;
  }
  return CommandNumbering::infer(table_commands(*table));
}

void command_numbering::motion_table(assets::MotionTable& table, CommandNumbering numbering) {
  if (numbering == CommandNumbering::Final) {
    return;
  }
  table.default_style = full_to_final(numbering, table.default_style).value_or(0);

  // Rebuilt in the old key order, so that of two entries landing on one key the later wins.
  std::map<std::uint32_t, std::uint32_t> style_defaults;
  for (const auto& [style, motion] : table.style_defaults) {
    const auto final_style = full_to_final(numbering, style);
    const auto final_motion = full_to_final(numbering, motion);
    if (final_style && final_motion) {
      style_defaults.insert_or_assign(*final_style, *final_motion);
    }
  }
  table.style_defaults = std::move(style_defaults);

  renumber_keys(table.cycles, numbering);
  renumber_keys(table.modifiers, numbering);

  // A link's key is two indexes; the motions inside it are keyed by full commands. A list
  // whose motions all fail stays, empty.
  std::map<std::uint32_t, std::vector<assets::MotionData>> links;
  for (auto& [key, list] : table.links) {
    const auto final_key = key_to_final(numbering, key);
    if (!final_key) {
      continue;
    }
    std::erase_if(list, [&](assets::MotionData& data) {
      if (data.key == 0) {
        return false;
      }
      const auto command = numbering.to_final(data.key);
      if (!command) {
        return true;
      }
      data.key = *command;
      return false;
    });
    links.insert_or_assign(*final_key, std::move(list));
  }
  table.links = std::move(links);
}

StoreNumbering StoreNumbering::of(const dat::RetailDatStore& store) {
  StoreNumbering numbering;
  numbering.own = command_numbering::of_store(store);
  if (const auto companion = store.modern_companion_files()) {
    numbering.companion = command_numbering::of_store(*companion);
  }
  return numbering;
}

}  // namespace ostrel::world_data
