#pragma once

// The salvage panel's list: the tool, the items chosen, the material they share and whether
// the panel shows. The operations live in salvage.hpp.

#include <ostrel/client-contract/view_records.hpp>

namespace ostrel::client_model {

struct SalvageList {
  client_contract::SalvageListView state;
  bool operator==(const SalvageList&) const = default;
};

}  // namespace ostrel::client_model
