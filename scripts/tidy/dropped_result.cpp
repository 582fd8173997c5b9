// Planted for scripts/check-tidy: each line marked "dropped" drops a result of std::expected
// type, and the check must name each of them.

#include <expected>
#include <string>

namespace {

std::expected<int, std::string> parse(int value) {
  if (value < 0) {
    return std::unexpected(std::string("negative"));
  }
  return value;
}

struct Store {
  std::expected<void, std::string> flush() { return {}; }
};

}  // namespace

void use(Store& store) {
  parse(1);             // dropped
  store.flush();        // dropped
  (void)store.flush();  // dropped
}
