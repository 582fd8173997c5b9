#pragma once

// What every GPU test stands on: one headless device per test binary, opened on the first
// adapter with the Khronos validation layer and its synchronisation validation, a message
// hook that fails the running test on any validation message, and read-back of buffers and
// textures.
//
// Tests derive their fixtures from GpuTest, whose set-up fails (never skips) the test with a
// sentence naming what the machine lacks: Vulkan, the validation layer, an adapter, ray
// queries or the 16,384-texture array.

#include <ostrel/gpu/device.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace ostrel::gpu::testing {

// The features the shared device is opened with: all the renderer asks for that the adapter
// offers, ray queries among them.
Feature test_features(const Adapter& adapter);

// What the adapter lacks for the GPU tests ("ray queries", "16,384 update-after-bind sampled
// images per stage (it binds 1000)"), empty when nothing.
std::string missing_capabilities(const Adapter& adapter);

// Empty when the shared device is open; otherwise why it is not.
const std::string& setup_error();
const Instance& instance();
const Adapter& adapter();
const Device& device();

// A device of its own on the shared adapter, for tests that break it (device loss).
Device make_device(const std::string& label);

// The driver and the layer keep some memory of their own to the end of the process; kept
// loaded, they can be named in the leak checker's suppressions. Called once an instance of
// the test's own has opened them.
void keep_drivers_loaded();

// The validation messages seen so far in this process.
std::size_t validation_messages();

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override;
  const Device& device() const { return testing::device(); }
  Queue queue() const { return testing::device().queue(); }
};

// Finishes and submits the encoder and waits until the GPU is done with it.
void submit_and_wait(const Device& device, CommandEncoder& encoder);

// A buffer holding `bytes`, with copy-dst added to `usage`.
Buffer upload(const Device& device, BufferUsage usage, std::span<const std::byte> bytes,
              const std::string& label = "test upload");

template <class T>
Buffer upload_values(const Device& device, BufferUsage usage, std::span<const T> values,
                     const std::string& label = "test upload") {
  return upload(device, usage, std::as_bytes(values), label);
}

// The bytes of the buffer's range, after everything submitted so far.
std::vector<std::byte> read_buffer(const Device& device, const Buffer& buffer, std::uint64_t offset,
                                   std::uint64_t size);

template <class T>
std::vector<T> read_values(const Device& device, const Buffer& buffer, std::size_t count,
                           std::uint64_t offset = 0) {
  const auto bytes = read_buffer(device, buffer, offset, count * sizeof(T));
  std::vector<T> values(count);
  std::memcpy(values.data(), bytes.data(), bytes.size());
  return values;
}

// One mip level and layer of a texture, rows packed tightly.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::vector<std::byte> bytes;
  friend bool operator==(const Image&, const Image&) = default;
};

// Reads a texture (made with copy-src usage) back after everything submitted so far.
Image read_texture(const Device& device, const Texture& texture, std::uint32_t mip = 0,
                   std::uint32_t layer = 0);

}  // namespace ostrel::gpu::testing
