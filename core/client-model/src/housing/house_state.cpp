#include <ostrel/client-model/housing/house_state.hpp>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::int32_t kDay = 86400;

std::string join(const std::vector<HousePayment>& lines,
                 std::string (HousePayment::*text)() const) {
  std::string out;
  for (const HousePayment& line : lines) {
    if (!out.empty()) {
      out += ", ";
    }
    out += (line.*text)();
  }
  return out;
}

}  // namespace

HousePayment HousePayment::from_wire(const protocol::HousePayment& wire) {
  return HousePayment{wire.wcid, wire.num, wire.paid, wire.name, wire.plural_name};
}

std::string HousePayment::get_name(std::int32_t count) const {
  if (count == 1) {
    return name;
  }
  if (!pname.empty()) {
    return pname;
  }
  return name + "s";
}

std::string HousePayment::compose_text() const {
  return fmt::format("{} {}", num, get_name(num));
}

std::string HousePayment::compose_text2() const {
  return fmt::format("{}/{} {}", paid, num, get_name(num));
}

HousePaymentList HousePaymentList::from_wire(const std::vector<protocol::HousePayment>& wire) {
  HousePaymentList list;
  list.lines.reserve(wire.size());
  for (const protocol::HousePayment& line : wire) {
    list.lines.push_back(HousePayment::from_wire(line));
  }
  return list;
}

bool HousePaymentList::all_paid() const {
  for (const HousePayment& line : lines) {
    if (!line.is_paid()) {
      return false;
    }
  }
  return true;
}

std::string HousePaymentList::compose_text() const {
  return join(lines, &HousePayment::compose_text);
}

std::string HousePaymentList::compose_text2() const {
  return join(lines, &HousePayment::compose_text2);
}

HouseProfile HouseProfile::from_wire(const protocol::HouseProfile& wire) {
  HouseProfile p;
  p.id = wire.id;
  p.owner = wire.owner;
  p.name = wire.name;
  p.bitmask = wire.bitmask;
  p.buy = HousePaymentList::from_wire(wire.buy);
  p.rent = HousePaymentList::from_wire(wire.rent);
  p.min_level = wire.min_level;
  p.max_level = wire.max_level;
  p.min_alleg_rank = wire.min_alleg_rank;
  p.max_alleg_rank = wire.max_alleg_rank;
  p.maintenance_free = wire.maintenance_free;
  p.house_type = wire.house_type;
  return p;
}

HouseData HouseData::from_wire(const protocol::HouseDataMessage& wire) {
  HouseData d;
  d.buy_time = wire.buy_time;
  d.rent_time = wire.rent_time;
  d.buy = HousePaymentList::from_wire(wire.buy);
  d.rent = HousePaymentList::from_wire(wire.rent);
  d.house_type = wire.house_type;
  d.maintenance_free = wire.maintenance_free;
  d.position = wire.position;
  return d;
}

bool HouseData::rent_is_owed() const {
  return maintenance_free == 0 && !rent.all_paid();
}

std::int32_t HouseData::maintenance_next_due() const {
  const bool apartment = house_type == kHouseApartment;
  std::int32_t days = 0;
  if (maintenance_free == 0 && rent_is_owed()) {
    days = apartment ? 90 : 30;
  } else {
    days = apartment ? 180 : 60;
  }
  const double due = static_cast<double>(rent_time) + static_cast<double>(days) * kDay;
  if (due >= 2147483648.0 || due < -2147483648.0) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(due);
}

std::string construct_rent_warning_message(std::int64_t days) {
  return fmt::format(
      "Warning!  You have not paid your maintenance costs for the last {} day maintenance "
      "period.  Please pay these costs by this deadline or you will lose your house, and all "
      "your items within it.",
      days);
}

std::optional<std::int32_t> trade_note_value(const TradeNoteLookup& lookup, std::uint32_t wcid) {
  for (const auto& [value, kind] : lookup) {
    if (kind == wcid) {
      if (value < 0) {
        return std::nullopt;
      }
      return value;
    }
  }
  return std::nullopt;
}

void World::recv_house_data(const protocol::HouseDataMessage& message) {
  house = HouseData::from_wire(message);
  ++house_data_notices;
}

void World::clear_house_data() {
  house.reset();
}

void World::recv_house_profile(const protocol::HouseProfileMessage& message) {
  slumlord = std::make_pair(message.covenant_crystal, HouseProfile::from_wire(message.profile));
  payments.receive(message.covenant_crystal, HouseProfile::from_wire(message.profile));
  ++house_profile_notices;
}

bool World::recv_update_rent_time(std::int32_t rent_time) {
  if (!house) {
    return false;
  }
  house->rent_time = rent_time;
  // A new maintenance period starts with everything owed again.
  for (HousePayment& line : house->rent.lines) {
    line.paid = 0;
  }
  return true;
}

bool World::recv_update_rent_payment(const std::vector<protocol::HousePayment>& lines) {
  if (!house) {
    return false;
  }
  house->rent = HousePaymentList::from_wire(lines);
  return true;
}

bool World::recv_update_restrictions(std::uint8_t stamp, ObjectId id,
                                     protocol::RestrictionDb restrictions) {
  if (id.value == 0 || (objects.player && *objects.player == id)) {
    return false;
  }
  Weenie* w = objects.weenie_mut(id);
  if (w == nullptr) {
    return false;
  }
  if (w->house_restriction_ts) {
    // Stamps wrap at 256: a stamp counts as newer when it lies less than half the circle
    // ahead of the old one.
    const int old = *w->house_restriction_ts;
    const int now = stamp;
    const int d = std::abs(now - old);
    const bool newer = (d < 128 && now >= old) || (d >= 128 && now <= old);
    if (!newer) {
      return false;
    }
  }
  w->house_restriction_ts = stamp;
  w->pwd.restrictions = std::move(restrictions);
  return true;
}

bool World::initialize_player(RequestSink& requests) {
  if (player_initialized) {
    return false;
  }
  player_initialized = true;
  requests.send(protocol::HouseQueryHouse{});
  return true;
}

std::optional<std::pair<std::int32_t, std::int32_t>> World::house_location(
    const std::function<std::optional<std::pair<std::int32_t, std::int32_t>>(
        const protocol::PositionWire&)>& to_landscape) const {
  if (!house || house->house_type == kHouseApartment) {
    return std::nullopt;
  }
  const auto cell = to_landscape(house->position);
  if (!cell || cell->first == -1 || cell->second == -1) {
    return std::nullopt;
  }
  return cell;
}

}  // namespace ostrel::client_model
