#include <ostrel/animation/hook.hpp>

namespace ostrel::animation {

void hooks::add_to_list(std::vector<AnimHook>& list, const AnimHook& hook) {
  list.push_back(hook);
}

}  // namespace ostrel::animation
