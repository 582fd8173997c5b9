#include <ostrel/client-model/inventory/salvage.hpp>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include <ostrel/client-model/objects/names.hpp>

namespace ostrel::client_model {

namespace {

using client_contract::FeedbackSeverity;
using client_contract::SalvageListView;

salvage_effect::Line line(std::string text, FeedbackSeverity severity) {
  return salvage_effect::Line{
      std::move(text),
      client_contract::Feedback{client_contract::feedback_kind::Local{}, severity}};
}

void empty_list(SalvageListView& list) {
  list.items.clear();
  list.material = 0;
}

void remove_item(SalvageListView& list, ObjectId id) {
  std::erase(list.items, id);
  if (list.items.empty()) {
    list.material = 0;
  }
}

void offer_tree(const Objects& objects, SalvageListView& list, ObjectId id, MixedMaterials mixed,
                std::set<ObjectId>& visited, std::vector<SalvageEffect>& effects) {
  if (!visited.insert(id).second) {
    return;
  }
  const Weenie* w = objects.weenie(id);
  if (w == nullptr) {
    return;
  }
  if (const ObjectInventory* inv = objects.inventory(id); inv != nullptr && !inv->items.empty()) {
    effects.emplace_back(
        line(object_name(*w, NameForm::ByStackSize), FeedbackSeverity::Information));
    const std::vector<ObjectId> items = inv->items;
    for (ObjectId item : items) {
      offer_tree(objects, list, item, mixed, visited, effects);
    }
    return;
  }
  if (!is_item_suitable(w->pwd, MixedMaterials::On, 0)) {
    return;
  }
  const std::uint32_t material = w->pwd.material_type.value_or(0);
  if (mixed == MixedMaterials::Off && list.material != 0 && list.material != material) {
    return;
  }
  if (std::find(list.items.begin(), list.items.end(), id) != list.items.end()) {
    return;
  }
  if (list.items.empty()) {
    list.material = material;
  }
  list.items.push_back(id);
}

}  // namespace

bool is_item_suitable(const protocol::PublicWeenieDesc& desc, MixedMaterials mixed,
                      std::uint32_t material) {
  const std::uint32_t m = desc.material_type.value_or(0);
  const bool salvageable = (m >= 1 && m <= 2) || (m >= 4 && m <= 8) || (m >= 10 && m <= 55) ||
                           (m >= 57 && m <= 64) || (m >= 66 && m <= 71) || (m >= 73 && m <= 77);
  if (!salvageable) {
    return false;
  }
  if (desc.structure && *desc.structure > 99) {
    return false;
  }
  if (mixed == MixedMaterials::Off && material != 0 && m != material) {
    return false;
  }
  return (desc.bitfield & kBitRetained) == 0;
}

std::vector<SalvageEffect> salvage_action(SalvageList& salvage, const Objects& objects,
                                          const client_contract::SalvageAction& action,
                                          MixedMaterials mixed) {
  std::vector<SalvageEffect> effects;
  SalvageListView list = std::move(salvage.state);
  if (const auto* add = std::get_if<client_contract::salvage_action::Add>(&action)) {
    if (objects.is_owned_by_player(add->id)) {
      std::set<ObjectId> visited;
      offer_tree(objects, list, add->id, mixed, visited, effects);
    } else if (objects.weenie(add->id) != nullptr) {
      effects.emplace_back(
          line("You can only salvage items that you own!", FeedbackSeverity::Warning));
    }
  } else if (const auto* remove = std::get_if<client_contract::salvage_action::Remove>(&action)) {
    remove_item(list, remove->id);
  } else if (std::holds_alternative<client_contract::salvage_action::Clear>(action)) {
    empty_list(list);
  } else if (std::holds_alternative<client_contract::salvage_action::Close>(action)) {
    empty_list(list);
    list.tool.reset();
    list.visible = false;
  } else if (std::holds_alternative<client_contract::salvage_action::Submit>(action)) {
    if (list.tool && !list.items.empty()) {
      effects.push_back(salvage_effect::Order{list.items, *list.tool});
      empty_list(list);
    }
  }
  salvage.state = std::move(list);
  return effects;
}

std::vector<SalvageEffect> salvage_notice(SalvageList& salvage, const Objects& objects,
                                          std::uint8_t kind, ObjectId id, MixedMaterials mixed) {
  SalvageListView& list = salvage.state;
  switch (kind) {
    case 0:
      empty_list(list);
      list.tool = id.value != 0 ? std::optional<ObjectId>(id) : std::nullopt;
      list.visible = true;
      return {};
    case 1:
      return salvage_action(salvage, objects, client_contract::salvage_action::Add{id}, mixed);
    case 2:
      if (list.tool == id) {
        empty_list(list);
        list.tool.reset();
        list.visible = false;
      } else {
        remove_item(list, id);
      }
      return {};
    default:
      return {};
  }
}

client_contract::SalvageListView salvage_list_view(const SalvageList& salvage) {
  return salvage.state;
}

bool create_tinkering_tool(RequestSink& requests, ObjectId tool,
                           const std::vector<ObjectId>& items) {
  if (tool.value == 0 || items.empty()) {
    return false;
  }
  requests.send(protocol::InventoryCreateTinkeringTool{tool, items});
  return true;
}

std::string materials_salvaged_string(const std::vector<protocol::SalvageResult>& results,
                                      const SalvageNames& names) {
  std::string out;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const protocol::SalvageResult& r = results[i];
    const char* separator = i == 0 ? "" : (i + 1 == results.size() ? " and " : ", ");
    const std::string material = names.material ? names.material(r.material).value_or("") : "";
    out += fmt::format("{}{} {} (ws {:.2f})", separator, r.units, material, r.workmanship);
  }
  return out;
}

std::string non_suitables_string(const std::vector<ObjectId>& objects, const SalvageNames& names) {
  std::string out;
  for (ObjectId id : objects) {
    std::optional<std::string> name = names.object ? names.object(id) : std::nullopt;
    if (!name) {
      continue;
    }
    out += out.empty() ? " The following were not suitable for salvaging: " : ", ";
    out += *name;
  }
  if (!out.empty()) {
    out += ".\n";
  }
  return out;
}

SalvageShown recv_salvage_operations_result(Scroll& scroll, const ChatState& chat,
                                            const protocol::SalvageResultMessage& message,
                                            const SalvageNames& names) {
  if (chat.is_squelched(ObjectId{}, "", kChatSalvaging)) {
    return {};
  }
  std::vector<std::string> lines;
  if (!message.results.empty()) {
    const std::string skill = names.skill ? names.skill(message.skill_used).value_or("") : "";
    const std::string bonus =
        message.aug_bonus != 0
            ? fmt::format(" Your augmentation has given you a return bonus of {}%!",
                          message.aug_bonus)
            : std::string();
    lines.push_back(fmt::format("You obtain {} using your knowledge of {}.{}\n",
                                materials_salvaged_string(message.results, names), skill, bonus));
  } else if (message.not_salvagable.empty()) {
    lines.emplace_back("Salvaging Failed!\n");
  }
  if (!message.not_salvagable.empty()) {
    if (std::string text = non_suitables_string(message.not_salvagable, names); !text.empty()) {
      lines.push_back(std::move(text));
    }
  }
  for (const std::string& text : lines) {
    scroll.add_feedback_to_scroll(text, kChatDefault, 0, local_feedback());
  }
  return SalvageShown{!lines.empty(), lines.size()};
}

}  // namespace ostrel::client_model
