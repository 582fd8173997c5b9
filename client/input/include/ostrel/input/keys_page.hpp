#pragma once

// The rows of the key settings page: which actions the player may bind, in which input map
// and on which page. The page lists them in this order; an action's first row also names
// the input map the action belongs to.

#include <ostrel/input/vocabulary.hpp>

#include <cstdint>
#include <span>
#include <string_view>

namespace ostrel::input {

struct PageRow {
  // The action's enumeration name; every row names an action the name table knows.
  std::string_view action;
  InputMapId input_map = 0;
  std::uint8_t page = 0;
};

// The 368 rows in page order.
std::span<const PageRow> keys_page_rows();
// The three shortcut rows (UseQuickSlot_10 to UseQuickSlot_12) that follow UseQuickSlot_9
// wherever the page's rows are walked.
std::span<const PageRow> keys_page_extra_rows();

// The row's action; a row naming an unknown action is a broken invariant.
ActionId row_action(const PageRow& row);

}  // namespace ostrel::input
