// Planted for scripts/check-tidy: every result is used, so the check must find nothing here.

#include <ostrel/primitives/try.hpp>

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

std::expected<int, std::string> use(Store& store) {
  const int first = OSTREL_TRY(parse(1));
  OSTREL_TRY_VOID(store.flush());
  if (auto flushed = store.flush(); !flushed) {
    return std::unexpected(flushed.error());
  }
  return first + parse(2).value_or(0);
}
