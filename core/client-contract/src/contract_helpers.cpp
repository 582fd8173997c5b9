#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/primitives/math.hpp>

namespace ostrel::client_contract {

namespace math = primitives::math;

std::string SpellUnready::sentence() const {
  if (const auto* missing = std::get_if<spell_unready::MissingComponent>(&reason)) {
    return fmt::format("You have no {}.", missing->name);
  }
  if (std::holds_alternative<spell_unready::MissingUnnamedComponent>(reason)) {
    return "You lack one of this spell's components.";
  }
  return "Your target is out of range.";
}

std::optional<FavoritePlan> FavoritePlan::make(std::span<const std::uint32_t> refused,
                                               std::span<const std::uint32_t> tab,
                                               std::uint32_t spell, std::int32_t wanted,
                                               bool skip_refusal) {
  if (spell == 0) {
    return std::nullopt;
  }
  if (!skip_refusal && std::find(refused.begin(), refused.end(), spell) != refused.end()) {
    return std::nullopt;
  }
  constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto found = std::find(tab.begin(), tab.end(), spell);
  if (found != tab.end()) {
    const auto index = static_cast<std::int64_t>(found - tab.begin());
    if (wanted == -1) {
      return FavoritePlan{static_cast<std::int32_t>(std::min(tab.size(), kMax)), true};
    }
    return FavoritePlan{index < wanted ? wanted - 1 : wanted, true};
  }
  if (wanted == -1) {
    return FavoritePlan{static_cast<std::int32_t>(std::min(tab.size() + 1, kMax)), false};
  }
  return FavoritePlan{wanted, false};
}

bool Formula::add(std::uint32_t component) {
  if (component == 0 || components.size() >= 8) {
    return false;
  }
  components.push_back(component);
  return true;
}

bool Formula::remove(std::size_t index) {
  if (index >= components.size()) {
    return false;
  }
  components.erase(components.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

float view_distance_from_fov(float fov_radians) {
  return 1.0F / math::tanf(fov_radians * 0.5F);
}

ViewDistance set_vdst(float v) {
  return ViewDistance{2.0F * math::atanf(1.0F / v), v < 0.4F ? v * 0.25F : 0.1F};
}

LevelArray level_array() {
  std::array<std::uint32_t, 100> raw{};
  std::uint32_t divisor = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // 3.141592 as the game writes it, not pi.
    const double s = math::sin(static_cast<double>(i) * 3.141592 * (1.0 / 99.0));
    raw[i] = static_cast<std::uint32_t>(std::max(0.0, s * 1024.0));
    divisor += raw[i];
  }
  LevelArray steps{};
  std::uint32_t running = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    running += raw[i];
    steps[i] = static_cast<std::uint16_t>(running * 1024u / divisor);
  }
  return steps;
}

std::uint16_t anim_level(const LevelArray& curve, float t) {
  const float clamped = std::isnan(t) ? 0.0F : std::clamp(t, 0.0F, 1.0F);
  return curve[static_cast<std::size_t>(clamped * 99.0F)];
}

std::string author_label(std::string_view author, std::string_view account, bool show_account) {
  if (author.empty()) {
    return "";
  }
  if (show_account) {
    return fmt::format("- {} <{}>", author, account);
  }
  return fmt::format("- {}", author);
}

bool text_is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '\0' || c == '\n' || c == ' '; });
}

bool inscription_editable(bool inscribable, std::uint32_t, bool second_flag, bool override_flag,
                          std::string_view inscriber, std::string_view character) {
  if (!inscribable) {
    return false;
  }
  if (override_flag) {
    return true;
  }
  if (!second_flag) {
    return false;
  }
  if (inscriber.empty()) {
    return true;
  }
  return equals_ignoring_ascii_case(inscriber, character);
}

bool EraSurface::refused(std::uint8_t surface, const primitives::EraFeatures* f) {
  if (f == nullptr) {
    return false;
  }
  switch (surface) {
    case 2:
      return !f->contracts;
    case 3:
    case 177:
    case 229:
    case 237:
    case 245:
      return !f->titles;
    case 4:
      return !f->housing;
    case 5:
      return !f->chess;
    case 6:
      return !f->trade;
    case 7:
    case 196:
      return !f->tinkering;
    case 8:
      return !f->spell_research;
    case 9:
      return !f->cloaks;
    case 10:
      return !f->trinkets;
    default:
      return false;
  }
}

ResolutionChoices resolution_choices(std::optional<std::pair<std::uint32_t, std::uint32_t>> largest,
                                     std::pair<std::uint32_t, std::uint32_t> current, bool fixed) {
  const auto label = [](std::pair<std::uint32_t, std::uint32_t> size) {
    return fmt::format("{} \u00D7 {}", size.first, size.second);
  };
  ResolutionChoices out;
  if (fixed) {
    out.sizes.push_back(current);
    out.labels.push_back(label(current));
    return out;
  }
  constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 12> kStandard{{{1024, 768},
                                                                               {1280, 720},
                                                                               {1280, 800},
                                                                               {1366, 768},
                                                                               {1440, 900},
                                                                               {1600, 900},
                                                                               {1680, 1050},
                                                                               {1920, 1080},
                                                                               {1920, 1200},
                                                                               {2560, 1440},
                                                                               {2560, 1600},
                                                                               {3840, 2160}}};
  for (const auto& size : kStandard) {
    if (!largest || (size.first <= largest->first && size.second <= largest->second)) {
      out.sizes.push_back(size);
      out.labels.push_back(label(size));
    }
  }
  const auto found = std::find(out.sizes.begin(), out.sizes.end(), current);
  if (found == out.sizes.end()) {
    out.sizes.push_back(current);
    out.labels.push_back(fmt::format("Custom ({})", label(current)));
    out.current = out.sizes.size() - 1;
  } else {
    out.current = static_cast<std::size_t>(found - out.sizes.begin());
  }
  return out;
}

