#pragma once

// An object's parts as built from its setup: per part the GfxObj it shows, the degrade table
// that picks cheaper meshes with distance, the appearance changes of the server's object
// description, a material override, a scale and the part's current frame. The parts are
// posed from the animation sequence each step and again between steps for drawing.
//
// `PhysicsPart` here is the animation's drawn part; the physics component's placed part of
// the same name is a different type in its own namespace.

#include <ostrel/animation/anim_assets.hpp>
#include <ostrel/animation/records.hpp>
#include <ostrel/animation/sequence.hpp>
#include <ostrel/primitives/shape.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::animation {

struct TextureChange {
  std::uint32_t old_texture = 0;
  std::uint32_t new_texture = 0;
  friend constexpr bool operator==(const TextureChange&, const TextureChange&) = default;
};

// A palette range as the object description gives it.
struct PaletteRange {
  std::uint32_t sub_palette_id = 0;
  std::uint32_t first_colour = 0;
  std::uint32_t colour_count = 0;
  friend constexpr bool operator==(const PaletteRange&, const PaletteRange&) = default;
};

struct SurfaceOverrides {
  std::vector<TextureChange> texture_changes;
  std::vector<PaletteRange> palette_ranges;
  bool has_palette = false;
  std::uint32_t palette_id = 0;  // the palette the ranges apply to
  friend bool operator==(const SurfaceOverrides&, const SurfaceOverrides&) = default;
};

// A part's material; a part without an override draws as (0, 1, 0).
struct Material {
  float translucency = 0.0F;
  float diffuse = 1.0F;
  float luminosity = 0.0F;
  friend constexpr bool operator==(const Material&, const Material&) = default;
};

// What looking up a part's mesh found.
struct GfxObjOutcome {
  enum class Kind : std::uint8_t { Found, Missing, NoAnswer };
  Kind kind = Kind::NoAnswer;
  Shared<DegradeInfo> degrade;    // Found only
  std::optional<DataId> palette;  // Found only
};

inline constexpr std::uint32_t kPartNoDraw = 0x1;

struct PhysicsPart {
  std::optional<SurfaceOverrides> overrides;
  std::optional<Material> material;
  Shared<DegradeInfo> degrade;
  DataId gfxobj_id;
  // Two words kept for the drawing side, made 0 and 1.
  std::uint32_t draw_word0 = 0;
  std::uint32_t draw_word1 = 1;
  std::uint32_t draw_flags = 0;  // kPartNoDraw: the part is not drawn
  Vec3 gfx_scale{1.0F, 1.0F, 1.0F};
  Frame frame;                    // the part's pose in world space
  std::uint32_t palette_key = 0;  // the surface palette of the part's GfxObj, 0 for none
  std::size_t index = 0;

  static GfxObjOutcome load_gfxobj_array(DataId id, const AnimAssets& assets);
  // Texture changes never survive a change of mesh; palette ranges do.
  void set_gfxobj_array(DataId id, const GfxObjOutcome& outcome);
};

struct AnimPartChange {
  std::uint32_t part_index = 0;
  DataId part_id;
};

struct TextureMapChange {
  std::uint32_t part_index = 0;
  std::uint32_t old_tex_id = 0;
  std::uint32_t new_tex_id = 0;
};

// The object description as the parts take it.
struct ObjDesc {
  std::vector<AnimPartChange> anim_part_changes;
  std::vector<TextureMapChange> texture_changes;
  std::vector<PaletteRange> subpalettes;
  std::uint32_t palette_id = 0;
};

class PartArray {
 public:
  std::vector<PhysicsPart> parts;
  Shared<SetupData> setup;
  Vec3 scale{1.0F, 1.0F, 1.0F};
  bool has_physics_bsp = false;

  // The pose is always asked for placement 101.
  static constexpr std::uint32_t kCreationPlacement = 101;

  // An array over the setup; with `init`, the parts are built and a failure answers none.
  static std::optional<PartArray> create_setup(Shared<SetupData> setup, bool init,
                                               Sequence& sequence, const AnimAssets& assets);
  // All or nothing: a part whose GfxObj is 0 or missing leaves the old parts in place.
  bool init_parts(const AnimAssets& assets);
  // Applies what it can; false when any entry was not applied.
  bool do_obj_desc_changes_with(const ObjDesc& desc, const AnimAssets& assets);
  bool do_obj_desc_changes_from_default_with(const ObjDesc& desc, const AnimAssets& assets);
  void update_parts(const Frame& object_frame, const Sequence& sequence);
  void update_parts_between(const Frame& object_frame, const Sequence& sequence, double dt);
  bool set_placement_frame(std::uint32_t id, Sequence& sequence) const;
  void set_scale_internal(const Vec3& new_scale);
  // Exactly 1.0 hides the part; answers whether the index is a part.
  bool set_part_translucency_internal(std::uint32_t index, bool skip, float translucency);
  void apply_lighting(std::uint8_t mode);
  primitives::Sphere selection_sphere() const;
  float height() const;
};

struct DegradeParams {
  std::int32_t forced_level = -1;  // -1: choose by distance
  float distance_bias = 0.0F;
  float threshold_blend = 0.0F;
  bool use_first = false;
};

namespace degrade {
struct Level {
  std::uint32_t level = 0;
  std::int32_t degrade_mode = 0;
  friend constexpr bool operator==(const Level&, const Level&) = default;
};
Level get_degrade(const DegradeInfo& table, const DegradeParams& params, float distance);
}  // namespace degrade

}  // namespace ostrel::animation
