#include <ostrel/client-model/commerce/trade.hpp>
#include <ostrel/client-model/commerce/vendor_shop.hpp>
#include <ostrel/client-model/inventory/use.hpp>
#include <ostrel/client-model/objects/range_check_list.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

RangeCheckCounts World::calculate_object_range_checks(const ObjectRangeGeometry& geometry,
                                                      NoticeSink& notices, RequestSink& requests,
                                                      primitives::ServerTime now,
                                                      float selection_range) {
  const bool pending = selection_broadcast_pending;
  selection_broadcast_pending = false;
  const std::optional<ObjectId> watch = selection_watch;
  if (watch && !selected) {
    selection_watch.reset();
    on_set_selected_item(watch, std::nullopt, selection_range, now);
  } else if (watch != selected || pending) {
    selection_watch = selected;
    on_set_selected_item(watch, selected, selection_range, now);
  }

  RangeCheckCounts counts;
  const auto in_range = [&](const ObjectRangeInfo& info) {
    ++counts.checked;
    if (!objects.player) {
      return false;
    }
    const std::optional<float> distance =
        geometry.distance(info.object, *objects.player, info.use_radii, info.ignore_z_delta);
    return distance && static_cast<double>(*distance) <= info.range;
  };
  const std::vector<RangeCheckResult> results = object_range_checks.step(in_range, now);

  for (const RangeCheckResult& result : results) {
    if (result.fired_in_range) {
      ++counts.fired;
      continue;
    }
    ++counts.out_of_range;
    const ObjectId object = result.object;
    switch (result.handler) {
      case RangeHandler::Book:
        if (book.open && book.open->book_id == object) {
          notices.emit(notice::BookOutOfRange{object});
        }
        break;
      case RangeHandler::Vendor:
        if (shop.vendor_id && *shop.vendor_id == object) {
          object_range_checks.queue(RangeHandler::Vendor, object);
          close_vendor(*this, notices);
        }
        break;
      case RangeHandler::Slumlord:
        if (slumlord && slumlord->first == object) {
          notices.emit(notice::SlumlordOutOfRange{object});
        }
        break;
      case RangeHandler::SecureTrade:
        if (object.value != 0 && object == trade.partner) {
          close_trade_negotiations(*this, notices, requests, now);
        }
        break;
      case RangeHandler::ExternalContainer:
        if (ground_object && *ground_object == object) {
          // Using the open container again closes it.
          use_object_with(*this, object, std::nullopt, false, split.split_size,
                          split.max_split_size, InventorySinks{notices, requests}, now);
          object_range_checks.queue(RangeHandler::ExternalContainer, object);
          notices.emit(notice::GroundContainer{ObjectId{0}});
        }
        break;
      case RangeHandler::Selection:
      case RangeHandler::LastTeller:
      case RangeHandler::Monarch:
      case RangeHandler::Patron:
        if (!selected || *selected != object) {
          break;
        }
        if (selected_object_in_view) {
          object_range_checks.queue(RangeHandler::Selection, object);
          object_range_checks.add(RangeHandler::Selection, object, selection_range, true, true,
                                  now);
          ++counts.selections_renewed;
        } else {
          drop_selection(object, notices);
          selection_watch.reset();
          ++counts.selections_dropped;
        }
        break;
    }
  }
  return counts;
}

}  // namespace ostrel::client_model
