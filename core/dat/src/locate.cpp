#include <ostrel/dat/locate.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <mutex>
#include <optional>

namespace ostrel::dat {

namespace fs = std::filesystem;

std::string_view file_name(ModernDat kind) {
  switch (kind) {
    case ModernDat::Portal:
      return "client_portal.dat";
    case ModernDat::Cell:
      return "client_cell_1.dat";
    case ModernDat::Local:
      return "client_local_English.dat";
    case ModernDat::HighRes:
      return "client_highres.dat";
  }
  return "client_portal.dat";
}

fs::path in_dir(ModernDat kind, const fs::path& folder) {
  return folder / file_name(kind);
}

std::string_view kind_name(ModernDat kind) {
  switch (kind) {
    case ModernDat::Portal:
      return "Portal";
    case ModernDat::Cell:
      return "Cell";
    case ModernDat::Local:
      return "Local";
    case ModernDat::HighRes:
      return "HighRes";
  }
  return "Portal";
}

void write_form(std::string& out, ModernDat kind) {
  out += kind_name(kind);
}

std::string_view file_name(ClassicDat kind) {
  return kind == ClassicDat::Portal ? "portal.dat" : "cell.dat";
}

fs::path in_dir(ClassicDat kind, const fs::path& folder) {
  return folder / file_name(kind);
}

void write_form(std::string& out, ClassicDat kind) {
  out += kind == ClassicDat::Portal ? "Portal" : "Cell";
}

std::string DatsNotFound::message() const {
  std::string out = "retail dats not found: no client_portal.dat under ";
  if (tried.empty()) {
    return out + "any directory (none was given)";
  }
  for (std::size_t i = 0; i < tried.size(); ++i) {
    if (i > 0) {
      out += ", ";
    }
    out += tried[i].string();
  }
  return out;
}

void write_form(std::string& out, const DatsNotFound& error) {
  std::vector<std::string> tried;
  for (const auto& path : error.tried) {
    tried.push_back(path.string());
  }
  primitives::RecordForm(out, "DatsNotFound").field("tried", tried).end();
}

namespace locate {

namespace {

bool regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

struct ProtectedList {
  std::mutex lock;
  std::vector<fs::path> folders;
};

ProtectedList& protected_list() {
  // Created on first use and never destroyed, so late users at exit still find it.
  static auto* list = new ProtectedList;
  return *list;
}

// `inner` lies at or below `outer`, compared component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin();
  for (auto b = outer.begin(); b != outer.end(); ++b, ++a) {
    if (b->empty()) {
      continue;  // a trailing separator
    }
    if (a == inner.end() || *a != *b) {
      return false;
    }
  }
  return true;
}

// The path with every link resolved, dangling ones included (a file created through a
// dangling link lands where the link points), and "." and ".." applied after resolving.
// Steps that do not exist yet are taken as they stand. None when a step cannot be examined
// or the links nest too deep.
std::optional<fs::path> resolve_whole(const fs::path& path, int depth) {
  if (depth > 40) {
    return std::nullopt;
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) {
    return std::nullopt;
  }
  fs::path current = absolute.root_path();
  for (const auto& step : absolute.relative_path()) {
    if (step.empty() || step == ".") {
      continue;
    }
    if (step == "..") {
      current = current.parent_path();
      continue;
    }
    const fs::path next = current / step;
    const auto status = fs::symlink_status(next, error);
    if (error && status.type() != fs::file_type::not_found) {
      return std::nullopt;
    }
    if (status.type() == fs::file_type::symlink) {
      const fs::path target = fs::read_symlink(next, error);
      if (error) {
        return std::nullopt;
      }
      auto resolved = resolve_whole(target.is_absolute() ? target : current / target, depth + 1);
      if (!resolved) {
        return std::nullopt;
      }
      current = std::move(*resolved);
      continue;
    }
    current = next;
  }
  return current;
}

}  // namespace

bool holds_modern_dats(const fs::path& folder) {
  return regular_file_at(in_dir(ModernDat::Portal, folder));
}

bool holds_classic_dats(const fs::path& folder) {
  return regular_file_at(in_dir(ClassicDat::Portal, folder)) &&
         regular_file_at(in_dir(ClassicDat::Cell, folder));
}

std::expected<fs::path, DatsNotFound> locate_modern_dats(std::span<const fs::path> candidates) {
  for (const auto& candidate : candidates) {
    if (holds_modern_dats(candidate)) {
      return candidate;
    }
  }
  return std::unexpected(DatsNotFound{std::vector<fs::path>(candidates.begin(), candidates.end())});
}

void protect_install(const fs::path& folder) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  if (error) {
    return;
  }
  auto& list = protected_list();
  const std::lock_guard guard(list.lock);
  for (const auto& known : list.folders) {
    if (known == canonical) {
      return;
    }
  }
  list.folders.push_back(canonical);
}

bool is_protected(const fs::path& path) {
  auto& list = protected_list();
  {
    const std::lock_guard guard(list.lock);
    if (list.folders.empty()) {
      return false;
    }
  }
  const auto resolved = resolve_whole(path, 0);
  if (!resolved) {
    return true;
  }
  const std::lock_guard guard(list.lock);
  for (const auto& folder : list.folders) {
    if (within(*resolved, folder)) {
      return true;
    }
  }
  return false;
}

std::vector<fs::path> protected_installs() {
  auto& list = protected_list();
  const std::lock_guard guard(list.lock);
  return list.folders;
}

}  // namespace locate

}  // namespace ostrel::dat
