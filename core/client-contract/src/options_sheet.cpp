#include <array>
#include <bit>
#include <ostrel/client-contract/options_sheet.hpp>

namespace ostrel::client_contract {

namespace {

using P = PlayerOption;

Row character(std::string_view label, PlayerOption option, std::uint8_t needs = 0) {
  Row row;
  row.kind = RowKind::CharacterOption;
  row.option = option;
  row.label = label;
  row.needs = needs;
  return row;
}

constexpr std::uint8_t kHigh = 0;
constexpr std::uint8_t kMedium = 1;
constexpr std::uint8_t kLow = 2;

Row preference(RowKind kind, std::string_view label, std::string_view key, PrefValueConst value,
               std::uint8_t impact) {
  Row row;
  row.kind = kind;
  row.label = label;
  row.key = key;
  row.default_value = value;
  row.impact = impact;
  row.help = client_help(key);
  return row;
}

Row switch_row(std::string_view label, std::string_view key, bool value, std::uint8_t impact) {
  return preference(RowKind::Switch, label, key, PrefValueConst::of_bool(value), impact);
}

Row choice_row(std::string_view label, std::string_view key, std::int32_t value,
               std::uint8_t impact) {
  return preference(RowKind::ChoiceList, label, key, PrefValueConst::of_int(value), impact);
}

Row slider_row(std::string_view label, std::string_view key, float value, std::uint8_t impact,
               std::optional<std::string_view> low = std::nullopt,
               std::optional<std::string_view> high = std::nullopt) {
  Row row = preference(RowKind::Slider, label, key, PrefValueConst::of_float(value), impact);
  row.low_label_id = low;
  row.high_label_id = high;
  return row;
}

Row volume_row(std::string_view label, std::string_view key, std::string_view volume_key,
               bool value, bool only_if_registered = false) {
  Row row = preference(RowKind::SwitchWithVolume, label, key, PrefValueConst::of_bool(value), 255);
  row.volume_key = volume_key;
  row.second_default = 1.0f;
  row.only_if_registered = only_if_registered;
  return row;
}

Heading heading(std::string_view name, std::optional<std::string_view> section_id,
                std::vector<Row> rows) {
  return Heading{name, name, section_id, kOptionsStringTable, std::move(rows)};
}

struct ChatGroup {
  std::string_view label;
  std::uint64_t mask;
  std::uint8_t needs;
};

constexpr std::array<ChatGroup, 13> kChatGroups{{
    {"Gameplay", 0x83912021, 13},
    {"Combat", 0x600040, 0},
    {"Magic", 0x20080, 0},
    {"Area Speech", 0x1004, 0},
    {"Tells", 0x18, 0},
    {"Allegiance", 0x40C00, 0},
    {"Fellowship", 0x80000, 0},
    {"General", 0x8000000, 13},
    {"Trade", 0x10000000, 13},
    {"LFG", 0x20000000, 13},
    {"Roleplay", 0x40000000, 13},
    {"Society", 0x100000000, 13},
    {"Errors", 0x4000000, 0},
}};

std::vector<Row> chat_filters(std::uint32_t window, bool with_gameplay) {
  std::vector<Row> rows;
  for (const auto& group : kChatGroups) {
    if (!with_gameplay && group.label == "Gameplay") {
      continue;
    }
    Row row;
    row.kind = RowKind::ChatFilter;
    row.window = window;
    row.mask = group.mask;
    row.label = group.label;
    row.needs = group.needs;
    rows.push_back(row);
  }
  return rows;
}

Row opacity(std::string_view label, std::uint32_t code) {
  Row row;
  row.kind = RowKind::Opacity;
  row.label = label;
  row.option_code = code;
  return row;
}

Sheet character_sheet() {
  Sheet s{"Character Options", {}, 0};
  s.headings.push_back(
      heading("Interface Behavior", "ID_CharacterOption_UIBehavior_Section",
              {character("Keep Combat Targets in View", P::ViewCombatTarget),
               character("Salvage Multiple Materials at Once", P::SalvageMultiple, 6),
               character("Use Main Pack as Default for Picking Up Items", P::MainPackPreferred, 18),
               character("Vivid Targeting Indicator", P::VividTargetingIndicator),
               character("Display Tooltips", P::ShowTooltips),
               character("Show Coordinates By the Radar", P::CoordinatesOnRadar, 18),
               character("Side By Side Vitals", P::SideBySideVitals),
               character("Display Spell Durations", P::SpellDuration, 18),
               character("Use Crafting Chance of Success Dialog", P::UseCraftSuccessDialog, 18),
               character("Confirm Use of Rare Gems", P::ConfirmVolatileRareUse, 2)}));
  s.headings.push_back(heading(
      "World Display", "ID_CharacterOption_UIDisplay_Section",
      {character("Disable Most Weather Effects", P::DisableMostWeatherEffects),
       character("Disable Distance Fog", P::DisableDistanceFog, 18),
       character("Always Daylight Outdoors", P::PersistentAtDay, 18),
       character("Disable House Restriction Effects", P::DisableHouseRestrictionEffects, 1)}));
  s.headings.push_back(
      heading("Chat", "ID_CharacterOption_Chat_Section",
              {character("Stay in Chat Mode After Sending a Message", P::StayInChatMode),
               character("Display Timestamps", P::DisplayTimeStamps, 18),
               character("Filter Language", P::FilterLanguage),
               character("Listen to Allegiance Chat", P::HearAllegianceChat, 12),
               character("Listen to General Chat", P::HearGeneralChat, 13),
               character("Listen to Trade Chat", P::HearTradeChat, 13),
               character("Listen to LFG Chat", P::HearLFGChat, 13),
               character("Listen to Roleplay Chat", P::HearRoleplayChat, 13),
               character("Listen to Society Chat", P::HearSocietyChat, 13),
               character("Listen to PK Death Messages", P::HearPKDeaths, 18)}));
  s.headings.push_back(
      heading("Fellowship and Allegiance", "ID_CharacterOption_Grouping_Section",
              {character("Ignore Allegiance Requests", P::IgnoreAllegianceRequests),
               character("Ignore Fellowship Requests", P::IgnoreFellowshipRequests),
               character("Show Allegiance Logons", P::DisplayAllegianceLogonNotifications, 18),
               character("Share Fellowship Experience", P::FellowshipShareXP, 9),
               character("Share Fellowship Loot", P::FellowshipShareLoot, 10),
               character("Automatically Accept Fellowship Requests",
                         P::FellowshipAutoAcceptRequests, 11)}));
  s.headings.push_back(
      heading("Other Players", "ID_CharacterOption_OtherPlayers_Section",
              {character("Accept Corpse-Looting Permissions", P::AcceptLootPermits, 8),
               character("Attempt to Deceive Other Players", P::UseDeception),
               character("Let Other Players Give You Items", P::AllowGive),
               character("Ignore All Trade Requests", P::IgnoreTradeRequests, 5),
               character("Drag Item to Player Opens Trade", P::DragItemOnPlayerOpensSecureTrade, 5),
               character("Show Your Helm or Head Gear", P::ShowHelm, 18),
               character("Show Your Cloak", P::ShowCloak, 3)}));
  s.headings.push_back(
      heading("Allow Others to See Your", std::nullopt,
              {character("Date of Birth", P::DisplayDateOfBirth, 18),
               character("Age", P::DisplayAge, 18), character("Chess Rank", P::DisplayChessRank, 7),
               character("Fishing Skill", P::DisplayFishingSkill, 18),
               character("Number of Deaths", P::DisplayNumberDeaths, 18),
               character("Number of Titles", P::DisplayNumberCharacterTitles, 4)}));
  s.headings.push_back(heading("Combat and Movement",
                               "ID_CharacterOption_CharacterBehavior_Section",
                               {character("Run as Default Movement", P::ToggleRun),
                                character("Advanced Combat Interface", P::AdvancedCombatUI),
                                character("Auto Target", P::AutoTarget),
                                character("Automatically Repeat Attacks", P::AutoRepeatAttack),
                                character("Use Charge Attack", P::UseChargeAttack, 18),
                                character("Lead Missile Targets", P::LeadMissileTargets, 18),
                                character("Use Fast Missiles", P::UseFastMissiles, 18)}));
  return s;
}

Sheet chat_sheet() {
  Sheet s{"Chat Options", {}, 1};
  std::vector<Row> general{opacity("Inactive Window Opacity", 0x10000080),
                           opacity("Active Window Opacity", 0x10000081),
                           choice_row("Chat Font", "UI.ChatFontFace", 2, 255),
                           choice_row("Chat Font Size", "UI.ChatFontSize", 1, 255)};
  s.headings.push_back(heading("Chat Windows", "ID_ChatOption_GeneralOptions_Section", general));
  s.headings.push_back(
      heading("Main Chat Window", "ID_ChatOption_MainChatWindow_Section", chat_filters(8, false)));
  constexpr std::array<std::string_view, 4> kFloatyIds{
      "ID_ChatOption_FloatyChatWindow1_Section", "ID_ChatOption_FloatyChatWindow2_Section",
      "ID_ChatOption_FloatyChatWindow3_Section", "ID_ChatOption_FloatyChatWindow4_Section"};
  constexpr std::array<std::string_view, 4> kFloatyNames{
      "Floating Chat Window 1", "Floating Chat Window 2", "Floating Chat Window 3",
      "Floating Chat Window 4"};
  for (std::uint32_t w = 0; w < 4; ++w) {
    s.headings.push_back(heading(kFloatyNames[w], kFloatyIds[w], chat_filters(w + 2, true)));
  }
  return s;
}

Sheet client_sheet() {
  constexpr std::uint8_t k3 = 3;
  constexpr std::uint8_t kNone = 255;
  Sheet s{"Client Options", {}, 2};
  Heading sound = heading(
      "Sound", "ID_Sound_SoundSection",
      {choice_row("Sound Style", "Sound.SoundStyle", 1, kNone),
       choice_row("Sound Output", "Sound.SoundFeatures", 0, kNone),
       volume_row("Sound Effects", "Sound.SoundDisabled", "Sound.SoundVolume", true),
       volume_row("Ambient Sounds", "Sound.AmbientSoundDisabled", "Sound.AmbientSoundVolume", true),
       volume_row("Weather Sounds", "Sound.WeatherSound", "Sound.WeatherSoundVolume", true, true),
       volume_row("Interface Sounds", "Sound.InterfaceSoundDisabled", "Sound.InterfaceSoundVolume",
                  true),
       volume_row("Chat Alerts", "Sound.ChatAlert", "Sound.ChatAlertVolume", false, true),
       switch_row("Play Sounds Only When Active", "Sound.PlaySoundOnlyWhenActive", true, kNone)});
  sound.title = "Sound Options";
  s.headings.push_back(std::move(sound));
  s.headings.push_back(
      heading("Windows", std::nullopt, {switch_row("UI Blur", "Display.UIBlur", true, kLow)}));
  s.headings.push_back(heading("Screen", std::nullopt,
                               {switch_row("Full Screen", "Display.FullScreen", false, k3),
                                switch_row("VSync", "Fidelity.VSync", true, k3),
                                switch_row("HDR Output", "Fidelity.Hdr", false, kLow),
                                slider_row("Brightness", "Render.ScreenBrightness", 0.0f, k3,
                                           "ID_Graphics_Value_Dark", "ID_Graphics_Value_Bright"),
                                slider_row("Field of View", "Render.FieldOfView", 90.0f, kLow,
                                           "ID_Graphics_Value_Narrow", "ID_Graphics_Value_Wide")}));
  s.headings.push_back(
      heading("Quality", std::nullopt,
              {choice_row("Render Scale", "Fidelity.RenderScale", 1, kHigh),
               choice_row("Target Frame Rate", "Fidelity.DynamicResolution", 60, 7),
               switch_row("Slow Down in the Background", "Display.SlowDownInBackground", false, k3),
               switch_row("Anti-Aliasing", "Fidelity.NoAntiAliasing", false, kMedium)}));
  s.headings.push_back(
      heading("Lighting & Shadows", std::nullopt,
              {switch_row("Sun Shadows", "Fidelity.Shadows", true, kHigh),
               choice_row("Shadow Distance", "Fidelity.ShadowDistance", 200, kLow),
               switch_row("Global Illumination", "Fidelity.GlobalIllumination", true, kMedium),
               switch_row("Ambient Occlusion", "Fidelity.AmbientOcclusion", true, kMedium),
               choice_row("Light Draw Distance", "Fidelity.LightDrawDistance", 150, kLow),
               switch_row("Flame Flicker", "Fidelity.NoFlameFlicker", false, k3)}));
  s.headings.push_back(heading("Sky & Weather", std::nullopt,
                               {choice_row("Cloud Detail", "Fidelity.CloudDetail", 1, kMedium),
                                choice_row("God Rays", "Fidelity.GodRays", 1, kLow),
                                switch_row("Weather Effects", "Fidelity.Weather", true, kLow),
                                choice_row("Fog Density", "Fidelity.FogDensity", 40, k3)}));
  s.headings.push_back(
      heading("Surfaces & Detail", std::nullopt,
              {choice_row("Object Detail", "Fidelity.ObjectDetail", 150, kHigh),
               choice_row("Terrain Draw Distance", "Render.LandscapeDrawDistance", 15, kLow),
               choice_row("Distant Landmarks", "Fidelity.DistantLandmarks", 1, kLow),
               choice_row("Ground Cover", "Fidelity.GroundCoverDrawDistance", 100, kHigh),
               choice_row("Grass Height", "Fidelity.GrassHeight", 100, kLow),
               choice_row("Depth Mapping", "Fidelity.DepthMapping", 2, kMedium),
               choice_row("Water Detail", "Fidelity.WaterDetail", 1, kLow),
               choice_row("Landscape Smoothing", "Fidelity.LandscapeSmoothing", 1, kMedium),
               choice_row("Ground Coloring", "Display.GroundColoring", 0, kLow),
               switch_row("High-Res Textures", "Fidelity.NoHighResTextures", false, kLow),
               switch_row("Foliage Wind", "Fidelity.NoWind", false, kLow),
               switch_row("Silk Cobwebs", "Fidelity.NoSilkCobwebs", false, kLow),
               choice_row("Portal Style", "Display.PortalStyle", 1, kLow),
               switch_row("Detailed Faces", "Display.DetailedFaces", true, kLow),
               switch_row("Fade Objects In and Out", "Display.FadeObjects", true, k3)}));
  s.headings.push_back(
      heading("Information", std::nullopt,
              {switch_row("Performance Panel", "Debug.PerformancePanel", false, 5)}));
  s.headings.push_back(
      heading("Camera and Mouse", std::nullopt,
              {slider_row("Camera Stiffness", "Camera.Stiffness", std::bit_cast<float>(0x3EE66666u),
                          kNone, "ID_Graphics_Value_Soft", "ID_Graphics_Value_Hard"),
               slider_row("Camera Adjustment Speed", "Camera.AdjustmentSpeed", 40.0f, kNone,
                          "ID_Graphics_Value_Slow", "ID_Graphics_Value_Fast"),
               switch_row("Align Camera to Slope", "Camera.AlignToSlope", true, kNone),
               // The page offers a higher default than the store registers.
               slider_row("Mouselook Sensitivity", "Input.MouseLookSensitivity",
                          std::bit_cast<float>(0x3F0CCCCDu), kNone),
               switch_row("Invert Mouselook Axes", "Input.InvertMouseLookYAxis", false, kNone),
               switch_row("Turn Your Character with Camera Turning", "Input.UseMouseTurning", false,
                          kNone)}));
  return s;
}

const std::array<Sheet, 3>& sheets() {
  static const std::array<Sheet, 3> kSheets{character_sheet(), chat_sheet(), client_sheet()};
  return kSheets;
}

struct Help {
  std::string_view key;
  std::string_view text;
};

constexpr std::array<Help, 39> kHelp{{
    {"Sound.SoundStyle",
     "How the game's sounds are played. Original plays them as the original game did, sixteen "
     "at a time. Enhanced plays many more at once, places them around you as they move, echoes "
     "them indoors and loops the background sounds."},
    {"Sound.WeatherSound", "Plays rain, wind and thunder sounds during bad weather."},
    {"Sound.ChatAlert",
     "Plays a soft chime for a tell from another player, and for a mention if you chose that on "
     "the Chat page. It plays while Ostrel is in the background too."},
    {"Display.UIBlur",
     "Blurs the content behind a window, a menu or the chat so its text is easier to read."},
    {"Display.FullScreen", "Ostrel covers the entire screen."},
    {"Fidelity.VSync",
     "Shows each frame in step with the display's refresh, which stops tearing and caps the "
     "frame rate. It adds a little delay to your input."},
    {"Fidelity.Hdr",
     "Lets lamps, portals and sun glints shine brighter than white on an HDR "
     "display."},
    {"Render.ScreenBrightness", "Brightens or darkens the whole picture."},
    {"Render.FieldOfView",
     "Sets how wide the camera sees. A wider view shows more around you and draws a little "
     "more."},
    {"Fidelity.RenderScale",
     "Draws the world at fewer pixels, and MetalFX enlarges it to fill the screen. Lower values "
     "look softer and run faster, except where the processor sets the pace. Dynamic lowers it "
     "only while the graphics card falls behind the target frame rate."},
    {"Fidelity.DynamicResolution",
     "The frame rate that render scaling will target when choosing whether to render more or "
     "fewer pixels."},
    {"Display.SlowDownInBackground",
     "Draws about two frames a second while another window is active, and returns to full "
     "speed when you click back into Ostrel. This saves power and keeps your computer cooler."},
    {"Fidelity.NoAntiAliasing",
     "Smooths jagged, shimmering edges by blending recent frames. It is always on when Render "
     "Scale is below 100%."},
    {"Fidelity.Shadows",
     "Casts soft shadows from the sun across the land, buildings, trees and scenery."},
    {"Fidelity.ShadowDistance",
     "Sets how far from you the sun's shadows reach before they fade "
     "out."},
    {"Fidelity.GlobalIllumination",
     "Bounces sunlight off nearby surfaces to fill outdoor shadows with soft, coloured light."},
    {"Fidelity.AmbientOcclusion",
     "Darkens creases, corners and the ground under objects, where less light reaches."},
    {"Fidelity.LightDrawDistance",
     "Sets how far away torches, lamps and other lights light the world. Lights fade out "
     "gently at the edge."},
    {"Fidelity.NoFlameFlicker",
     "Makes torch, brazier and candle light flicker and their shadows sway. Turn it off if "
     "flickering light bothers you."},
    {"Fidelity.CloudDetail",
     "Draws volumetric clouds and sets how finely they are drawn. Off shows the original flat "
     "cloud layer."},
    {"Fidelity.GodRays",
     "Draws shafts of sunlight in the air. They are strongest at dawn and dusk, in fog and "
     "under trees."},
    {"Fidelity.Weather",
     "Draws rain or snow on the game's rainy days, with wet ground, puddles and lightning."},
    {"Fidelity.FogDensity",
     "Sets how thick the distance haze is. Original matches the original game. Off draws no "
     "haze."},
    {"Fidelity.ObjectDetail",
     "Sets how far out trees, buildings, plants and ground cover keep their full shape before "
     "they switch to simpler ones. It costs the most in forests."},
    {"Render.LandscapeDrawDistance",
     "Sets how far toward the dizozoz the landscape is drawn, with its distant trees and haze. "
     "Farther settings use more memory and take longer to load."},
    {"Fidelity.DistantLandmarks",
     "Draws towers, arches, rock formations and other large objects beyond the nearby land, out "
     "to the terrain draw distance. All Buildings also draws the houses and shops of distant "
     "towns."},
    {"Fidelity.GroundCoverDrawDistance",
     "Draws the art pack's grass and small plants and sets how far out they appear."},
    {"Fidelity.GrassHeight", "Sets how tall the grass and small plants grow."},
    {"Fidelity.DepthMapping",
     "Gives walls, floors and roofs depth from the art pack's relief "
     "maps."},
    {"Fidelity.WaterDetail",
     "Sets how much the water's surface rises and falls with its waves. Low keeps it flat, and "
     "High adds finer waves farther out."},
    {"Fidelity.LandscapeSmoothing",
     "Rounds the bends in the landscape and keeps its slopes straight. Movement still follows "
     "the original land."},
    {"Display.GroundColoring", "Sets the colors of grass, dirt, rock and roads."},
    {"Fidelity.NoHighResTextures",
     "Draws the sharper textures from client_highres.dat when it is installed. Takes effect at "
     "the next start."},
    {"Fidelity.NoWind", "Trees and plants sway in the wind."},
    {"Fidelity.NoSilkCobwebs", "Draws dungeon cobwebs as fine, drifting silk."},
    {"Display.PortalStyle",
     "Sets how portals look in the world and while you travel. Original shows the original "
     "game's swirl. Enhanced draws a whirl of smoke in each portal's colour and flies you "
     "through a tunnel of light."},
    {"Display.DetailedFaces",
     "Draws the faces of players near you with finer skin, hair, beards and eyes, shaped in "
     "depth."},
    {"Display.FadeObjects",
     "Eases things into view as they come near, opens portals as they appear and fades spell "
     "bolts and arrows that miss as they are taken away. The waves of ring spells and the "
     "pieces of wall spells fade out as they end. The original game showed and removed them at "
     "once and had no such setting."},
    {"Debug.PerformancePanel", "Shows the frame rate and frame times in a small panel on screen."},
}};

bool holds_key(const Row& row, std::string_view key) {
  switch (row.kind) {
    case RowKind::Switch:
    case RowKind::Slider:
    case RowKind::ChoiceList:
      return row.key == key;
    case RowKind::SwitchWithVolume:
      return row.key == key || row.volume_key == key;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string_view> client_help(std::string_view key) {
  for (const auto& help : kHelp) {
    if (help.key == key) {
      return help.text;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> impact_line(std::uint8_t impact) {
  switch (impact) {
    case kHigh:
      return "Performance Impact: High";
    case kMedium:
      return "Performance Impact: Medium";
    case kLow:
      return "Performance Impact: Low";
    default:
      return std::nullopt;
  }
}

bool Needs::met(std::uint8_t needs, const primitives::EraFeatures* f) {
  if (f == nullptr) {
    return true;
  }
  switch (needs) {
    case 1:
      return f->housing;
    case 2:
      return f->pre_order_items_and_rares;
    case 3:
      return f->cloaks;
    case 4:
      return f->titles;
    case 5:
      return f->trade;
    case 6:
      return f->tinkering;
    case 7:
      return f->chess;
    case 8:
      return f->corpse_permissions;
    case 9:
      return f->fellowship_options;
    case 10:
      return f->fellowship_share_loot;
    case 11:
      return f->fellowship_auto_accept;
    case 12:
      return f->allegiance_chat;
    case 13:
      return f->global_chat_rooms;
    case 15:
      return f->contracts;
    case 16:
      return f->spell_research;
    case 17:
      return f->spell_tabs;
    case 18: {
      // Character options of later eras: offered on every feature set but the first one.
      primitives::EraFeatures first;
      first.spell_research = true;
      first.swear_xp_cost = true;
      first.creation_skill_bonus_as_experience = true;
      first.spell_charge = true;
      first.spell_economy = true;
      return !(*f == first);
    }
    default:
      return true;
  }
}

bool Row::offered() const {
  if (!only_if_registered) {
    return true;
  }
  switch (kind) {
    case RowKind::Switch:
    case RowKind::Slider:
    case RowKind::ChoiceList:
    case RowKind::SwitchWithVolume:
      return is_registered(key);
    default:
      return false;
  }
}

const Sheet* sheet(std::uint8_t number) {
  return number < sheets().size() ? &sheets()[number] : nullptr;
}

const Row* row_of_option(std::uint8_t option) {
  if (option > 49) {
    return nullptr;
  }
  for (const auto& heading : sheets()[0].headings) {
    for (const auto& row : heading.rows) {
      if (static_cast<std::uint8_t>(row.option) == option) {
        return &row;
      }
    }
  }
  return nullptr;
}

std::uint8_t topic_of_preference(std::string_view key) {
  for (const auto& heading : sheets()[2].headings) {
    for (const auto& row : heading.rows) {
      if (holds_key(row, key)) {
        if (heading.name == "Sound") {
          return 0;
        }
        if (heading.name == "Windows") {
          return 1;
        }
        if (heading.name == "Camera and Mouse") {
          return 3;
        }
        return 2;
      }
    }
  }
  return 255;
}

std::vector<Heading> headings_for(const Sheet& sheet) {
  std::vector<Heading> out;
  for (const auto& heading : sheet.headings) {
    Heading offered = heading;
    offered.rows.clear();
    for (const auto& row : heading.rows) {
      if (row.offered()) {
        offered.rows.push_back(row);
      }
    }
    if (!offered.rows.empty()) {
      out.push_back(std::move(offered));
    }
  }
  return out;
}

std::vector<const Row*> rows_for(const Sheet& sheet) {
  std::vector<const Row*> out;
  for (const auto& heading : sheet.headings) {
    for (const auto& row : heading.rows) {
      if (row.offered()) {
        out.push_back(&row);
      }
    }
  }
  return out;
}

std::vector<std::pair<std::string_view, PrefValueConst>> defaults(std::uint8_t sheet_number) {
  std::vector<std::pair<std::string_view, PrefValueConst>> out;
  const Sheet* s = sheet(sheet_number);
  if (s == nullptr) {
    return out;
  }
  for (const Row* row : rows_for(*s)) {
    if (row->default_value && !row->key.empty()) {
      out.emplace_back(row->key, *row->default_value);
    }
    if (row->kind == RowKind::SwitchWithVolume && row->second_default) {
      out.emplace_back(row->volume_key, PrefValueConst::of_float(*row->second_default));
    }
  }
  return out;
}

}  // namespace ostrel::client_contract
