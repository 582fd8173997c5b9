#pragma once

// The records the land source asked the store for and did not find. The land source keeps
// them (from the layer above, which implements this); the data patcher asks the world's
// server for each of them once.

#include <cstdint>
#include <utility>
#include <vector>

namespace ostrel::data_sets {

// A missed record: its kind (1 a landblock record) and its id.
using MissedRecord = std::pair<std::uint32_t, std::uint32_t>;

class MissedRecords {
 public:
  virtual ~MissedRecords() = default;
  // Every record missed since the last call, ascending by kind and then id; the list the
  // source keeps is empty afterwards.
  virtual std::vector<MissedRecord> take_missing() = 0;
};

}  // namespace ostrel::data_sets