WndProcResult window_procedure(WindowProcState& s, std::uint32_t message, std::uint64_t wparam,
                               std::int64_t) {
  WndProcResult r;
  const auto activate = [&] {
    if (!s.active) {
      s.active = true;
      r.effects.push_back(2);
    }
  };
  const auto deactivate = [&] {
    if (s.active) {
      s.active = false;
      r.effects.push_back(3);
    }
  };
  const auto pointer = [&](bool button_down) {
    if (button_down) {
      r.effects.push_back(4);
    }
    if (!s.pointer_inside) {
      s.pointer_inside = true;
      r.effects.push_back(5);
    }
    r.effects.push_back(1);
    r.effects.push_back(0);
    r.handled = true;
  };
  const auto low = static_cast<std::uint32_t>(wparam & 0xFFFF);
  const auto high = static_cast<std::uint32_t>((wparam >> 16) & 0xFFFF);
  switch (message) {
    case 2:
    case 16:
      s.quit_asked = true;
      r.handled = true;
      break;
    case 5:
      if (wparam == 1) {
        s.minimized = true;
        deactivate();
      }
      r.handled = true;
      break;
    case 6:
      s.minimized = high != 0;
      if (low == 0) {
        deactivate();
      } else if (high == 0 && (low == 1 || low == 2)) {
        activate();
      }
      r.handled = true;
      break;
    case 20:
      if (s.erase_allowed && s.active) {
        r.result = 1;
        r.handled = true;
      }
      break;
    case 28:
      if (wparam == 0) {
        deactivate();
      } else if (!s.minimized) {
        activate();
      }
      r.handled = true;
      break;
    case 81:
    case 269:
    case 270:
    case 271:
    case 641:
    case 642:
    case 643:
    case 644:
      r.effects.push_back(1);
      break;
    case 256:
    case 257:
    case 258:
      r.effects.push_back(1);
      r.effects.push_back(0);
      r.handled = true;
      break;
    case 260:
      r.effects.push_back(0);
      if (wparam == 13) {
        s.alt_enter_asked = true;
      }
      r.handled = wparam != 13 && wparam != 115 && !s.system_keys_to_system;
      break;
    case 261:
      r.effects.push_back(0);
      r.handled = !s.system_keys_to_system;
      break;
    case 274: {
      const auto command = wparam & 0xFFF0;
      if (command == 0xF060) {
        s.quit_asked = true;
      }
      r.handled = command == 0xF060 || command == 0xF140 || command == 0xF170;
      break;
    }
    case 512:
    case 514:
    case 515:
    case 517:
    case 518:
    case 520:
    case 521:
    case 522:
    case 524:
    case 525:
      pointer(false);
      break;
    case 513:
    case 516:
    case 519:
    case 523:
      pointer(true);
      break;
    case 536:
      if (wparam == 0) {
        r.result = 0x424D5144;
        r.handled = true;
      }
      break;
    case 561:
      if (!s.size_move_keeps_activation) {
        deactivate();
      }
      r.handled = true;
      break;
    case 562:
      if (!s.size_move_keeps_activation) {
        activate();
      }
      r.handled = true;
      break;
    case 675:
      s.pointer_inside = false;
      r.effects.push_back(0);
      r.handled = true;
      break;
    case 7:
    case 8:
    case 31:
    case 262:
    case 537:
      r.effects.push_back(0);
      r.handled = true;
      break;
    default:
      break;
  }
  return r;
}

Placement change_presentation_placement(bool full_screen, bool visible, std::uint32_t client_width,
                                        std::int32_t client_height,
                                        std::optional<std::pair<std::int32_t, std::int32_t>> saved,
                                        const MonitorMetrics& m) {
  if (full_screen) {
    return Placement{visible ? 0x92000000u : 0x82000000u, m.monitor_x, m.monitor_y, m.monitor_w,
                     m.monitor_h};
  }
  Placement p;
  p.style = visible ? 0x12CA0000u : 0x02CA0000u;
  p.width = static_cast<std::int32_t>(client_width) + 2 * m.side_border;
  p.height = client_height + m.caption + 2 * m.bottom_border;
  if (saved) {
    p.x = saved->first;
    p.y = saved->second;
  } else {
    p.x = m.monitor_x + m.monitor_w / 2 - p.width / 2;
    p.y = m.monitor_y + m.monitor_h / 2 - p.height / 2;
  }
  const std::int32_t ax = m.use_work_area ? m.work_x : m.monitor_x;
  const std::int32_t ay = m.use_work_area ? m.work_y : m.monitor_y;
  const std::int32_t aw = m.use_work_area ? m.work_w : m.monitor_w;
  const std::int32_t ah = m.use_work_area ? m.work_h : m.monitor_h;
  if (p.x + p.width > ax + aw) {
    p.x = ax + aw - p.width;
  }
  if (p.y + p.height > ay + ah) {
    p.y = ay + ah - p.height;
  }
  p.x = std::max(p.x, ax);
  p.y = std::max(p.y, ay);
  return p;
}

}  // namespace ostrel::client_contract
