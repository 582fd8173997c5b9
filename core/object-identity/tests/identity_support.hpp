#pragma once

// What the index tests share: running a paced operation at once, opening a container the
// test wrote, and the digest b3sum gives for a file.

#include <ostrel/dat/container.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/object-identity/pace.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "dat_builder.hpp"

namespace identitytest {

using namespace ostrel::object_identity;

// A slice no operation of a test outlasts.
inline constexpr Budget kWholeSlice = std::chrono::hours(24 * 365);

// Runs the paced operation that `make` starts with the pace it is given, in one slice.
template <class Make>
auto run(Make make) {
  Pace pace;
  return run_to_end(make(pace), pace, kWholeSlice);
}

inline ostrel::dat::SharedDat open_dat(const std::filesystem::path& path) {
  auto file = ostrel::dat::DatFile::open(path);
  if (!file) {
    std::abort();
  }
  return std::make_shared<const ostrel::dat::DatFile>(std::move(*file));
}

inline ostrel::dat::SharedDat save_and_open(dattest::RawDat& raw,
                                            const std::filesystem::path& path) {
  raw.finish();
  raw.save(path);
  return open_dat(path);
}

// b3sum's digest of the file; empty when b3sum cannot be run.
inline std::string b3sum_of(const std::filesystem::path& path) {
  const std::string command = "b3sum --no-names '" + path.string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {};
  }
  std::string out;
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
    out.pop_back();
  }
  return out;
}

}  // namespace identitytest
