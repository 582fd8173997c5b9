#include <ostrel/client-model/objects/object_tables.hpp>

#include <algorithm>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {
// std::push_heap builds a max-heap; ordering by "later is less" puts the earliest on top.
bool later(const DoomEntry& a, const DoomEntry& b) {
  return a.when > b.when;
}
}  // namespace

void DoomQueue::push(DoomEntry entry) {
  heap_.push_back(entry);
  std::push_heap(heap_.begin(), heap_.end(), later);
}

std::optional<DoomEntry> DoomQueue::peek() const {
  if (heap_.empty()) {
    return std::nullopt;
  }
  return heap_.front();
}

std::optional<DoomEntry> DoomQueue::pop() {
  if (heap_.empty()) {
    return std::nullopt;
  }
  std::pop_heap(heap_.begin(), heap_.end(), later);
  DoomEntry top = heap_.back();
  heap_.pop_back();
  return top;
}

void write_form(std::string& out, const DoomEntry& entry) {
  primitives::RecordForm(out, "DoomEntry").field("when", entry.when).field("id", entry.id).end();
}

}  // namespace ostrel::client_model
