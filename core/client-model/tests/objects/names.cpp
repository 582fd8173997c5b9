#include <ostrel/client-model/objects/names.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

Weenie named(std::string name, std::optional<std::string> plural = std::nullopt,
             std::optional<std::uint16_t> stack = std::nullopt) {
  Weenie w;
  w.pwd.name = std::move(name);
  w.pwd.plural_name = std::move(plural);
  w.pwd.stack_size = stack;
  return w;
}

TEST(Names, PluralName) {
  struct Case {
    const char* name;
    std::optional<std::string> plural;
    const char* expected;
  };
  const Case cases[] = {
      {"Sword", std::nullopt, "Swords"},
      {"Glass", std::nullopt, "Glasses"},
      {"", std::nullopt, ""},
      {"Mouse", std::string("Mice"), "Mice"},
      {"Lens", std::string(""), "Lenses"},
      {"GLASS", std::nullopt, "GLASSs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plural_name(named(c.name, c.plural).pwd), c.expected) << c.name;
  }
}

TEST(Names, ObjectNameByStackSize) {
  struct Case {
    std::optional<std::uint16_t> stack;
    NameForm form;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, NameForm::ByStackSize, "Pyreal"},
      {1, NameForm::ByStackSize, "Pyreal"},
      {2, NameForm::ByStackSize, "Pyreals"},
      {0, NameForm::ByStackSize, "Pyreal"},
      {5, NameForm::Singular, "Pyreal"},
      {std::nullopt, NameForm::Plural, "Pyreals"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(object_name(named("Pyreal", std::nullopt, c.stack), c.form), c.expected);
  }
}

TEST(Names, MaterialPrefixedName) {
  struct Case {
    const char* name;
    const char* material;
    const char* expected;
  };
  const Case cases[] = {
      {"Iron Sword", "Iron", "Iron Sword"},
      {"Sword", "Iron", "Iron Sword"},
      {"Sword", "", "Sword"},
      {"Sword of Iron", "Iron", "Iron Sword of"},
      {"Iron Iron Sword", "Iron", "Iron Sword"},
      {"  Sword  ", "Gold", "Gold   Sword  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(material_prefixed_name(c.name, c.material), c.expected) << c.name;
  }
}

TEST(Names, DisplayName) {
  Weenie sword = named("Sword");
  EXPECT_EQ(display_name(sword, NameForm::Singular, std::string("Iron")), "Sword");
  sword.pwd.material_type = 0;
  EXPECT_EQ(display_name(sword, NameForm::Singular, std::string("Iron")), "Sword");
  sword.pwd.material_type = 61;
  EXPECT_EQ(display_name(sword, NameForm::Singular, std::string("Iron")), "Iron Sword");
  // With no material name known the name stays as it is.
  EXPECT_EQ(display_name(sword, NameForm::Plural, std::nullopt), "Swords");

  Weenie hidden = named("+Watcher");
  EXPECT_EQ(display_name(hidden, NameForm::Singular, std::nullopt), "+Watcher");
  hidden.pwd.bitfield = 0x40;
  EXPECT_EQ(display_name(hidden, NameForm::Singular, std::nullopt), "Watcher");
}

}  // namespace
}  // namespace ostrel::client_model
