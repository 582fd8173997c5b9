#pragma once

// A credential store that keeps its items in memory only, for the logic that reads and
// writes passwords. It can be told to fail an operation, and it records every call it
// answers (item names, never passwords), so that a caller's order of calls can be checked.

#include <ostrel/launch/vault.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::launch {

class MemoryVault final : public Vault {
 public:
  enum class Operation : std::uint8_t { Get, Set, Remove };

  struct Call {
    Operation operation = Operation::Get;
    std::string item;
    friend bool operator==(const Call&, const Call&) = default;
  };

  // "MemoryVault { items: 2 }".
  void write_form(std::string& out) const override;

  std::expected<std::optional<SecretBytes>, LaunchError> get(std::string_view item) override;
  std::expected<void, LaunchError> set(std::string_view item, std::string_view account,
                                       const SecretBytes& password) override;
  std::expected<void, LaunchError> remove(std::string_view item) override;
  // The item names, in ascending order.
  std::expected<std::vector<std::string>, LaunchError> list() override;
  std::expected<void, LaunchError> forget_all() override;

  // From now on the operation fails with the text, for every item or only for one.
  void fail(Operation operation, std::string text, std::optional<std::string> item = {});
  // The operation works again.
  void mend(Operation operation);

  // Whether the item is stored; its password through `get`.
  bool holds(std::string_view item) const;
  const std::vector<Call>& calls() const { return calls_; }

 private:
  struct Failure {
    Operation operation = Operation::Get;
    std::string text;
    std::optional<std::string> item;
  };

  std::optional<LaunchError> failure(Operation operation, std::string_view item) const;

  std::map<std::string, SecretBytes, std::less<>> items_;
  std::vector<Failure> failures_;
  std::vector<Call> calls_;
};

}  // namespace ostrel::launch
