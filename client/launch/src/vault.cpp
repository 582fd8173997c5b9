#include <ostrel/launch/vault.hpp>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <climits>
#include <optional>
#include <span>

namespace ostrel::launch {
namespace {

constexpr std::string_view kItemPrefix = "ostrel:world/";
constexpr std::string_view kOlderItemPrefix = "velmir:world/";

// Runs one ICU conversion into a buffer grown to the size the first try asks for.
template <class Unit, class Convert>
std::optional<std::basic_string<Unit>> convert(std::size_t guess, Convert run) {
  std::basic_string<Unit> out(guess, Unit{});
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = run(out.data(), static_cast<int32_t>(out.size()), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), Unit{});
      continue;
    }
    if (U_FAILURE(status) || length < 0) {
      return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> full_lower(std::string_view text) {
  const auto source_length = static_cast<int32_t>(text.size());
  const auto wide =
      convert<char16_t>(text.size(), [&](char16_t* out, int32_t capacity, UErrorCode& status) {
        int32_t length = 0;
        u_strFromUTF8WithSub(out, capacity, &length, text.data(), source_length, 0xFFFD, nullptr,
                             &status);
        return length;
      });
  if (!wide) {
    return std::nullopt;
  }
  // The full mappings can grow a text (one "İ" becomes two code units).
  const auto lowered =
      convert<char16_t>(wide->size() + 8, [&](char16_t* out, int32_t capacity, UErrorCode& status) {
        return u_strToLower(out, capacity, wide->data(), static_cast<int32_t>(wide->size()), "",
                            &status);
      });
  if (!lowered) {
    return std::nullopt;
  }
  return convert<char>(lowered->size() * 3, [&](char* out, int32_t capacity, UErrorCode& status) {
    int32_t length = 0;
    u_strToUTF8(out, capacity, &length, lowered->data(), static_cast<int32_t>(lowered->size()),
                &status);
    return length;
  });
}

}  // namespace

LaunchError vault_error(std::string text) {
  return LaunchError::with(LaunchError::Kind::SecretStore, std::move(text));
}

SecretBytes secret_of(std::string_view text) {
  SecretBytes secret(text.size());
  // The capacity was reserved for exactly these bytes.
  static_cast<void>(
      secret.append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  return secret;
}

std::string_view secret_text(const SecretBytes& secret) {
  const std::span<const std::uint8_t> bytes = secret.view();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

namespace vault {

std::string lower(std::string_view text) {
  // A text too long for ICU's lengths, which no account name is, keeps its ASCII folding
  // rather than losing its letters.
  std::optional<std::string> lowered;
  if (text.size() <= INT32_MAX / 4) {
    lowered = full_lower(text);
  }
  return lowered ? std::move(*lowered) : client_contract::ascii_lower(text);
}

std::string target(std::string_view slug, std::string_view account) {
  return fmt::format("{}{}/{}", kItemPrefix, slug, lower(account));
}

std::string older_target(std::string_view slug, std::string_view account) {
  return fmt::format("{}{}/{}", kOlderItemPrefix, slug, lower(account));
}

std::expected<void, LaunchError> forget(Vault& store, std::string_view slug,
                                        std::string_view account, Older older) {
  if (auto removed = store.remove(target(slug, account)); !removed) {
    return removed;
  }
  if (older == Older::Too) {
    return store.remove(older_target(slug, account));
  }
  return {};
}

std::expected<std::optional<SecretBytes>, LaunchError> password(Vault& store, std::string_view slug,
                                                                std::string_view account,
                                                                CarryOver carry_over) {
  const std::string item = target(slug, account);
  auto found = store.get(item);
  if (!found || *found || carry_over == CarryOver::No) {
    return found;
  }
  auto older = store.get(older_target(slug, account));
  if (!older || !*older) {
    return older;
  }
  if (auto copied = store.set(item, account, **older); !copied) {
    // The older item stays, so the next sign-in finds the password there again.
    primitives::log::debug(kVaultLogTarget, "the older launcher's password was not copied: {}",
                           copied.error().text);
  }
  return older;
}

}  // namespace vault
}  // namespace ostrel::launch
