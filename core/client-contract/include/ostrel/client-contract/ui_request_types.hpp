#pragma once

// The value and option types that UI requests carry.

#include <cstdint>
#include <optional>
#include <ostrel/primitives/ids.hpp>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::client_contract {

using primitives::DataId;
using primitives::ObjectId;

// What an allegiance confirmation is about.
enum class AllegianceAction : std::uint8_t { Swear, Break, Kick };

// What an item run does.
enum class ItemRunKind : std::uint8_t { Move, Give, Drop, Sort, Tidy, Learn };

// How the next click on an object is taken.
enum class TargetMode : std::uint8_t { None, Use, Examine };

// What a house payment is for.
enum class HouseOp : std::uint8_t { Undef, Buy, Rent };

namespace item_step {
struct Move {
  ObjectId item;
  ObjectId container;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Give {
  ObjectId item;
  ObjectId target;
  friend bool operator==(const Give&, const Give&) = default;
};
struct Drop {
  ObjectId item;
  friend bool operator==(const Drop&, const Drop&) = default;
};
struct Merge {
  ObjectId item;
  ObjectId into;
  friend bool operator==(const Merge&, const Merge&) = default;
};
struct Arrange {
  ObjectId item;
  ObjectId container;
  friend bool operator==(const Arrange&, const Arrange&) = default;
};
struct Read {
  ObjectId item;
  friend bool operator==(const Read&, const Read&) = default;
};
}  // namespace item_step

using ItemStep = std::variant<item_step::Move, item_step::Give, item_step::Drop, item_step::Merge,
                              item_step::Arrange, item_step::Read>;

namespace inventory_intent {
struct PutInContainer {
  ObjectId item;
  ObjectId container;
  std::uint32_t place = 0;
  friend bool operator==(const PutInContainer&, const PutInContainer&) = default;
};
struct SplitToContainer {
  ObjectId item;
  ObjectId container;
  std::uint32_t place = 0;
  std::uint32_t amount = 0;
  friend bool operator==(const SplitToContainer&, const SplitToContainer&) = default;
};
struct Merge {
  ObjectId item;
  ObjectId target;
  std::uint32_t amount = 0;
  friend bool operator==(const Merge&, const Merge&) = default;
};
struct Drop {
  ObjectId item;
  friend bool operator==(const Drop&, const Drop&) = default;
};
struct Give {
  ObjectId item;
  ObjectId target;
  std::uint32_t amount = 0;
  friend bool operator==(const Give&, const Give&) = default;
};
struct Wield {
  ObjectId item;
  friend bool operator==(const Wield&, const Wield&) = default;
};
}  // namespace inventory_intent

using InventoryIntent =
    std::variant<inventory_intent::PutInContainer, inventory_intent::SplitToContainer,
                 inventory_intent::Merge, inventory_intent::Drop, inventory_intent::Give,
                 inventory_intent::Wield>;

namespace drop_target {
struct BackpackButton {
  friend bool operator==(const BackpackButton&, const BackpackButton&) = default;
};
struct ShortcutSlot {
  std::uint32_t slot = 0;
  friend bool operator==(const ShortcutSlot&, const ShortcutSlot&) = default;
};
struct ShortcutAlias {
  std::uint32_t slot = 0;
  std::int32_t from = 0;
  friend bool operator==(const ShortcutAlias&, const ShortcutAlias&) = default;
};
struct EquipLocation {
  std::uint32_t mask = 0;
  std::uint32_t side = 0;
  friend bool operator==(const EquipLocation&, const EquipLocation&) = default;
};
struct EquipCanvas {
  friend bool operator==(const EquipCanvas&, const EquipCanvas&) = default;
};
struct World {
  friend bool operator==(const World&, const World&) = default;
};
struct Container {
  ObjectId id;
  friend bool operator==(const Container&, const Container&) = default;
};
struct ItemListSlot {
  ObjectId container;
  std::optional<ObjectId> under;
  std::uint32_t index = 0;
  std::uint32_t num_ui_items = 0;
  bool dragged_is_container = false;
  bool container_list = false;
  friend bool operator==(const ItemListSlot&, const ItemListSlot&) = default;
};
}  // namespace drop_target

using DropTarget =
    std::variant<drop_target::BackpackButton, drop_target::ShortcutSlot, drop_target::ShortcutAlias,
                 drop_target::EquipLocation, drop_target::EquipCanvas, drop_target::World,
                 drop_target::Container, drop_target::ItemListSlot>;

namespace chat_window_title {
struct Literal {
  std::string text;
  friend bool operator==(const Literal&, const Literal&) = default;
};
// A string looked up in one of the game's string tables.
struct Table {
  std::uint32_t string_id = 0;
  std::uint32_t table_id = 0;
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace chat_window_title

using ChatWindowTitle = std::variant<chat_window_title::Literal, chat_window_title::Table>;

namespace payment_action {
struct Select {
  HouseOp op = HouseOp::Undef;
  friend bool operator==(const Select&, const Select&) = default;
};
struct Add {
  ObjectId id;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Remove {
  ObjectId id;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};
struct Close {
  friend bool operator==(const Close&, const Close&) = default;
};
struct Submit {
  friend bool operator==(const Submit&, const Submit&) = default;
};
}  // namespace payment_action

using PaymentAction =
    std::variant<payment_action::Select, payment_action::Add, payment_action::Remove,
                 payment_action::Clear, payment_action::Close, payment_action::Submit>;

namespace salvage_action {
using payment_action::Add;
using payment_action::Clear;
using payment_action::Close;
using payment_action::Remove;
using payment_action::Submit;
}  // namespace salvage_action

using SalvageAction =
    std::variant<salvage_action::Add, salvage_action::Remove, salvage_action::Clear,
                 salvage_action::Close, salvage_action::Submit>;

namespace book_action {
struct Edit {
  ObjectId book;
  std::int32_t page = 0;
  std::string text;
  friend bool operator==(const Edit&, const Edit&) = default;
};
struct Turn {
  ObjectId book;
  std::int32_t page = 0;
  friend bool operator==(const Turn&, const Turn&) = default;
};
struct Flush {
  ObjectId book;
  friend bool operator==(const Flush&, const Flush&) = default;
};
struct Close {
  ObjectId book;
  friend bool operator==(const Close&, const Close&) = default;
};
}  // namespace book_action

using BookAction =
    std::variant<book_action::Edit, book_action::Turn, book_action::Flush, book_action::Close>;

// The appearance the barber window sends back.
struct BarberAppearance {
  std::uint32_t base_palette = 0;
  std::uint32_t head_object = 0;
  std::uint32_t head_texture = 0;
  std::uint32_t default_head_texture = 0;
  std::uint32_t eyes_texture = 0;
  std::uint32_t default_eyes_texture = 0;
  std::uint32_t nose_texture = 0;
  std::uint32_t default_nose_texture = 0;
  std::uint32_t mouth_texture = 0;
  std::uint32_t default_mouth_texture = 0;
  std::uint32_t skin_palette = 0;
  std::uint32_t hair_palette = 0;
  std::uint32_t eyes_palette = 0;
  std::uint32_t setup_id = 0;
  std::int32_t option1 = 0;
  std::int32_t option2 = 0;
  friend bool operator==(const BarberAppearance&, const BarberAppearance&) = default;
};

}  // namespace ostrel::client_contract
