#include <ostrel/client-model/inventory/inventory_lock.hpp>

#include <algorithm>
#include <limits>

#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/loot_all.hpp>
#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

constexpr auto kLogTarget = log_targets::kInventory;
constexpr std::uint32_t kRequiresPackSlot = 0x800000;
constexpr std::uint32_t kChatTypeError = 26;

// The signed 32-bit request fields take at most this.
std::int32_t clamp_amount(std::uint32_t amount) {
  return static_cast<std::int32_t>(
      std::min<std::uint32_t>(amount, std::numeric_limits<std::int32_t>::max()));
}

void emit_line(NoticeSink& notices, std::string text,
               std::optional<client_contract::FeedbackSeverity> severity) {
  notices.emit(notice::FeedbackText{
      std::move(text), client_contract::Feedback{client_contract::feedback_kind::Local{}, severity},
      kChatTypeError});
}

Attempt refusal(NoticeSink& notices, Quiet quiet, std::string text) {
  if (quiet == Quiet::No) {
    refuse(notices, text);
  }
  return std::unexpected(std::move(text));
}

// The gate, shown unless quiet.
std::optional<Attempt> gate_refusal(const World& world, NoticeSink& notices, Quiet quiet) {
  if (auto text = inventory_gate(world); !text) {
    return refusal(notices, quiet, std::move(text.error().text));
  }
  return std::nullopt;
}

bool known_in_world(const World& world, ObjectId id) {
  const Weenie* w = world.objects.weenie(id);
  return w != nullptr && lies_in_world(*w);
}

void record_split(World& world, ObjectId stack, std::uint32_t amount, ServerTime now) {
  if (const Weenie* w = world.objects.weenie(stack)) {
    world.pending_split = PendingSplit{w->pwd.wcid, amount, now};
  }
}

std::string object_hex(ObjectId id) {
  return primitives::hex(id.value, 8);
}

}  // namespace

std::uint32_t stack_size_of(const Weenie* weenie) {
  if (weenie != nullptr && weenie->pwd.stack_size && *weenie->pwd.stack_size >= 2) {
    return *weenie->pwd.stack_size;
  }
  return 1;
}

std::uint32_t stack_size_of(const World& world, ObjectId id) {
  return stack_size_of(world.objects.weenie(id));
}

std::string display_name_of(const World& world, ObjectId id, NameForm form) {
  const Weenie* w = world.objects.weenie(id);
  if (w == nullptr) {
    return {};
  }
  std::optional<std::string> material;
  if (w->pwd.material_type) {
    material = world.material_name(*w->pwd.material_type);
  }
  return display_name(*w, form, material);
}

std::string notice_name(const World& world, ObjectId id) {
  return display_name_of(world, id, NameForm::ByStackSize);
}

std::string plain_name(const World& world, ObjectId id) {
  const Weenie* w = world.objects.weenie(id);
  return w == nullptr ? std::string() : w->pwd.name;
}

bool is_container_like(const Weenie& weenie) {
  return is_container_like(weenie.pwd);
}

bool is_container_like(const protocol::PublicWeenieDesc& desc) {
  return (desc.bitfield & kRequiresPackSlot) != 0 ||
         (desc.items_capacity && *desc.items_capacity != 0) ||
         (desc.containers_capacity && *desc.containers_capacity != 0);
}

bool lies_in_world(const Weenie& weenie) {
  const bool contained = weenie.pwd.container_id && weenie.pwd.container_id->value != 0;
  const bool placed = weenie.pwd.location && *weenie.pwd.location != 0;
  return !contained && !placed;
}

void refuse(NoticeSink& notices, std::string text) {
  emit_line(notices, std::move(text), client_contract::FeedbackSeverity::Warning);
}

void inform(NoticeSink& notices, std::string text) {
  emit_line(notices, std::move(text), client_contract::FeedbackSeverity::Information);
}

void feedback_line(NoticeSink& notices, std::string text) {
  emit_line(notices, std::move(text), std::nullopt);
}

