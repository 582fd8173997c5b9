#include <ostrel/app/system_vault.hpp>

#include <ostrel/primitives/try.hpp>
#include <ostrel/primitives/utf8.hpp>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <memory>
#include <span>

namespace ostrel::app {
namespace {

using launch::LaunchError;
using launch::SecretBytes;
using launch::vault_error;

// Items are found by their two attributes alone, whatever schema stored them, so that an
// item the system's own tools made under the same names is the same item.
const SecretSchema* schema() {
  static const SecretSchema kSchema = [] {
    SecretSchema made{};
    made.name = "org.ostrel.AccountPassword";
    made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &kSchema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
  void operator()(SecretService* service) const { g_object_unref(service); }
};
using Service = std::unique_ptr<SecretService, ObjectUnref>;

struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, TableUnref>;

struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

std::string text_of(const Error& error) {
  return error && error->message != nullptr ? std::string(error->message)
                                            : std::string("no reason given");
}

LaunchError failure(std::string_view what, const Error& error) {
  return vault_error(
      fmt::format("The secret store could not {} a password: {}", what, text_of(error)));
}

// The item and its account as the Secret Service's attributes. The service takes only UTF-8
// text without NUL characters.
struct Names {
  std::string service;
  std::string account;
};

std::expected<Names, std::string> names_of(std::string_view item) {
  if (!primitives::utf8::is_valid(item) || item.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("the item name is not plain UTF-8 text"));
  }
  const std::size_t slash = item.rfind('/');
  return Names{std::string(item),
               std::string(slash == std::string_view::npos ? item : item.substr(slash + 1))};
}

// The two strings must outlive the table, which only points at them.
Attributes attributes_of(const Names& names) {
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(names.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"),
                      const_cast<char*>(names.account.c_str()));
  return table;
}

std::expected<Service, LaunchError> open() {
  GError* raw = nullptr;
  Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  Error error(raw);
  if (!service) {
    return std::unexpected(vault_error(fmt::format("the secret store: {}", text_of(error))));
  }
  return service;
}

}  // namespace

void SystemVault::write_form(std::string& out) const {
  out += "SystemVault";
}

std::expected<std::optional<SecretBytes>, LaunchError> SystemVault::get(std::string_view item) {
  const auto names = names_of(item);
  if (!names) {
    return std::unexpected(
        vault_error(fmt::format("The secret store could not read a password: {}", names.error())));
  }
  const Service service = OSTREL_TRY(open());
  const Attributes attributes = attributes_of(*names);
  GError* raw = nullptr;
  Value value(secret_service_lookup_sync(service.get(), schema(), attributes.get(), nullptr, &raw));
  const Error error(raw);
  if (error) {
    return std::unexpected(failure("read", error));
  }
  if (!value) {
    return std::optional<SecretBytes>();
  }
  // Handed over to a buffer that is cleared when freed, then copied into ours.
  gsize length = 0;
  gchar* password = secret_value_unref_to_password(value.release(), &length);
  if (password == nullptr) {
    return std::unexpected(
        vault_error("The secret store could not read a password: it is "
                    "not text"));
  }
  SecretBytes secret(length);
  static_cast<void>(
      secret.append(std::span(reinterpret_cast<const std::uint8_t*>(password), length)));
  secret_password_free(password);
  return std::optional<SecretBytes>(std::move(secret));
}

std::expected<void, LaunchError> SystemVault::set(std::string_view item, std::string_view,
                                                  const SecretBytes& password) {
  const auto names = names_of(item);
  if (!names) {
    return std::unexpected(
        vault_error(fmt::format("The secret store could not keep a password: {}", names.error())));
  }
  const Service service = OSTREL_TRY(open());
  const Attributes attributes = attributes_of(*names);
  const std::span<const std::uint8_t> bytes = password.view();
  // libsecret copies the bytes into memory of its own, cleared when the value goes.
  const Value value(secret_value_new(reinterpret_cast<const gchar*>(bytes.data()),
                                     static_cast<gssize>(bytes.size()), "text/plain"));
  const std::string label = fmt::format("Ostrel password for {}", names->service);
  GError* raw = nullptr;
  const gboolean stored = secret_service_store_sync(service.get(), schema(), attributes.get(),
                                                    SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                    value.get(), nullptr, &raw);
  const Error error(raw);
  if (!stored || error) {
    return std::unexpected(failure("keep", error));
  }
  return {};
}

std::expected<void, LaunchError> SystemVault::remove(std::string_view item) {
  const auto names = names_of(item);
  if (!names) {
    return std::unexpected(vault_error(
        fmt::format("The secret store could not delete a password: {}", names.error())));
  }
  const Service service = OSTREL_TRY(open());
  const Attributes attributes = attributes_of(*names);
  GError* raw = nullptr;
  // False without an error is an item that was not there.
  secret_service_clear_sync(service.get(), schema(), attributes.get(), nullptr, &raw);
  const Error error(raw);
  if (error) {
    return std::unexpected(failure("delete", error));
  }
  return {};
}

std::expected<std::vector<std::string>, LaunchError> SystemVault::list() {
  return std::vector<std::string>{};
}

std::expected<void, LaunchError> SystemVault::forget_all() {
  return {};
}

}  // namespace ostrel::app
