#pragma once

// Small pieces of the contract between the runtime and the UI, each used by one or two
// places.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/primitives/era.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::client_contract {

enum class PowerBarMode : std::uint8_t { Undef, Combat, AdvancedCombat, Jump, Ddd };

struct WindowPlacement {
  std::optional<std::int32_t> x;
  std::optional<std::int32_t> y;
  std::optional<std::int32_t> w;
  std::optional<std::int32_t> h;
  std::optional<bool> visible;
  std::optional<ChatWindowTitle> title;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

struct WindowPlacements {
  std::map<std::uint32_t, WindowPlacement> rows;
  void set(std::uint32_t window, WindowPlacement placement) { rows[window] = std::move(placement); }
};

// Why a spell cannot be cast now.
namespace spell_unready {
struct MissingComponent {
  std::string name;
  friend bool operator==(const MissingComponent&, const MissingComponent&) = default;
};
struct MissingUnnamedComponent {
  friend bool operator==(const MissingUnnamedComponent&, const MissingUnnamedComponent&) = default;
};
struct OutOfRange {
  friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
};
}  // namespace spell_unready

struct SpellUnready {
  std::variant<spell_unready::MissingComponent, spell_unready::MissingUnnamedComponent,
               spell_unready::OutOfRange>
      reason;
  std::string sentence() const;
  friend bool operator==(const SpellUnready&, const SpellUnready&) = default;
};

// Where a spell goes on a favourite tab.
struct FavoritePlan {
  std::int32_t position = 0;
  bool moves = false;  // the spell moves within the tab; otherwise it is added

  static std::optional<FavoritePlan> make(std::span<const std::uint32_t> refused,
                                          std::span<const std::uint32_t> tab, std::uint32_t spell,
                                          std::int32_t wanted, bool skip_refusal);
  friend bool operator==(const FavoritePlan&, const FavoritePlan&) = default;
};

// A spell research formula: at most eight component ids.
struct Formula {
  std::vector<std::uint32_t> components;
  bool add(std::uint32_t component);
  bool remove(std::size_t index);
};

// Camera.
float view_distance_from_fov(float fov_radians);
struct ViewDistance {
  float fov = 0.0F;
  float near_plane = 0.0F;
};
ViewDistance set_vdst(float view_distance);

// The ease curve of animations: 100 steps rising from 0 to 1024.
using LevelArray = std::array<std::uint16_t, 100>;
LevelArray level_array();
std::uint16_t anim_level(const LevelArray& curve, float t);

// Books.
std::string author_label(std::string_view author, std::string_view account, bool show_account);
bool text_is_blank(std::string_view text);

bool inscription_editable(bool inscribable, std::uint32_t pass_through, bool second_flag,
                          bool override_flag, std::string_view inscriber,
                          std::string_view character);

// A UI surface that depends on an era feature.
struct EraSurface {
  std::uint8_t id = 0;
  static bool refused(std::uint8_t surface, const primitives::EraFeatures* features);
};

struct ResolutionChoices {
  std::vector<std::string> labels;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  std::size_t current = 0;
};
ResolutionChoices resolution_choices(std::optional<std::pair<std::uint32_t, std::uint32_t>> largest,
                                     std::pair<std::uint32_t, std::uint32_t> current, bool fixed);

// The window procedure: window messages, numbered as Win32 numbers them, become activation
// and input effects (codes 0 to 5).
struct WindowProcState {
  bool erase_allowed = false;
  bool quit_asked = false;
  bool active = false;
  bool minimized = false;
  bool alt_enter_asked = false;
  bool pointer_inside = false;
  bool system_keys_to_system = false;
  bool size_move_keeps_activation = false;
};

struct WndProcResult {
  std::vector<std::uint8_t> effects;
  std::int64_t result = 0;
  bool handled = false;
};

WndProcResult window_procedure(WindowProcState& state, std::uint32_t message, std::uint64_t wparam,
                               std::int64_t lparam);

struct MonitorMetrics {
  std::int32_t monitor_x = 0;
  std::int32_t monitor_y = 0;
  std::int32_t monitor_w = 0;
  std::int32_t monitor_h = 0;
  std::int32_t work_x = 0;
  std::int32_t work_y = 0;
  std::int32_t work_w = 0;
  std::int32_t work_h = 0;
  bool use_work_area = false;
  std::int32_t side_border = 0;
  std::int32_t bottom_border = 0;
  std::int32_t caption = 0;
};

struct Placement {
  std::uint32_t style = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

Placement change_presentation_placement(bool full_screen, bool visible, std::uint32_t client_width,
                                        std::int32_t client_height,
                                        std::optional<std::pair<std::int32_t, std::int32_t>> saved,
                                        const MonitorMetrics& metrics);

}  // namespace ostrel::client_contract
