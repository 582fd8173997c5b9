#include <ostrel/launch/memory_vault.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <algorithm>

namespace ostrel::launch {

void MemoryVault::write_form(std::string& out) const {
  primitives::RecordForm(out, "MemoryVault").field("items", items_.size()).end();
}

std::optional<LaunchError> MemoryVault::failure(Operation operation, std::string_view item) const {
  for (const Failure& failure : failures_) {
    if (failure.operation == operation && (!failure.item || *failure.item == item)) {
      return vault_error(failure.text);
    }
  }
  return std::nullopt;
}

std::expected<std::optional<SecretBytes>, LaunchError> MemoryVault::get(std::string_view item) {
  calls_.push_back(Call{Operation::Get, std::string(item)});
  if (auto failed = failure(Operation::Get, item)) {
    return std::unexpected(std::move(*failed));
  }
  const auto found = items_.find(item);
  if (found == items_.end()) {
    return std::optional<SecretBytes>();
  }
  return std::optional<SecretBytes>(secret_of(secret_text(found->second)));
}

std::expected<void, LaunchError> MemoryVault::set(std::string_view item, std::string_view,
                                                  const SecretBytes& password) {
  calls_.push_back(Call{Operation::Set, std::string(item)});
  if (auto failed = failure(Operation::Set, item)) {
    return std::unexpected(std::move(*failed));
  }
  items_.insert_or_assign(std::string(item), secret_of(secret_text(password)));
  return {};
}

std::expected<void, LaunchError> MemoryVault::remove(std::string_view item) {
  calls_.push_back(Call{Operation::Remove, std::string(item)});
  if (auto failed = failure(Operation::Remove, item)) {
    return std::unexpected(std::move(*failed));
  }
  if (const auto found = items_.find(item); found != items_.end()) {
    items_.erase(found);
  }
  return {};
}

std::expected<std::vector<std::string>, LaunchError> MemoryVault::list() {
  std::vector<std::string> names;
  for (const auto& [name, password] : items_) {
    names.push_back(name);
  }
  return names;
}

std::expected<void, LaunchError> MemoryVault::forget_all() {
  items_.clear();
  return {};
}

void MemoryVault::fail(Operation operation, std::string text, std::optional<std::string> item) {
  failures_.push_back(Failure{operation, std::move(text), std::move(item)});
}

void MemoryVault::mend(Operation operation) {
  std::erase_if(failures_, [&](const Failure& failure) { return failure.operation == operation; });
}

bool MemoryVault::holds(std::string_view item) const {
  return items_.contains(item);
}

}  // namespace ostrel::launch