primitives::Permission inventory_gate(const World& world) {
  if (world.request_lock.held()) {
    return std::unexpected(primitives::PlayerRefusal(std::string(kOneItemAtATime)));
  }
  if (world.attack_in_progress) {
    return std::unexpected(primitives::PlayerRefusal(std::string(kNotWhileAttacking)));
  }
  return {};
}

void set_waiting_state(World& world, ObjectId object, bool on) {
  if (Weenie* w = world.objects.weenie_mut(object)) {
    w->waiting = on;
  }
}

void take_request_lock(World& world, InventoryRequest kind, ObjectId object, ServerTime now) {
  set_waiting_state(world, object, true);
  world.request_lock = RequestLock{kind, object, now, world.objects.is_owned_by_player(object)};
}

void release_request_lock(World& world) {
  world.request_lock = RequestLock{};
}

bool release_request_lock_for(World& world, ObjectId object) {
  if (world.request_lock.held() && world.request_lock.object == object) {
    release_request_lock(world);
    return true;
  }
  return false;
}

bool watch_request_lock(World& world, ServerTime now) {
  const RequestLock& lock = world.request_lock;
  if (!lock.held()) {
    return false;
  }
  if (lock.object && lock.object->value != 0) {
    const ObjectId object = *lock.object;
    if (world.objects.weenie(object) == nullptr) {
      primitives::log::info(kLogTarget,
                            "the inventory request on {} was given up: the object is gone",
                            object_hex(object));
      set_waiting_state(world, object, false);
      release_request_lock(world);
      return true;
    }
    if (lock.object_was_owned && !world.objects.is_owned_by_player(object)) {
      primitives::log::info(kLogTarget,
                            "the inventory request on {} was given up: the object left the player",
                            object_hex(object));
      set_waiting_state(world, object, false);
      release_request_lock(world);
      return true;
    }
  }
  if (now.value >= lock.at.value + kRequestLockTimeoutSeconds) {
    const ObjectId object = lock.object.value_or(ObjectId{});
    primitives::log::warn(kLogTarget,
                          "the inventory request on {} had no answer after {} seconds; "
                          "the lock is released",
                          object_hex(object), kRequestLockTimeoutSeconds);
    set_waiting_state(world, object, false);
    release_request_lock(world);
    return true;
  }
  return false;
}

bool request_lock_object_deleted(World& world, ObjectId object) {
  if (world.request_lock.held() && world.request_lock.object == object) {
    primitives::log::info(kLogTarget,
                          "the inventory request on {} was given up: the object was deleted",
                          object_hex(object));
    release_request_lock(world);
    return true;
  }
  return false;
}

Attempt attempt_give(World& world, ObjectId item, ObjectId target, std::uint32_t amount,
                     InventorySinks sinks, ServerTime now, Quiet quiet) {
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  // The give request carries its amount unsigned, so it is passed through as it is.
  send_item_request(sinks, protocol::InventoryGiveObjectRequest{target, item, amount});
  take_request_lock(world, InventoryRequest::Give, item, now);
  return {};
}

Attempt attempt_merge(World& world, ObjectId merge_from, ObjectId merge_to, std::uint32_t amount,
                      InventorySinks sinks, ServerTime now, Quiet quiet) {
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  send_item_request(sinks,
                    protocol::InventoryStackableMerge{merge_from, merge_to, clamp_amount(amount)});
  take_request_lock(world, InventoryRequest::Merge, merge_from, now);
  return {};
}

