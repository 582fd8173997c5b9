#pragma once

// A small world for the inventory tests: a player with a main pack, objects placed by id,
// and the notices and requests the operations record.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <ostrel/client-model/inventory/inventory_links.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/primitives/player_refusal.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

struct InventoryWorld {
  World world;
  RecordingSink notices;
  RecordingRequests requests;

  InventorySinks sinks() { return InventorySinks{notices, requests}; }

  Weenie& add(std::uint32_t id, std::string name) {
    Weenie w;
    w.id = oid(id);
    w.pwd.name = std::move(name);
    world.objects.tables.weenies.insert(w.id, w);
    return *world.objects.weenie_mut(oid(id));
  }

  // The player, with an empty main pack of 102 item slots and 7 pack slots.
  Weenie& player() {
    Weenie& p = add(kPlayer, "Ilsa");
    p.pwd.bitfield = 0x8;
    p.pwd.items_capacity = 102;
    p.pwd.containers_capacity = 7;
    world.set_player(oid(kPlayer));
    view(kPlayer);
    return *world.objects.weenie_mut(oid(kPlayer));
  }

  void view(std::uint32_t container) {
    if (world.objects.inventory(oid(container)) == nullptr) {
      ObjectInventory inv;
      inv.container = oid(container);
      world.objects.tables.inventories.insert(oid(container), inv);
    }
  }

  // Puts the item into the container's item list (pack list for a container-like item).
  Weenie& put(std::uint32_t container, std::uint32_t item) {
    view(container);
    Weenie& w = *world.objects.weenie_mut(oid(item));
    w.pwd.container_id = oid(container);
    w.current_state = PositionState::InContainer;
    ObjectInventory& inv = *world.objects.tables.inventories.get_mut(oid(container));
    if (is_container_like(w)) {
      inv.containers.push_back(oid(item));
    } else {
      inv.items.push_back(oid(item));
    }
    return w;
  }

  // A new object put straight into a container, the player's main pack unless another is named.
  Weenie& add_in(std::uint32_t id, std::string name, std::uint32_t container = kPlayer) {
    add(id, std::move(name));
    return put(container, id);
  }

  // The player carrying a sword (0x1001) and a stack of 10 arrows (0x1002).
  void player_with_sword_and_arrows() {
    player();
    add_in(0x1001, "Sword");
    stack(0x1002, "Arrow", 300, 10, 100);
    put(kPlayer, 0x1002);
  }

  Weenie& pack(std::uint32_t id, std::string name, std::uint8_t items) {
    Weenie& w = add(id, std::move(name));
    w.pwd.bitfield = 0x1;
    w.pwd.items_capacity = items;
    w.pwd.containers_capacity = 0;
    view(id);
    return w;
  }

  Weenie& stack(std::uint32_t id, std::string name, std::uint32_t wcid, std::uint16_t size,
                std::uint16_t max) {
    Weenie& w = add(id, std::move(name));
    w.pwd.wcid = wcid;
    w.pwd.stack_size = size;
    w.pwd.max_stack_size = max;
    return w;
  }

  // The texts of the feedback lines recorded so far, taken.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const Notice& n : notices.take()) {
      if (const auto* line = std::get_if<notice::FeedbackText>(&n)) {
        out.push_back(line->text);
      }
    }
    return out;
  }

  std::vector<Request> sent() { return requests.take(); }
};

// The text of a refusal, none when the step is allowed.
inline std::optional<std::string> refusal_text(const primitives::Permission& permission) {
  if (permission) {
    return std::nullopt;
  }
  return permission.error().text;
}

inline notice::FeedbackText refusal_line(std::string text) {
  return notice::FeedbackText{std::move(text),
                              client_contract::Feedback{client_contract::feedback_kind::Local{},
                                                        client_contract::FeedbackSeverity::Warning},
                              26};
}

inline notice::FeedbackText info_line(std::string text) {
  return notice::FeedbackText{
      std::move(text),
      client_contract::Feedback{client_contract::feedback_kind::Local{},
                                client_contract::FeedbackSeverity::Information},
      26};
}

}  // namespace
}  // namespace ostrel::client_model
