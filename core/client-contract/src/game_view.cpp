#include <ostrel/client-contract/game_view.hpp>

namespace ostrel::client_contract {

using primitives::EraFeatures;
using primitives::EraId;

EraFeatures EraView::features() const {
  return announced_features.apply(EraFeatures::preset(era));
}

EraFeatures GameView::era_features() const {
  if (const EraView* view = era()) {
    return view->features();
  }
  return EraFeatures::preset(EraId::Eor);
}

EraUi GameView::era_ui() const {
  const EraView* view = era();
  if (view == nullptr) {
    return EraUi{8, true, true, true};
  }
  const EraId e = view->era;
  EraUi ui;
  ui.spell_tabs = e == EraId::Eor ? 8 : 7;
  if (!era_features().spell_tabs) {
    ui.spell_tabs = 1;
  }
  ui.first = e == EraId::Eor;
  ui.second = e == EraId::Eor;
  ui.third = !(e == EraId::Launch);
  return ui;
}

std::uint8_t GameView::aetheria_slots() const {
  const auto me = player();
  if (!me || !era_features().aetheria) {
    return 0;
  }
  const auto quality = int_stat(*me, 322);
  return quality ? static_cast<std::uint8_t>(*quality & 0x7) : 0;
}

const std::vector<ObjectId>& GameView::no_ids() {
  static const std::vector<ObjectId> kNone;
  return kNone;
}

const std::vector<RadarEntry>& GameView::radar_objects() const {
  static const std::vector<RadarEntry> kNone;
  return kNone;
}

const std::vector<SkillEntry>& GameView::skills() const {
  static const std::vector<SkillEntry> kNone;
  return kNone;
}

const std::vector<SpellEntry>& GameView::spellbook() const {
  static const std::vector<SpellEntry> kNone;
  return kNone;
}

const std::vector<std::uint32_t>& GameView::spell_tab(std::size_t) const {
  static const std::vector<std::uint32_t> kNone;
  return kNone;
}

std::vector<ComponentCategory> GameView::spell_components() const {
  std::vector<ComponentCategory> categories;
  for (std::uint32_t c = 0; c < 7; ++c) {
    categories.push_back(ComponentCategory{c, {}});
  }
  return categories;
}

std::optional<ObjectId> swear_target(const GameView& view, const AllegianceRoster& roster) {
  if (roster.patron) {
    return std::nullopt;
  }
  if (const auto cost = view.oath_xp_cost()) {
    if (view.available_experience() < *cost) {
      return std::nullopt;
    }
  }
  const auto selected = view.selected_object_alias();
  if (!selected || selected == view.player() || view.allegiance_has_member(*selected)) {
    return std::nullopt;
  }
  const auto facts = view.selection_query_facts(*selected);
  if (!facts || !facts->is_player) {
    return std::nullopt;
  }
  return selected;
}

}  // namespace ostrel::client_contract
