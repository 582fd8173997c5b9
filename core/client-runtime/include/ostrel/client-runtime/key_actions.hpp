#pragma once

// The tables of the frame's key-action step: which movement action a movement key stands for,
// which camera code a camera key stands for, how a camera code is packed for the camera
// control, the orbit yaw's wrap and heading, and the texts of the refused transient motions.

#include <ostrel/client-platform/shell.hpp>
#include <ostrel/client-runtime/ports.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel::client_runtime {

// The game's motion command numbers the movement keys use.
namespace motion_command {
inline constexpr std::uint32_t kHoldSidestep = 0x85000002;
inline constexpr std::uint32_t kReady = 0x41000003;
inline constexpr std::uint32_t kWalkForward = 0x45000005;
inline constexpr std::uint32_t kWalkBackwards = 0x45000006;
inline constexpr std::uint32_t kTurnRight = 0x6500000D;
inline constexpr std::uint32_t kTurnLeft = 0x6500000E;
inline constexpr std::uint32_t kSideStepRight = 0x6500000F;
inline constexpr std::uint32_t kSideStepLeft = 0x65000010;
inline constexpr std::uint32_t kAutoRun = 0x090000C7;
}  // namespace motion_command

// The input actions the key-action step tells apart.
namespace key_action {
inline constexpr client_contract::ActionId kEscapeKey = 39;
inline constexpr client_contract::ActionId kMovementForward = 41;
inline constexpr client_contract::ActionId kMovementBackup = 42;
inline constexpr client_contract::ActionId kMovementStop = 43;
inline constexpr client_contract::ActionId kMovementStrafeRight = 44;
inline constexpr client_contract::ActionId kMovementStrafeLeft = 45;
inline constexpr client_contract::ActionId kMovementTurnRight = 46;
inline constexpr client_contract::ActionId kMovementTurnLeft = 47;
inline constexpr client_contract::ActionId kMovementRunLock = 48;
inline constexpr client_contract::ActionId kMovementJump = 49;
inline constexpr client_contract::ActionId kMovementWalkMode = 50;
inline constexpr client_contract::ActionId kCameraMoveToward = 51;
inline constexpr client_contract::ActionId kCameraMoveAway = 52;
inline constexpr client_contract::ActionId kCameraRotateLeft = 53;
inline constexpr client_contract::ActionId kCameraRotateRight = 54;
inline constexpr client_contract::ActionId kCameraRotateUp = 55;
inline constexpr client_contract::ActionId kCameraRotateDown = 56;
inline constexpr client_contract::ActionId kCameraViewDefault = 57;
inline constexpr client_contract::ActionId kCameraViewFirstPerson = 58;
inline constexpr client_contract::ActionId kCameraViewLookDown = 59;
inline constexpr client_contract::ActionId kCameraViewMapMode = 60;
inline constexpr client_contract::ActionId kCameraInstantMouseLook = 61;
inline constexpr client_contract::ActionId kCameraActivateAlternateMode = 62;
inline constexpr client_contract::ActionId kMovementHoldSidestep = 0x20000002;
inline constexpr client_contract::ActionId kLookAtFront = 0x2000000C;
}  // namespace key_action

// A movement key (41 to 48, 50, and the hold-sidestep key) as the movement commands take it;
// none for every other action.
std::optional<MovementAction> movement_action_for(const client_platform::KeyAction& action);

// Whether the action counts as a movement press: an action 41 to 50 not in its repeat phase.
bool is_movement_press(const client_platform::KeyAction& action);

// A camera key's code (0 to 16) and its one-bit flag: the left key for rotate left, a press for
// codes 14 to 16.
struct CameraCode {
  std::uint8_t code = 0;
  bool flag = false;
  friend bool operator==(const CameraCode&, const CameraCode&) = default;
};

// The camera code of a camera key; none for a key the camera does not consume (the releases of
// the four view keys, and every action that is not a camera key).
std::optional<CameraCode> camera_code_for(const client_platform::KeyAction& action);

// The code in the low byte, the flag in bit 8, the value's f32 bits in the upper 32 bits.
std::uint64_t pack_camera_action(CameraCode code, float value);

// The orbit yaw brought into (-pi, pi].
float wrap_yaw(float yaw);

// The heading in degrees, [0, 360), that an orbit yaw in radians faces.
float heading_of_yaw(float yaw);

// The power a released jump goes out with: at least 0.001, and 0.001 for NaN.
float sent_jump_power(float power);

// The text shown for a refused transient motion's code; none for a code that is never shown.
std::optional<std::string_view> motion_refusal_text(std::uint32_t code);

}  // namespace ostrel::client_runtime
