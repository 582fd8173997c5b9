#include <ostrel/launch/memory_vault.hpp>
#include <ostrel/launch/vault.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch {
namespace {

using Op = MemoryVault::Operation;
using Call = MemoryVault::Call;

// The password's text, compared without printing it on a failure.
bool holds_password(const std::expected<std::optional<SecretBytes>, LaunchError>& found,
                    std::string_view password) {
  return found && *found && secret_text(**found) == password;
}

TEST(VaultItems, NamesCarryTheSlugAndTheFullyLowerCasedAccount) {
  EXPECT_EQ(vault::target("custom-1", "Zed"), "ostrel:world/custom-1/zed");
  EXPECT_EQ(vault::older_target("custom-1", "Zed"), "velmir:world/custom-1/zed");
  // Names that differ only in letter case, ASCII or not, name one item.
  struct Case {
    std::string_view a;
    std::string_view b;
  };
  const Case same[] = {
      {"ZED", "zed"},
      {"İSTANBUL", "i\u0307stanbul"},  // a capital dotted I keeps its dot as a mark
      {"STRAẞE", "straße"},            // the capital sharp s is the sharp s
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευς"},        // a capital sigma at the end is the final sigma
      {"ΣΑΣ ΣΑΣ", "σας σας"},
      {"ÅSA", "åsa"},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(std::string(c.a));
    EXPECT_EQ(vault::target("w", c.a), vault::target("w", c.b));
    EXPECT_EQ(vault::lower(c.a), c.b);
  }
  // Lower-casing does not fold: these stay apart.
  EXPECT_NE(vault::target("w", "straße"), vault::target("w", "strasse"));
  EXPECT_NE(vault::target("w", "i"), vault::target("w", "ı"));
  EXPECT_NE(vault::target("w", "zed"), vault::target("W", "zed"));
  EXPECT_EQ(vault::lower(""), "");
  EXPECT_EQ(vault::lower("a\xffZ"), "a\uFFFDz");
}

TEST(VaultItems, AccountsInOtherLettersReadAndWriteOneItem) {
  MemoryVault store;
  ASSERT_TRUE(store.set(vault::target("w", "Zed"), "Zed", secret_of("first")));
  EXPECT_TRUE(holds_password(vault::password(store, "w", "ZED", vault::CarryOver::No), "first"));
  ASSERT_TRUE(store.set(vault::target("w", "zED"), "zED", secret_of("second")));
  EXPECT_TRUE(holds_password(vault::password(store, "w", "zed", vault::CarryOver::No), "second"));
  EXPECT_EQ(store.list(), std::vector<std::string>{"ostrel:world/w/zed"});
}

TEST(VaultPassword, OlderItemIsCopiedOnlyWhenCarryingOver) {
  MemoryVault store;
  ASSERT_TRUE(store.set(vault::older_target("w", "Zed"), "Zed", secret_of("old")));
  const auto plain = vault::password(store, "w", "Zed", vault::CarryOver::No);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(*plain);

  EXPECT_TRUE(holds_password(vault::password(store, "w", "Zed", vault::CarryOver::Yes), "old"));
  EXPECT_TRUE(store.holds("ostrel:world/w/zed"));
  // The older item stays until it is forgotten.
  EXPECT_TRUE(store.holds("velmir:world/w/zed"));
  EXPECT_TRUE(holds_password(vault::password(store, "w", "zed", vault::CarryOver::No), "old"));

  // A password under the new name is never replaced by the older one.
  ASSERT_TRUE(store.set(vault::target("w", "Zed"), "Zed", secret_of("new")));
  EXPECT_TRUE(holds_password(vault::password(store, "w", "Zed", vault::CarryOver::Yes), "new"));
}

TEST(VaultPassword, FailedCopyStillGivesThePasswordAndTheOlderItemIsReadNextTime) {
  MemoryVault store;
  ASSERT_TRUE(store.set(vault::older_target("w", "Zed"), "Zed", secret_of("old")));
  store.fail(Op::Set, "the store is full");
  EXPECT_TRUE(holds_password(vault::password(store, "w", "Zed", vault::CarryOver::Yes), "old"));
  EXPECT_FALSE(store.holds("ostrel:world/w/zed"));
  store.mend(Op::Set);
  EXPECT_TRUE(holds_password(vault::password(store, "w", "Zed", vault::CarryOver::Yes), "old"));
  EXPECT_TRUE(store.holds("ostrel:world/w/zed"));
  const std::vector<Call> expected{
      {Op::Set, "velmir:world/w/zed"}, {Op::Get, "ostrel:world/w/zed"},
      {Op::Get, "velmir:world/w/zed"}, {Op::Set, "ostrel:world/w/zed"},
      {Op::Get, "ostrel:world/w/zed"}, {Op::Get, "velmir:world/w/zed"},
      {Op::Set, "ostrel:world/w/zed"},
  };
  EXPECT_EQ(store.calls(), expected);
}

TEST(VaultPassword, StoreErrorsAreReturnedAsTheyCame) {
  MemoryVault store;
  ASSERT_TRUE(store.set(vault::older_target("w", "a"), "a", secret_of("old")));
  store.fail(Op::Get, "the secret store: locked", std::string("ostrel:world/w/a"));
  EXPECT_EQ(vault::password(store, "w", "a", vault::CarryOver::Yes).error(),
            vault_error("the secret store: locked"));
  store.mend(Op::Get);
  store.fail(Op::Get, "no older", std::string("velmir:world/w/a"));
  EXPECT_EQ(vault::password(store, "w", "a", vault::CarryOver::Yes).error(),
            vault_error("no older"));
  // Without carrying over the older item is never asked for.
  const auto plain = vault::password(store, "w", "a", vault::CarryOver::No);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(*plain);
}

TEST(VaultForget, DeletesTheItemAndTheOlderOneOnlyAfterTheFirstSucceeds) {
  MemoryVault store;
  ASSERT_TRUE(store.set(vault::target("w", "Zed"), "Zed", secret_of("p")));
  ASSERT_TRUE(store.set(vault::older_target("w", "Zed"), "Zed", secret_of("p")));
  // A missing item is no failure.
  EXPECT_TRUE(vault::forget(store, "w", "nobody", vault::Older::Too));
  EXPECT_TRUE(vault::forget(store, "w", "ZED", vault::Older::Keep));
  EXPECT_FALSE(store.holds("ostrel:world/w/zed"));
  EXPECT_TRUE(store.holds("velmir:world/w/zed"));
  EXPECT_TRUE(vault::forget(store, "w", "Zed", vault::Older::Too));
  EXPECT_FALSE(store.holds("velmir:world/w/zed"));

  MemoryVault failing;
  failing.fail(Op::Remove, "The secret store could not delete a password: busy");
  EXPECT_EQ(vault::forget(failing, "w", "a", vault::Older::Too).error().text,
            "The secret store could not delete a password: busy");
  EXPECT_EQ(failing.calls(), (std::vector<Call>{{Op::Remove, "ostrel:world/w/a"}}));

  MemoryVault second;
  second.fail(Op::Remove, "older failed", std::string("velmir:world/w/a"));
  EXPECT_EQ(vault::forget(second, "w", "a", vault::Older::Too).error().text, "older failed");
  EXPECT_EQ(second.calls().size(), 2u);
}

TEST(MemoryVault, DebugTextShowsNoPassword) {
  MemoryVault store;
  ASSERT_TRUE(store.set("item", "a", secret_of("hunter2")));
  const std::string text = primitives::to_form(static_cast<const Vault&>(store));
  EXPECT_EQ(text, "MemoryVault { items: 1 }");
  EXPECT_EQ(primitives::to_form(secret_of("hunter2")).find("hunter2"), std::string::npos);
  ASSERT_TRUE(store.forget_all());
  EXPECT_TRUE(store.list()->empty());
}

}  // namespace
}  // namespace ostrel::launch
