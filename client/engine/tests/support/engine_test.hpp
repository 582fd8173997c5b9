#pragma once

// What the renderer's tests stand on: one headless engine device per test binary, opened the
// way the program opens it (the GPU layer's default instance, with the validation layer that
// the test environment names), with the pipeline cache folder set first to a temporary folder
// of the process; a watch that fails a test on any message the validation layer logs; and a
// way to keep the GPU busy so that a test can look at work still in flight.
//
// Tests derive their fixtures from EngineTest, whose set-up fails (never skips) when the device
// does not open.

#include <ostrel/engine/render/gpu.hpp>

#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrel::engine::testing {

// A new folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An environment variable set (or unset) for a test, as it was again afterwards.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(std::string name);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
  // Sets the value; nothing unsets the variable.
  void set(std::optional<std::string_view> value);

 private:
  std::string name_;
  std::optional<std::string> kept_;
};

// The bytes of a file, empty when it cannot be read.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The folder and the build key the process's pipeline cache setting holds, set on first use.
const std::filesystem::path& cache_folder();
const std::string& build_key();

// The shared device, or why it did not open.
const std::expected<Gpu, EngineError>& shared_gpu();

// Records the lines the GPU layer logs for the validation layer and the driver while it lives;
// `check` fails the running test on each one that is a finding of the layer.
class ValidationWatch {
 public:
  ValidationWatch();
  void check();

 private:
  std::optional<primitives::log::Capture> capture_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const Gpu& gpu() const { return *shared_gpu(); }

 private:
  std::optional<ValidationWatch> watch_;
};

// A compute kernel that spins for a number of rounds, to be dispatched inside a pass.
struct Busy {
  gpu::ComputePipeline pipeline;
  gpu::BindGroup group;
  void dispatch(gpu::ComputePassEncoder& pass) const;
};
Busy busy(const Gpu& gpu, std::uint32_t rounds);

// Submits a dispatch that keeps the GPU busy for a good while (a few hundred milliseconds on
// the software driver); work submitted after it finishes after it.
void occupy(const Gpu& gpu);

// A render target of `size` × `size` texels that the passes of a test draw into.
gpu::TextureView target(const Gpu& gpu, std::uint32_t size = 4);

}  // namespace ostrel::engine::testing
