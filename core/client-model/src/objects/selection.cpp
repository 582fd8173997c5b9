#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

void World::set_selected_object(std::optional<ObjectId> selection, SelectionForce force,
                                NoticeSink& sink) {
  const std::optional<ObjectId> previous = selected;
  const bool forced = force == SelectionForce::Forced;
  if (!forced && previous == selection) {
    return;
  }
  if (previous) {
    if (Weenie* w = objects.weenie_mut(*previous)) {
      w->selected = false;
    }
  }
  selected = selection;

  if (selection) {
    const Weenie* w = objects.weenie(*selection);
    std::uint32_t stack = 1;
    if (w != nullptr && w->pwd.stack_size && *w->pwd.stack_size >= 1) {
      stack = *w->pwd.stack_size;
    }
    if (split_selection != selection || stack != split.max_split_size) {
      split.max_split_size = stack;
      split.split_size = stack;
      // A vendor's goods of these kinds are bought one at a time.
      const bool in_vendor = w != nullptr && shop.vendor_id && w->pwd.container_id &&
                             *w->pwd.container_id == *shop.vendor_id;
      if (in_vendor && (w->pwd.obj_type & kSingleSplitVendorTypes) != 0) {
        split.split_size = 1;
      }
    }
    split_selection = selection;
    if (Weenie* sw = objects.weenie_mut(*selection)) {
      sw->selected = true;
    }
  } else {
    split_selection.reset();
  }

  if (forced && (previous == selection || (!previous && !selection))) {
    selection_broadcast_pending = true;
    return;
  }
  selected_meters = SelectedMeters{};
  if (previous) {
    prev_selected = previous;
    prev_selected_valid = previous;
  } else {
    prev_selected.reset();
  }
  sink.emit(notice::SelectionChanged{previous, selection});
  selection_broadcast_pending = true;
}

}  // namespace ostrel::client_model
