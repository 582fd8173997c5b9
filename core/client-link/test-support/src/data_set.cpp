#include <ostrel/client-link/testing/data_set.hpp>

#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include <ostrel/dat/layout.hpp>

#include "dat_builder.hpp"

namespace ostrel::client_link::testing {

namespace {

struct Container {
  const char* name;
  std::uint32_t block_size;
  std::uint32_t data_set;
  std::uint32_t iteration;
};

constexpr Container kContainers[] = {
    {"client_portal.dat", 1024, 1, kEndOfRetailPortal},
    {"client_cell_1.dat", 256, 2, kEndOfRetailCell},
    {"client_local_English.dat", 1024, 3, kEndOfRetailLocal},
};

}  // namespace

std::expected<void, std::string> write_end_of_retail_set(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return std::unexpected(fmt::format("{} cannot be made: {}", folder.string(), error.message()));
  }
  for (const Container& container : kContainers) {
    dattest::RawDat dat(dattest::Era::Modern, container.block_size);
    dat.data_set = container.data_set;
    dat.add(dat::kIterationListId.value, dattest::iteration_record(1, {container.iteration}));
    const dattest::Bytes& bytes = dat.finish();
    const std::filesystem::path path = folder / container.name;
    dat.save(path);
    const auto written = std::filesystem::file_size(path, error);
    if (error || written != bytes.size()) {
      return std::unexpected(fmt::format("{} could not be written{}", path.string(),
                                         error ? ": " + error.message() : std::string()));
    }
  }
  return {};
}

}  // namespace ostrel::client_link::testing
