#pragma once

// The credential store: account passwords live in the system's secret store, never in a
// launcher file, one item per world and account. This names the items, reads and deletes
// them and carries a password over from the older launcher's item name. The store itself is
// the `Vault` interface: the desktop's system store, or the in-memory one of the tests.
//
// A password is held in a `SecretBytes` from the moment it leaves the store until it goes to
// the session, so that it is wiped when released and never printed.

#include <ostrel/launch/error.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/transport/secret.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::launch {

inline constexpr primitives::log::Target kVaultLogTarget{"ostrel::launch::vault"};

// A refusal of the store: a SecretStore failure whose one line for the player is the
// store's own.
LaunchError vault_error(std::string text);

using transport::SecretBytes;

// A store of passwords by item name. Not shared between threads: the front door owns one.
class Vault {
 public:
  Vault() = default;
  Vault(const Vault&) = delete;
  Vault& operator=(const Vault&) = delete;
  virtual ~Vault() = default;

  // The store's debug text; it never shows a password.
  virtual void write_form(std::string& out) const = 0;

  // The item's password, or none when there is no such item.
  virtual std::expected<std::optional<SecretBytes>, LaunchError> get(std::string_view item) = 0;

  // Stores the password under the item, replacing an earlier one. The account is the name
  // as the player gave it.
  virtual std::expected<void, LaunchError> set(std::string_view item, std::string_view account,
                                               const SecretBytes& password) = 0;

  // Deletes the item; deleting an item that is not there succeeds.
  virtual std::expected<void, LaunchError> remove(std::string_view item) = 0;

  // Not used by the launcher.
  virtual std::expected<std::vector<std::string>, LaunchError> list() = 0;
  virtual std::expected<void, LaunchError> forget_all() = 0;
};

inline void write_form(std::string& out, const Vault& vault) {
  vault.write_form(out);
}

// A password from text, for passwords typed or read from a store.
SecretBytes secret_of(std::string_view text);
// The password's bytes as text, valid while the secret lives and is not changed.
std::string_view secret_text(const SecretBytes& secret);

namespace vault {

// Lower-cases every letter the way Unicode's full case mapping does (language-neutral, with
// the final-sigma rule). Bytes that are not UTF-8 become U+FFFD first.
std::string lower(std::string_view text);

// "ostrel:world/<slug>/<lower-cased account>": accounts that differ only in case share one
// item.
std::string target(std::string_view slug, std::string_view account);

// The older launcher's item for the same world and account, "velmir:world/<slug>/<...>".
std::string older_target(std::string_view slug, std::string_view account);

// Deletes the item of the world and account; with `older_too` then the older launcher's
// item as well. The first failure is returned at once.
enum class Older : std::uint8_t { Keep, Too };
std::expected<void, LaunchError> forget(Vault& store, std::string_view slug,
                                        std::string_view account, Older older);

// The password of the world and account. With `carry_over`, a password found only under the
// older launcher's name is copied to the new name (a failed copy is only logged: the older
// item is still there for the next time) and returned. The older item is never deleted
// here.
enum class CarryOver : std::uint8_t { No, Yes };
std::expected<std::optional<SecretBytes>, LaunchError> password(Vault& store, std::string_view slug,
                                                                std::string_view account,
                                                                CarryOver carry_over);

}  // namespace vault
}  // namespace ostrel::launch
