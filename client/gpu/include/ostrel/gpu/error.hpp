#pragma once

// The one error of the GPU layer. A failure is returned as a value from the call that failed
// and, as WebGPU does, also handed to the device's error scopes or, when no scope takes it,
// to its uncaptured-error callback, so that the renderer's owner sees every one in one place.

#include <cstdint>
#include <string>

namespace ostrel::gpu {

struct GpuError {
  enum class Kind : std::uint8_t {
    // A WebGPU rule was broken by the caller: a usage missing, a size out of range, a draw
    // without a pipeline.
    Validation,
    // The driver or the layer ran out of memory for an object.
    OutOfMemory,
    // The driver failed in a way the caller could not prevent.
    Internal,
    // The device was lost; every later call answers this.
    DeviceLost,
    // The adapter or the platform does not offer what was asked for.
    NotOffered,
    // No instance, adapter, device or surface could be made.
    Unavailable,
  };
  Kind kind = Kind::Internal;
  // What went wrong, a lower-case phrase with its values inline.
  std::string detail;

  // "The GPU rejected a request: ...", "The graphics device was lost: ..." and the like.
  std::string message() const;
  friend bool operator==(const GpuError&, const GpuError&) = default;
};

std::string_view kind_name(GpuError::Kind kind);
void write_form(std::string& out, const GpuError& error);

inline GpuError validation_error(std::string detail) {
  return {GpuError::Kind::Validation, std::move(detail)};
}

// Which errors an error scope captures, as WebGPU's filters.
enum class ErrorFilter : std::uint8_t { Validation, OutOfMemory, Internal };

// True when a scope with `filter` captures `error`. Device loss is never captured: it goes to
// the device-lost callback.
bool captures(ErrorFilter filter, const GpuError& error);

}  // namespace ostrel::gpu
