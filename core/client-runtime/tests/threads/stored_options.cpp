#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/stored_options.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace ostrel::client_runtime {
namespace {

namespace cc = client_contract;
using cc::PrefValue;

// The options store is kept per thread, so a new thread starts with an empty one: the only
// way to store a value under a kind the store itself would not register.
void on_a_fresh_store(const std::function<void()>& body) {
  std::thread thread(body);
  thread.join();
}

client_config::SceneConfig scene() {
  client_config::SceneConfig scene;
  scene.camera = {.align_to_slope = false, .stiffness = 0.9F, .adjustment_speed = 70.0F};
  scene.mouse_look = {
      .sensitivity = 0.8F, .smoothing = 0.7F, .invert_y = true, .use_mouse_turning = true};
  scene.render.field_of_view = 120.0F;
  return scene;
}

TEST(StoredOptionsOnAFreshStore, AValueOfAnotherKindLeavesTheCameraAndTheMouseAlone) {
  client_config::SceneConfig applied;
  on_a_fresh_store([&applied] {
    ASSERT_TRUE(
        cc::register_preference("Camera.Stiffness", PrefValue::of_int(1), cc::PrefKind::Int));
    ASSERT_TRUE(cc::register_preference("Input.MouseLookSensitivity", PrefValue::of_bool(true),
                                        cc::PrefKind::Bool));
    ASSERT_TRUE(cc::register_preference("Camera.AlignToSlope", PrefValue::of_float(1.0F),
                                        cc::PrefKind::Float));
    ASSERT_TRUE(
        cc::register_preference("Input.UseMouseTurning", PrefValue::of_int(0), cc::PrefKind::Int));
    applied = with_stored_options(scene());
  });
  EXPECT_EQ(applied, scene());
}

TEST(StoredOptionsOnAFreshStore, AnEmptyStoreChangesNothing) {
  client_config::SceneConfig applied;
  on_a_fresh_store([&applied] {
    ASSERT_EQ(cc::len(), 0u);
    applied = with_stored_options(scene());
  });
  EXPECT_EQ(applied, scene());
}

}  // namespace
}  // namespace ostrel::client_runtime
