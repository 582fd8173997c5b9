#pragma once

// The log targets of this component: every line it logs names one of these.

#include <ostrel/primitives/log.hpp>

namespace ostrel::gpu::log_targets {

inline constexpr primitives::log::Target kGpu{"ostrel::gpu"};
// The messages of the Vulkan validation layer and the driver, through the debug messenger.
inline constexpr primitives::log::Target kVulkan{"ostrel::gpu::vulkan"};

}  // namespace ostrel::gpu::log_targets
