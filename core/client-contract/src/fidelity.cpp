#include <fmt/format.h>
#include <array>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/options_sheet.hpp>

namespace ostrel::client_contract {

namespace {

// Help texts come from the options page's table.
constexpr std::array<EffectRow, 11> kEffects{{
    {"Fidelity.Shadows", "Sun Shadows", {}, 0, false, true},
    {"Fidelity.GlobalIllumination", "Global Illumination", {}, 0, false, true},
    {"Fidelity.AmbientOcclusion", "Ambient Occlusion", {}, 0, false, true},
    {"Fidelity.Weather", "Weather Effects", {}, 0, false, true},
    {"Fidelity.NoAntiAliasing", "Anti-Aliasing", {}, 0, true, false},
    {"Fidelity.VSync", "VSync", {}, 0, false, true},
    {"Fidelity.Hdr", "HDR Output", {}, 0, false, false},
    {"Fidelity.NoWind", "Foliage Wind", {}, 0, true, false},
    {"Fidelity.NoFlameFlicker", "Flame Flicker", {}, 0, true, false},
    {"Fidelity.NoSilkCobwebs", "Silk Cobwebs", {}, 0, true, false},
    {"Fidelity.NoHighResTextures", "High-Res Textures", {}, 0, true, false},
}};

constexpr std::array<std::string_view, 14> kMenus{
    "Fidelity.RenderScale",        "Fidelity.DynamicResolution",
    "Fidelity.DepthMapping",       "Fidelity.GodRays",
    "Fidelity.CloudDetail",        "Fidelity.WaterDetail",
    "Fidelity.LandscapeSmoothing", "Fidelity.LightDrawDistance",
    "Fidelity.ShadowDistance",     "Fidelity.GroundCoverDrawDistance",
    "Fidelity.GrassHeight",        "Fidelity.DistantLandmarks",
    "Fidelity.FogDensity",         "Fidelity.ObjectDetail",
};

struct MenuDefault {
  std::string_view key;
  std::int32_t value;
};

// Registration order and defaults of the fourteen menus; the render scale and the target
// frame rate come last.
constexpr std::array<MenuDefault, 14> kMenuDefaults{{
    {"Fidelity.DepthMapping", 2},
    {"Fidelity.GodRays", 1},
    {"Fidelity.CloudDetail", 1},
    {"Fidelity.WaterDetail", 1},
    {"Fidelity.LandscapeSmoothing", 1},
    {"Fidelity.GroundCoverDrawDistance", 100},
    {"Fidelity.LightDrawDistance", 150},
    {"Fidelity.ShadowDistance", 200},
    {"Fidelity.FogDensity", 40},
    {"Fidelity.ObjectDetail", 150},
    {"Fidelity.GrassHeight", 100},
    {"Fidelity.DistantLandmarks", 1},
    {"Fidelity.RenderScale", 1},
    {"Fidelity.DynamicResolution", 60},
}};

struct PresetRow {
  std::string_view key;
  bool is_bool;
  std::array<std::int32_t, 5> values;  // Very Low .. Ultra; 0 or 1 for Bool rows
};

constexpr std::array<PresetRow, 22> kPresetRows{{
    {"Fidelity.Shadows", true, {0, 0, 1, 1, 1}},
    {"Render.LandscapeDrawDistance", false, {3, 11, 15, 48, 127}},
    {"Fidelity.GlobalIllumination", true, {0, 1, 1, 1, 1}},
    {"Fidelity.AmbientOcclusion", true, {0, 1, 1, 1, 1}},
    {"Fidelity.Weather", true, {0, 1, 1, 1, 1}},
    {"Fidelity.NoAntiAliasing", true, {1, 1, 0, 0, 0}},
    {"Fidelity.DepthMapping", false, {0, 1, 2, 2, 2}},
    {"Fidelity.GodRays", false, {0, 1, 1, 1, 1}},
    {"Fidelity.CloudDetail", false, {3, 1, 2, 2, 2}},
    {"Fidelity.WaterDetail", false, {0, 2, 2, 2, 2}},
    {"Fidelity.NoWind", true, {1, 1, 0, 0, 0}},
    {"Fidelity.NoSilkCobwebs", true, {1, 0, 0, 0, 0}},
    {"Fidelity.NoHighResTextures", true, {1, 0, 0, 0, 0}},
    {"Fidelity.LandscapeSmoothing", false, {0, 0, 1, 1, 1}},
    {"Display.PortalStyle", false, {0, 0, 1, 1, 1}},
    {"Display.DetailedFaces", true, {0, 0, 1, 1, 1}},
    {"Fidelity.GroundCoverDrawDistance", false, {1, 50, 100, 300, 500}},
    {"Fidelity.LightDrawDistance", false, {50, 150, 300, 500, 500}},
    {"Fidelity.ShadowDistance", false, {120, 120, 200, 320, 500}},
    {"Fidelity.ObjectDetail", false, {50, 75, 150, 200, 300}},
    {"Fidelity.RenderScale", false, {50, 1, 1, 1, 100}},
    {"Fidelity.DynamicResolution", false, {60, 60, 60, 60, 60}},
}};

constexpr std::array<Preset, 5> kPresets{Preset::VeryLow, Preset::Low, Preset::Medium, Preset::High,
                                         Preset::Ultra};

Preset lower(Preset preset) {
  return preset == Preset::VeryLow ? Preset::VeryLow
                                   : static_cast<Preset>(static_cast<std::uint8_t>(preset) - 1);
}

// "Quality.ChosenPreset" numbers Very Low 5, the others by their order.
std::int32_t chosen_code(Preset preset) {
  return preset == Preset::VeryLow ? 5 : static_cast<std::int32_t>(preset);
}

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

std::string_view label(Preset preset) {
  switch (preset) {
    case Preset::VeryLow:
      return "Very Low";
    case Preset::Low:
      return "Low";
    case Preset::Medium:
      return "Medium";
    case Preset::High:
      return "High";
    case Preset::Ultra:
      return "Ultra";
  }
  return "Off";
}

PresetValues values(Preset preset) {
  PresetValues out;
  const auto index = static_cast<std::size_t>(preset);
  for (const auto& row : kPresetRows) {
    out.emplace_back(row.key, row.is_bool ? PrefValue::of_bool(row.values[index] != 0)
                                          : PrefValue::of_int(row.values[index]));
  }
  return out;
}

bool in_use(Preset preset) {
  for (const auto& [key, value] : values(preset)) {
    const auto current = inq_value(key);
    if (!current || !(*current == value)) {
      return false;
    }
  }
  return true;
}

namespace fidelity {

std::size_t register_preferences() {
  std::size_t added = 0;
  for (const auto& effect : kEffects) {
    added +=
        register_preference(effect.key, PrefValue::of_bool(effect.default_value), PrefKind::Bool)
            ? 1
            : 0;
  }
  for (const auto& menu : kMenuDefaults) {
    added += register_preference(menu.key, PrefValue::of_int(menu.value), PrefKind::Enum) ? 1 : 0;
  }
  return added;
}

std::optional<EffectRow> find(std::string_view key) {
  for (const auto& effect : kEffects) {
    if (equals_ignoring_ascii_case(effect.key, key)) {
      EffectRow row = effect;
      row.help = client_help(effect.key).value_or("");
      return row;
    }
  }
  return std::nullopt;
}

bool is_a_menu(std::string_view key) {
  for (auto menu : kMenus) {
    if (equals_ignoring_ascii_case(menu, key)) {
      return true;
    }
  }
  return false;
}

std::uint8_t needs(std::string_view key) {
  if (const auto effect = find(key)) {
    return effect->needs;
  }
  return is_a_menu(key) ? 0 : 255;
}

bool left_out_of_save(std::string_view key, const PrefValue& value,
                      const UserPreferences& document) {
  std::optional<PrefValue> default_value;
  if (const auto effect = find(key)) {
    default_value = PrefValue::of_bool(effect->default_value);
  } else if (is_a_menu(key)) {
    for (const auto& menu : kMenuDefaults) {
      if (equals_ignoring_ascii_case(menu.key, key)) {
        default_value = PrefValue::of_int(menu.value);
      }
    }
  }
  if (!default_value || !(value == *default_value)) {
    return false;
  }
  // The same entry loading would have applied: keys compared trimmed, ignoring case.
  return !document.find_trimmed(key).has_value();
}

std::optional<Preset> preset_in_use() {
  for (auto preset : kPresets) {
    if (in_use(preset)) {
      return preset;
    }
  }
  return std::nullopt;
}

}  // namespace fidelity

std::optional<std::string> Availability::status(bool any_effect_on) const {
  if (!any_effect_on || !shown) {
    return std::nullopt;
  }
  if (error) {
    // Cut at a character boundary so the line stays valid UTF-8.
    std::string cut_text;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < error->size() && characters < 48) {
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>((*error)[i]);
      if (lead >= 0xF0) {
        length = 4;
      } else if (lead >= 0xE0) {
        length = 3;
      } else if (lead >= 0xC0) {
        length = 2;
      }
      cut_text += error->substr(i, length);
      i += length;
      ++characters;
    }
    if (i < error->size()) {
      cut_text += "...";
    }
    return fmt::format("Stopped after an error ({}): untick and tick a box to retry", cut_text);
  }
  if (active) {
    return std::string("Active");
  }
  if (unsupported) {
    if (unsupported_silent) {
      return std::nullopt;
    }
    return std::string("This graphics backend can't run these effects");
  }
  return std::string("Restart to apply");
}

std::string Adapter::short_name() const {
  std::string text = name;
  for (std::string_view remove : {"(R)", "(TM)", "NVIDIA ", " GPU"}) {
    for (auto at = text.find(remove); at != std::string::npos; at = text.find(remove, at)) {
      text.erase(at, remove.size());
    }
  }
  std::string out;
  std::string_view rest = text;
  while (true) {
    rest = trim_white_start(rest);
    if (rest.empty()) {
      break;
    }
    std::size_t end = 0;
    while (end < rest.size() && trim_white_start(rest.substr(end)).size() == rest.size() - end) {
      ++end;
    }
    if (!out.empty()) {
      out += ' ';
    }
    out += rest.substr(0, end);
    rest = rest.substr(end);
  }
  return out;
}

std::int32_t Adapter::id() const {
  const std::string lowered = ascii_lower(trim_white(name));
  std::uint32_t hash = 0x811C9DC5u;
  for (char c : lowered) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return static_cast<std::int32_t>(hash >> 1);
}

bool Adapter::is(std::uint32_t vendor_id, std::span<const std::string_view> words) const {
  if (vendor == vendor_id) {
    return true;
  }
  const std::string lowered = ascii_lower(name);
  for (auto word : words) {
    if (contains(lowered, word)) {
      return true;
    }
  }
  return false;
}

namespace auto_quality {

std::optional<NumberAfter> number_after(std::string_view text, std::string_view marker) {
  const auto at = text.find(marker);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  auto rest = trim_white_start(text.substr(at + marker.size()));
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    ++digits;
  }
  const auto number = parse_unsigned_decimal(rest.substr(0, digits));
  if (digits == 0 || !number) {
    return std::nullopt;
  }
  return NumberAfter{*number, rest.substr(digits)};
}

Preset suggest(const Adapter& adapter) {
  const std::string name = ascii_lower(adapter.name);
  // Apple silicon.
  if (const auto apple = number_after(name, "apple m")) {
    const auto rest = trim_white_start(apple->rest);
    const std::uint32_t n = apple->number;
    if (rest.starts_with("max") || rest.starts_with("ultra")) {
      return n <= 2 ? Preset::High : Preset::Ultra;
    }
    if (rest.starts_with("pro")) {
      return n <= 2 ? Preset::Medium : Preset::High;
    }
    return n <= 2 ? Preset::Low : Preset::Medium;
  }
  // NVIDIA.
  constexpr std::array<std::string_view, 2> kNvidiaWords{"nvidia", "geforce"};
  if (adapter.is(0x10DE, kNvidiaWords)) {
    const bool penalty =
        contains(name, "laptop") || contains(name, "mobile") || contains(name, "max-q");
    const auto with_penalty = [&](Preset base) { return penalty ? lower(base) : base; };
    if (const auto rtx = number_after(name, "rtx"); rtx && rtx->number >= 2000) {
      const std::uint32_t n = rtx->number;
      const std::uint32_t tier = n % 1000;
      Preset base = Preset::Low;
      if (tier >= 80) {
        base = n >= 3000 ? Preset::Ultra : Preset::High;
      } else if (tier == 60) {
        base = n >= 3000 ? Preset::High : Preset::Medium;
      } else if (tier == 70) {
        base = n >= 4000 ? Preset::Ultra : Preset::High;
      } else {
        base = n >= 3000 ? Preset::Medium : Preset::Low;
      }
      return with_penalty(base);
    }
    if (const auto gtx = number_after(name, "gtx")) {
      return with_penalty(gtx->number % 100 >= 70 ? Preset::Medium : Preset::Low);
    }
    if (contains(name, " mx")) {
      return Preset::Low;
    }
  }
  // AMD.
  constexpr std::array<std::string_view, 1> kAmdWords{"radeon"};
  if (adapter.is(0x1002, kAmdWords)) {
    if (contains(name, "8060s") || contains(name, "8050s")) {
      return Preset::High;
    }
    if (contains(name, "780m") || contains(name, "880m") || contains(name, "890m")) {
      return Preset::Medium;
    }
    if (const auto rx = number_after(name, "rx")) {
      const std::uint32_t n = rx->number;
      const std::uint32_t tier = n % 1000;
      Preset result = Preset::Low;
      if (n < 1000) {
        return Preset::Low;
      }
      if (n >= 9000) {
        const std::uint32_t d = n % 100;
        result = d >= 70 ? Preset::Ultra : d >= 60 ? Preset::High : Preset::Low;
      } else if (n >= 7000) {
        result = tier >= 800   ? Preset::Ultra
                 : tier >= 700 ? Preset::High
                 : tier >= 600 ? Preset::Medium
                               : Preset::Low;
      } else if (n >= 6000) {
        result = tier >= 700 ? Preset::High : tier >= 600 ? Preset::Medium : Preset::Low;
      } else if (n >= 5000) {
        result = tier >= 700 ? Preset::Medium : Preset::Low;
      }
      if (!rx->rest.empty() && (rx->rest.front() == 's' || rx->rest.front() == 'm')) {
        result = lower(result);
      }
      return result;
    }
  }
  // Intel Arc.
  constexpr std::array<std::string_view, 1> kIntelWords{"intel"};
  if (adapter.is(0x8086, kIntelWords) && contains(name, "arc")) {
    auto rest = std::string_view(name).substr(name.find("arc") + 3);
    while (true) {
      rest = trim_white_start(rest);
      if (rest.empty()) {
        break;
      }
      std::size_t end = 0;
      while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n' &&
             rest[end] != '\r' && rest[end] != '\f' && rest[end] != '\v') {
        ++end;
      }
      const auto word = rest.substr(0, end);
      rest = rest.substr(end);
      if (word.size() >= 2 && (word[0] == 'a' || word[0] == 'b') && word[1] >= '0' &&
          word[1] <= '9') {
        if (word[1] >= '5') {
          return word[0] == 'a' ? Preset::Medium : Preset::High;
        }
        return Preset::Low;
      }
    }
  }
  switch (adapter.kind) {
    case AdapterKind::DiscreteGpu:
    case AdapterKind::Other:
      return Preset::Medium;
    case AdapterKind::IntegratedGpu:
    case AdapterKind::VirtualGpu:
    case AdapterKind::Cpu:
      return Preset::Low;
  }
  return Preset::Medium;
}

