#include <ostrel/primitives/name_index.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::primitives {
namespace {

// The first row of a name, as a search in row order finds it.
std::optional<int> first_row(const std::vector<std::string>& rows, std::string_view name) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == name) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

TEST(NameIndex, FindsWhatASearchOfTheRowsInOrderFinds) {
  // Names of every length up to 20 that share their first and last eight bytes (the hash
  // looks at no more), repeated names, the empty name and names that differ in one byte.
  std::vector<std::string> rows{"", "a", "DIK_A", "DIK_B", "DIK_A", "MovementForward"};
  for (int i = 0; i < 300; ++i) {
    std::string middle(static_cast<std::size_t>(i % 5), static_cast<char>('a' + i % 26));
    rows.push_back("prefix__" + middle + std::to_string(i % 97) + "__suffix");
    rows.push_back(std::string(static_cast<std::size_t>(i % 21), 'x'));
  }
  NameIndex<int> index;
  std::size_t added = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool new_name = first_row(rows, rows[i]) == static_cast<int>(i);
    EXPECT_EQ(index.add(rows[i], static_cast<int>(i)), new_name) << rows[i];
    added += new_name ? 1 : 0;
  }
  EXPECT_EQ(index.size(), added);

  std::vector<std::string> probes = rows;
  for (const std::string& row : rows) {
    probes.push_back(row + "y");
    if (!row.empty()) {
      probes.push_back(row.substr(1));
      std::string changed = row;
      changed[changed.size() / 2] ^= 0x20;
      probes.push_back(changed);
    }
  }
  for (const std::string& probe : probes) {
    const int* found = index.find(probe);
    const std::optional<int> expected = first_row(rows, probe);
    ASSERT_EQ(found != nullptr, expected.has_value()) << probe;
    if (found != nullptr) {
      EXPECT_EQ(*found, *expected) << probe;
    }
  }
}

TEST(NameIndex, AnEmptyIndexFindsNothing) {
  const NameIndex<int> index;
  EXPECT_EQ(index.find(""), nullptr);
  EXPECT_EQ(index.find("DIK_A"), nullptr);
  EXPECT_EQ(index.size(), 0U);
}

}  // namespace
}  // namespace ostrel::primitives
