#pragma once

// The desktop's credential store: account passwords kept by the system's secret store over
// the Secret Service (GNOME Keyring, KeePassXC and the like), one item per world and
// account. Without a reachable Secret Service every call fails and nothing is kept anywhere
// else: passwords are then simply not remembered.

#include <ostrel/launch/vault.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::app {

// Each item is one password whose attributes are `service`, the whole item name, and
// `account`, the text after its last "/". It holds no data of its own; the store is asked on
// every call, on the calling thread.
class SystemVault final : public launch::Vault {
 public:
  // "SystemVault".
  void write_form(std::string& out) const override;

  // A Secret Service that cannot be reached gives "the secret store: …"; a missing item is
  // none.
  std::expected<std::optional<launch::SecretBytes>, launch::LaunchError> get(
      std::string_view item) override;
  // The account argument is not used: the item name holds the account.
  std::expected<void, launch::LaunchError> set(std::string_view item, std::string_view account,
                                               const launch::SecretBytes& password) override;
  // Removing a missing item succeeds.
  std::expected<void, launch::LaunchError> remove(std::string_view item) override;
  // Always empty, and nothing to forget: the launcher never asks the store for its items.
  std::expected<std::vector<std::string>, launch::LaunchError> list() override;
  std::expected<void, launch::LaunchError> forget_all() override;
};

}  // namespace ostrel::app