std::string use_label(const Adapter& adapter) {
  return fmt::format("Use {}", label(suggest(adapter)));
}

std::optional<Preset> choose_at_start(const Adapter& adapter, bool keep) {
  const auto chosen = inq_value("Quality.ChosenPreset");
  const std::int32_t* code = chosen ? chosen->as_int() : nullptr;
  if (code != nullptr && *code >= 1 && *code <= 5) {
    const auto chosen_for = inq_value("Quality.ChosenFor");
    if (chosen_for && chosen_for->as_int() && *chosen_for->as_int() == adapter.id()) {
      return std::nullopt;
    }
    const Preset previous = *code == 5 ? Preset::VeryLow : static_cast<Preset>(*code);
    if (in_use(previous)) {
      return suggest(adapter);
    }
    return std::nullopt;
  }
  if (keep) {
    return std::nullopt;
  }
  return suggest(adapter);
}

PresetValues values_choosing(Preset preset, const Adapter& adapter) {
  PresetValues out = values(preset);
  out.emplace_back("Quality.ChosenPreset", PrefValue::of_int(chosen_code(preset)));
  out.emplace_back("Quality.ChosenFor", PrefValue::of_int(adapter.id()));
  return out;
}

bool file_keeps_settings(const UserPreferences& document) {
  for (const auto& row : kPresetRows) {
    if (document.find_trimmed(row.key)) {
      return true;
    }
  }
  return false;
}

}  // namespace auto_quality

}  // namespace ostrel::client_contract