Attempt attempt_wield(World& world, ObjectId item, std::uint32_t slot, std::uint32_t split_size,
                      std::uint32_t max_split_size, InventorySinks sinks, ServerTime now,
                      Quiet quiet) {
  if (world.selected != item) {
    split_size = stack_size_of(world, item);
    max_split_size = split_size;
  }
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  const Weenie* w = world.objects.weenie(item);
  if (w != nullptr && w->pwd.stack_size && *w->pwd.stack_size >= 2 && split_size < max_split_size) {
    // Part of a stack goes to the slot; the rest stays, so the lock is not taken.
    send_item_request(
        sinks, protocol::InventoryStackableSplitToWield{item, slot, clamp_amount(split_size)});
    set_waiting_state(world, item, true);
    return {};
  }
  send_item_request(sinks, protocol::InventoryGetAndWieldItem{item, slot});
  take_request_lock(world, InventoryRequest::Wield, item, now);
  return {};
}

Attempt attempt_put_in_3d(World& world, ObjectId item, InventorySinks sinks, ServerTime now,
                          Quiet quiet) {
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  send_item_request(sinks, protocol::InventoryDropItem{item});
  take_request_lock(world,
                    known_in_world(world, item) ? InventoryRequest::Move : InventoryRequest::Drop,
                    item, now);
  return {};
}

Attempt attempt_split_to_3d(World& world, ObjectId stack, std::uint32_t amount,
                            InventorySinks sinks, ServerTime now, Quiet quiet) {
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  send_item_request(sinks, protocol::InventoryStackableSplitTo3d{stack, clamp_amount(amount)});
  take_request_lock(world, InventoryRequest::Split, stack, now);
  record_split(world, stack, amount, now);
  return {};
}

Attempt attempt_put_in_container(World& world, ObjectId item, ObjectId container,
                                 std::uint32_t slot, InventorySinks sinks, ServerTime now,
                                 Quiet quiet) {
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  send_item_request(sinks, protocol::InventoryPutItemInContainer{item, container, slot});
  take_request_lock(
      world,
      known_in_world(world, item) ? InventoryRequest::PickUp : InventoryRequest::PutInContainer,
      item, now);
  return {};
}

Attempt attempt_split_to_container(World& world, ObjectId stack, ObjectId container,
                                   std::uint32_t slot, std::uint32_t amount, InventorySinks sinks,
                                   ServerTime now, Quiet quiet) {
  if (auto refused = gate_refusal(world, sinks.notices, quiet)) {
    return *refused;
  }
  send_item_request(sinks, protocol::InventoryStackableSplitToContainer{stack, container, slot,
                                                                        clamp_amount(amount)});
  take_request_lock(world, InventoryRequest::Split, stack, now);
  record_split(world, stack, amount, now);
  return {};
}

void attempt_appraise(World&, ObjectId target, InventorySinks sinks) {
  send_item_request(sinks, protocol::ItemAppraise{target});
}

void attempt_set_inscription(World&, ObjectId object_id, std::string text, InventorySinks sinks) {
  send_item_request(sinks, protocol::WritingSetInscription{object_id, std::move(text)});
}

std::pair<std::uint32_t, std::uint32_t> split_for(const World& world, ObjectId object,
                                                  std::uint32_t split_size,
                                                  std::uint32_t max_split_size) {
  if (world.selected == object) {
    return {split_size, max_split_size};
  }
  const std::uint32_t n = stack_size_of(world, object);
  return {n, n};
}

std::uint32_t object_split_size(const World& world, ObjectId object, std::uint32_t split_size) {
  if (world.selected == object) {
    return split_size;
  }
  return stack_size_of(world, object);
}

void refresh_stack_split(World& world) {
  if (!world.selected) {
    world.split_selection.reset();
    return;
  }
  const ObjectId selected = *world.selected;
  const bool changed = world.split_selection != world.selected;
  world.split_selection = selected;
  const Weenie* w = world.objects.weenie(selected);
  if (w == nullptr) {
    return;
  }
  const std::uint32_t n = stack_size_of(w);
  if (changed || n != world.split.max_split_size) {
    world.split.max_split_size = n;
    world.split.split_size = n;
    if (in_open_shop_stock(world, selected) && (w->pwd.obj_type & kSingleSplitVendorTypes) != 0) {
      world.split.split_size = 1;
    }
  }
}

