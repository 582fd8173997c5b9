#include <ostrel/client-model/objects/range_check_list.hpp>

#include <cmath>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

double SelectionPhysics::offset_length() const {
  const double x = offset[0];
  const double y = offset[1];
  return std::sqrt(x * x + y * y);
}

double SelectionPhysics::score() const {
  return offset_length() + 1.2 * std::fabs(static_cast<double>(height));
}

void ObjectRangeCheckList::queue(RangeHandler handler, std::optional<ObjectId> object) {
  for (ObjectRangeInfo& entry : entries) {
    if (entry.handler == handler && (!object || entry.object == *object)) {
      entry.queued_for_deletion = true;
    }
  }
}

void ObjectRangeCheckList::add(RangeHandler handler, ObjectId object, double range, bool use_radii,
                               bool ignore_z_delta, primitives::ServerTime now) {
  queue(handler, object);
  ObjectRangeInfo info;
  info.handler = handler;
  info.object = object;
  info.range = range;
  info.use_radii = use_radii;
  info.ignore_z_delta = ignore_z_delta;
  info.time_interval = kRangeCheckInterval;
  info.time_out = 0.0;
  info.execute_at_time = now.value;
  info.next_update = now.value + kRangeCheckInterval;
  entries.insert(entries.begin(), info);
}

std::vector<RangeCheckResult> ObjectRangeCheckList::step(
    const std::function<bool(const ObjectRangeInfo&)>& in_range, primitives::ServerTime now) {
  std::vector<RangeCheckResult> results;
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->queued_for_deletion) {
      it = entries.erase(it);
      continue;
    }
    if (it->next_update < now.value) {
      it->next_update = now.value + it->time_interval;
      if (in_range(*it)) {
        if (it->time_out > 0.0 && it->execute_at_time < now.value) {
          results.push_back({it->object, it->handler, true});
          it->queued_for_deletion = true;
        }
      } else {
        results.push_back({it->object, it->handler, false});
        it->queued_for_deletion = true;
      }
    }
    ++it;
  }
  return results;
}

void write_form(std::string& out, RangeHandler handler) {
  static constexpr const char* kNames[] = {
      "Book",      "Vendor",     "Slumlord", "SecureTrade", "ExternalContainer",
      "Selection", "LastTeller", "Monarch",  "Patron"};
  out += kNames[static_cast<std::size_t>(handler)];
}

void write_form(std::string& out, const ObjectRangeInfo& info) {
  RecordForm(out, "ObjectRangeInfo")
      .field("handler", info.handler)
      .field("object", info.object)
      .field("range", info.range)
      .field("use_radii", info.use_radii)
      .field("ignore_z_delta", info.ignore_z_delta)
      .field("time_interval", info.time_interval)
      .field("time_out", info.time_out)
      .field("execute_at_time", info.execute_at_time)
      .field("next_update", info.next_update)
      .field("queued_for_deletion", info.queued_for_deletion)
      .end();
}

void write_form(std::string& out, const RangeCheckCounts& counts) {
  RecordForm(out, "RangeCheckCounts")
      .field("checked", counts.checked)
      .field("out_of_range", counts.out_of_range)
      .field("fired", counts.fired)
      .field("reserved", counts.reserved)
      .field("selections_renewed", counts.selections_renewed)
      .field("selections_dropped", counts.selections_dropped)
      .end();
}

}  // namespace ostrel::client_model
