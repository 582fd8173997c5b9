#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/stored_options.hpp>

#include <algorithm>

namespace ostrel::client_runtime {

namespace cc = client_contract;

namespace {

void set_float(float& field, const cc::PrefValue& value) {
  if (const auto* f = value.as_float()) {
    field = *f;
  }
}

void set_bool(bool& field, const cc::PrefValue& value) {
  if (const auto* b = value.as_bool()) {
    field = *b;
  }
}

}  // namespace

client_config::SceneConfig with_stored_options(client_config::SceneConfig scene) {
  // The stored options are exactly the options window's preferences, in its order.
  for (const auto& pref : cc::preferences::kUiPrefs) {
    const auto value = cc::inq_value(pref.key);
    if (!value) {
      continue;
    }
    scene.render.set_named(pref.key, *value);
    if (pref.key == "Camera.Stiffness") {
      set_float(scene.camera.stiffness, *value);
    } else if (pref.key == "Camera.AdjustmentSpeed") {
      set_float(scene.camera.adjustment_speed, *value);
    } else if (pref.key == "Input.MouseLookSensitivity") {
      set_float(scene.mouse_look.sensitivity, *value);
    } else if (pref.key == "Camera.AlignToSlope") {
      set_bool(scene.camera.align_to_slope, *value);
    } else if (pref.key == "Input.InvertMouseLookYAxis") {
      set_bool(scene.mouse_look.invert_y, *value);
    } else if (pref.key == "Input.UseMouseTurning") {
      set_bool(scene.mouse_look.use_mouse_turning, *value);
    }
  }
  return scene;
}

bool kept_for_the_next_world(std::string_view name) {
  if (cc::landscape_of(name)) {
    return true;
  }
  // std::string_view compares by length and bytes: no case folding here.
  return std::ranges::find(client_config::kFidelityKeys, name) !=
         client_config::kFidelityKeys.end();
}

}  // namespace ostrel::client_runtime
