#include <ostrel/gpu/error.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

namespace ostrel::gpu {

std::string_view kind_name(GpuError::Kind kind) {
  switch (kind) {
    case GpuError::Kind::Validation:
      return "Validation";
    case GpuError::Kind::OutOfMemory:
      return "OutOfMemory";
    case GpuError::Kind::Internal:
      return "Internal";
    case GpuError::Kind::DeviceLost:
      return "DeviceLost";
    case GpuError::Kind::NotOffered:
      return "NotOffered";
    case GpuError::Kind::Unavailable:
      return "Unavailable";
  }
  return "Internal";
}

std::string GpuError::message() const {
  switch (kind) {
    case Kind::Validation:
      return fmt::format("The GPU layer refused a request: {}.", detail);
    case Kind::OutOfMemory:
      return fmt::format("The graphics device ran out of memory: {}.", detail);
    case Kind::Internal:
      return fmt::format("The graphics driver failed: {}.", detail);
    case Kind::DeviceLost:
      return fmt::format("The graphics device was lost: {}.", detail);
    case Kind::NotOffered:
      return fmt::format("The graphics device does not offer this: {}.", detail);
    case Kind::Unavailable:
      return fmt::format("No graphics device could be opened: {}.", detail);
  }
  return detail;
}

void write_form(std::string& out, const GpuError& error) {
  primitives::RecordForm(out, "GpuError")
      .raw_field("kind", kind_name(error.kind))
      .field("detail", error.detail)
      .end();
}

bool captures(ErrorFilter filter, const GpuError& error) {
  switch (error.kind) {
    case GpuError::Kind::Validation:
    case GpuError::Kind::NotOffered:
      return filter == ErrorFilter::Validation;
    case GpuError::Kind::OutOfMemory:
      return filter == ErrorFilter::OutOfMemory;
    case GpuError::Kind::Internal:
    case GpuError::Kind::Unavailable:
      return filter == ErrorFilter::Internal;
    case GpuError::Kind::DeviceLost:
      return false;
  }
  return false;
}

}  // namespace ostrel::gpu
