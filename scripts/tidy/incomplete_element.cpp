// Planted for scripts/check-tidy: g++ with libstdc++ takes this, clang with libc++ does not
// (the inline body instantiates the list's destructor while Item is still incomplete), and
// the check must fail on it as on any unit of the tree that clang cannot compile.

#include <utility>
#include <vector>

struct Item;

struct List {
  std::vector<std::pair<int, Item>> items;
  static List make() { return {}; }
};

struct Item {
  List inner;
};

int count() {
  return static_cast<int>(List::make().items.size());
}
