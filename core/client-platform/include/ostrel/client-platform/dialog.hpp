#pragma once

// The modal system dialog as the runtime sees it; the desktop shows the message in the
// system's own dialog, a headless run shows nothing.

#include <string_view>

namespace ostrel::client_platform {

class ErrorDialogHost {
 public:
  virtual ~ErrorDialogHost() = default;

  // Shows the message and returns when the player has closed the dialog.
  virtual void show_modal(std::string_view message) = 0;
};

// Shows nothing and returns at once.
class NoDialog final : public ErrorDialogHost {
 public:
  void show_modal(std::string_view) override {}
};

}  // namespace ostrel::client_platform