std::string attempt_failed_text(InventoryRequest kind, const World& world, ObjectId object,
                                std::uint32_t error) {
  const char* prefix = nullptr;
  NameForm form = NameForm::ByStackSize;
  switch (kind) {
    case InventoryRequest::Merge:
      prefix = "The %s can't be merged";
      form = NameForm::Plural;
      break;
    case InventoryRequest::Split:
      prefix = "The %s can't be split";
      form = NameForm::Plural;
      break;
    case InventoryRequest::Move:
      prefix = "The %s can't be moved";
      break;
    case InventoryRequest::PickUp:
      prefix = "The %s can't be picked up";
      break;
    case InventoryRequest::PutInContainer:
      prefix = "The %s can't be put in the container";
      break;
    case InventoryRequest::Drop:
      prefix = "The %s can't be dropped";
      break;
    case InventoryRequest::Wield:
      prefix = "The %s can't be wielded";
      break;
    case InventoryRequest::Give:
      prefix = "The %s can't be given";
      break;
    case InventoryRequest::None:
    case InventoryRequest::ViewAsGroundContainer:
    case InventoryRequest::ShopEvent:
      break;
  }
  std::string text;
  if (prefix != nullptr) {
    std::string_view p(prefix);
    const std::size_t mark = p.find("%s");
    text.append(p.substr(0, mark));
    text += display_name_of(world, object, form);
    text.append(p.substr(mark + 2));
  }
  switch (error) {
    case 29:
      text += " - you're too busy";
      break;
    case 32:
      text += " - you must control both objects";
      break;
    case 40:
      text += " - the item is under someone else's control";
      break;
    case 42:
      text += " - you are too encumbered";
      break;
    case 54:
      text += " - action cancelled";
      break;
    case 55:
      text += " - unable to move to object";
      break;
    case 1006:
      text += " - the container is closed";
      break;
    default:
      break;
  }
  return text;
}

void on_attempt_failed(World& world, ObjectId object, std::uint32_t error, NoticeSink& notices) {
  if (world.request_lock.pending == InventoryRequest::ShopEvent) {
    world.shop.pending_transaction.reset();
  }
  std::string text = attempt_failed_text(world.request_lock.pending, world, object, error);
  set_waiting_state(world, object, false);
  note_loot_refusal(world.loot_all, error, OwnAttempt::Yes);
  if (world.pending_row &&
      (world.pending_row->item == object || world.pending_row->container == object)) {
    world.pending_row.reset();
  }
  release_request_lock(world);
  feedback_line(notices, std::move(text));
  notices.emit(notice::AttemptFailed{object, error});
}

void write_form(std::string& out, InventoryRequest kind) {
  static constexpr const char* kNames[] = {"None", "Merge",    "Split",
                                           "Move", "PickUp",   "PutInContainer",
                                           "Drop", "Wield",    "ViewAsGroundContainer",
                                           "Give", "ShopEvent"};
  const auto index = static_cast<std::uint32_t>(kind);
  out += index < std::size(kNames) ? kNames[index] : "Unknown";
}

void write_form(std::string& out, const RequestLock& lock) {
  primitives::RecordForm(out, "RequestLock")
      .field("pending", lock.pending)
      .field("object", lock.object)
      .field("at", lock.at)
      .end();
}

void write_form(std::string& out, const PendingSplit& split) {
  primitives::RecordForm(out, "PendingSplit")
      .field("wcid", split.wcid)
      .field("stack_size", split.stack_size)
      .field("at", split.at)
      .end();
}

void write_form(std::string& out, const PendingRow& row) {
  primitives::RecordForm(out, "PendingRow")
      .field("item", row.item)
      .field("container", row.container)
      .field("containers_list", row.containers_list)
      .field("index", row.index)
      .end();
}

void write_form(std::string& out, const ItemPlace& place) {
  primitives::RecordForm(out, "ItemPlace")
      .field("container", place.container)
      .field("wielder", place.wielder)
      .field("stack", place.stack)
      .end();
}

}  // namespace ostrel::client_model
