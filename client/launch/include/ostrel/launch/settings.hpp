#pragma once

// The outside addresses the launcher reaches or names: the world lists, the 1999 world's
// host and the pages that offer the known worlds' data files. The program's values live in
// one source file; tests make their own record.

#include <array>
#include <string>

namespace ostrel::launch {

struct ProductSettings {
  // The community hub's list, asked page by page.
  std::string hub_list_url;
  // The XML community server list.
  std::string xml_list_url;
  // The host of the world that speaks the 1999 link.
  std::string kc1999_host;
  // The data-file pages of the known worlds, in the known-world table's order.
  std::array<std::string, 4> dat_pages;

  // The values the program ships with.
  static ProductSettings program();
};

}  // namespace ostrel::launch
