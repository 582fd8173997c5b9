#include <ostrel/client-model/housing/house_listing.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

std::string_view plural_word(std::uint32_t house_type) {
  switch (house_type) {
    case 1:
      return "cottages";
    case 2:
      return "villas";
    case 3:
      return "mansions";
    case 4:
      return "apartments";
    default:
      return "";
  }
}

// The map grid counts from the centre cell 1024; the difference is taken in 64 bits, as
// a cell coordinate near the i32 limits would overflow it.
double map_value(std::int32_t cell) {
  const std::int64_t from_centre = static_cast<std::int64_t>(cell) - 1024;
  return std::fabs(static_cast<double>(from_centre) * 0.1 + 0.5);
}

}  // namespace

std::string available_houses_header(std::uint32_t house_type, std::int32_t count) {
  return fmt::format("There are {} {} available.\n", count, plural_word(house_type));
}

std::string coord_line(std::int32_t x, std::int32_t y) {
  return fmt::format("     {:.1f}{}, {:.1f}{}\n", map_value(y), y > 1023 ? "N" : "S", map_value(x),
                     x > 1023 ? "E" : "W");
}

std::vector<std::size_t> guest_dump_order(
    const protocol::PackedHash<std::uint32_t, protocol::GuestInfo>& table) {
  std::vector<std::size_t> order(table.entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (table.table_size != 0 && order.size() >= 2) {
    const std::uint32_t buckets = table.table_size;
    std::ranges::stable_sort(order, {},
                             [&](std::size_t i) { return table.entries[i].first % buckets; });
  }
  return order;
}

std::string har_dump(const protocol::Har& har, bool roommates) {
  std::string out = "Guests:\n";
  if (har.guest_table.entries.empty()) {
    out += "  None\n";
  } else {
    for (std::size_t i : guest_dump_order(har.guest_table)) {
      const protocol::GuestInfo& guest = har.guest_table.entries[i].second;
      out += "  ";
      out += guest.char_name;
      if (guest.item_storage_permission != 0) {
        out += " *";
      }
      out += '\n';
    }
  }
  if (roommates) {
    out += "Roommates:\n";
    if (!har.roommate_list || har.roommate_list->empty()) {
      out += "  None\n";
    } else {
      for (std::uint32_t id : *har.roommate_list) {
        out += fmt::format("  0x{:08X}\n", id);
      }
    }
  }
  return out;
}

std::size_t World::show_available_houses(
    const protocol::HouseAvailableHouses& message,
    const std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(std::uint32_t)>&
        to_landscape) {
  std::size_t shown = 0;
  scroll.add_text_to_scroll(available_houses_header(message.house_type, message.num_houses),
                            kChatDefault, 0);
  ++shown;
  if (message.house_type != kHouseApartment) {
    // The closing line promises no more than the first locations; a longer list from the
    // server is not printed past them.
    std::int32_t listed = 0;
    for (std::uint32_t cell : message.landcells) {
      if (listed == kListedHouseLocations) {
        break;
      }
      ++listed;
      if (const auto xy = to_landscape(cell)) {
        scroll.add_text_to_scroll(coord_line(xy->first, xy->second), kChatDefault, 0);
        ++shown;
      }
    }
  }
  if (message.num_houses > kListedHouseLocations) {
    scroll.add_text_to_scroll(
        "There were too many houses to display all the locations. Only the first 400 locations "
        "are displayed here.",
        kChatDefault, 0);
    ++shown;
  }
  return shown;
}

void World::show_guest_list(const protocol::Har& har) {
  scroll.add_text_to_scroll(har_dump(har, false), kChatDefault, 0);
}

}  // namespace ostrel::client_model
